// Start-up and shut-down of the main window, which are those of the program.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QTimer>
#include <charconv>

#include "common/AppState.h"
#include "common/Utilities.h"
#include "config/DeviceTable.h"
#include "mainwindow/Form1.h"
#include "mainwindow/UserButtonController.h"
#include "mainwindow/Form1Controls.h"
#include "comms/LinkHost.h"
#include "mainwindow/Form1Link.h"
#include "mainwindow/MainWindowState.h"
#include "mainwindow/MMonitors.h"
#include "mainwindow/RunningCopies.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/QuitRequest.h"
#include "platform/SerialPorts.h"
#include "platform/SettingsStore.h"

namespace zerl {

namespace {

const QString kStartup = QStringLiteral("Startup");

QString get(const QString &key, const QString &def) {
  return GetSetting(appState().SettingsAppName, kStartup, key, def);
}
void put(const QString &key, const QString &value) {
  SaveSetting(appState().SettingsAppName, kStartup, key, value);
}

// The shortest text that reads back as the same single-precision value, with ".".
QString shortestText(float v) {
  char buf[32];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, res.ptr - buf);
}

const char *kDefaultCaptions[4] = {"Start,Start,Start", "Reset,Reset,Reset", "Status,Status,Status",
                                   "Last Result,Self check,Counters"};
const char *kDefaultCommands[4] = {"G000^C,G000^C,G000^C", "H000^C,H000^C,H000^C",
                                   "M000^E,M000^E,M000^E", "L001^E,K001^C,E001^E"};

} // namespace

bool Form1::Form_Load(const QStringList &arguments) {
  std::array<QString, 11> words;
  const int n = qMin(10, int(arguments.size()));
  for (int i = 0; i < n; ++i) words[size_t(i + 1)] = arguments.at(i);
  return Form_Load(DecideStartup(words, qint16(n)));
}

bool Form1::Form_Load(const StartupDecision &d) {
  // Asked to end before anything was read (a signal while the program was starting): nothing
  // is read or written, and the shut-down leaves the settings as they are.
  if (QuitRequested()) return false;
  AppState &s = appState();
  s.CommandArgs = d.args;
  s.CommandArgCount = d.argCount;
  s.SettingsAppName = d.settingsAppName;
  s.InstanceSuffix = d.instanceSuffix;

  setWindowTitle(QStringLiteral("Zerl Utility v") + GetVersionString() + s.InstanceSuffix);
  placeAtStartup();

  s.InsertEnterPending = false;
  m_tmrCtrlN->start();
  linkHost().CommsTimer().stop();

  DeleteSetting(s.SettingsAppName, kStartup, QStringLiteral("DesignMode"));
  put(QStringLiteral("Template Path"),
      get(QStringLiteral("Template Path"), QCoreApplication::applicationDirPath() + QStringLiteral("/Templates")));

  readStartupSettings();
  m_settingsRead = true;
  // A box shown while reading (a malformed device string) may have let a signal end us.
  if (m_unloaded) return false;

  linkResetCounters();
  SetupUserButtons();
  linkApplyDeviceSettings(CurrentDevice());
  updateToolAvailability();
  Form_Resize();
  RefreshDeviceDisplay();
  LoadCsvSeparators();

  s.CommsBusy = false;
  s.ConfigMode = d.configMode;
  publishCopy();

  if (d.action == StartupAction::ShowMain) {
    s.StartedForFlash = false;
    s.StartedForDatalog = false;
    show();
    return true;
  }
  runDecision(d);
  close(); // the unload, which ends the program
  return false;
}

void Form1::runDecision(const StartupDecision &d) {
  AppState &s = appState();
  const ToolOpeners &t = mainWindowState().tools;
  switch (d.action) {
  case StartupAction::FlashUpdate:
    s.StartedForFlash = true;
    if (t.runCommsTerminal) mnuTerminal_Click(1);
    else notBuilt(QStringLiteral("The Flash Update"));
    break;
  case StartupAction::DataLogger:
    s.StartedForDatalog = true;
    if (t.dataLogger) cmdDlog_Click();
    else notBuilt(QStringLiteral("The data logger"));
    break;
  case StartupAction::ScriptTool:
  case StartupAction::ScriptFile:
    s.PendingDataFile = d.pendingDataFile;
    if (t.scriptTool) ShowScriptTool();
    else notBuilt(QStringLiteral("The script tool"));
    break;
  case StartupAction::EditorFile:
  case StartupAction::ConfigEditor:
    s.PendingDataFile = d.pendingDataFile;
    // This road makes no framework check.
    if (!RunAwaitedTool(t.editor)) notBuilt(QStringLiteral("The editor"));
    break;
  case StartupAction::ShowMain:
    break;
  }
}

void Form1::notBuilt(const QString &what) {
  MsgBox(what + QStringLiteral(" is not part of this build of the program."), MsgButtons::Ok,
         MsgIcon::Exclamation);
}

void Form1::placeAtStartup() {
  const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->geometry()
                                                         : QRect(0, 0, 800, 600);
  const qint16 twins = CountWindowsWithTitle(windowTitle(), true);
  int leftTw, topTw;
  if (twins > 1) {
    leftTw = TwinWindowRect().Left * kTwipsPerPixel + 310;
    topTw = TwinWindowRect().Top * kTwipsPerPixel + 310;
  } else {
    // Other text than a number reads 0, the screen's corner.
    leftTw = ReadInt32(get(QStringLiteral("startupLeft"), QString::number(screen.width())));
    topTw = ReadInt32(get(QStringLiteral("startupTop"), QString::number(screen.height())));
  }
  move(twipsToPx(leftTw), twipsToPx(topTw));
  KeepWindowOnScreen(this, true, true);
}

void Form1::readStartupSettings() {
  AppState &s = appState();
  linkLoadDeviceTable();
  // Adapters plugged in while the program was not running get their COM numbers now.
  NumberNewSerialPorts();

  for (int n = 1; n <= 4; ++n) {
    const QString num = QString::number(n);
    const QString caps = get(QStringLiteral("UserButton") + num, QLatin1String(kDefaultCaptions[n - 1]));
    const QString cmds = get(QStringLiteral("UserCommand") + num, QLatin1String(kDefaultCommands[n - 1]));
    const QString reps = get(QStringLiteral("Repeat") + num, QStringLiteral("0,0,0"));
    const QString ins = get(QStringLiteral("Insert") + num, QStringLiteral("1,1,1"));
    UserButtonDef &b = s.UserButtons[size_t(n - 1)];
    for (int set = 1; set <= 3; ++set) {
      b.ButtonCaption[size_t(set)] = GetCsvField(caps, set, true);
      b.ButtonCommand[size_t(set)] = GetCsvField(cmds, set, true);
      b.RepeatTime[size_t(set)] = float(ReadLeadingNumber(GetCsvField(reps, set, false)));
      b.InsertValue[size_t(set)] = GetCsvField(ins, set, true);
    }
  }
  const qint16 set = ReadInt16(get(QStringLiteral("ButtonSet"), QStringLiteral("1")));
  s.UserButtonSet = set >= 1 && set <= 3 ? set : 1;
  s.UserButtonIndex = 1;
  s.UserButtonMode = ReadInt16(get(QStringLiteral("btnOption"), QStringLiteral("1")));
  linkReadLinkSettings();
}

void Form1::setUserButtonModule(std::function<void()> setupUserButtons,
                                std::function<QWidget *()> setButtonsDialog) {
  m_setupUserButtons = std::move(setupUserButtons);
  m_setButtonsDialog = std::move(setButtonsDialog);
  updateToolAvailability();
}

void Form1::SetupUserButtons() {
  if (m_setupUserButtons) {
    m_setupUserButtons();
    return;
  }
  // Until the user-button module is plugged in: the captions of the set in force.
  const AppState &s = appState();
  for (int i = 0; i < 4; ++i) {
    m_btnUser[size_t(i)]->setText(s.UserButtons[size_t(i)].ButtonCaption[size_t(s.UserButtonSet)]);
  }
}

void Form1::Form_Unload() {
  if (m_unloaded) return;
  m_unloaded = true;
  AppState &s = appState();
  // The main window's unload ends the program: from here on every wait and loop stops, nothing
  // is sent and no box is shown; the tools close their files.
  RequestQuit();
  hide();
  // A repeating user button stops with the program.
  if (m_userButtons) m_userButtons->sender().EndRepeat();
  linkCloseCurrentPortAndSocket();
  WithdrawRunningCopy();
  // Ended before the settings were read (a signal at start-up): writing now would replace the
  // user's settings with the defaults.
  if (!m_settingsRead) {
    if (m_endProcess) m_endProcess();
    return;
  }

  // One write of the settings file for the whole shut-down.
  QList<SettingChange> changes;
  auto put = [&changes](const QString &key, const QString &value) {
    changes.append({kStartup, key, value});
  };
  put(QStringLiteral("startupLeft"), QString::number(pxToTwips(x())));
  put(QStringLiteral("startupTop"), QString::number(pxToTwips(y())));
  put(QStringLiteral("CurrentDevice"), QString::number(CurrentDevice()));
  for (int n = 1; n <= 4; ++n) {
    const UserButtonDef &b = s.UserButtons[size_t(n - 1)];
    QStringList caps, cmds, reps, ins;
    for (int set = 1; set <= 3; ++set) {
      caps << b.ButtonCaption[size_t(set)];
      cmds << b.ButtonCommand[size_t(set)];
      reps << shortestText(b.RepeatTime[size_t(set)]);
      ins << b.InsertValue[size_t(set)];
    }
    const QString num = QString::number(n);
    put(QStringLiteral("UserButton") + num, caps.join(QLatin1Char(',')));
    put(QStringLiteral("UserCommand") + num, cmds.join(QLatin1Char(',')));
    put(QStringLiteral("Repeat") + num, reps.join(QLatin1Char(',')));
    put(QStringLiteral("Insert") + num, ins.join(QLatin1Char(',')));
  }
  put(QStringLiteral("ButtonSet"), QString::number(s.UserButtonSet));
  put(QStringLiteral("btnOption"), QString::number(s.UserButtonMode));

  for (const char *key : {"Port", "Parity", "RateIndex", "InsertNo", "repeatRate"})
    changes.append({kStartup, QLatin1String(key), std::nullopt});
  for (const char *key : {"MultiDropEnable", "MultiDropAddresses", "MultiDropDevices"})
    changes.append({QStringLiteral("Datalog"), QLatin1String(key), std::nullopt});
  SaveSettings(s.SettingsAppName, changes);

  unloadSideWindow(m_stats);
  if (m_setButtonsDialog) m_setButtons = m_setButtonsDialog();
  unloadSideWindow(m_setButtons);
  unloadSideWindow(m_chkSum);
  unloadSideWindow(m_setComms);
  m_tmrCtrlN->stop();
  if (m_endProcess) m_endProcess();
}

void Form1::unloadSideWindow(QPointer<QWidget> &w) {
  if (w) {
    w->hide();
    delete w.data();
  }
  w = nullptr;
}

} // namespace zerl
