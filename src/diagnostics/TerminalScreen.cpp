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

void TerminalScreen::drawChar(QChar ch) {
  {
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
