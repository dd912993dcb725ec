#include "mainwindow/MainWindowState.h"

#include "automation/frm64xLog.h"
#include "automation/frmLogging.h"
#include "automation/frmScript.h"

#include "mainwindow/Form1.h"
#include "mainwindow/LiveImportTarget.h"
#include "mainwindow/frmSendMulti.h"
#include "setup/frmSetComms.h"
#include "setup/frmStats.h"
#include "editor/frmEdit.h"
#include "diagnostics/DiagnosticsState.h"
#include "diagnostics/frmChkSum.h"
#include "diagnostics/frm62xEmu.h"
#include "diagnostics/frm64xEmu.h"
#include "diagnostics/frmStatusMonitor.h"
#include "diagnostics/frmTerminal.h"

#include <QWidget>

namespace zerl {

// One line per tool that is built: its issue wires it here.
void WireTools() {
  ToolOpeners &t = mainWindowState().tools;
  t.sendMulti = [](QWidget *mainWindow) -> QWidget * {
    auto *w = new frmSendMulti(mainWindow);
    w->openHelp = [](int context) { ShowHelp(context); };
    return w;
  };
  t.scriptTool = [](QWidget *mainWindow) -> QWidget * {
    auto *w = new frmScript(mainWindow);
    w->openHelp = [](int context) { ShowHelp(context); };
    return w;
  };
  t.dataLogger = [](QWidget *mainWindow) -> QWidget * {
    auto *w = new frmLogging(mainWindow);
    w->openHelp = [](int context) { ShowHelp(context); };
    return w;
  };
  t.recordDownload = [](QWidget *mainWindow) -> QWidget * {
    auto *w = new frm64xLog(mainWindow);
    w->openHelp = [](int context) { ShowHelp(context); };
    return w;
  };
  t.importSettingsFile = [](const QString &path) { ImportSettingsFile(path); };
  // The setup dialog stays loaded once made, so later showings keep their window.
  t.setupDialog = [](QWidget *mainWindow) -> QDialog * {
    auto *d = mainWindow ? mainWindow->findChild<frmSetComms *>(QString(), Qt::FindDirectChildrenOnly)
                         : nullptr;
    if (!d) d = new frmSetComms(mainWindow);
    d->refreshDeviceDetails();
    return d;
  };
  t.stats = [](QWidget *mainWindow) -> QWidget * { return new frmStats(mainWindow); };
  t.editor = [](QWidget *mainWindow) -> QWidget * {
    auto *w = new frmEdit(mainWindow);
    w->openHelp = [](int context) { ShowHelp(context); };
    return w;
  };
  // The mode is already stored as "TMode" by the menu; the terminal reads it when it activates.
  t.runCommsTerminal = [](int) { RunCommsTerminal(); };
  diagnosticsState().openHelp = [](int context) { ShowHelp(context); };
  t.checksumCalc = [](QWidget *mainWindow) -> QWidget * { return new frmChkSum(mainWindow); };
  t.statusMonitor = [](QWidget *mainWindow) -> QWidget * {
    auto *w = new frmStatusMonitor(mainWindow);
    w->Form_Load();
    return w;
  };
  t.panel64x = [](QWidget *) -> QWidget * {
    auto *w = new frm64xEmu();
    w->Form_Load();
    return w;
  };
  t.panel62x = [](QWidget *) -> QWidget * {
    auto *w = new frm62xEmu();
    w->Form_Load();
    return w;
  };
}

} // namespace zerl
