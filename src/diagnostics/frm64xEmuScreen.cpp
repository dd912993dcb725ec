#include "diagnostics/frm64xEmuScreen.h"

#include "common/Utilities.h"
#include "platform/Numbers.h"

#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

namespace zerl {

int VirtualKeyOf(int qtKey) {
  switch (qtKey) {
  case Qt::Key_Return:
  case Qt::Key_Enter: return vk::Enter;
  case Qt::Key_Escape: return vk::Escape;
  case Qt::Key_End: return vk::End;
  case Qt::Key_Home: return vk::Home;
  case Qt::Key_Left: return vk::Left;
  case Qt::Key_Up: return vk::Up;
  case Qt::Key_Right: return vk::Right;
  case Qt::Key_Down: return vk::Down;
  case Qt::Key_F1: return vk::F1;
  case Qt::Key_F2: return vk::F2;
  case Qt::Key_F4: return vk::F4;
  case Qt::Key_Equal:
  case Qt::Key_Plus: return vk::Equals;
  case Qt::Key_Slash:
  case Qt::Key_Question: return vk::Slash;
  default: return 0;
  }
}

PanelKey Panel64xKey(int vkey, PanelShift shift, const QString &model) {
  const bool is33 = model == QLatin1String("33"), is64 = model == QLatin1String("64");
  auto cmd = [](const char *c) { return PanelKey{QLatin1String(c), false}; };
  switch (vkey) {
  case vk::Enter: return cmd("M101");
  case vk::Escape: return cmd("M113");
  case vk::Left: return cmd("M104");
  case vk::Up: return cmd(shift == PanelShift::ShiftCtrl ? "M115" : "M102");
  case vk::Right: return cmd("M105");
  case vk::Down: return cmd("M103");
  case vk::Slash: return cmd("M111");
  case vk::Equals: return is33 ? cmd("M108") : PanelKey{};
  case vk::F1: return is33 ? cmd("M106") : is64 ? cmd("M108") : PanelKey{};
  case vk::F2: return cmd("M110");
  case vk::Home: return cmd("M106");
  case vk::End: return cmd("M107");
  case vk::F4: return shift == PanelShift::Alt ? PanelKey{QString(), true} : PanelKey{};
  default: return {};
  }
}

PanelKey Panel62xKey(int vkey, PanelShift shift) {
  auto cmd = [](const char *c) { return PanelKey{QLatin1String(c), false}; };
  switch (vkey) {
  case vk::Enter: return cmd("M101");
  case vk::Escape: return cmd("M108");
  case vk::Left: return cmd("M104");
  case vk::Up: return cmd(shift == PanelShift::ShiftCtrl ? "M100" : "M102");
  case vk::Right: return cmd("M105");
  case vk::Down: return cmd("M103");
  case vk::Home: return cmd("M106");
  case vk::End: return cmd("M107");
  case vk::F4: return shift == PanelShift::Alt ? PanelKey{QString(), true} : PanelKey{};
  default: return {};
  }
}

QString Panel62xKeyUp(int vkey) {
  return vkey == vk::Left || vkey == vk::Escape ? QStringLiteral("M109") : QString();
}

bool PanelAcceptsDrop(const QMimeData *data, QString *path) {
  if (!data || !data->hasUrls()) return false;
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls[0].isLocalFile()) return false;
  const QString file = urls[0].toLocalFile();
  if (!file.endsWith(QLatin1String(".tav"), Qt::CaseInsensitive)) return false;
  if (path) *path = file;
  return true;
}

// ---- 64x screen ----

void Lcd64xScreen::reset() {
  for (auto &l : m_lines) l = QString(42, QLatin1Char(' '));
  for (auto &l : m_lines20) l = QString(20, QLatin1Char(' '));
  for (auto &a : m_attr) a.fill(0);
  m_bitmap.fill(0);
  m_attributeMode = false;
}

void Lcd64xScreen::blank() {
  m_bitmap.fill(0);
  for (auto &l : m_lines20) l = QString(20, QLatin1Char(' '));
  for (auto &l : m_lines) l.replace(0, 40, QString(40, QLatin1Char(' ')));
  for (auto &a : m_attr) std::fill(a.begin(), a.begin() + 40, quint8(0));
  m_attributeMode = false;
}

void Lcd64xScreen::applyLine(int k, const QString &a, const QString &b) {
  if (k < 1 || k > kLines) return;
  const size_t i = size_t(k - 1);
  if (a.size() >= 40) {
    int attribute = kStartAttribute;
    int column = 1;
    for (const QChar ch : a) {
      if (ch.unicode() < 32) {
        attribute = ch.unicode();
        m_attributeMode = true;
        continue;
      }
      if (column > kColumns) continue; // beyond the display: dropped
      m_lines[i][column - 1] = ch;
      m_attr[i][size_t(column - 1)] = quint8(attribute);
      ++column;
    }
  }
  if (b.size() == 20) {
    m_attributeMode = false;
    m_lines20[i] = b;
  }
}

void Lcd64xScreen::applyLineReply(int k, const QString &reply) {
  auto quotedText = [](QString v) {
    if (v.size() >= 2 && !v.endsWith(QLatin1Char('"'))) v += QLatin1Char('"');
    return v.startsWith(QLatin1Char('"')) ? StripQuotes(v) : QString();
  };
  applyLine(k, quotedText(GetTaggedValue(reply, QLatin1Char('a'), 1)),
            quotedText(GetTaggedValue(reply, QLatin1Char('b'), 1)));
}

Lcd62xReply ReadLcd62xReply(const QString &reply) {
  Lcd62xReply r;
  if (!GetTaggedValue(reply, QLatin1Char('b'), 1).contains(QLatin1String("2x16"))) return r;
  r.valid = true;
  r.line1 = StripQuotes(GetTaggedValue(reply, QLatin1Char('c'), 1));
  r.line2 = StripQuotes(GetTaggedValue(reply, QLatin1Char('d'), 1));
  r.leds = ReadInt32(GetTaggedValue(reply, QLatin1Char('e'), 1));
  return r;
}

namespace {

int hexDigits(const QString &two) {
  // As many hexadecimal digits as there are at the start; none is 0.
  int v = 0;
  for (const QChar c : two) {
    const int d = QString(c).toInt(nullptr, 16);
    if (!c.isDigit() && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))) break;
    v = v * 16 + d;
  }
  return v;
}

QString expandRow(const QString &text, const QString &last, const QString &secondLast) {
  if (text == QLatin1String("Z")) return last;
  if (text == QLatin1String("z")) return secondLast;
  if (text.size() >= 2 && (text[0] == QLatin1Char('Z') || text[0] == QLatin1Char('z'))) {
    const QString &ref = text[0] == QLatin1Char('Z') ? last : secondLast;
    const int n = text[1].unicode() - 48;
    return (n >= 1 ? ref.left(n) : QString()) + text.mid(2);
  }
  return text;
}

} // namespace

void Lcd64xScreen::decodeBitmap(const QString &reply) {
  QString last, secondLast;
  int pos = 0;
  for (int row = 0; row < kRows; ++row) {
    QString text;
    const int cr = pos < reply.size() ? int(reply.indexOf(QChar(13), pos)) : -1;
    if (cr >= 0) {
      text = reply.mid(pos, cr - pos);
      pos = cr + 1;
    } else {
      pos = int(reply.size());
    }
    const QString row_ = expandRow(text, last, secondLast);
    quint8 *bytes = m_bitmap.data() + row * kRowBytes;
    int at = 0;
    for (int i = 0; i < row_.size(); i += 3) {
      const int count = row_[i].unicode() - 48;
      const int value = hexDigits(row_.mid(i + 1, 2));
      for (int n = 0; n < count; ++n, ++at)
        if (at < kRowBytes) bytes[at] = quint8(value);
    }
    for (int n = 0; n < 2; ++n, ++at)
      if (at < kRowBytes) bytes[at] = 0;
    if (row_ != last && row_ != secondLast) {
      secondLast = last;
      last = row_;
    }
  }
}

namespace {

const QColor kLcdBlue(0, 0, 255);
// The point size of the picture box's own font, read as a whole number.
constexpr int kPictureFontPoints = 14; // 14.25

QFont lcdFace() {
  QFont f(QStringLiteral("TVKmonob"));
  f.setStyleHint(QFont::TypeWriter);
  f.setFamilies({QStringLiteral("TVKmonob"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
  f.setWeight(QFont::Medium);
  return f;
}

// The font as a painter on an LCD picture holds it, measured there.
QFontMetrics lcdMetrics(const QFont &font) {
  QImage at96 = NewLcdImage(1, 1);
  QPainter g(&at96);
  g.setFont(font);
  return QFontMetrics(g.font(), g.device());
}

// Each character in its own cell, its top at y, so that the columns meet the inverse boxes
// whatever face is used. A font taller than the cell draws beyond it, as on the panel. `m`
// measures the painter's font.
void drawCells(QPainter &g, const QFontMetrics &m, const QString &text, int x, int y, int cellWidth, int count) {
  for (int c = 0; c < count && c < text.size(); ++c) {
    if (text[c] == QLatin1Char(' ')) continue;
    const QString ch(text[c]);
    g.drawText(QPoint(x + c * cellWidth + (cellWidth - m.horizontalAdvance(ch)) / 2, y + m.ascent()), ch);
  }
}

} // namespace

QFont Lcd40ColumnFont() {
  QFont f = lcdFace();
  f.setPixelSize(20);
  return f;
}

QFont Lcd20ColumnFont(const QString &modelCode) {
  QFont f = lcdFace();
  f.setPointSizeF(kPictureFontPoints * (modelCode == QLatin1String("33") ? 2.23 : 2.22));
  return f;
}

QFont Lcd62xFont() {
  QFont f = lcdFace();
  f.setPointSizeF(27.75);
  return f;
}

QImage NewLcdImage(int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  img.setDotsPerMeterX(3780); // 96 dpi
  img.setDotsPerMeterY(3780);
  img.fill(kLcdBlue);
  return img;
}

const Lcd64xScreen::Faces &Lcd64xScreen::faces(const QString &modelCode) const {
  if (m_faces && m_faces->modelCode == modelCode) return *m_faces;
  const QFont font40 = Lcd40ColumnFont(), font20 = Lcd20ColumnFont(modelCode);
  m_faces.emplace(Faces{modelCode, font40, font20, lcdMetrics(font40), lcdMetrics(font20)});
  // Eight lines 16 pixels apart. The panel's own face keeps its glyphs within them; a stand-in
  // face is about three rows tall at this size, so its glyphs are fitted to the 23 x 16 cells,
  // or the lines would cover one another.
  if (modelCode == QLatin1String("33") && QFontInfo(font20).family() != QLatin1String("TVKmonob")) {
    QImage at96 = NewLcdImage(1, 1);
    const QFontMetricsF m(font20, &at96);
    m_faces->scaleY20 = 15.0 / m.height(); // a pixel to spare for antialiased edges
    m_faces->scaleX20 = qMin(1.0, 23.0 / m.horizontalAdvance(QLatin1Char('M')));
  }
  return *m_faces;
}

QImage Lcd64xScreen::paint(const QString &modelCode, bool charBlinkPhase) const {
  const Faces &f = faces(modelCode);
  QImage img = NewLcdImage(460, 140);
  QPainter g(&img);
  g.setPen(Qt::white);
  g.setFont(f.font40);
  for (int k = 1; k <= kLines; ++k) {
    QString copy = m_lines[size_t(k - 1)];
    if (m_attributeMode && charBlinkPhase)
      for (int c = 1; c <= kColumns; ++c)
        if (m_attr[size_t(k - 1)][size_t(c - 1)] & 2) copy[c - 1] = QLatin1Char(' ');
    drawCells(g, f.metrics40, copy, 8, 16 * (k - 1) + 2, 11, kColumns);
  }
  g.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  if (m_attributeMode) {
    for (int k = 1; k <= kLines; ++k)
      for (int c = 1; c <= kColumns; ++c)
        if (m_attr[size_t(k - 1)][size_t(c - 1)] & 1)
          g.fillRect(QRect(QPoint(11 * c - 3, 16 * k - 11), QPoint(11 * c + 7, 16 * k + 4)), QColor(255, 255, 0));
  } else {
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    g.setFont(f.font20);
    if (modelCode == QLatin1String("33")) {
      for (int i = 1; i <= kLines; ++i) {
        g.save();
        g.translate(0, 16 * (i - 1));
        g.scale(f.scaleX20, f.scaleY20);
        drawCells(g, f.metrics20, m_lines20[size_t(i - 1)], 0, 0, qRound(23 / f.scaleX20), 20);
        g.restore();
      }
    } else {
      for (int i = 1; i <= 4; ++i) drawCells(g, f.metrics20, m_lines20[size_t(i - 1)], 8, 32 * (i - 1) + 2, 22, 20);
    }
  }
  // The bitmap's first 240 columns, a byte of eight pixels at a time, written into the rows.
  QImage bits(240, 64, QImage::Format_RGB32);
  bits.fill(Qt::black);
  for (int y = 0; y < kRows; ++y) {
    QRgb *row = reinterpret_cast<QRgb *>(bits.scanLine(y));
    const quint8 *bytes = m_bitmap.data() + y * kRowBytes;
    for (int b = 0; b < 240 / 8; ++b) {
      if (!bytes[b]) continue;
      for (int i = 0; i < 8; ++i)
        if (bytes[b] & (0x80 >> i)) row[b * 8 + i] = qRgb(255, 255, 0);
    }
  }
  g.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  g.drawImage(QRect(8, 6, 442, 128), bits);
  return img;
}

bool Panel64xBlink::tick(int ledState) {
  const int n = BlinkTickCount;
  BlinkTickCount = n + 1;
  bool repaint = false;
  if (ledState & 8) {
    if (n == 1 || n == 3) {
      LedBlinkPhase = LedBlinkPhase ? 0 : -1;
      repaint = true;
    }
  } else {
    LedBlinkPhase = 0;
  }
  if (n >= 3) {
    BlinkTickCount = 0;
    CharBlinkPhase = !CharBlinkPhase;
    repaint = true;
  }
  return repaint;
}

QImage PaintLcd62x(const QString &line1, const QString &line2) {
  QImage img = NewLcdImage(341, 86);
  QPainter g(&img);
  g.setPen(Qt::white);
  g.setFont(Lcd62xFont());
  const QFontMetrics m(g.font(), g.device());
  if (!line1.isEmpty()) drawCells(g, m, line1.leftJustified(16, QLatin1Char(' '), true), 12, 4, 20, 16);
  if (!line2.isEmpty()) drawCells(g, m, line2.leftJustified(16, QLatin1Char(' '), true), 12, 42, 20, 16);
  return img;
}

} // namespace zerl
