#pragma once
// The terminal's character screen P1: green text on black in a fixed-pitch font, drawn one
// character at a time at a text position, scrolled by a block copy. It keeps its picture, and a
// copy of its text per line so that what is shown can be read back.
#include <QHash>
#include <QImage>
#include <QStringList>
#include <QWidget>

namespace zerl {

class TerminalScreen : public QWidget {
  Q_OBJECT
public:
  explicit TerminalScreen(QWidget *parent = nullptr);

  int lineHeight() const { return m_lineHeight; } // text height of "My"
  int charWidth() const { return m_charWidth; }   // text width of "W"
  const QFont &textFont() const { return m_font; }
  int rows() const { return m_lineHeight > 0 ? height() / m_lineHeight : 0; }
  int lineChars() const { return m_charWidth > 0 ? width() / m_charWidth : 0; }

  // Draws ch at the text position and advances it.
  void drawChar(QChar ch);
  void carriageReturn() { m_x = 0; }
  void lineFeed() { m_y += m_lineHeight; }
  // On the last line: the screen moves up one line, so the last line stays blank.
  void scrollIfAtBottom();
  void clearScreen();
  int textX() const { return m_x; }
  int textY() const { return m_y; }

  // The characters of screen line `row` (0 = top) as drawn, trailing blanks removed.
  QString lineText(int row) const;
  QStringList screenText() const;

signals:
  void keyPressed(QKeyEvent *event);
  void doubleClicked();

protected:
  void paintEvent(QPaintEvent *) override;
  void resizeEvent(QResizeEvent *) override;
  void keyPressEvent(QKeyEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *) override;
  bool focusNextPrevChild(bool) override { return false; } // Tab belongs to the terminal

private:
  // A character's picture as drawn into an empty cell, made on its first use; null when the
  // glyph reaches outside its cell (such a character is drawn directly every time). At most one
  // per 16-bit character: received text is 8-bit, typed and pasted text may add others.
  const QImage &cellPicture(QChar ch);

  QImage m_image;
  QHash<char16_t, QImage> m_cells;
  QStringList m_lines;
  QFont m_font;
  int m_lineHeight = 16;
  int m_charWidth = 8;
  int m_ascent = 12;
  int m_x = 0, m_y = 0;
};

} // namespace zerl
