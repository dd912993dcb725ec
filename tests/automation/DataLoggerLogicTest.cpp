// The data logger's pure rules: the drift-free scheduler, log file naming, the conditional
// status test, the display's length rule and the line prefix.
#include "automation/DataLoggerRun.h"
#include "automation/LogFileTable.h"
#include "common/AppState.h"
#include "config/DeviceTable.h"
#include "platform/Pump.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zerl;

TEST(DataLoggerSchedule, TicksAdvanceTheReferenceByWholePeriods) {
  // A table of scheduler ticks on the millisecond clock: (clock at the tick, poll due?, ref after).
  struct Tick {
    quint32 clock;
    bool due;
    qint32 ref;
  };
  const Tick ticks[] = {
      {1010, false, 1000}, {1490, false, 1000}, {1499, false, 1000},
      {1503, true, 1500},  // due a little late: the reference stays on the grid
      {1513, false, 1500}, {2000, true, 2000},
      // A stall of several periods: each tick catches up one period, then the grid holds.
      {3610, true, 2500},  {3620, true, 3000},  {3630, true, 3500},  {3640, false, 3500},
      {3990, false, 3500}, {4000, true, 4000},
  };
  quint32 clock = 1000;
  setTickSource([&] { return clock; });
  DataLoggerRun run;
  run.PollPeriodMs = 500;
  run.ScheduleRef = 1000;
  for (const Tick &t : ticks) {
    clock = t.clock;
    run.PollDue = false;
    run.tmrStatus_Timer();
    EXPECT_EQ(run.PollDue, t.due) << "clock " << t.clock;
    EXPECT_EQ(run.ScheduleRef, t.ref) << "clock " << t.clock;
  }
  setTickSource({});
}

namespace {
// The run's timer that fires next (none when no timer runs).
QTimer *soonestTimer(DataLoggerRun &run) {
  QList<QTimer *> timers = run.findChildren<QTimer *>();
  timers << &run.tmrStart << &run.tmrReset << &run.tmrStatus;
  QTimer *soonest = nullptr;
  for (QTimer *t : timers)
    if (t->isActive() && (!soonest || t->remainingTime() < soonest->remainingTime())) soonest = t;
  return soonest;
}
} // namespace

TEST(DataLoggerSchedule, APollFallingBetweenTwoTicksIsNotLeftForTheLaterTick) {
  // Each row: a 10 ms tick that has just run, some ms before the next poll's instant (as
  // after a late tick moved the ticks off the grid). The run must wake at that instant (within
  // the millisecond clock's step, never before it), not at the next tick.
  quint32 clock = 1000;
  setTickSource([&] { return clock; });
  DataLoggerRun run;
  run.PollPeriodMs = 100;
  run.ScheduleRef = 1000;
  for (const int before : {7, 4, 2}) {
    clock = 1100 - quint32(before);
    run.tmrStatus.start(10); // as during a run
    run.tmrStatus_Timer();
    EXPECT_FALSE(run.PollDue) << before;
    const QTimer *next = soonestTimer(run);
    ASSERT_TRUE(next);
    EXPECT_LE(next->remainingTime(), before + 1) << "ms before the poll: " << before;
    EXPECT_GE(next->interval(), before + 1) << "ms before the poll: " << before; // not before it
  }
  // Its wake-up marks the poll due on its grid point.
  clock = 1100;
  run.tmrStatus_Timer();
  EXPECT_TRUE(run.PollDue);
  EXPECT_EQ(run.ScheduleRef, 1100);
  // The final poll after the last reset waits a whole period on its own timer: no early wake.
  run.PollDue = false;
  run.tmrStatus.start(run.PollPeriodMs);
  for (QTimer *t : run.findChildren<QTimer *>()) t->stop();
  clock = 1195;
  run.tmrStatus_Timer();
  for (QTimer *t : run.findChildren<QTimer *>()) EXPECT_FALSE(t->isActive()) << t->objectName().toStdString();
  setTickSource({});
}

TEST(DataLoggerSchedule, HoursOfPollsKeepTheirGridAcrossTheClockWrap) {
  // 10 ms ticks for 3 hours of a 1.5 s period, through the 31-bit clock's wrap: every poll falls
  // on its grid point (no drift), once per period.
  const qint32 period = 1500;
  qint32 ref = 2147483647 - 3600 * 1000; // the clock wraps one hour in
  qint64 trueTime = ref;                 // time without the wrap
  int polls = 0;
  quint32 clock = 0; // the program's millisecond clock, which wraps
  setTickSource([&clock] { return clock; });
  for (int i = 1; i <= 3 * 3600 * 100 + 2; ++i) {
    trueTime += 10;
    clock = quint32(trueTime % 2147483648LL);
    const qint32 elapsed = ElapsedMs(ref);
    if (ScheduleTick(ref, period, elapsed)) {
      ++polls;
      // The wrap costs the reference one millisecond once (the clock's own correction).
      const qint64 onGrid = (qint64(2147483647 - 3600 * 1000) + qint64(polls) * period) % 2147483648LL;
      const qint64 off = std::abs(qint64(ref) - onGrid);
      EXPECT_LE(std::min(off, 2147483648LL - off), 1) << "poll " << polls;
      EXPECT_LT(elapsed - period, 10) << "poll " << polls;
    }
  }
  EXPECT_EQ(polls, 3 * 3600 * 1000 / period);
  setTickSource({});
}

TEST(DataLoggerSchedule, StartAndResetCountersCountTenthsOfSeconds) {
  DataLoggerRun run;
  run.StartTicks = 3;
  run.ResetTicks = 2;
  run.tmrReset.start();
  std::string starts;
  for (int i = 0; i < 7; ++i) {
    run.tmrStart_Timer();
    starts += run.StartDue ? 'S' : '.';
    run.StartDue = false;
  }
  EXPECT_EQ(starts, "..S..S."); // repeats every interval
  run.tmrReset_Timer();
  EXPECT_FALSE(run.ResetDue);
  run.tmrReset_Timer();
  EXPECT_TRUE(run.ResetDue); // once per start: the timer stops
  EXPECT_FALSE(run.tmrReset.isActive());
}

TEST(LogFileNaming, TitlesPathsAndPatterns) {
  struct Case {
    const char *title;
    const char *base, *ext;
  };
  for (const Case &c : {Case{"a.b.csv", "a.b", ".csv"}, Case{"log", "log", ""}, Case{"x", "x", ""},
                        Case{".csv", "", ".csv"}, Case{"run.", "run", "."}}) {
    const LogFileName n = SplitLogFileTitle(QString::fromLatin1(c.title));
    EXPECT_EQ(n.base, QString::fromLatin1(c.base)) << c.title;
    EXPECT_EQ(n.ext, QString::fromLatin1(c.ext)) << c.title;
  }
  const LogFileName n{QStringLiteral("oven"), QStringLiteral(".csv")};
  const QString stamp = LogFileDateStamp(QDate(2026, 3, 7));
  EXPECT_EQ(stamp, QStringLiteral("_20260307"));
  EXPECT_EQ(BuildLogFilePath(QStringLiteral("/data/logs"), n, stamp, 4), QStringLiteral("/data/logs/oven_20260307_05.csv"));
  EXPECT_EQ(BuildLogFilePath(QStringLiteral("/data/logs/"), n, QString(), 31), QStringLiteral("/data/logs/oven_32.csv"));
  EXPECT_EQ(BuildLogFilePath(QStringLiteral("/data"), n, QString(), -1), QStringLiteral("/data/oven.csv"));
  EXPECT_EQ(LogFilePattern(n, true, true), QStringLiteral("oven_yyyymmdd_nn.csv"));
  EXPECT_EQ(LogFilePattern(n, false, false), QStringLiteral("oven.csv"));
  EXPECT_EQ(LogFilePattern({QString(), QStringLiteral(".csv")}, true, true), QString());
}

TEST(LogFileNaming, NumberedFilesAppendAndKeepWhatWasThere) {
  resetLogFileTable();
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("x.csv"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old\r\n");
  }
  const qint16 n = FreeLogFileNumber();
  ASSERT_TRUE(OpenLogFileNumber(n, path));
  EXPECT_NE(FreeLogFileNumber(), n);
  EXPECT_TRUE(WriteLogFileText(n, QStringLiteral("new\r\n")));
  // Written through at once: another reader sees it while the file is still open.
  QFile r(path);
  ASSERT_TRUE(r.open(QIODevice::ReadOnly));
  EXPECT_EQ(r.readAll(), QByteArray("old\r\nnew\r\n"));
  CloseLogFileNumber(n);
  EXPECT_FALSE(WriteLogFileText(n, QStringLiteral("lost")));
  QString error;
  EXPECT_FALSE(OpenLogFileNumber(n, dir.filePath(QStringLiteral("no/such/dir/x.csv")), &error));
  EXPECT_EQ(error, QStringLiteral("No such file or directory"));
  EXPECT_FALSE(OpenLogFileNumber(n, path + QStringLiteral("/x.csv"), &error));
  EXPECT_EQ(error, QStringLiteral("Not a directory"));
  EXPECT_FALSE(LogFileNumberOpen(n));
  EXPECT_EQ(OneLogLine(QStringLiteral("a\r\nb\rc")), QStringLiteral("a  b c"));
}

// A log file chosen as a FIFO (or a device) would hold the logger in the open until something
// reads it: it is refused with the reason. A reader opens the FIFO after 4 s, so a blocking
// open shows as a failed test instead of a hung one.
TEST(LogFileNaming, OnlyARegularFileIsOpenedForLogging) {
  resetLogFileTable();
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("log.csv"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  std::thread reader([fifo] {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  const qint16 n = FreeLogFileNumber();
  QString error;
  EXPECT_FALSE(OpenLogFileNumber(n, fifo, &error));
  EXPECT_EQ(error, QStringLiteral("Cannot write ") + fifo + QStringLiteral(": it is not a regular file."));
  EXPECT_FALSE(LogFileNumberOpen(n));
  reader.join();
  CloseLogFileNumber(n);
}

TEST(DataLoggerRules, ConditionalStatusTest) {
  struct Case {
    const char *reply, *tag;
    int condition;
    const char *value;
    bool passes;
  };
  const Case cases[] = {
      {"a1b2c3", "b", 3, "5", false}, {"a1b7c3", "b", 3, "5", true},  {"a1b5", "b", 3, "5", true},
      {"a1b5", "b", 4, "5", false},   {"a1b5", "b", 0, "5.5", true},  {"a1b5", "b", 1, "5", true},
      {"a1b5", "b", 2, "5", true},    {"a1b5", "b", 5, "5", false},   {"a1b2.5", "b", 2, "2.5", true},
      {"a1B9b2", "B", 2, "9", true},  // tags are case-sensitive
      {"a1b2", "", 2, "7", true},     // no tag: always logged
      {"a1b2", "b", -1, "7", true},   // no operator chosen
      {"a1b2", "x", 2, "0", true},    // an absent field reads 0
      {"Error : Time out", "b", 3, "1", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(StatusTestPasses(QString::fromLatin1(c.reply), QString::fromLatin1(c.tag), c.condition,
                               QString::fromLatin1(c.value)),
              c.passes)
        << c.reply << " " << c.tag << " " << c.condition << " " << c.value;
}

TEST(DataLoggerRules, DisplayKeepsItsLastLinesWithinTheMaximum) {
  DataLoggerRun run;
  QString shown;
  run.showDisplay = [&](const QString &b) { shown = b; };
  for (int i = 0; i < 1000; ++i) run.AppendToDisplay(QStringLiteral("\r\nline %1 abcdefgh").arg(i, 4, 10, QLatin1Char('0')));
  EXPECT_LE(run.DisplayBuffer.size(), DataLoggerRun::kDisplayMaxLength);
  EXPECT_TRUE(run.DisplayBuffer.startsWith(QStringLiteral("line "))) << run.DisplayBuffer.left(20).toStdString();
  EXPECT_TRUE(run.DisplayBuffer.endsWith(QStringLiteral("line 0999 abcdefgh")));
  EXPECT_EQ(shown, run.DisplayBuffer);
  run.ClearDisplay();
  EXPECT_TRUE(shown.isEmpty());
}

TEST(DataLoggerRules, LinePrefixInRegionalForm) {
  resetAppState();
  resetDeviceState();
  const QLocale old;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  appState().CsvListSeparator = QStringLiteral(";");
  Devices()[6].BusId = 107;
  DataLoggerRun run;
  run.now = [] { return QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)); };
  struct Case {
    bool date, time, address;
    const char *prefix;
  };
  for (const Case &c : {Case{true, true, true, "31.12.26;23:59:58;07;"}, Case{false, false, true, "07;"},
                        Case{true, false, false, "31.12.26;"}, Case{false, false, false, ""}}) {
    run.options.LogDate = c.date;
    run.options.LogTime = c.time;
    run.options.LogAddress = c.address;
    run.BuildLinePrefix(6);
    EXPECT_EQ(run.LinePrefix, QString::fromLatin1(c.prefix));
  }
  QLocale::setDefault(old);
}
