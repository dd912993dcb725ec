// The IF family, WAIT, RECEIVE and FLUSH.
#include "ScriptFixture.h"

#ifdef ZERL_HAVE_SIM
#include "common/AppState.h"
#include "common/Utilities.h"

#include <QElapsedTimer>

using namespace zerl;
using zerl::test::scriptOf;

namespace {
QString L(const char *s) { return QString::fromLatin1(s); }
} // namespace

class ScriptConditions : public zerl::test::ScriptFixture {
protected:
  // Runs one statement outside a run; true when it passes over the next line.
  bool skips(const char *line) {
    engine->SkipNextLine = false;
    engine->ScriptError = false;
    engine->ExecuteScriptLine(L(line));
    return engine->SkipNextLine;
  }
};

TEST_F(ScriptConditions, ElapsedThresholdsOnceAndAfterReset) {
  struct Step {
    double elapsed;
    const char *line;
    bool skip;
  };
  const Step steps[] = {
      {5, "IF ELAPSED 00:00:10 ONCE", true},
      {10, "IF ELAPSED 00:00:10 ONCE", false},
      {12, "IF ELAPSED 00:00:10 once", true}, // reported once
      {12, "IF ELAPSED 00:00:10", true},      // a reported threshold fails without ONCE too
      {12, "IFGT ELAPSED 00:00:11", false},
      {30, "IFNOT ELAPSED 00:01:00", false},
      {61, "IFNOT ELAPSED 00:01:00", true},
      {3699.5, "IF ELAPSED 01:01:40", true},
      {3700, "IF ELAPSED 01:01:40", false},
  };
  for (const Step &s : steps) {
    engine->ElapsedSeconds = s.elapsed;
    EXPECT_EQ(skips(s.line), s.skip) << s.line << " at " << s.elapsed;
    EXPECT_FALSE(engine->ScriptError) << s.line;
  }
  engine->ResetElapsedClock();
  engine->ElapsedSeconds = 10;
  EXPECT_FALSE(skips("IF ELAPSED 00:00:10 ONCE"));
  EXPECT_TRUE(skips("IF ELAPSED 00:00:10 ONCE"));
  // Many thresholds: the table grows as they are reported.
  engine->ElapsedSeconds = 100;
  for (int k = 11; k < 20; ++k) {
    const QByteArray line = "IF ELAPSED 00:00:" + QByteArray::number(k) + " ONCE";
    EXPECT_FALSE(skips(line.constData())) << line.constData();
    EXPECT_TRUE(skips(line.constData())) << line.constData();
  }
}

TEST_F(ScriptConditions, RefusedForms) {
  for (const char *line : {"IF ELAPSED 0:00:10", "IF ELAPSED", "IF NOT RESULT", "IF M000 d", "IFNOT VAR"}) {
    skips(line);
    EXPECT_TRUE(engine->ScriptError) << line;
  }
}

TEST_F(ScriptConditions, VariableTestsAreNumericOrTextual) {
  engine->ScriptText = scriptOf({"VAR S = 0", "VAR N = 0"});
  engine->PrescanScript();
  struct Case {
    ScriptValue value;
    const char *line;
    bool skip;
  };
  const Case cases[] = {
      {ScriptValue::text(L("ABC")), "IF VAR S ABC", false},
      {ScriptValue::text(L("abc")), "IF VAR S ABC", true}, // case-sensitive
      {ScriptValue::text(L("ABC")), "IF VAR S \"ABC\"", false},
      {ScriptValue::text(L("ABC")), "IFLT VAR S ABD", false},
      {ScriptValue::dbl(10), "IFGT VAR N 5", false},
      {ScriptValue::text(L("10A")), "IFGT VAR N 5", true}, // texts: "10A" sorts before "5"
      {ScriptValue::dbl(10), "IFLT VAR N 5", true},
      {ScriptValue::dbl(10), "IFNOT VAR N 10", true},
      {ScriptValue::integer(3), "IFEQ VAR N 3", false},
      {ScriptValue::dbl(3), "IF VAR Q 0", false}, // no such name: word 3 itself, read as 0
      // Values of the expression language: a truth value compares as its number or its text,
      // a date (no number to the language) by its text.
      {ScriptValue::boolean(true), "IF VAR N -1", false},
      {ScriptValue::boolean(true), "IF VAR N True", false},
      {ScriptValue::boolean(false), "IFLT VAR N 0", true},
      {ScriptValue::sng(2.5f), "IFGT VAR N 2", false},
      {ScriptValue::currency(12345), "IF VAR N 1.2345", false},
      {ScriptValue::date(45351), "IF VAR N 45351", true},
  };
  for (const Case &c : cases) {
    const bool isS = QByteArray(c.line).contains("VAR S");
    engine->findVariable(isS ? L("S") : L("N"))->VarValue = c.value;
    EXPECT_EQ(skips(c.line), c.skip) << c.line;
    EXPECT_FALSE(engine->ScriptError) << c.line;
  }
  engine->LocaleDecimal = QLatin1Char(',');
  engine->findVariable(L("N"))->VarValue = ScriptValue::dbl(2.5);
  EXPECT_FALSE(skips("IF VAR N 2.5"));
}

TEST_F(ScriptConditions, InstrumentTestsQueryTheCurrentDevice) {
  sim.setStoreEntry(1, "M000", "d1f0");
  sim.setStoreEntry(1, "X001", "5");
  run(scriptOf({"IF RESULT", "DISPLAY COMMENT \"result\"", "IF READY", "DISPLAY COMMENT \"ready\"",
                "IFNOT M000 f 1", "DISPLAY COMMENT \"f not 1\"", "ENQ X001", "IF LAST 0 5",
                "DISPLAY COMMENT \"last 5\"", "IFGT LAST 0 5", "DISPLAY COMMENT \"never\""}));
  EXPECT_EQ(engine->ScreenLogText, L("result\r\nready\r\nf not 1\r\nlast 5\r\n"));
  EXPECT_EQ(commands().count(L("M000") + QChar(5)), 3);
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ScriptConditions, FailedQueryMakesNoTestAndStopsTheRun) {
  run(scriptOf({"IF Q999 a 1", "DISPLAY COMMENT \"after\""}));
  const QStringList m = dialogs.messages();
  ASSERT_EQ(m.size(), 1); // the bus box alone
  EXPECT_TRUE(m[0].startsWith(L("Instrument rejected the command: ")));
  EXPECT_TRUE(engine->ScreenLogText.isEmpty());
}

TEST_F(ScriptConditions, WaitResultPollsUntilTheResultIsThere) {
  sim.setStoreEntry(1, "M000", "d0f1");
  QTimer::singleShot(500, [this] { sim.setStoreEntry(1, "M000", "d1f0"); });
  run(scriptOf({"WAIT RESULT", "DISPLAY COMMENT \"done\""}));
  EXPECT_EQ(engine->ScreenLogText, L("done\r\n"));
  EXPECT_GE(commands().count(L("M000") + QChar(5)), 2);
  EXPECT_TRUE(panels.contains(L("1:*")));
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ScriptConditions, WaitEndsWithTheEndButton) {
  sim.setStoreEntry(1, "M000", "d0f1");
  QTimer::singleShot(400, engine.get(), [this] { engine->requestStop(); });
  run(scriptOf({"WAIT M000 d 7", "DISPLAY COMMENT \"after\""}));
  EXPECT_TRUE(engine->ScreenLogText.isEmpty());
  EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ScriptConditions, TimeoutArgument) {
  commsState().CommsTimeoutMs = 300;
  const std::pair<const char *, int> cases[] = {
      {"RECEIVE", 300},
      {"RECEIVE TIMEOUT 50000", 30000},
      {"RECEIVE TIMEOUT 0", 300},
      {"RECEIVE TIMEOUT 200", 200},
      {"RECEIVE TIMEOUT", 300},
      {"LOG RECEIVE timeout 700", 700},
      {"RECEIVE TIMEOUT 100 TIMEOUT 250", 250},
      {"WAIT RECEIVE TIMEOUTMS 150", 150},
  };
  for (const auto &[line, ms] : cases) {
    SplitArguments(L(line));
    EXPECT_EQ(engine->GetTimeoutArgument(), ms) << line;
  }
}

TEST_F(ScriptConditions, ReceiveAfterSendDropsTheEcho) {
  sim.setEcho(true);
  QTimer::singleShot(300, [this] { sim.sendRaw("ZT640\r\n"); });
  run(scriptOf({"SEND ID?", "RECEIVE TIMEOUT 3000", "DISPLAY LAST"}));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(L("|")).toStdString();
  EXPECT_EQ(engine->ScreenLogText, L("ZT640\r\n"));
}

TEST_F(ScriptConditions, ReceiveTimeoutShowsBothBoxes) {
  QElapsedTimer t;
  t.start();
  run(scriptOf({"RECEIVE TIMEOUT 200", "DISPLAY COMMENT \"after\""}));
  EXPECT_EQ(dialogs.messages(),
            (QStringList{L("Comms timed out - no reply.\rCheck communications settings and connections."),
                         L("Script Error: RECEIVE TIMEOUT 200")}));
  EXPECT_TRUE(engine->ScreenLogText.isEmpty());
  EXPECT_LT(t.elapsed(), 10000);
}

TEST_F(ScriptConditions, WaitReceiveCollectsAWholeBurst) {
  QTimer::singleShot(300, [this] { sim.sendRaw("AB"); });
  QTimer::singleShot(380, [this] { sim.sendRaw("CD"); });
  run(scriptOf({"WAIT RECEIVE TIMEOUT 700", "DISPLAY LAST", "FLUSH", "DISPLAY LAST"}));
  EXPECT_TRUE(dialogs.messages().isEmpty());
  EXPECT_EQ(engine->ScreenLogText, L("ABCD\r\n\r\n"));
  EXPECT_FALSE(commsState().RxRawMode);
  EXPECT_TRUE(commsState().RxLineMode);
}
// A line that never falls quiet: WAIT RECEIVE collects for a bounded time, and a line read
// after FLUSH stops growing at the reply bound and ends as a time-out with the partial text.
// The flood is stopped after 12 s, so an unbounded wait shows as a long run, not a hang.
TEST_F(ScriptConditions, ReceivingFromALineThatNeverFallsQuietIsBounded) {
  QTimer stopper;
  stopper.setSingleShot(true);
  QObject::connect(&stopper, &QTimer::timeout, [this] { sim.setFlood(false); });

  sim.setFlood(true, 5000, "x");
  stopper.start(12000);
  QElapsedTimer t;
  t.start();
  run(scriptOf({"WAIT RECEIVE TIMEOUT 200"}));
  EXPECT_LT(t.elapsed(), 9000);
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(L("|")).toStdString();
  EXPECT_FALSE(commsState().ReplyText.isEmpty());
  EXPECT_LE(commsState().ReplyText.size(), kMaxReplyChars);
  stopper.stop();

  sim.setFlood(true, 2000000, "y");
  stopper.start(12000);
  t.restart();
  run(scriptOf({"FLUSH", "RECEIVE TIMEOUT 5000"}));
  sim.setFlood(false);
  stopper.stop();
  EXPECT_EQ(commsState().ReplyText.size(), kMaxReplyChars);
  ASSERT_EQ(dialogs.messages().size(), 2) << dialogs.messages().join(L("|")).toStdString();
  EXPECT_TRUE(dialogs.messages()[0].startsWith(L("Comms timed out - partial reply:\r{ yyy")));
  EXPECT_EQ(dialogs.messages()[1], L("Script Error: RECEIVE TIMEOUT 5000"));
}
#endif
