#pragma once
// The kinds of control the main window is made of.
#include <QColor>
#include <QFrame>
#include <QPushButton>
#include <QWidget>
#include <functional>

class QMimeData;

namespace zerl {

// The skinned command button. DisableControls and EnableControls find the window's buttons by
// this type. A button whose tool is not built stays unavailable: enabling the window's controls
// never enables it.
class MyButton : public QPushButton {
  Q_OBJECT
public:
  explicit MyButton(const QString &caption, QWidget *parent = nullptr);
  void setAvailable(bool on);
  bool available() const { return m_available; }
  // Enabled exactly when available; the window's busy state calls it.
  void setEnabledIfAvailable(bool on) { setEnabled(on && m_available); }

signals:
  void rightClicked();

protected:
  void paintEvent(QPaintEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;

private:
  bool m_available = true;
};

// A straight line of the design, in twips of its parent, drawn by a widget that covers it.
class LineControl : public QWidget {
public:
  LineControl(int x1, int y1, int x2, int y2, QColor colour, int widthPx, QWidget *parent);
  int Y1() const { return m_y1; }
  void setX(int x); // moves a vertical line to x (twips)

protected:
  void paintEvent(QPaintEvent *e) override;

private:
  void place();
  int m_x1, m_y1, m_x2, m_y2;
  QColor m_colour;
  int m_widthPx;
};

// Frame1, the button area: the only drop target of the window. The window decides what it
// accepts; the frame only reports.
class DropFrame : public QFrame {
  Q_OBJECT
public:
  explicit DropFrame(QWidget *parent);
  std::function<bool(const QMimeData *)> acceptsDrop;
  std::function<void(const QMimeData *)> dropped;

signals:
  void clicked();

protected:
  void dragEnterEvent(QDragEnterEvent *e) override;
  void dragMoveEvent(QDragMoveEvent *e) override;
  void dropEvent(QDropEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
};

// A picture that reports clicks (Image3).
class ClickLabel : public QFrame {
  Q_OBJECT
public:
  using QFrame::QFrame;
signals:
  void clicked();

protected:
  void mousePressEvent(QMouseEvent *e) override;
};

// Places a widget by its design rectangle in twips.
void placeTw(QWidget *w, int left, int top, int width, int height);

} // namespace zerl
