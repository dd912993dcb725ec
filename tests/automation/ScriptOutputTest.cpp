// LOG and DISPLAY, the screen log, the log files, the elapsed clock, DELAY and SYNC.
#include "ScriptFixture.h"

#ifdef ZERL_HAVE_SIM
#include "common/AppState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

using namespace zerl;
using zerl::test::scriptOf;

namespace {
QString L(const char *s) { return QString::fromLatin1(s); }
} // namespace

class ScriptOutput : public zerl::test::ScriptFixture {
protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    appState().CsvListSeparator = L(";");
    engine->LogPath = dir.path();
    engine->LogFileBase = L("run");
    engine->LogFileExt = L(".csv");
    engine->LogToFile = true;
    engine->localNow = [this] { return now; };
  }
  QString file(const char *name) {
    QFile f(dir.filePath(L(name)));
    if (!f.open(QIODevice::ReadOnly)) return L("<missing>");
    return QString::fromLatin1(f.readAll());
  }
  QStringList files() { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

  QTemporaryDir dir;
  QDateTime now{QDate(2026, 12, 31), QTime(12, 34, 56, 789)};
};

TEST_F(ScriptOutput, OneLineOfTimeAddressAndStatus) {
  sim.setStoreEntry(1, "M000", "d1f0");
  const QString script = scriptOf({"LOG TIME", "LOG ADDRESS", "LOG STATUS", "LOG NEWLINE", "LOG LAST"});
  run(script);
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(L("|")).toStdString();
  EXPECT_EQ(file("run_01.csv"), L("12:34:56;01;1;0\r\n1;0\r\n"));
  EXPECT_EQ(engine->ScreenLogText, L("12:34:56;01;d1f0\r\nd1f0\r\n"));
  // A second run appends; with the high-resolution timer the time gets hundredths.
  engine->HighResTime = true;
  run(scriptOf({"LOG TIME"}));
  EXPECT_EQ(file("run_01.csv"), L("12:34:56;01;1;0\r\n1;0\r\n12:34:56.78\r\n"));
}

TEST_F(ScriptOutput, EachDeviceHasItsFileAndItsScreenLine) {
  const QString script = scriptOf({"DEVICE 2", "LOG COMMENT \"a\"", "DEVICE 3", "LOG COMMENT \"b\"",
                                   "LOG COMMENT \"c\"", "DEVICE 2", "LOG COMMENT \"d\""});
  run(script);
  EXPECT_EQ(files(), (QStringList{L("run_02.csv"), L("run_03.csv")}));
  EXPECT_EQ(file("run_02.csv"), L("\"a\";\"d\"\r\n"));
  EXPECT_EQ(file("run_03.csv"), L("\"b\";\"c\"\r\n"));
  EXPECT_EQ(engine->ScreenLogText, L("\"a\"\r\n\"b\";\"c\"\r\n\"d\"\r\n"));
}

TEST_F(ScriptOutput, OneFileModeWritesEveryDeviceInOrder) {
  engine->SingleFile = true;
  run(scriptOf({"DEVICE 2", "LOG COMMENT \"a\"", "DEVICE 3", "LOG COMMENT \"b\""}));
  EXPECT_EQ(files(), QStringList{L("run.csv")});
  EXPECT_EQ(file("run.csv"), L("\"a\";\"b\"\r\n"));
}

TEST_F(ScriptOutput, DisplayShowsOnALineOfItsOwn) {
  engine->LogToFile = false;
  run(scriptOf({"DISPLAY COMMENT \"hello\"", "DISPLAY COMMENT \"part\" \\", "LOG COMMENT \"x\"",
                "DISPLAY VAR N", "VAR N = 0"}));
  EXPECT_EQ(engine->ScreenLogText, L("hello\r\npart\"x\"\r\n0\r\n"));
  EXPECT_TRUE(files().isEmpty());
}

TEST_F(ScriptOutput, RefusedItems) {
  const std::pair<const char *, const char *> cases[] = {
      {"LOG COMMENT hello", "Script Error: LOG COMMENT hello"},
      {"LOG", "Script Error: LOG"},
      {"LOG VAR NOPE", "Script Error: LOG VAR NOPE"},
      {"LOG REPEAT", "Script Error: LOG REPEAT"},
      {"SYNC", "Script Error: SYNC"},
      {"SYNC 1 2", "Script Error: SYNC 1 2"},
      {"SYNC soon", "Script Error: SYNC soon"},
  };
  for (const auto &[line, message] : cases) {
    dialogs.calls.clear();
    run(scriptOf({line}));
    EXPECT_EQ(dialogs.messages(), QStringList{L(message)}) << line;
  }
}

TEST_F(ScriptOutput, KeyboardCommentIsQuotedAndCancelEndsTheRun) {
  dialogs.inputAnswers = {L("bench ok"), std::nullopt};
  run(scriptOf({"LOG KEYBOARD \"Note^Mplease\"", "LOG KEYBOARD", "LOG COMMENT \"never\""}));
  EXPECT_EQ(file("run_01.csv"), L("\"bench ok\";\"\"\r\n"));
  ASSERT_EQ(dialogs.calls.size(), 2);
  EXPECT_EQ(dialogs.calls[0].text, L("Note\r\nplease"));
  EXPECT_EQ(dialogs.calls[0].title, engine->Caption);
  EXPECT_EQ(dialogs.calls[1].text, L("Enter a comment to log"));
}

TEST_F(ScriptOutput, NoLogFileChosenRefusesTheRun) {
  engine->LogFileBase.clear();
  run(scriptOf({"DISPLAY COMMENT \"a\""}));
  EXPECT_EQ(dialogs.messages(), QStringList{L("No Log File selected")});
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
  EXPECT_TRUE(engine->ScreenLogText.isEmpty());
}

TEST_F(ScriptOutput, FileThatCannotBeOpenedIsAScriptError) {
  engine->LogPath = dir.filePath(L("no/such/folder"));
  run(scriptOf({"LOG COMMENT \"a\"", "LOG COMMENT \"b\""}));
  const QStringList m = dialogs.messages();
  ASSERT_EQ(m.size(), 2);
  EXPECT_TRUE(m[0].startsWith(L("File error: "))) << m[0].toStdString();
  EXPECT_EQ(m[1], L("Script Error: LOG COMMENT \"a\""));
}

TEST_F(ScriptOutput, DailyFilesRollOverAtMidnight) {
  engine->DailyFile = true;
  now = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
  engine->ExecuteScriptLine(L("LOG COMMENT \"a\""));
  now = QDateTime(QDate(2027, 1, 1), QTime(0, 0, 1));
  engine->ExecuteScriptLine(L("LOG COMMENT \"b\""));
  engine->ExecuteScriptLine(L("LOG NEWLINE"));
  EXPECT_EQ(files(), (QStringList{L("run_20261231_01.csv"), L("run_20270101_01.csv")}));
  // The old file's line is ended; the new file starts a line of its own.
  EXPECT_EQ(file("run_20261231_01.csv"), L("\"a\"\r\n"));
  EXPECT_EQ(file("run_20270101_01.csv"), L("\"b\"\r\n"));
  resetLogFileTable();
}

TEST_F(ScriptOutput, LogValuesNeverStartExtraLines) {
  engine->ScriptText = scriptOf({"VAR V = 0"});
  engine->PrescanScript();
  engine->findVariable(L("V"))->VarValue = ScriptValue::text(L("a\r\nb"));
  engine->ExecuteScriptLine(L("LOG VAR V"));
  engine->ExecuteScriptLine(L("LOG NEWLINE"));
  EXPECT_EQ(file("run_01.csv"), L("\"a  b\"\r\n"));
  resetLogFileTable();
}

TEST_F(ScriptOutput, ScreenLogKeepsItsLastWholeLines) {
  const QString line = L("0123456789abcdefghij\r\n");
  for (int i = 0; i < 500; ++i) engine->AppendScreenLog(line);
  EXPECT_LE(engine->ScreenLogText.size(), ScriptEngine::kScreenLogMax);
  EXPECT_GT(engine->ScreenLogText.size(), ScriptEngine::kScreenLogMax - 2 * line.size());
  EXPECT_TRUE(engine->ScreenLogText.startsWith(line));
  engine->ScreenLogOn = false;
  engine->AppendScreenLog(L("x"));
  EXPECT_FALSE(engine->ScreenLogText.endsWith(QLatin1Char('x')));
}

TEST_F(ScriptOutput, ElapsedClockCountsPastMidnight) {
  double clock = 86390;
  engine->secondsOfDay = [&clock] { return clock; };
  engine->ResetElapsedClock();
  clock = 86399.5;
  engine->UpdateElapsedClock();
  EXPECT_EQ(engine->ElapsedText, L("00:00:09"));
  EXPECT_EQ(engine->ElapsedHundredths, L(".50"));
  clock = 5; // after midnight
  engine->UpdateElapsedClock();
  EXPECT_EQ(engine->ElapsedText, L("00:00:15"));
  clock = 86395;
  engine->UpdateElapsedClock();
  EXPECT_EQ(engine->ElapsedText, L("24:00:05"));
  EXPECT_DOUBLE_EQ(engine->ElapsedSeconds, 86405);
}

TEST_F(ScriptOutput, DelayCountsDownOnStatusPanelOne) {
  engine->LogToFile = false;
  QElapsedTimer t;
  t.start();
  run(scriptOf({"DELAY 1.5", "DELAY 0", "DELAY -2", "DELAY"}));
  const qint64 ms = t.elapsed();
  EXPECT_GE(ms, 1450);
  EXPECT_LT(ms, 6000);
  QStringList delay;
  for (const QString &p : panels)
    if (p.startsWith(L("1:"))) delay << p;
  EXPECT_EQ(delay, (QStringList{L("1:Delay: 2"), L("1:Delay: 1"), L("1:")}));
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ScriptOutput, SyncZeroWaitsForTheNextSecond) {
  engine->LogToFile = false;
  engine->localNow = {};
  QElapsedTimer t;
  t.start();
  run(scriptOf({"SYNC 0", "SYNC 0.2"}));
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_GE(t.elapsed(), 150);
  EXPECT_TRUE(dialogs.messages().isEmpty());
}
#endif
