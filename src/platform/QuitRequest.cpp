#include "platform/QuitRequest.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <csignal>
#include <vector>

namespace zerl {

namespace {

// Set by the request and by a signal handler, which may touch nothing else.
volatile std::sig_atomic_t g_marked = 0;

struct QuitListeners {
  bool raised = false;
  std::vector<std::pair<QPointer<QObject>, std::function<void()>>> list;
};
QuitListeners &listeners() {
  static QuitListeners l;
  return l;
}

void closeModalDialogs() {
  if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return;
  QList<QPointer<QDialog>> open;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible() && d->isModal()) open << d;
  for (const QPointer<QDialog> &d : open)
    if (d) d->reject();
}

} // namespace

void RequestQuit() {
  QuitListeners &l = listeners();
  g_marked = 1;
  if (l.raised) return;
  l.raised = true;
  closeModalDialogs();
  // A listener may add another; each runs once.
  for (size_t i = 0; i < l.list.size(); ++i) {
    auto entry = l.list[i];
    if (entry.first && entry.second) entry.second();
  }
  l.list.clear();
}

bool QuitRequested() { return g_marked != 0; }

bool MarkQuitFromSignal() {
  const bool before = g_marked != 0;
  g_marked = 1;
  return before;
}

void onQuitRequested(QObject *context, std::function<void()> fn) {
  QuitListeners &l = listeners();
  if (l.raised) {
    if (fn) fn();
    return;
  }
  // Windows come and go in a long session: forget the listeners of those that went.
  std::erase_if(l.list, [](const auto &e) { return e.first.isNull(); });
  l.list.emplace_back(QPointer<QObject>(context), std::move(fn));
}

void resetQuitRequest() {
  g_marked = 0;
  listeners() = QuitListeners{};
}

} // namespace zerl
