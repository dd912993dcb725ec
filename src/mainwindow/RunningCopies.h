#pragma once
// A per-user registry of the running copies of the program, so that a new copy can find the
// main windows of the others: one small file per process in a private folder (mode 0700) of the
// user's runtime folder. Entries of processes that are gone are ignored and removed.
#include <QList>
#include <QString>

#include "mainwindow/MMonitors.h"

namespace zerl {

struct RunningCopy {
  qint64 pid = 0;
  QString caption;
  WinRect normalRect;
};

// The registry folder ($XDG_RUNTIME_DIR/zerl-utility, else /tmp/zerl-utility-<uid>), created
// with mode 0700 when missing. Empty when no private folder of this user can be had (one that
// belongs to someone else is never used); then no copy is ever found.
QString RunningCopiesDir();
// The display this process shows its windows on ("xcb :0", "wayland wayland-0", "offscreen ");
// only copies on the same display are found.
QString RunningCopyDisplay();
// Writes or updates this process's entry.
bool PublishRunningCopy(const QString &caption, const WinRect &normalRect);
// Removes this process's entry.
void WithdrawRunningCopy();
// The live entries of other processes on this process's display.
QList<RunningCopy> OtherRunningCopies();

} // namespace zerl
