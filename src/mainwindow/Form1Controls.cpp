#include "mainwindow/Form1Controls.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include "platform/Colors.h"

namespace zerl {

void placeTw(QWidget *w, int left, int top, int width, int height) {
  w->setGeometry(twipsRectToPx(left, top, width, height));
}

MyButton::MyButton(const QString &caption, QWidget *parent) : QPushButton(caption, parent) {
  const QColor back = colorFromBgr(16110006), hover = colorFromBgr(13432063);
  setStyleSheet(QStringLiteral("zerl--MyButton { background-color: %1; border: 1px solid #5a6a78;"
                               " border-radius: 3px; }"
                               "zerl--MyButton:hover { background-color: %2; }"
                               "zerl--MyButton:disabled { color: #8a8a8a; background-color: #d8dde2; }")
                    .arg(back.name(), hover.name()));
  setFocusPolicy(Qt::StrongFocus);
}

void MyButton::setAvailable(bool on) {
  m_available = on;
  if (!on) setEnabled(false);
}

void MyButton::paintEvent(QPaintEvent *) {
  // Captions wrap inside the button, as the design's two-line captions expect; a picture stands
  // above its caption.
  QPainter p(this);
  QStyleOptionButton opt;
  initStyleOption(&opt);
  const QString caption = opt.text;
  const QIcon icon = opt.icon;
  opt.text.clear();
  opt.icon = QIcon();
  style()->drawControl(QStyle::CE_PushButton, &opt, &p, this);
  QRect r = rect().adjusted(3, 2, -3, -2);
  if (!icon.isNull()) {
    const QSize is = opt.iconSize;
    const int block = is.height() + (caption.isEmpty() ? 0 : p.fontMetrics().height());
    const int top = r.top() + qMax(0, (r.height() - block) / 2);
    const QPixmap pm = icon.pixmap(is, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    p.drawPixmap(r.left() + (r.width() - is.width()) / 2, top, pm);
    r = QRect(r.left(), top + is.height(), r.width(), r.bottom() - top - is.height());
  }
  if (caption.isEmpty()) return;
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                           QPalette::ButtonText));
  const int flags = Qt::AlignHCenter | (icon.isNull() ? Qt::AlignVCenter : Qt::AlignTop) |
                    Qt::TextWordWrap | Qt::TextShowMnemonic;
  p.drawText(r, flags, caption.simplified());
}

void MyButton::mousePressEvent(QMouseEvent *e) {
  if (e->button() == Qt::RightButton) {
    emit rightClicked();
    return;
  }
  QPushButton::mousePressEvent(e);
}

LineControl::LineControl(int x1, int y1, int x2, int y2, QColor colour, int widthPx, QWidget *parent)
    : QWidget(parent), m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2), m_colour(colour), m_widthPx(widthPx) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  place();
}

void LineControl::setX(int x) {
  m_x1 = m_x2 = x;
  place();
}

void LineControl::place() {
  const int l = twipsToPx(qMin(m_x1, m_x2)), r = twipsToPx(qMax(m_x1, m_x2));
  const int t = twipsToPx(qMin(m_y1, m_y2)), b = twipsToPx(qMax(m_y1, m_y2));
  const int half = m_widthPx / 2;
  setGeometry(l - half, t - half, r - l + m_widthPx, b - t + m_widthPx);
}

void LineControl::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), m_colour);
}

DropFrame::DropFrame(QWidget *parent) : QFrame(parent) { setAcceptDrops(true); }

void DropFrame::dragEnterEvent(QDragEnterEvent *e) {
  if (acceptsDrop && acceptsDrop(e->mimeData())) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
}

void DropFrame::dragMoveEvent(QDragMoveEvent *e) {
  if (acceptsDrop && acceptsDrop(e->mimeData())) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
}

void DropFrame::dropEvent(QDropEvent *e) {
  if (!(acceptsDrop && acceptsDrop(e->mimeData()))) {
    e->ignore();
    return;
  }
  e->setDropAction(Qt::CopyAction);
  e->accept();
  if (dropped) dropped(e->mimeData());
}

void DropFrame::mousePressEvent(QMouseEvent *e) {
  emit clicked();
  QFrame::mousePressEvent(e);
}

void ClickLabel::mousePressEvent(QMouseEvent *e) {
  emit clicked();
  QFrame::mousePressEvent(e);
}

} // namespace zerl
