// The data logger window: its settings, the checks of its boxes, the log file choice, the
// disabled-start mode, the command-line start, closing during a run, and its picture.
#include "Pictures.h"
#include "automation/frmLogging.h"
#include "automation/frmScript.h"
#include "automation/LogFileTable.h"
#include "common/AppState.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "platform/Colors.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"
#include "ScriptedDialogs.h"
#include "Simulator.h"
#include "TempConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStatusBar>
#include <gtest/gtest.h>

using namespace zerl;
using zerl::test::DialogCall;
using zerl::test::ScriptedDialogs;

namespace {

const QString kApp = QStringLiteral("Zerl");
const QString kDatalog = QStringLiteral("Datalog");
QString stored(const char *key) { return GetSetting(kApp, kDatalog, QLatin1String(key), QStringLiteral("<absent>")); }
void store(const char *key, const QString &v) { SaveSetting(kApp, kDatalog, QLatin1String(key), v); }

class LoggerWindow : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetDeviceState();
    resetCommsState();
    resetLinkHost();
    resetLogFileTable();
    commsState().ShowErrorPauseMs = 0;
    commsState().CommsTimeoutMs = 300;
    linkHost().setEchoBoxes(&echo);
  }
  void TearDown() override {
    resetLinkHost();
    resetLogFileTable();
  }
  // One logged device on a simulated instrument that answers the plain status poll.
  void simulatedDevice() {
    zerlsim::Instrument inst;
    inst.busId = 1;
    inst.identity = "a\"ZT640\"";
    inst.setEntry("M001", "a1b2");
    inst.setEntry("M005", "a5");
    inst.setEntry("L001", "r0");
    inst.setEntry("L000", "a0");
    sim.addInstrument(inst);
    DeviceConfig &d = Devices()[0];
    d.UseTcp = true;
    d.IpAddress = QStringLiteral("127.0.0.1");
    d.TcpPort = sim.listenTcp(0);
    d.BusId = 1;
    d.LogFlag = 1;
  }
  QStringList commands() const {
    QStringList out;
    for (const zerlsim::FrameRecord &f : sim.frames()) out << QString::fromLatin1(f.command.chopped(1));
    return out;
  }

  zerl::test::TempConfig config;
  ScriptedDialogs dialogs;
  MemoryEchoBoxes echo;
  zerlsim::Simulator sim;
};

} // namespace

TEST_F(LoggerWindow, DefaultsAndTheSeventeenKeysRoundTrip) {
  {
    frmLogging w;
    EXPECT_TRUE(w.chkStart()->isChecked());
    EXPECT_FALSE(w.chkReset()->isChecked());
    EXPECT_EQ(w.txtStartInterval()->text(), "10");
    EXPECT_EQ(w.txtResetInterval()->text(), "15");
    EXPECT_EQ(w.txtRepeatNum()->text(), "");
    EXPECT_TRUE(w.chkDate()->isChecked());
    EXPECT_TRUE(w.chkTime()->isChecked());
    EXPECT_FALSE(w.chkAddress()->isChecked());
    EXPECT_FALSE(w.chkStatus()->isChecked());
    EXPECT_EQ(w.txtLogStatusRate()->text(), "0.5");
    EXPECT_TRUE(w.chkResult()->isChecked());
    EXPECT_FALSE(w.chkLogToFile()->isChecked());
    EXPECT_EQ(w.ComboStatusCondition()->count(), 6);
    EXPECT_EQ(w.ComboStatusCondition()->currentText(), "=");
    EXPECT_EQ(w.txtStatusIfValue()->text(), "0");
    EXPECT_EQ(w.lblFileName()->text(), "");
    EXPECT_EQ(w.panel(1)->text(), "Zerl Data Logger");
    EXPECT_EQ(w.panel(2)->text(), "Log Count");
    w.chkStart()->setChecked(false);
    w.chkReset()->setChecked(true);
    w.txtStartInterval()->setText("20");
    w.txtResetInterval()->setText("2.5");
    w.txtRepeatNum()->setText("7");
    w.chkDate()->setChecked(false);
    w.chkAddress()->setChecked(true);
    w.chkStatus()->setChecked(true);
    w.txtLogStatusRate()->setText("1.5");
    w.chkResult()->setChecked(false);
    w.chkLogToFile()->setChecked(true);
    w.txtStatusOptionTag()->setText("b");
    w.ComboStatusCondition()->setCurrentIndex(5);
    w.txtStatusIfValue()->setText("3.5");
    w.show();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(appState().ChildFormOpen);
  }
  const std::pair<const char *, const char *> expected[] = {
      {"Start", "0"},        {"Reset", "1"},          {"Interval", "20"},     {"ResetTime", "2.5"},
      {"nTimes", "7"},       {"Log Date", "0"},       {"Log Time", "1"},      {"Log Address", "1"},
      {"Log Status", "1"},   {"Status Rate", "1.5"},  {"Log Result", "0"},    {"Log To File", "1"},
      {"SingleFile", "0"},   {"DailyFile", "0"},      {"Conditional Status Tag", "b"},
      {"Conditional Status Condition", "5"},          {"Conditional Status Value", "3.5"}};
  for (const auto &[key, value] : expected) EXPECT_EQ(stored(key), QLatin1String(value)) << key;
  EXPECT_EQ(stored("Log Path"), "<absent>"); // written only by Select Log File
  frmLogging again;
  EXPECT_FALSE(again.chkStart()->isChecked());
  EXPECT_TRUE(again.chkReset()->isChecked());
  EXPECT_EQ(again.txtResetInterval()->text(), "2.5");
  EXPECT_EQ(again.ComboStatusCondition()->currentIndex(), 5);
  EXPECT_TRUE(again.chkLogToFile()->isChecked());
  EXPECT_EQ(again.txtStatusOptionTag()->text(), "b");
}

TEST_F(LoggerWindow, BoxesAreCorrectedWhenTheyLoseTheFocus) {
  frmLogging w;
  struct Case {
    QLineEdit *box;
    const char *typed, *after;
  };
  const Case cases[] = {
      {w.txtLogStatusRate(), "0.05", "0.1"},  {w.txtLogStatusRate(), "75", "60"},
      {w.txtLogStatusRate(), "2", "2"},       {w.txtStartInterval(), "0.2", "0.5"},
      {w.txtStartInterval(), "5000", "3600"}, {w.txtResetInterval(), "abc", "0.5"},
      {w.txtRepeatNum(), "0", ""},            {w.txtRepeatNum(), "-3", ""},
      {w.txtRepeatNum(), "2000000", "1000000"}, {w.txtRepeatNum(), "", ""},
      {w.txtRepeatNum(), "12", "12"},         {w.txtStatusOptionTag(), "7", ""},
      {w.txtStatusOptionTag(), "b", "b"},     {w.txtStatusOptionTag(), "B", "B"},
      {w.txtStatusIfValue(), "abc", "0"},     {w.txtStatusIfValue(), "2.50", "2.5"},
      {w.txtStatusIfValue(), "-4", "-4"},
  };
  for (const Case &c : cases) {
    c.box->setText(QLatin1String(c.typed));
    w.boxLostFocus(c.box);
    EXPECT_EQ(c.box->text(), QLatin1String(c.after)) << c.box->objectName().toStdString() << " " << c.typed;
  }
  // A reset that would come after the next start shows red.
  w.chkStart()->setChecked(true);
  w.chkReset()->setChecked(true);
  w.txtStartInterval()->setText("5");
  w.txtResetInterval()->setText("5");
  w.boxLostFocus(w.txtResetInterval());
  EXPECT_TRUE(w.resetIntervalRed());
  w.txtResetInterval()->setText("2");
  w.boxLostFocus(w.txtResetInterval());
  EXPECT_FALSE(w.resetIntervalRed());
  w.txtResetInterval()->setText("8");
  w.chkReset()->click(); // unticked
  EXPECT_FALSE(w.resetIntervalRed());
}

TEST_F(LoggerWindow, SelectLogFileShowsThePatternAndACancelClearsIt) {
  QTemporaryDir dir;
  frmLogging w;
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(dir.filePath("oven.a.csv")));
  w.ChooseLoggerLogFile();
  ASSERT_EQ(dialogs.count(DialogCall::Save), 1);
  const FileDialogRequest &r = dialogs.calls.last().request;
  EXPECT_EQ(r.title, "Log File");
  EXPECT_EQ(r.fileName, ""); // no file chosen before
  EXPECT_EQ(r.filter, "Data files (*.csv;*.txt) |*.csv;*.txt|All files (*.*)|*.*");
  EXPECT_EQ(r.defaultExt, "csv");
  EXPECT_EQ(w.lblFileName()->text(), "oven.a_nn.csv");
  EXPECT_TRUE(w.chkLogToFile()->isChecked());
  EXPECT_EQ(stored("Log Path"), dir.path());
  EXPECT_EQ(stored("Log File"), "oven.a.csv");
  w.chkDailyFile()->click();
  EXPECT_EQ(w.lblFileName()->text(), "oven.a_yyyymmdd_nn.csv");
  EXPECT_EQ(stored("DailyFile"), "1"); // clicking saves the options
  w.chkSingleFile()->click();
  EXPECT_EQ(w.lblFileName()->text(), "oven.a_yyyymmdd.csv");
  // Cancel: this window forgets the file; the settings keep it.
  w.ChooseLoggerLogFile();
  EXPECT_EQ(w.lblFileName()->text(), "");
  EXPECT_TRUE(w.logFileName().base.isEmpty());
  EXPECT_EQ(stored("Log File"), "oven.a.csv");
  EXPECT_EQ(dialogs.calls.last().request.initialDir, dir.path());
}

// The logger's and the script tool's log file dialogs behave alike: they propose the file last
// chosen in that tool, and a read-only file is refused and asked for again.
TEST_F(LoggerWindow, BothLogDialogsProposeTheLastFileAndRefuseAReadOnlyOne) {
  QTemporaryDir dir;
  const QString locked = dir.filePath("locked.csv"), free = dir.filePath("free.csv");
  {
    QFile f(locked);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kept\r\n");
    f.close();
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
  }
  struct Tool {
    const char *section;
    std::function<void()> choose;
    std::function<QString()> pattern;
  };
  frmLogging logger;
  frmScript script;
  const Tool tools[] = {
      {"Datalog", [&] { logger.ChooseLoggerLogFile(); }, [&] { return logger.lblFileName()->text(); }},
      {"Scripting", [&] { script.ChooseScriptLogFile(); }, [&] { return script.lblFileName()->text(); }},
  };
  for (const Tool &t : tools) {
    SCOPED_TRACE(t.section);
    const QString section = QLatin1String(t.section);
    SaveSetting(kApp, section, QStringLiteral("Log File"), QStringLiteral("bench.csv"));
    dialogs.calls.clear();
    // The read-only file is refused; Cancel then leaves no file chosen.
    dialogs.fileAnswers = {ScriptedDialogs::accept(locked)};
    t.choose();
    ASSERT_EQ(dialogs.count(DialogCall::Save), 2);
    EXPECT_EQ(dialogs.calls[0].request.fileName, "bench.csv");
    EXPECT_EQ(dialogs.calls[0].request.title, "Log File");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains("locked.csv")) << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(dialogs.messages()[0].contains("read-only"));
    EXPECT_EQ(t.pattern(), "");
    EXPECT_EQ(GetSetting(kApp, section, QStringLiteral("Log File")), "bench.csv");
    // A writable one is taken and proposed the next time.
    dialogs.calls.clear();
    dialogs.fileAnswers = {ScriptedDialogs::accept(locked), ScriptedDialogs::accept(free)};
    t.choose();
    EXPECT_EQ(dialogs.count(DialogCall::Save), 2);
    EXPECT_EQ(GetSetting(kApp, section, QStringLiteral("Log File")), "free.csv");
    EXPECT_EQ(t.pattern(), "free_nn.csv");
    dialogs.calls.clear();
    t.choose(); // cancelled
    EXPECT_EQ(dialogs.calls.last().request.fileName, "free.csv");
  }
  QFile(locked).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST_F(LoggerWindow, DisabledStartModeNeverSendsTheCycleCommands) {
  simulatedDevice();
  store("DisableStart", "1");
  store("Start", "1");
  store("Reset", "1");
  frmLogging w;
  EXPECT_FALSE(w.fraControl()->isEnabled());
  EXPECT_FALSE(w.LblDisabled()->isHidden());
  EXPECT_FALSE(w.chkStart()->isChecked());
  EXPECT_FALSE(w.chkReset()->isChecked());
  w.chkResult()->setChecked(false);
  w.txtRepeatNum()->setText("1");
  int polls = 0;
  w.run().setStatusPanel = [&](int p, const QString &) {
    if (p == 2 && ++polls == 2) w.cmdStop_Click();
  };
  w.RunLogging();
  EXPECT_EQ(commands(), QStringList({"M001", "M001"}));
  // After the run the frame's controls and the device boxes stay disabled.
  EXPECT_FALSE(w.fraControl()->isEnabled());
  EXPECT_FALSE(w.chkStart()->isEnabled());
  EXPECT_FALSE(w.txtRepeatNum()->isEnabled());
  EXPECT_FALSE(w.chkDevice(0)->isEnabled());
  EXPECT_TRUE(w.chkDevice(0)->isChecked());
  EXPECT_TRUE(w.chkDate()->isEnabled());
  w.show();
  w.close();
  EXPECT_EQ(stored("Start"), "0");
  EXPECT_EQ(stored("Reset"), "0");
}

TEST_F(LoggerWindow, CommandLineBeginStartsAtFirstActivationAndCloseWaitsForEnd) {
  simulatedDevice();
  store("Log Result", "0");
  store("Start", "0");
  store("StatusEnq", "M005");
  store("Log Status", "1");
  appState().CommandArgs[1] = QStringLiteral("datalog");
  appState().CommandArgs[2] = QStringLiteral("begin");
  appState().CommandArgCount = 2;
  appState().ChildFormOpen = true;
  frmLogging w;
  bool runningSeen = false, stopHiddenDuring = true;
  int polls = 0;
  bool closeRefused = false, popDuring = false;
  qint64 popMs = 0;
  const auto panelHook = w.run().setStatusPanel;
  w.run().setStatusPanel = [&](int p, const QString &text) {
    panelHook(p, text);
    if (p != 2) return;
    ++polls;
    if (polls == 1) {
      runningSeen = w.run().running();
      stopHiddenDuring = w.cmdStop()->isHidden();
      EXPECT_TRUE(w.cmdStart()->isHidden());
      EXPECT_FALSE(w.cmdComSettings()->isEnabled());
      EXPECT_FALSE(w.chkStatus()->isEnabled());
      EXPECT_TRUE(w.cmdExit()->isEnabled());
      // Closing during the run: refused with the warning for about a second.
      QElapsedTimer t;
      t.start();
      QTimer::singleShot(200, [&] { popDuring = w.popShown(); });
      closeRefused = !w.close();
      popMs = t.elapsed();
    }
    if (polls == 4) w.cmdStop_Click();
  };
  w.show();
  ASSERT_TRUE(pumpUntil([&] { return polls >= 4 && !w.run().running(); }, 20000));
  EXPECT_TRUE(runningSeen);
  EXPECT_FALSE(stopHiddenDuring);
  EXPECT_TRUE(closeRefused);
  EXPECT_TRUE(popDuring);
  EXPECT_FALSE(w.popShown());
  EXPECT_GE(popMs, 900);
  EXPECT_LT(popMs, 3000);
  EXPECT_TRUE(appState().ChildFormOpen); // still open: the run went on
  // The status enquiry came from the options; logging went on through the warning.
  EXPECT_EQ(commands().first(), "M005");
  EXPECT_EQ(commands().size(), 4);
  EXPECT_TRUE(w.P1()->toPlainText().contains("a5"));
  EXPECT_EQ(w.panel(2)->text(), "4");
  EXPECT_FALSE(w.cmdStart()->isHidden());
  EXPECT_TRUE(w.cmdStop()->isHidden());
  EXPECT_TRUE(w.chkStatus()->isEnabled());
  // Idle: the window closes and hands back.
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(appState().ChildFormOpen);
}

TEST_F(LoggerWindow, EnquiriesAreReadAgainAtEveryActivation) {
  frmLogging w;
  w.Form_Activate();
  EXPECT_EQ(w.run().StatusCommand, "M000");
  EXPECT_EQ(w.run().ResultCommand, "L001");
  store("StatusEnq", "M009");
  store("ResultEnq", "L004");
  w.Form_Activate();
  EXPECT_EQ(w.run().StatusCommand, "M009");
  EXPECT_EQ(w.run().ResultCommand, "L004");
}

TEST_F(LoggerWindow, SettingsButtonShowsTheSetupDialogThenTheNewLogFlags) {
  frmLogging w;
  EXPECT_FALSE(w.chkDevice(4)->isChecked());
  int shown = 0;
  w.showSetupDialog = [&](QWidget *owner) {
    ++shown;
    EXPECT_EQ(owner, &w);
    Devices()[4].LogFlag = 1;
  };
  w.cmdComSettings()->click();
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(w.chkDevice(4)->isChecked());
  EXPECT_FALSE(w.chkDevice(4)->isEnabled());
  // A double click on the display empties it.
  w.run().AppendToDisplay("\r\nabc");
  EXPECT_EQ(w.P1()->toPlainText(), "\nabc");
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(w.P1()->viewport(), &dbl);
  EXPECT_EQ(w.P1()->toPlainText(), "");
  EXPECT_TRUE(w.run().DisplayBuffer.isEmpty());
}

class PicturesLogger : public LoggerWindow {};

TEST_F(PicturesLogger, Picture) {
  for (int i : {0, 2, 5, 17, 31}) Devices()[size_t(i)].LogFlag = 1;
  store("Log File", "oven.csv");
  store("Log Status", "1");
  store("Log Address", "1");
  frmLogging w;
  w.run().AppendToDisplay("\r\n31.12.26,10:15:00,01,b2c3.5\r\n31.12.26,10:15:00,03,b7c1.25");
  w.panel(2)->setText("2");
  w.panel(4)->setText("127.0.0.1");
  w.show();
  zerl::test::savePicture(w, QStringLiteral("frmLogging.png"));
  w.close();
}

TEST_F(LoggerWindow, DisplayFollowsTheWindowSize) {
  frmLogging w;
  w.show();
  EXPECT_EQ(w.minimumWidth(), twipsToPx(frmLogging::kMinWidthTw));
  EXPECT_EQ(w.minimumHeight(), twipsToPx(frmLogging::kMinHeightTw));
  // The display is 615 twips narrower and 4300 twips lower than the window, whatever its size
  // (15 twips a pixel; a pixel either way for rounding the edges). Its foot stays above the
  // status bar, so it may be a little lower still, but it grows with the window pixel for pixel.
  QList<int> heights;
  for (const QSize size : {QSize(900, 700), QSize(1200, 820)}) {
    w.resize(size);
    EXPECT_NEAR(w.P1()->width(), (size.width() * 15 - 615) / 15.0, 1.0) << size.width();
    EXPECT_LE(w.P1()->height(), (size.height() * 15 - 4300) / 15.0 + 1) << size.height();
    EXPECT_LT(w.P1()->geometry().bottom(), w.findChild<QStatusBar *>()->geometry().top());
    heights << w.P1()->height();
  }
  EXPECT_NEAR(heights[1] - heights[0], 120, 1);
}

// Start clicked while another exchange waits for its reply (the status monitor's poll beside the
// logger): the run starts once that exchange has ended, and its polls reach the instrument.
TEST_F(LoggerWindow, StartDeliveredInsideAnotherExchangesWaitRunsOnceItHasEnded) {
  simulatedDevice();
  store("Log Result", "0");
  store("Start", "0");
  store("StatusEnq", "M005");
  store("Log Status", "1");
  frmLogging w;
  w.show();
  w.txtRepeatNum()->setText("1");
  int polls = 0;
  w.run().setStatusPanel = [&](int p, const QString &) {
    if (p == 2 && ++polls == 2) w.cmdStop_Click();
  };
  commsState().CommsTimeoutMs = 2000;
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "M001", -1, 250));
  bool deliveredInside = false, ranInside = true;
  QTimer::singleShot(60, &w, [&] {
    deliveredInside = commsState().ExchangeActive;
    w.cmdStart()->click();
    ranInside = w.run().running() || commands().size() > 1;
  });
  commsState().CommandText = QStringLiteral("M001\x05");
  EXPECT_EQ(ZerlTransact(0), CommsOk);
  ASSERT_TRUE(deliveredInside);
  EXPECT_FALSE(ranInside);
  EXPECT_EQ(commsState().ReplyText, QStringLiteral("a1b2"));
  EXPECT_TRUE(pumpUntil([&] { return polls >= 2 && !w.run().running(); }, 10000));
  EXPECT_EQ(commands(), QStringList({"M001", "M005", "M005"})) << commands().join(' ').toStdString();
  EXPECT_TRUE(w.run().DisplayBuffer.contains(QStringLiteral("a5"))) << w.run().DisplayBuffer.toStdString();
  w.close();
}
