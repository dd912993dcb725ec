#include "mainwindow/MainWindowState.h"

namespace zerl {

// One line per tool that is built: its issue wires it here.
void WireTools() {
  ToolOpeners &t = mainWindowState().tools;
  (void)t;
}

} // namespace zerl
