#pragma once
// Runs a check when the user leaves a box: on losing the focus, and on Return.
#include <QObject>
#include <functional>

class QWidget;

namespace zerl {

class LeaveWatch : public QObject {
  Q_OBJECT
public:
  LeaveWatch(QWidget *box, std::function<void()> onLeave);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  std::function<void()> m_onLeave;
  bool m_running = false;
};

// Convenience: the watch lives as long as the box.
void onLeave(QWidget *box, std::function<void()> check);
// Ends every watch below root. A window calls it in its destructor: the focus leaving a box
// while the window is taken apart must not run a check on the half-destroyed window.
void disarmLeaveWatches(QWidget *root);

} // namespace zerl
