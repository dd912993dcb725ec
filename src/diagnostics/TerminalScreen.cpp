#include "diagnostics/TerminalScreen.h"

#include <cstring>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

namespace zerl {

namespace {
const QColor kBack(0, 0, 0);
const QColor kText(0, 0xFF, 0); // &H00FF00
} // namespace

TerminalScreen::TerminalScreen(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("P1"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_font = QFont(QStringLiteral("Courier"));
  m_font.setStyleHint(QFont::TypeWriter);
  m_font.setFixedPitch(true);
  m_font.setPointSizeF(9.75);
  const QFontMetrics fm(m_font);
  m_lineHeight = qMax(1, fm.height());
  m_charWidth = qMax(1, fm.horizontalAdvance(QLatin1Char('W')));
  m_ascent = fm.ascent();
}

void TerminalScreen::resizeEvent(QResizeEvent *) {
  QImage next(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  next.fill(kBack);
  if (!m_image.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, m_image);
  }
  m_image = next;
}

void TerminalScreen::clearScreen() {
  m_image.fill(kBack);
  m_lines.clear();
  m_x = 0;
  m_y = 0;
  update();
}

const QImage &TerminalScreen::cellPicture(QChar ch) {
  const auto known = m_cells.constFind(ch.unicode());
  if (known != m_cells.constEnd()) return *known;
  // Drawn as on the screen, into the middle cell of a 3 x 3 block of empty cells: whatever
  // lands outside the middle one would reach the neighbours.
  const int cw = m_charWidth, lh = m_lineHeight;
  QImage block(3 * cw, 3 * lh, QImage::Format_RGB32);
  block.fill(kBack);
  {
    QPainter p(&block);
    p.setFont(m_font);
    p.setPen(kText);
    p.drawText(cw, lh + m_ascent, QString(ch));
  }
  const QRgb back = kBack.rgb();
  bool inside = true;
  for (int y = 0; y < block.height() && inside; ++y) {
    const auto *row = reinterpret_cast<const QRgb *>(block.constScanLine(y));
    const bool middleRow = y >= lh && y < 2 * lh;
    for (int x = 0; x < block.width() && inside; ++x)
      if ((!middleRow || x < cw || x >= 2 * cw) && row[x] != back) inside = false;
  }
  return *m_cells.insert(ch.unicode(), inside ? block.copy(cw, lh, cw, lh) : QImage());
}

void TerminalScreen::drawChar(QChar ch) {
  const QImage &cell = cellPicture(ch);
  if (!cell.isNull() && m_image.format() == cell.format()) {
    // The same picture as drawing it here: the cell's rows copied in, cut at the screen's edge.
    const QRect to = QRect(m_x, m_y, m_charWidth, m_lineHeight).intersected(m_image.rect());
    const int px = int(sizeof(QRgb));
    for (int y = to.top(); y <= to.bottom(); ++y)
      std::memcpy(m_image.scanLine(y) + qsizetype(to.left()) * px,
                  cell.constScanLine(y - m_y) + qsizetype(to.left() - m_x) * px,
                  size_t(to.width()) * px);
  } else {
    QPainter p(&m_image);
    p.setFont(m_font);
    p.setPen(kText);
    p.fillRect(m_x, m_y, m_charWidth, m_lineHeight, kBack);
    p.drawText(m_x, m_y + m_ascent, QString(ch));
  }
  const int row = m_y / m_lineHeight, col = m_x / m_charWidth;
  while (m_lines.size() <= row) m_lines.append(QString());
  QString &line = m_lines[row];
  if (line.size() <= col) line.resize(col + 1, QLatin1Char(' '));
  line[col] = ch;
  update(m_x, m_y, m_charWidth, m_lineHeight);
  m_x += m_charWidth;
}

void TerminalScreen::scrollIfAtBottom() {
  if (m_y < height() - m_lineHeight) return;
  // The area from one line down to the bottom onto the top, in place; the freed bottom line is
  // blank.
  const int h = m_image.height(), lh = qMin(m_lineHeight, h);
  if (lh > 0 && !m_image.isNull()) {
    // Row by row: a row and the one it comes from never overlap, and each is read before it
    // is written over (a plain copy is quicker than memmove's overlap handling, which in the
    // sanitizer build goes a byte at a time).
    const qsizetype row = m_image.bytesPerLine();
    uchar *bits = m_image.bits();
    for (int y = 0; y + lh < h; ++y)
      std::memcpy(bits + qsizetype(y) * row, bits + qsizetype(y + lh) * row, size_t(row));
    QPainter p(&m_image);
    p.fillRect(QRect(0, h - lh, m_image.width(), lh), kBack);
  }
  if (!m_lines.isEmpty()) m_lines.removeFirst();
  m_y -= m_lineHeight;
  update();
}

QString TerminalScreen::lineText(int row) const {
  if (row < 0 || row >= m_lines.size()) return QString();
  QString s = m_lines[row];
  while (s.endsWith(QLatin1Char(' '))) s.chop(1);
  return s;
}

QStringList TerminalScreen::screenText() const {
  QStringList out;
  for (int r = 0; r < m_lines.size(); ++r) out << lineText(r);
  while (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
  return out;
}

void TerminalScreen::paintEvent(QPaintEvent *e) {
  QPainter p(this);
  p.drawImage(e->rect(), m_image, e->rect());
}

void TerminalScreen::keyPressEvent(QKeyEvent *event) {
  emit keyPressed(event);
  event->accept();
}

void TerminalScreen::mouseDoubleClickEvent(QMouseEvent *) { emit doubleClicked(); }

} // namespace zerl
