// Logging runs against simulated instruments on 127.0.0.1: files and their content, the poll
// schedule (with generous tolerances), the start/reset cycle, conditional logging and results.
#include "automation/DataLoggerRun.h"
#include "automation/LogFileTable.h"
#include "common/AppState.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "config/DeviceTable.h"
#include "platform/Pump.h"
#include "ScriptedDialogs.h"
#include "Simulator.h"
#include "TempConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zerl;
using zerl::test::ScriptedDialogs;

namespace {

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DataLoggerSim : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetDeviceState();
    resetCommsState();
    resetLinkHost();
    resetLogFileTable();
    commsState().ShowErrorPauseMs = 0;
    commsState().CommsTimeoutMs = 300;
    commsState().TcpConnectTimeoutMs = 1000;
    linkHost().setEchoBoxes(&echo);
    run.options.LogDate = false;
    run.options.LogTime = false;
    run.options.LogAddress = true;
    run.options.LogResult = false;
    run.options.LogStatus = true;
    run.options.StatusRate = QStringLiteral("0.5");
    run.options.ToFile = true;
    run.options.LogPath = dir.path();
    run.options.LogFile = {QStringLiteral("run"), QStringLiteral(".csv")};
    // A run that goes wrong must not hang the suite.
    watchdog.setSingleShot(true);
    watchdog.setInterval(30000);
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
      watchdogFired = true;
      run.cmdStop_Click();
    });
    watchdog.start();
  }
  void TearDown() override {
    resetLinkHost();
    resetLogFileTable();
  }

  void instrument(int busId, const QList<QByteArray> &entries) {
    zerlsim::Instrument inst;
    inst.busId = busId;
    inst.identity = "a\"ZT640\"b\"1.00\"";
    for (const QByteArray &e : entries) inst.setEntry(e.left(4), e.mid(4));
    sim.addInstrument(inst);
  }
  // Device `index` logged, on the simulator's TCP port.
  void logDevice(int index, int busId) {
    if (!port) port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
    DeviceConfig &d = Devices()[size_t(index)];
    d.UseTcp = true;
    d.IpAddress = QStringLiteral("127.0.0.1");
    d.TcpPort = port;
    d.BusId = qint16(busId);
    d.LogFlag = 1;
  }
  void stopAfterPolls(int n, std::function<void(int)> afterPoll = {}) {
    run.setStatusPanel = [this, n, afterPoll](int panel, const QString &) {
      if (panel != 2) return;
      if (afterPoll) afterPoll(run.PollCount);
      if (run.PollCount >= n) run.cmdStop_Click();
    };
  }
  // Times (ms) of the frames with this command sent to this bus address.
  QList<qint64> times(const QByteArray &command, const QByteArray &address) const {
    QList<qint64> out;
    for (const zerlsim::FrameRecord &f : sim.frames())
      if (f.address == address && f.command.chopped(1) == command) out << f.timeMs;
    return out;
  }
  // Every command received, without its ENQ/ETX.
  QStringList commands() const {
    QStringList out;
    for (const zerlsim::FrameRecord &f : sim.frames())
      out << QString::fromLatin1(f.address + ":" + f.command.chopped(1));
    return out;
  }
  QString file(const QString &name) const { return dir.filePath(name); }

  zerl::test::TempConfig config;
  ScriptedDialogs dialogs;
  MemoryEchoBoxes echo;
  QTemporaryDir dir;
  zerlsim::Simulator sim;
  quint16 port = 0;
  DataLoggerRun run;
  QTimer watchdog;
  bool watchdogFired = false;
};

} // namespace

TEST_F(DataLoggerSim, PollsEveryLoggedDeviceIntoItsOwnFileOnTheHalfSecondGrid) {
  instrument(1, {"M000b2c3.5"});
  instrument(2, {"M000b9"});
  instrument(3, {"M000b7c1.25"});
  logDevice(0, 1);
  logDevice(2, 3);
  Devices()[1].LogFlag = 0; // device 2 exists on the bus but is not logged
  {
    QFile f(file(QStringLiteral("run_01.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old\r\n");
  }
  bool runningSeen = false, idleAfter = false;
  run.setRunningForm = [&](bool on) {
    if (on) runningSeen = true;
    else idleAfter = runningSeen;
  };
  stopAfterPolls(4);
  run.RunLogging();
  EXPECT_FALSE(watchdogFired);
  EXPECT_TRUE(idleAfter);
  EXPECT_EQ(dialogs.calls.size(), 0) << dialogs.messages().join(" | ").toStdString();
  EXPECT_EQ(readAll(file(QStringLiteral("run_01.csv"))), QByteArray("old\r\n") + QByteArray("01,2,3.5\r\n").repeated(4));
  EXPECT_EQ(readAll(file(QStringLiteral("run_03.csv"))), QByteArray("03,7,1.25\r\n").repeated(4));
  EXPECT_FALSE(QFile::exists(file(QStringLiteral("run_02.csv"))));
  EXPECT_EQ(run.LogCount, 8);
  EXPECT_TRUE(run.DisplayBuffer.endsWith(QStringLiteral("\r\n01,b2c3.5\r\n03,b7c1.25"))) << run.DisplayBuffer.toStdString();
  const QList<qint64> t = times("M000", "01");
  ASSERT_EQ(t.size(), 4);
  for (int i = 1; i < t.size(); ++i) EXPECT_NEAR(double(t[i] - t[0]), 500.0 * i, 200.0) << "poll " << i;
  EXPECT_EQ(times("M000", "02").size(), 0);
  // The run closes the links it used.
  EXPECT_EQ(linkHost().Winsock1(0).State(), sckClosed);
  EXPECT_EQ(linkHost().Winsock1(2).State(), sckClosed);
}

TEST_F(DataLoggerSim, ALongPollIsFollowedAtOnceAndThenTheGridHolds) {
  instrument(1, {"M000b1"});
  logDevice(0, 1);
  commsState().CommsTimeoutMs = 2000;
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "M000", 1, 750));
  stopAfterPolls(4);
  run.RunLogging();
  EXPECT_FALSE(watchdogFired);
  const QList<qint64> t = times("M000", "01");
  ASSERT_EQ(t.size(), 4);
  // 0: late reply; the next poll follows it at once; then 1000 and 1500 on the original grid
  // (a schedule counted from the end of each poll would give 1250 and 1750).
  EXPECT_GE(t[1] - t[0], 700);
  EXPECT_LT(t[1] - t[0], 990);
  EXPECT_NEAR(double(t[2] - t[0]), 1000.0, 200.0);
  EXPECT_NEAR(double(t[3] - t[0]), 1500.0, 200.0);
  EXPECT_EQ(readAll(file(QStringLiteral("run_01.csv"))), QByteArray("01,1\r\n").repeated(4));
}

TEST_F(DataLoggerSim, OneFileModeHoldsEveryDeviceInPollOrder) {
  instrument(2, {"M000a12.5"});
  instrument(5, {"M000a\"idle, ok\"b3"});
  logDevice(1, 2);
  logDevice(4, 5);
  run.options.SingleFile = true;
  stopAfterPolls(3);
  run.RunLogging();
  EXPECT_FALSE(watchdogFired);
  EXPECT_EQ(readAll(file(QStringLiteral("run.csv"))),
            QByteArray("02,12.5\r\n05,\"idle, ok\",3\r\n").repeated(3));
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("run.csv")});
}

TEST_F(DataLoggerSim, DailyFilesRollOverAtMidnight) {
  instrument(1, {"M000b1"});
  logDevice(0, 1);
  run.options.DailyFile = true;
  QElapsedTimer clock;
  clock.start();
  const QDateTime lateEvening(QDate(2026, 12, 30), QTime(23, 59, 58, 300));
  run.now = [&] { return lateEvening.addMSecs(clock.elapsed()); };
  stopAfterPolls(4);
  run.RunLogging();
  EXPECT_FALSE(watchdogFired);
  // The grid starts at 23:59:59.000: polls at .5 (the old day), then midnight, .5 and 1.0 in
  // the new day's file (a heavily loaded machine may push the first one past midnight too).
  const QByteArray before = readAll(file(QStringLiteral("run_20261230_01.csv")));
  const QByteArray after = readAll(file(QStringLiteral("run_20261231_01.csv")));
  EXPECT_TRUE(QFile::exists(file(QStringLiteral("run_20261230_01.csv"))));
  EXPECT_LE(before.count("01,1\r\n"), 1);
  EXPECT_GE(after.count("01,1\r\n"), 3);
  EXPECT_EQ(before + after, QByteArray("01,1\r\n").repeated(4));
}

TEST_F(DataLoggerSim, StartAndResetCycleRunsItsCountAndEndsAfterTheLastPoll) {
  instrument(1, {"M001a1"});
  logDevice(0, 1);
  run.options.LogStatus = false; // the plain "M001" poll every 500 ms
  run.options.Start = true;
  run.options.Reset = true;
  run.options.StartInterval = QStringLiteral("1.5");
  run.options.ResetInterval = QStringLiteral("0.5");
  run.options.RepeatNum = QStringLiteral("3");
  run.RunLogging();
  EXPECT_FALSE(watchdogFired);
  QStringList cycle;
  for (const QString &c : commands())
    if (!c.endsWith(QLatin1String("M001"))) cycle << c;
  EXPECT_EQ(cycle, QStringList({"01:G000", "01:H000", "01:G000", "01:H000", "01:G000", "01:H000"}));
  // The run ended by itself, with one poll after the last reset.
  EXPECT_EQ(commands().last(), QStringLiteral("01:M001"));
  const QList<qint64> g = times("G000", "01"), h = times("H000", "01");
  ASSERT_EQ(g.size(), 3);
  ASSERT_EQ(h.size(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(double(h[i] - g[i]), 500.0, 250.0) << i;
  EXPECT_NEAR(double(g[2] - g[1]), 1500.0, 400.0);
  EXPECT_FALSE(linkHost().Winsock1(0).State() == sckConnected);
}

TEST_F(DataLoggerSim, StartWithoutResetOnceSendsTheStartAndEnds) {
  instrument(1, {"M001a1"});
  logDevice(0, 1);
  run.options.LogStatus = false;
  run.options.Start = true;
  run.options.RepeatNum = QStringLiteral("1");
  run.RunLogging();
  EXPECT_FALSE(watchdogFired);
  EXPECT_EQ(commands(), QStringList{QStringLiteral("01:G000")});
  // A failed start ends the run at once, after the error box.
  sim.clearRecord();
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::Silence, 0, "G000"));
  commsState().ActiveRetries = 0;
  run.options.RepeatNum.clear();
  run.RunLogging();
  EXPECT_FALSE(watchdogFired);
  EXPECT_EQ(commands(), QStringList{QStringLiteral("01:G000")});
  EXPECT_EQ(dialogs.count(zerl::test::DialogCall::Message), 1);
}

TEST_F(DataLoggerSim, ConditionalStatusLogsOnlyPassingRepliesAndShowsFailures) {
  instrument(1, {"M000a1b2"});
  instrument(2, {"M000a1b7"});
  instrument(3, {"M000a1b9"});
  logDevice(0, 1);
  logDevice(1, 2);
  logDevice(2, 3);
  commsState().ActiveRetries = 0;
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::Silence, 0, "M000", 3));
  run.options.StatusTag = QStringLiteral("b");
  run.options.StatusCondition = 3; // ">="
  run.options.StatusIfValue = QStringLiteral("5");
  stopAfterPolls(2);
  run.RunLogging();
  EXPECT_FALSE(watchdogFired);
  EXPECT_EQ(readAll(file(QStringLiteral("run_01.csv"))), QByteArray());
  EXPECT_EQ(readAll(file(QStringLiteral("run_02.csv"))), QByteArray("02,1,7\r\n").repeated(2));
  EXPECT_EQ(readAll(file(QStringLiteral("run_03.csv"))), QByteArray());
  EXPECT_EQ(run.DisplayBuffer, QStringLiteral("\r\n02,a1b7\r\n03 : Error : Time out").repeated(2));
  EXPECT_EQ(dialogs.calls.size(), 0); // a failed poll shows no box
}

TEST_F(DataLoggerSim, ReadyResultsAreLoggedWithTheStatusPrefixInRegionalForm) {
  instrument(1, {"M000b1", "L001r0", "L000a0"});
  logDevice(0, 1);
  appState().CsvListSeparator = QStringLiteral(";");
  appState().CsvDecimalSymbol = QStringLiteral(",");
  run.options.LogResult = true;
  stopAfterPolls(3, [this](int polls) {
    if (polls == 1)
      sim.withInstrument(1, [](zerlsim::Instrument &i) { i.pendingResults << "r5.5s1"; });
  });
  run.RunLogging();
  EXPECT_FALSE(watchdogFired);
  EXPECT_EQ(readAll(file(QStringLiteral("run_01.csv"))),
            QByteArray("01;1\r\n01;1;1\r\n01;5,5;1\r\n01;1\r\n"));
  // Pending results are read first and not logged; a ready result is read and acknowledged.
  EXPECT_EQ(commands(), QStringList({"01:L001", "01:L000", "01:M000", "01:M000", "01:L001", "01:L000", "01:M000"}));
  EXPECT_EQ(run.LogCount, 4);
}

TEST_F(DataLoggerSim, NothingStartsWithoutAFileOrWithAnUnavailableDevice) {
  instrument(1, {"M000b1"});
  logDevice(0, 1);
  bool started = false;
  run.setRunningForm = [&](bool) { started = true; };
  run.options.LogFile = {};
  run.RunLogging();
  ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("No Log File selected")});
  EXPECT_EQ(dialogs.calls.last().icon, MsgIcon::Critical);
  EXPECT_FALSE(started);

  dialogs.calls.clear();
  run.options.LogFile = {QStringLiteral("run"), QStringLiteral(".csv")};
  DeviceConfig &d = Devices()[3];
  d = Devices()[0];
  d.TcpPort = 1; // nothing listens there
  run.RunLogging();
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages()[0].endsWith(QStringLiteral(" Port 1 is unavailable"))) << dialogs.messages()[0].toStdString();
  EXPECT_FALSE(started);
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST_F(DataLoggerSim, WithoutStatusOnlyReadyResultsReachTheFile) {
  // The default mode: the plain "M001" poll only asks whether a result is ready.
  instrument(7, {"M001a0b0c0", "L001r0", "L000a0"});
  logDevice(0, 7);
  run.options.LogStatus = false;
  run.options.LogResult = true;
  commsState().ActiveRetries = 0;
  stopAfterPolls(4, [this](int polls) {
    if (polls == 1) sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::Nak, 1, "M001"));
    if (polls == 2)
      sim.withInstrument(7, [](zerlsim::Instrument &i) { i.pendingResults << "r4.25s1"; });
  });
  run.RunLogging();
  EXPECT_FALSE(watchdogFired);
  EXPECT_EQ(readAll(file(QStringLiteral("run_01.csv"))), QByteArray("07,4.25,1\r\n"));
  EXPECT_EQ(run.LogCount, 1);
  // The failed poll is shown, not logged.
  EXPECT_EQ(run.DisplayBuffer, QStringLiteral("\r\n07 : Error : NAK\r\n07,r4.25s1"));
  EXPECT_EQ(dialogs.calls.size(), 0);
}
