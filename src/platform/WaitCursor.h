#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>

namespace zerl {

// The hourglass for the length of a scope, restored however the scope ends. Without a GUI
// application (tests of the logic alone) it does nothing.
struct WaitCursor {
  const bool on = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
  WaitCursor() {
    if (on) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (on) QGuiApplication::restoreOverrideCursor();
  }
  WaitCursor(const WaitCursor &) = delete;
  WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace zerl
