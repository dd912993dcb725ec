#include "setup/LeaveWatch.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace zerl {

LeaveWatch::LeaveWatch(QWidget *box, std::function<void()> onLeave)
    : QObject(box), m_onLeave(std::move(onLeave)) {
  box->installEventFilter(this);
}

bool LeaveWatch::eventFilter(QObject *watched, QEvent *event) {
  bool run = false;
  if (event->type() == QEvent::FocusOut) {
    // A popup of the box's own (a combo's list) is no leaving.
    run = static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason;
  } else if (event->type() == QEvent::KeyPress) {
    const int k = static_cast<QKeyEvent *>(event)->key();
    run = k == Qt::Key_Return || k == Qt::Key_Enter;
  }
  // A check may show a message box, which takes the focus again: no second run meanwhile.
  if (run && !m_running) {
    m_running = true;
    m_onLeave();
    m_running = false;
  }
  return QObject::eventFilter(watched, event);
}

void onLeave(QWidget *box, std::function<void()> check) { new LeaveWatch(box, std::move(check)); }

void disarmLeaveWatches(QWidget *root) {
  const auto watches = root->findChildren<LeaveWatch *>();
  for (LeaveWatch *w : watches) delete w;
}

} // namespace zerl
