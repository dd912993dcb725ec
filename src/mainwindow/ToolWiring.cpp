#include "mainwindow/MainWindowState.h"

#include "mainwindow/Form1.h"
#include "mainwindow/LiveImportTarget.h"
#include "mainwindow/frmSendMulti.h"

namespace zerl {

// One line per tool that is built: its issue wires it here.
void WireTools() {
  ToolOpeners &t = mainWindowState().tools;
  t.sendMulti = [](QWidget *mainWindow) -> QWidget * {
    auto *w = new frmSendMulti(mainWindow);
    w->openHelp = [](int context) { ShowHelp(context); };
    return w;
  };
  t.importSettingsFile = [](const QString &path) { ImportSettingsFile(path); };
}

} // namespace zerl
