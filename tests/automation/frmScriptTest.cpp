// The script tool window: settings, files, autorun, closing, and a picture of it.
#include "Pictures.h"
#include "ScriptFixture.h"

#include "automation/frmScript.h"
#include "common/AppState.h"
#include "platform/Colors.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace zerl;
using zerl::test::scriptOf;

namespace {
QString L(const char *s) { return QString::fromLatin1(s); }
const QString kApp = QStringLiteral("Zerl");
const QString kScripting = QStringLiteral("Scripting");

class frmScriptTest : public zerl::test::ScriptFixture {
protected:
  void put(const char *key, const QString &value) { SaveSetting(kApp, kScripting, L(key), value); }
  QString get(const char *key) { return GetSetting(kApp, kScripting, L(key), L("<absent>")); }
  QString writeFile(const char *name, const QByteArray &bytes) {
    const QString p = dir.filePath(L(name));
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return p;
  }
  QByteArray readFile(const QString &path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
  QTemporaryDir dir;
};
} // namespace

TEST_F(frmScriptTest, LoadsItsSettingsAndTheLastScript) {
  put("Log Path", dir.path());
  put("Log File", L("bench.csv"));
  put("SingleFile", L("0"));
  put("DailyFile", L("1"));
  put("Script Delay", L("7000"));
  put("ScriptHRT", L("True"));
  put("ScriptFile", writeFile("last.txt", "DISPLAY COMMENT \"a\"\rEND"));
  frmScript w;
  EXPECT_EQ(w.lblFileName()->text(), L("bench_yyyymmdd_nn.csv"));
  EXPECT_EQ(w.txtPauseTime()->text(), L("5000"));
  EXPECT_TRUE(w.chkHRT()->isChecked());
  EXPECT_TRUE(w.engine().HighResTime);
  // Every line read gets CR LF, the last one too.
  EXPECT_EQ(w.scriptText(), L("DISPLAY COMMENT \"a\"\r\nEND\r\n"));
  EXPECT_FALSE(w.scriptModified());
  EXPECT_EQ(w.windowTitle().left(14), L("Zerl Utility v"));
}

TEST_F(frmScriptTest, DelayBoxKeepsAPlainNumber) {
  frmScript w;
  w.txtPauseTime()->setText(L("7000"));
  EXPECT_EQ(w.txtPauseTime()->text(), L("5000"));
  w.txtPauseTime()->setText(L("abc"));
  EXPECT_EQ(w.txtPauseTime()->text(), L("0"));
  w.txtPauseTime()->setText(L("250"));
  EXPECT_EQ(w.engine().PauseText, L("250"));
}

TEST_F(frmScriptTest, SaveWritesExactlyTheTextAndClearsTheMark) {
  put("ScriptFile", writeFile("in.txt", "LOG TIME"));
  frmScript w;
  w.txtScript()->appendPlainText(L("LOG DATE"));
  EXPECT_TRUE(w.scriptModified());
  EXPECT_TRUE(w.button("cmdSave")->styleSheet().contains(colorFromBgr(frmScript::kSaveModifiedColor).name()));
  const QString out = dir.filePath(L("out.txt"));
  dialogs.fileAnswers = {test::ScriptedDialogs::accept(out)};
  w.SaveScriptAs();
  EXPECT_EQ(readFile(out), QByteArray("LOG TIME\r\n\r\nLOG DATE"));
  EXPECT_FALSE(w.scriptModified());
  EXPECT_EQ(get("ScriptFile"), out);
  EXPECT_EQ(dialogs.calls.last().request.title, L("Save Script File"));
  EXPECT_EQ(dialogs.calls.last().request.filter,
            L("Script files (*.txt)|*.txt|Autorun scripts (*.tavs)|*.tavs|All files (*.*)|*.*"));
}

TEST_F(frmScriptTest, ClosingWithChangesAsks) {
  frmScript w;
  w.show();
  w.txtScript()->setPlainText(L("END"));
  // Cancel keeps it open; Yes opens the save dialog and keeps it open; No closes.
  dialogs.messageAnswers = {MsgResult::Cancel, MsgResult::Yes, MsgResult::No};
  appState().ChildFormOpen = true;
  EXPECT_FALSE(w.close());
  EXPECT_FALSE(w.close());
  EXPECT_EQ(dialogs.count(test::DialogCall::Save), 1);
  EXPECT_TRUE(appState().ChildFormOpen);
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(appState().ChildFormOpen);
  EXPECT_EQ(dialogs.messages().first(), L("Do you want to save your changes first?"));
  EXPECT_EQ(dialogs.calls.first().buttons, MsgButtons::YesNoCancel);
}

TEST_F(frmScriptTest, ClosingRestoresTheLinkSettingsAndForgetsTheCommandLine) {
  SaveSetting(kApp, L("Startup"), L("timeout"), L("700"));
  SaveSetting(kApp, L("Startup"), L("ZerlRetries"), L("3"));
  frmScript w;
  w.show();
  w.setScriptText(scriptOf({"SCRIPT ZERL TIMEOUT 5000", "SCRIPT ZERL RETRIES 0"}));
  w.txtPauseTime()->setText(L("0"));
  w.RunScript();
  EXPECT_EQ(commsState().CommsTimeoutMs, 5000);
  EXPECT_EQ(commsState().ActiveRetries, 0);
  appState().CommandArgs[1] = L("script");
  appState().CommandArgCount = 1;
  dialogs.messageAnswers = {MsgResult::No};
  EXPECT_TRUE(w.close());
  EXPECT_EQ(commsState().CommsTimeoutMs, 700);
  EXPECT_EQ(commsState().ActiveRetries, 3);
  EXPECT_EQ(commsState().ConfiguredRetries, 3);
  EXPECT_EQ(appState().CommandArgCount, 0);
  EXPECT_TRUE(appState().CommandArgs[1].isEmpty());
  EXPECT_EQ(get("Script Delay"), L("0"));
}

TEST_F(frmScriptTest, TavsFileRunsAtOnceAndTheWindowCloses) {
  const QString path = writeFile("auto.tavs", "DISPLAY COMMENT \"ran\"\r\n");
  appState().PendingDataFile = path;
  appState().ChildFormOpen = true;
  frmScript w;
  w.show();
  pumpUntil([&] { return !w.isVisible(); }, 5000);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(appState().ChildFormOpen);
  EXPECT_EQ(w.engine().ScreenLogText, L("ran\r\n"));
  EXPECT_TRUE(appState().PendingDataFile.isEmpty());
  EXPECT_EQ(get("ScriptFile"), path);
}

TEST_F(frmScriptTest, ScriptBeginRunsTheLastScriptAndStaysOpen) {
  put("ScriptFile", writeFile("last.txt", "DISPLAY COMMENT \"ran\"\r\n"));
  put("Script Delay", L("0"));
  appState().CommandArgs[1] = L("script");
  appState().CommandArgs[2] = L("begin");
  appState().CommandArgCount = 2;
  frmScript w;
  w.show();
  pumpUntil([&] { return !w.engine().ScreenLogText.isEmpty(); }, 5000);
  pumpFor(50);
  EXPECT_EQ(w.engine().ScreenLogText, L("ran\r\n"));
  EXPECT_TRUE(w.isVisible());
  w.hide();
}

TEST_F(frmScriptTest, CloseDuringARunStopsItThenCloses) {
  put("Script Delay", L("20"));
  frmScript w;
  w.show();
  w.setScriptText(scriptOf({":L", "LOG COMMENT \"x\"", "REPEAT L"}));
  bool lockedSeen = false;
  QTimer::singleShot(150, &w, [&] {
    lockedSeen = w.txtScript()->isReadOnly() && w.button("cmdStop")->isVisible() &&
                 !w.button("cmdStart")->isVisible() && !w.button("cmdOpen")->isEnabled();
    w.close();
  });
  dialogs.messageAnswers = {MsgResult::No};
  w.RunScript();
  EXPECT_TRUE(lockedSeen);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.engine().running());
  EXPECT_TRUE(w.button("cmdStart")->isEnabled());
}

TEST_F(frmScriptTest, LogFileChoiceAndCancel) {
  put("Log File", L("old.csv"));
  frmScript w;
  const QString chosen = dir.filePath(L("run.txt"));
  dialogs.fileAnswers = {test::ScriptedDialogs::accept(chosen)};
  w.ChooseScriptLogFile();
  EXPECT_EQ(w.lblFileName()->text(), L("run_nn.txt"));
  EXPECT_TRUE(w.chkLogToFile()->isChecked());
  EXPECT_EQ(get("Log File"), L("run.txt"));
  EXPECT_EQ(get("Log Path"), dir.path());
  EXPECT_EQ(dialogs.calls.last().request.title, L("Log File"));
  w.chkSingleFile()->setChecked(true);
  EXPECT_EQ(w.lblFileName()->text(), L("run.txt"));
  EXPECT_EQ(get("SingleFile"), L("1"));
  w.ChooseScriptLogFile(); // cancelled
  EXPECT_TRUE(w.lblFileName()->text().isEmpty());
  EXPECT_EQ(get("Log File"), L("run.txt"));
  // A run that is to log to a file without one is refused.
  w.setScriptText(scriptOf({"LOG TIME"}));
  w.RunScript();
  EXPECT_EQ(dialogs.messages(), QStringList{L("No Log File selected")});
}

TEST_F(frmScriptTest, DeviceStatusPanels) {
  Devices()[0].Description = L("Oven line");
  Devices()[3].Description = L("Bench");
  Devices()[3].UseTcp = false;
  Devices()[3].ComPort = 4;
  frmScript w;
  EXPECT_EQ(w.panelText(3), L("Oven line"));
  EXPECT_EQ(w.panelText(4), L("127.0.0.1:") + QString::number(port));
  commsState().Rs485TwoWire = true;
  w.ShowDeviceStatus(3);
  EXPECT_EQ(w.panelText(4), L(" Com4:") + PortSettingsString(3) + L(" 2W"));
}

TEST_F(frmScriptTest, ALoggingLoopRunsToTheEndWithoutAMessage) {
  put("Log Path", dir.path());
  put("Log File", L("bench.csv"));
  put("Script Delay", L("0"));
  Devices()[0].Description = L("Demo ZT640 (zerl-sim)");
  sim.setStoreEntry(1, "M000", "d1f0");
  frmScript w;
  w.show();
  w.setScriptText(scriptOf({"; Bench check of the demo instrument", "DEVICE 1", ":LOOP", "LOG TIME",
                            "LOG STATUS", "LOG NEWLINE", "REPEAT LOOP 3", "DISPLAY COMMENT \"done\""}));
  w.RunScript();
  zerl::test::savePicture(w, L("frmScript.png"));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(L("|")).toStdString();
  dialogs.messageAnswers = {MsgResult::No};
  w.close();
}

TEST_F(frmScriptTest, SplitterAndMinimiseShareTheFreeHeight) {
  frmScript w;
  w.show();
  auto *divide = w.findChild<QFrame *>(L("fraDivide"));
  ASSERT_NE(divide, nullptr);
  const int before = w.frameScript()->height();
  auto send = [divide](QEvent::Type type, int y) {
    QMouseEvent e(type, QPointF(5, y), divide->mapToGlobal(QPointF(5, y)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(divide, &e);
  };
  send(QEvent::MouseButtonPress, 2);
  send(QEvent::MouseMove, -40);
  send(QEvent::MouseButtonRelease, -40);
  EXPECT_LT(w.PaneRatio, 0.6f);
  EXPECT_LT(w.frameScript()->height(), before);
  // SCRIPT MINIMISE leaves the script pane at its least height; opening a script restores it.
  w.setScriptText(scriptOf({"SCRIPT MINIMISE"}));
  w.txtPauseTime()->setText(L("0"));
  w.RunScript();
  EXPECT_FLOAT_EQ(w.PaneRatio, 0.005f);
  EXPECT_EQ(w.frameScript()->height(), twipsRectToPx(180, 720, 100, 250).height());
  const QString path = writeFile("other.txt", "END\r\n");
  dialogs.fileAnswers = {test::ScriptedDialogs::accept(path)};
  w.OpenScriptFile();
  EXPECT_FLOAT_EQ(w.PaneRatio, 0.5f);
  EXPECT_EQ(w.scriptText(), L("END\r\n"));
  EXPECT_EQ(get("ScriptFile"), path);
  EXPECT_EQ(get("ScriptPath"), dir.path());
  w.hide();
}
