// The main window as the hub of the tools: its buttons, the Tools and Help menus and the waits
// for the tools it opens.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QUrl>

#include "common/AppState.h"
#include "config/DeviceTable.h"
#include "mainwindow/Form1.h"
#include "mainwindow/Form1Controls.h"
#include "mainwindow/Form1Link.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/frmAbout.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"
#include "platform/ShellRoutines.h"
#include "platform/cRegistry.h"

namespace zerl {

namespace {

// Deployment addresses.
const char *kProductInfoPage = "https://zerl.example/utility";
const char *kFramework4Download = "https://dotnet.microsoft.com/download/dotnet-framework/net40";

} // namespace

void Form1::updateToolAvailability() {
  const ToolOpeners &t = mainWindowState().tools;
  button("cmdSetup")->setAvailable(bool(t.setupDialog));
  button("cmdEdit")->setAvailable(bool(t.editor));
  button("cmdDlog")->setAvailable(bool(t.dataLogger));
  button("cmd64xLog")->setAvailable(bool(t.recordDownload));
  const bool files = linkFilesAvailable();
  button("cmdReadInstrument")->setAvailable(files);
  button("cmdSetInstrument")->setAvailable(files);
  button("cmdInstrument")->setAvailable(files);
  auto item = [this](QMenu *m, const char *name) { return m->findChild<QAction *>(QLatin1String(name)); };
  item(m_mnuTools, "Stats")->setEnabled(bool(t.stats));
  item(m_mnuTools, "CommsTerminal")->setEnabled(bool(t.runCommsTerminal));
  item(m_mnuTools, "commsFlash")->setEnabled(bool(t.runCommsTerminal));
  item(m_mnuTools, "CalcSum")->setEnabled(bool(t.checksumCalc));
  item(m_mnuTools, "commsScript")->setEnabled(bool(t.scriptTool));
  item(m_mnuTools, "RemoteUI")->setEnabled(bool(t.panel62x) || bool(t.panel64x));
  item(m_mnuTools, "CommsStatusMonitor")->setEnabled(bool(t.statusMonitor));
  item(m_mnuTools, "SetupMulti")->setEnabled(bool(t.sendMulti));
  // The user buttons and set arrows send through the user-button module.
  const bool userButtons = userButtonsWired();
  for (MyButton *b : m_btnUser) b->setAvailable(userButtons);
  for (MyButton *b : m_cmdSelUpDn) b->setAvailable(userButtons);
  m_cmdEndRepeat->setAvailable(userButtons);
  if (m_busyDepth == 0)
    for (MyButton *b : findChildren<MyButton *>()) b->setEnabledIfAvailable(true);
}

// ---- Waiting for tools ----

namespace {

// The flag is already set; shows the tool when it is not shown yet and waits.
void showAndWait(bool &flag, QWidget *window, const bool &unloaded) {
  const QPointer<QWidget> tool(window);
  if (tool && !tool->isVisible()) tool->show();
  // Also ends when the program is shutting down (a signal, the session's end).
  pumpUntil([&] { return !flag || tool.isNull() || !tool->isVisible() || unloaded; }, -1);
  // A tool that went away without clearing its flag must not leave it set for the next one.
  flag = false;
}

} // namespace

void Form1::WaitChildClosed(QWidget *tool) {
  appState().ChildFormOpen = true;
  showAndWait(appState().ChildFormOpen, tool, m_unloaded);
}

void Form1::WaitRemoteUiClosed(QWidget *tool) {
  appState().RemoteUiOpen = true;
  showAndWait(appState().RemoteUiOpen, tool, m_unloaded);
}

bool Form1::RunAwaitedTool(const std::function<QWidget *(QWidget *)> &factory, bool remoteUi,
                           const std::function<void(QWidget *)> &place) {
  if (!factory) return false;
  bool &flag = remoteUi ? appState().RemoteUiOpen : appState().ChildFormOpen;
  // Set before the tool is made and shown: it may clear it (unload) while loading or showing.
  flag = true;
  QPointer<QWidget> tool = factory(this);
  if (!tool) {
    flag = false;
    return false;
  }
  if (place) place(tool);
  showAndWait(flag, tool, m_unloaded);
  if (tool) {
    tool->hide();
    tool->deleteLater();
  }
  return true;
}

void Form1::ShowScriptTool() {
  RunAwaitedTool(mainWindowState().tools.scriptTool);
  // The device chosen in the main window is current again, whatever the script used last.
  const int row = m_cbDevice->currentIndex();
  if (row >= 0 && row < kDeviceCount) CurrentDevice() = qint16(row);
}

bool Form1::CheckFramework4() {
  cRegistry reg;
  const QVariant v = reg.ValueEx(HKEY_LOCAL_MACHINE,
                                 QStringLiteral("SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client"),
                                 QStringLiteral("Install"), REG_DWORD, QVariant());
  // The framework means nothing here: only a value that says it is missing asks.
  if (!v.isValid()) return true;
  bool ok = false;
  const int n = v.toString().trimmed().toInt(&ok);
  if (ok && n >= 1) return true;
  const QString text =
      QStringLiteral("Microsoft .NET Framework 4 must be installed to use this feature.\r\n\r\n"
                     "This can be found on the Tavrick product CDROM, or if\r\n"
                     "you have an an internet connection it may be downloaded now.\r\n\r\n"
                     "Would you like to download from Microsoft now?");
  if (MsgBox(text, MsgButtons::YesNo, MsgIcon::Critical) == MsgResult::Yes)
    OpenWebPage(QLatin1String(kFramework4Download));
  return false;
}

void Form1::OpenEditor() {
  if (!mainWindowState().tools.editor || !CheckFramework4()) return;
  hide();
  RunAwaitedTool(mainWindowState().tools.editor);
  showAgain();
}

void Form1::showModeless(QPointer<QWidget> &slot, const std::function<QWidget *(QWidget *)> &factory,
                         bool besideMain) {
  if (!factory) return;
  if (!slot) slot = factory(this);
  if (!slot) return;
  if (besideMain) slot->move(x() + width() / 8, y() + height() / 8);
  slot->show();
  slot->raise();
  slot->activateWindow();
}

void Form1::unloadStatusMonitor() {
  if (appState().StatusMonitorOpen || m_statusMonitor) {
    if (m_statusMonitor) {
      m_statusMonitor->close();
      delete m_statusMonitor.data();
    }
    m_statusMonitor = nullptr;
    appState().StatusMonitorOpen = false;
  }
}

void Form1::showAgain() {
  if (!m_unloaded) show();
}

// ---- Buttons ----

void Form1::cmdSetup_Click() {
  if (deferred([this] { cmdSetup_Click(); })) return;
  const auto &factory = mainWindowState().tools.setupDialog;
  if (!factory) return;
  if (appState().StatusMonitorOpen) unloadStatusMonitor();
  linkCloseDevice(CurrentDevice());
  MyButton *b = button("cmdSetup");
  b->setCursor(Qt::WaitCursor);
  PumpEvents();
  QDialog *dlg = factory(this);
  if (dlg) {
    m_setComms = dlg;
    dlg->move(x() + width() / 8, y() + height() / 8);
    dlg->setWindowModality(Qt::WindowModal);
    dlg->exec();
  }
  if (b) b->unsetCursor();
  RefreshDeviceDisplay();
  // The options reached from the setup dialog may have changed the button mode.
  Form_Resize();
}

void Form1::cmdTools_Click() {
  focusStatusMonitor();
  MyButton *b = button("cmdTools");
  m_mnuTools->popup(b->mapToGlobal(QPoint(0, b->height())));
}

void Form1::cmdHelp_Click() {
  focusStatusMonitor();
  MyButton *b = button("cmdHelp");
  m_mnuHelp->popup(b->mapToGlobal(QPoint(0, b->height())));
}

void Form1::cmdEdit_Click() {
  if (deferred([this] { cmdEdit_Click(); })) return;
  OpenEditor();
  if (MyButton *b = button("cmdReadInstrument")) b->setFocus();
}

void Form1::cmdDlog_Click() {
  if (deferred([this] { cmdDlog_Click(); })) return;
  if (!mainWindowState().tools.dataLogger) return;
  linkCloseDevice(CurrentDevice());
  hide();
  RunAwaitedTool(mainWindowState().tools.dataLogger);
  if (!appState().StartedForDatalog) showAgain();
}

void Form1::cmd64xLog_Click() {
  if (deferred([this] { cmd64xLog_Click(); })) return;
  const auto &factory = mainWindowState().tools.recordDownload;
  if (!factory) return;
  hide();
  QPointer<QWidget> tool = factory(this);
  if (tool) {
    tool->show();
    pumpUntil([&] { return tool.isNull() || !tool->isVisible() || m_unloaded; }, -1);
    if (tool) tool->deleteLater();
  }
  showAgain();
  RefreshDeviceDisplay();
}

void Form1::cmdReadInstrument_Click() {
  if (deferred([this] { cmdReadInstrument_Click(); })) return;
  if (!linkFilesAvailable() || BusOperationRunning()) return;
  DisableControls();
  linkSaveInstrumentToFile();
  linkHideProgress();
  EnableControls();
  focusStatusMonitor();
}

void Form1::cmdSetInstrument_Click() {
  if (deferred([this] { cmdSetInstrument_Click(); })) return;
  if (!linkFilesAvailable() || BusOperationRunning()) return;
  DisableControls();
  const QString path = linkChooseDataFile();
  if (!path.isEmpty()) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : path.mid(dot + 1);
    if (ext.compare(QLatin1String("tavc"), Qt::CaseInsensitive) == 0) linkSendConfigurationFile(path);
    else linkSetInstrumentFromFile(path);
  }
  linkHideProgress();
  EnableControls();
  focusStatusMonitor();
}

void Form1::cmdInstrument_Click() {
  if (deferred([this] { cmdInstrument_Click(); })) return;
  if (!linkFilesAvailable() || BusOperationRunning()) return;
  DisableControls();
  linkShowInstrumentInfo();
  EnableControls();
  focusStatusMonitor();
}

// ---- Tools menu ----

void Form1::mnuStats_Click() { showModeless(m_stats, mainWindowState().tools.stats, false); }

void Form1::mnuCalcSum_Click() { showModeless(m_chkSum, mainWindowState().tools.checksumCalc, false); }

void Form1::mnuTerminal_Click(int mode) {
  if (deferred([this, mode] { mnuTerminal_Click(mode); })) return;
  const auto &run = mainWindowState().tools.runCommsTerminal;
  if (!run) return;
  SaveSetting(appState().SettingsAppName, QStringLiteral("Startup"), QStringLiteral("TMode"),
              QString::number(mode));
  PumpEvents();
  run(mode);
  afterTerminal();
}

void Form1::afterTerminal() {
  RefreshDeviceDisplay();
  if (!appState().StartedForFlash) showAgain();
  else hide();
}

void Form1::mnuScript_Click() {
  if (deferred([this] { mnuScript_Click(); })) return;
  if (!mainWindowState().tools.scriptTool) return;
  hide();
  ShowScriptTool();
  ShowPortSettings(CurrentDevice());
  showAgain();
}

void Form1::mnuStatusMonitor_Click() {
  if (deferred([this] { mnuStatusMonitor_Click(); })) return;
  const auto &factory = mainWindowState().tools.statusMonitor;
  if (!factory) return;
  if (appState().StatusMonitorOpen && m_statusMonitor) {
    if (m_statusMonitor->isMinimized()) {
      m_statusMonitor->showMaximized();
      m_statusMonitor->lower();
    }
    m_statusMonitor->activateWindow();
    m_statusMonitor->setFocus();
  } else {
    showModeless(m_statusMonitor, factory, true);
  }
  m_txtCurrentPort->setFocus();
}

void Form1::mnuSetupMulti_Click() {
  if (deferred([this] { mnuSetupMulti_Click(); })) return;
  const auto &factory = mainWindowState().tools.sendMulti;
  if (!factory) return;
  DisableControls();
  RunAwaitedTool(factory, false, [this](QWidget *tool) {
    tool->move(pos());
    hide();
  });
  showAgain();
  // The list and the port field show the device in force again.
  RefreshDeviceDisplay();
  EnableControls();
  focusStatusMonitor();
}

// ---- Help menu ----

void Form1::mnuHelpAbout_Click() {
  if (!m_about) m_about = new frmAbout(this);
  m_about->show();
  m_about->raise();
  m_about->activateWindow();
}

void Form1::mnuHelpContents_Click() { ShowHelp(1); }

void Form1::mnuGetUpdate_Click() { OpenWebPage(QLatin1String(kProductInfoPage)); }

} // namespace zerl
