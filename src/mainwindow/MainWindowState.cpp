#include "mainwindow/MainWindowState.h"

namespace zerl {

static MainWindowState &storage() {
  static MainWindowState s;
  return s;
}

MainWindowState &mainWindowState() { return storage(); }
void resetMainWindowState() { storage() = MainWindowState{}; }

} // namespace zerl
