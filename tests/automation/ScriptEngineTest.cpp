// The interpreter's run loop, jumps, subroutines, repeat counters, ONNAK and bus commands, run
// against the simulated instrument.
#include "ScriptFixture.h"

#ifdef ZERL_HAVE_SIM
#include <optional>

using namespace zerl;
using zerl::test::scriptOf;

namespace {

struct RunCase {
  const char *name;
  QString script;
  QString screen;           // the screen log after the run
  QStringList messages;     // every box shown, in order
  std::optional<QStringList> commands; // what reached the instrument
};

// The case's name in test lists and failure reports, not its bytes.
void PrintTo(const RunCase &c, std::ostream *os) { *os << c.name; }

QString L(const char *s) { return QString::fromLatin1(s); }
const QString kEtx(QChar(3));

std::vector<RunCase> runCases() {
  const QString nested = scriptOf({"GOSUB S1 a1", "DISPLAY COMMENT \"done\"", "END",
                                   ":S1", "GOSUB S2 a2", "DISPLAY COMMENT \"1$1$\"", "RETURN",
                                   ":S2", "GOSUB S3 a2 a3", "DISPLAY COMMENT \"2$1$\"", "RETURN",
                                   ":S3", "GOSUB S4 a4", "DISPLAY COMMENT \"3$1$\"", "RETURN",
                                   ":S4", "GOSUB S5 a5 x y", "DISPLAY COMMENT \"4$1$\"", "RETURN",
                                   ":S5", "DISPLAY COMMENT \"5$1$$3$\"", "RETURN"});
  QString six = nested;
  six.replace(L(":S5\r\nDISPLAY"), L(":S5\r\nGOSUB S6 a6\r\nDISPLAY"));
  six += scriptOf({":S6", "RETURN"});
  return {
      {"EmptyScript", QString(), QString(), {}, QStringList{}},
      {"BlankCommentAndLabelLinesOnly", scriptOf({"", "; note", "  ' another", ":LABEL", "\t"}),
       QString(), {}, QStringList{}},
      {"GotoTakesFirstLabelWithThePrefix",
       scriptOf({"GOTO loop", ":LOOP2", "DISPLAY COMMENT \"two\"", "END", ":LOOP",
                 "DISPLAY COMMENT \"one\""}),
       L("two\r\n"), {}, std::nullopt},
      {"GotoMissingLabelReportsTheJumpingLine",
       scriptOf({"DISPLAY COMMENT \"a\"", "GOTO NOWHERE", "DISPLAY COMMENT \"b\""}), L("a\r\n"),
       {L("Script Error: GOTO NOWHERE\r\n")}, std::nullopt},
      {"GosubParametersAndReturn",
       scriptOf({"GOSUB SUB one two", "DISPLAY COMMENT \"back\"", "END", ":SUB",
                 "DISPLAY COMMENT \"$1$-$2$-$9$\"", "RETURN"}),
       L("one-two-\r\nback\r\n"), {}, std::nullopt},
      {"FiveNestedGosubsEachWithItsMarkers", nested,
       L("5a5y\r\n4a4\r\n3a2\r\n2a2\r\n1a1\r\ndone\r\n"), {},
       std::nullopt},
      {"SixthNestedGosubIsRefused", six, QString(), {L("Script Error: GOSUB S6 a6")}, std::nullopt},
      {"ReturnWithoutGosub", scriptOf({"RETURN"}), QString(), {L("Script Error: RETURN")}, std::nullopt},
      {"RepeatRunsTheLoopThreeTimes", scriptOf({":L", "LOG COMMENT \"x\"", "REPEAT L 3"}),
       L("\"x\",\"x\",\"x\"\r\n"), {}, std::nullopt},
      {"RepeatCountOfOneMakesNoJump", scriptOf({":L", "LOG COMMENT \"x\"", "REPEAT L 1"}),
       L("\"x\"\r\n"), {}, std::nullopt},
      {"FailedIfPassesOverTheNextLine",
       scriptOf({"VAR N = 0", "IF VAR N 1", "DISPLAY COMMENT \"skipped\"", "DISPLAY COMMENT \"ran\""}),
       L("ran\r\n"), {}, std::nullopt},
      {"FailedIfBeforeACommentPassesOverTheComment",
       scriptOf({"VAR N = 0", "IF VAR N 1", "; note", "DISPLAY COMMENT \"ran\""}), L("ran\r\n"), {},
       std::nullopt},
      {"ProductPadsTheNumber", scriptOf({"PRODUCT 5", "product 123"}), QString(), {},
       QStringList{L("F005") + kEtx, L("F123") + kEtx}},
      {"Product1000IsRefused", scriptOf({"PRODUCT 1000"}), QString(), {L("Script Error: PRODUCT 1000")},
       QStringList{}},
      {"Product0IsRefused", scriptOf({"PRODUCT 0"}), QString(), {L("Script Error: PRODUCT 0")}, QStringList{}},
      {"CmdEnqStartResetQueueTheirCommands",
       scriptOf({"CMD C001a5", "enq T001", "START", "RESET"}), QString(), {},
       QStringList{L("C001a5") + kEtx, L("T001") + QChar(5), L("G000") + kEtx, L("H000") + kEtx}},
      {"Device33IsRefused", scriptOf({"DEVICE 33"}), QString(), {L("Script Error: DEVICE 33")}, std::nullopt},
      {"DeviceWithThreeWordsIsRefused", scriptOf({"DEVICE 1 2"}), QString(), {L("Script Error: DEVICE 1 2")},
       std::nullopt},
      {"UnknownKeyword", scriptOf({"ENDX"}), QString(), {L("Script Error: ENDX")}, std::nullopt},
      {"ScriptZerlRetries6IsRefused", scriptOf({"SCRIPT ZERL RETRIES 6"}), QString(),
       {L("Script Error: SCRIPT ZERL RETRIES 6")}, std::nullopt},
      {"ScriptZerlTimeout99IsRefused", scriptOf({"SCRIPT ZERL TIMEOUT 99"}), QString(),
       {L("Script Error: SCRIPT ZERL TIMEOUT 99")}, std::nullopt},
      {"ScriptOtherIsRefused", scriptOf({"SCRIPT ZERL SPEED 3"}), QString(),
       {L("Script Error: SCRIPT ZERL SPEED 3")}, std::nullopt},
      {"LastLineOfOneCharacterNeverRuns", L("DISPLAY COMMENT \"a\"\r\nX"), L("a\r\n"), {}, std::nullopt},
      {"LastLineWithoutLineEndRuns", L("DISPLAY COMMENT \"a\"\r\nFOO"), L("a\r\n"), {L("Script Error: FOO")},
       std::nullopt},
      {"ErrorReportsTheLineBeforeSubstitution", scriptOf({"VAR N = 7", "DEVICE #N# 2"}), QString(),
       {L("Script Error: DEVICE #N# 2")}, std::nullopt},
      {"EndStopsTheRun", scriptOf({"DISPLAY COMMENT \"a\"", "END", "DISPLAY COMMENT \"b\""}), L("a\r\n"), {},
       std::nullopt},
  };
}

class ScriptRun : public zerl::test::ScriptFixture, public ::testing::WithParamInterface<RunCase> {};

} // namespace

TEST_P(ScriptRun, Runs) {
  const RunCase &c = GetParam();
  run(c.script);
  EXPECT_EQ(engine->ScreenLogText, c.screen);
  EXPECT_EQ(dialogs.messages(), c.messages);
  if (c.commands) EXPECT_EQ(commands(), *c.commands);
  EXPECT_FALSE(engine->ScriptRunning);
}

INSTANTIATE_TEST_SUITE_P(Script, ScriptRun, ::testing::ValuesIn(runCases()),
                         [](const ::testing::TestParamInfo<RunCase> &i) { return std::string(i.param.name); });

using ScriptEngineTest = zerl::test::ScriptFixture;

TEST_F(ScriptEngineTest, OnNakJumpsOnceThenTheNakStopsTheRun) {
  run(scriptOf({"ONNAK FAIL", "ENQ X999", "DISPLAY COMMENT \"not caught\"", "END", ":FAIL",
                "DISPLAY COMMENT \"caught\"", "ENQ X999", "DISPLAY COMMENT \"after\""}));
  EXPECT_EQ(engine->ScreenLogText, QStringLiteral("caught\r\n"));
  const QStringList m = dialogs.messages();
  ASSERT_EQ(m.size(), 1);
  EXPECT_TRUE(m[0].startsWith(QStringLiteral("Instrument rejected the command: \r<EOT>01X999<ENQ>"))) << m[0].toStdString();
}

TEST_F(ScriptEngineTest, TimeoutShowsTheCommsBoxAndEndsTheRunWithoutScriptError) {
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::Silence, 0));
  run(scriptOf({"ENQ T001", "DISPLAY COMMENT \"after\""}));
  EXPECT_EQ(dialogs.messages(),
            QStringList{QStringLiteral("Comms timed out - no reply.\rCheck communications settings and connections.")});
  EXPECT_TRUE(engine->ScreenLogText.isEmpty());
  EXPECT_EQ(commsState().CommsError, CommsOk);
}

TEST_F(ScriptEngineTest, RepeatCountsAgainOnTheNextRun) {
  const QString s = scriptOf({":L", "LOG COMMENT \"x\"", "REPEAT L 3"});
  run(s);
  run(s);
  EXPECT_EQ(engine->ScreenLogText, QStringLiteral("\"x\",\"x\",\"x\"\r\n"));
  EXPECT_TRUE(panels.contains(QStringLiteral("1:Rpt3")));
}

TEST_F(ScriptEngineTest, PrescanRegistersVarAndRepeatNames) {
  engine->ScriptText = scriptOf({"REPEAT C 3", "VAR V = 1", "VARIABLE W", "  VAR I = 2", "var c = 5",
                                 "REPEAT V", "VAR A = 1", "VAR B = 1"});
  engine->PrescanScript();
  EXPECT_EQ(value("C").i, 1);
  EXPECT_EQ(value("V").i, 1); // REPEAT resets a name already registered
  EXPECT_EQ(value("W").i, 1); // only the exact keyword VAR starts at 0
  EXPECT_EQ(value("A").i, 0);
  EXPECT_EQ(engine->findVariable(QStringLiteral("I")), nullptr); // indented lines are not registered
  EXPECT_EQ(engine->ScriptVariables.size(), 5u);                 // C V W A B: grown one at a time
}

TEST_F(ScriptEngineTest, SubstitutedNumberComputesWithACommaDecimalSymbol) {
  engine->LocaleDecimal = QLatin1Char(',');
  run(scriptOf({"VAR X = 2.5", "VAR Y = #X# * 2", "DISPLAY VAR X"}));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(value("Y").type, ScriptValue::Type::Double);
  EXPECT_DOUBLE_EQ(value("Y").d, 5.0);
  EXPECT_EQ(engine->ScreenLogText, QStringLiteral("2,5\r\n"));
}

TEST_F(ScriptEngineTest, BeepFormsAndTheLastExactTimeout) {
  run(scriptOf({"BEEP 440 200", "BEEP 30 200", "BEEP 440", "SCRIPT ZERL TIMEOUT 100", "SCRIPT ZERL RETRIES 5"}));
  EXPECT_EQ(beeps, (std::vector<std::pair<int, int>>{{440, 200}, {1000, 100}, {1000, 100}}));
  EXPECT_TRUE(dialogs.messages().isEmpty());
  EXPECT_EQ(commsState().CommsTimeoutMs, 100);
  EXPECT_EQ(commsState().ActiveRetries, 5);
}

TEST_F(ScriptEngineTest, DeviceMakesTheDeviceCurrentAndTheRunClosesIt) {
  QList<int> shown;
  QObject::connect(engine.get(), &ScriptEngine::deviceStatusRequested, [&](int d) { shown << d; });
  run(scriptOf({"DEVICE 3", "ENQ T001"}));
  EXPECT_EQ(CurrentDevice(), 2);
  EXPECT_EQ(shown, QList<int>{2});
  EXPECT_EQ(commands(), QStringList{QStringLiteral("T001") + QChar(5)});
  EXPECT_EQ(linkHost().Winsock1(2).State(), sckClosed);
}

TEST_F(ScriptEngineTest, StopFromAnEventEndsTheRunAfterTheCurrentStatement) {
  engine->PauseText = QStringLiteral("50");
  QTimer::singleShot(120, engine.get(), [this] { engine->requestStop(); });
  run(scriptOf({":L", "LOG COMMENT \"x\"", "REPEAT L"}));
  EXPECT_FALSE(engine->ScriptRunning);
  EXPECT_TRUE(dialogs.messages().isEmpty());
  EXPECT_GE(engine->ScreenLogText.count(QLatin1Char('x')), 1);

  // A stop asked for while a statement is starting lets that statement finish and runs no other.
  engine->PauseText = QStringLiteral("100"); // the window is told each line before it runs
  const QMetaObject::Connection c =
      QObject::connect(engine.get(), &ScriptEngine::selectRequested, [this](int start, int length) {
        if (start >= 0 && engine->ScriptText.mid(start, length).contains(QLatin1String("\"b\"")))
          engine->requestStop();
      });
  run(scriptOf({"LOG COMMENT \"a\"", "LOG COMMENT \"b\"", "LOG COMMENT \"c\"", "LOG COMMENT \"d\""}));
  QObject::disconnect(c);
  EXPECT_FALSE(engine->ScriptRunning);
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(engine->ScreenLogText.contains(QLatin1Char('a')));
  EXPECT_TRUE(engine->ScreenLogText.contains(QLatin1Char('b'))) << "the statement running at the stop was cut short";
  EXPECT_FALSE(engine->ScreenLogText.contains(QLatin1Char('c'))) << "a statement ran after the stop";
  EXPECT_FALSE(engine->ScreenLogText.contains(QLatin1Char('d')));
}

TEST(ScriptDelayBox, KeepsAPlainNumberUpTo5000) {
  const std::pair<const char *, const char *> cases[] = {
      {"7000", "5000"}, {"abc", "0"}, {"", "0"}, {"120x", "120"}, {"500", "500"}, {"5000", "5000"}};
  for (const auto &[in, out] : cases)
    EXPECT_EQ(ScriptEngine::NormaliseDelayText(QString::fromLatin1(in)), QString::fromLatin1(out)) << in;
}
#endif
