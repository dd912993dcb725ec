// VAR in all its forms, the expression evaluator behind it, and SEND.
#include "ScriptFixture.h"

#include "automation/expression/ScriptExpression.h"
#include "platform/Pump.h"

#include <cmath>

using namespace zerl;
using zerl::test::scriptOf;

namespace {
QString L(const char *s) { return QString::fromLatin1(s); }
using T = ScriptValue::Type;
} // namespace

TEST(ScriptExpressionEval, Values) {
  struct Case {
    const char *expr;
    T type;
    double number; // for number types and truth values
    const char *text; // for texts
  };
  const Case cases[] = {
      {"2 * 3", T::Integer, 6, nullptr},
      {"7 / 2", T::Double, 3.5, nullptr},
      {"7 \\ 2", T::Integer, 3, nullptr},
      {"7 Mod 3", T::Integer, 1, nullptr},
      {"2 ^ 10", T::Double, 1024, nullptr},
      {"-2 ^ 2", T::Double, -4, nullptr},
      {"1 + 2 * 3", T::Integer, 7, nullptr},
      {"(1 + 2) * 3", T::Integer, 9, nullptr},
      {"32767 + 1", T::Long, 32768, nullptr},
      {"2.5 + 1", T::Double, 3.5, nullptr},
      {"1 + \"2\"", T::Double, 3, nullptr},
      {"\"1\" + \"2\"", T::String, 0, "12"},
      {"\"a\" & 1 & \"\"\"\"", T::String, 0, "a1\""},
      {"3 > 2", T::Boolean, -1, nullptr},
      {"3 > 2 And 1 = 2", T::Boolean, 0, nullptr},
      {"Not 3 > 2", T::Boolean, 0, nullptr},
      {"\"abc\" < \"abd\"", T::Boolean, -1, nullptr},
      {"6 And 3", T::Integer, 2, nullptr},
      {"Len(\"abc\")", T::Long, 3, nullptr},
      {"Mid(\"hello\", 2, 3)", T::String, 0, "ell"},
      {"UCase(Left(\"hello\", 2)) & Right(\"hello\", 1)", T::String, 0, "HEo"},
      {"CInt(2.5) + CInt(3.5)", T::Integer, 6, nullptr},
      {"Round(2.567, 2)", T::Double, 2.57, nullptr},
      {"Int(-2.5)", T::Double, -3, nullptr},
      {"Fix(-2.5)", T::Double, -2, nullptr},
      {"Abs(-4)", T::Integer, 4, nullptr},
      {"Sqr(16)", T::Double, 4, nullptr},
      {"InStr(\"a,b,c\", \",\")", T::Long, 2, nullptr},
      {"Replace(\"a-b\", \"-\", \"+\")", T::String, 0, "a+b"},
      {"Hex(255)", T::String, 0, "FF"},
      {"&H10 + 1", T::Integer, 17, nullptr},
      {"Chr(65) & Asc(\"B\")", T::String, 0, "A66"},
      {"undefinedName", T::Empty, 0, nullptr},
      {"undefinedName + 1", T::Integer, 1, nullptr},
      {"1.5E3", T::Double, 1500, nullptr},
  };
  for (const Case &c : cases) {
    ScriptExpression e;
    const std::optional<ScriptValue> v = e.Eval(L(c.expr));
    ASSERT_TRUE(v.has_value()) << c.expr << ": " << e.error().toStdString();
    EXPECT_EQ(v->type, c.type) << c.expr;
    if (c.text) {
      EXPECT_EQ(v->s, L(c.text)) << c.expr;
    } else if (c.type != T::Empty) {
      EXPECT_NEAR(v->toDouble(QLatin1Char('.')), c.number, 1e-9) << c.expr;
    }
  }
}

TEST(ScriptExpressionEval, Rejected) {
  for (const char *expr : {"2 +", "1 / 0", "5 Mod 0", "\"abc\" * 2", "(1", "1)", "Foo(1)", "Len()",
                           "\"open", "CInt(40000)", "Sqr(-1)", "Chr(300)", "1 +* 2", "", "#"}) {
    ScriptExpression e;
    EXPECT_FALSE(e.Eval(L(expr)).has_value()) << expr;
    EXPECT_FALSE(e.error().isEmpty()) << expr;
  }
  // Nesting deep enough to exhaust the stack is refused, not followed.
  for (const QString &deep : {QString(100000, QLatin1Char('(')) + L("1") + QString(100000, QLatin1Char(')')),
                              QString(100000, QLatin1Char('-')) + L("1"), L("Not ").repeated(50000) + L("1")}) {
    ScriptExpression e;
    EXPECT_FALSE(e.Eval(deep).has_value());
    EXPECT_EQ(e.error(), L("Out of stack space"));
  }
  ScriptExpression e;
  EXPECT_TRUE(e.Eval(QString(100, QLatin1Char('(')) + L("1") + QString(100, QLatin1Char(')'))).has_value());
}

TEST(ScriptValueText, GeneralForm) {
  EXPECT_EQ(ScriptValue::dbl(2.5).toText(QLatin1Char(',')), L("2,5"));
  EXPECT_EQ(ScriptValue::dbl(1.0 / 3).toText(QLatin1Char('.')), L("0.333333333333333"));
  EXPECT_EQ(ScriptValue::dbl(1e20).toText(QLatin1Char('.')), L("1E+20"));
  EXPECT_EQ(ScriptValue::dbl(6).toText(QLatin1Char('.')), L("6"));
  EXPECT_EQ(ScriptValue::boolean(true).toText(QLatin1Char('.')), L("True"));
  EXPECT_TRUE(ScriptValue::text(L(" 2,5 ")).isNumeric(QLatin1Char(',')));
  EXPECT_FALSE(ScriptValue::text(L("10A")).isNumeric(QLatin1Char('.')));
}

#ifdef ZERL_HAVE_SIM
using ScriptVar = zerl::test::ScriptFixture;

TEST_F(ScriptVar, DeviceReplyWholeOrTagged) {
  sim.setStoreEntry(1, "M000", "d\"1\"f0");
  sim.setStoreEntry(1, "X001", "\"hello\"");
  run(scriptOf({"VAR T = M000 d", "VAR W = M000", "VAR Q = X001", "VAR F = M000 f", "VAR L = last d"}));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(L("|")).toStdString();
  EXPECT_EQ(value("T").type, T::Double);
  EXPECT_EQ(value("T").d, 1.0);
  EXPECT_EQ(value("W").type, T::String);
  EXPECT_EQ(value("W").s, L("d\"1\"f0")); // quotes go only around a whole quoted reply
  EXPECT_EQ(value("Q").s, L("hello"));
  EXPECT_EQ(value("F").d, 0.0);
  EXPECT_EQ(value("L").type, T::Double); // LAST with a tag: the last exchange's field
}

TEST_F(ScriptVar, FailedQueryShowsTheBusBoxThenTheScriptError) {
  run(scriptOf({"VAR T = Q999 d"}));
  const QStringList m = dialogs.messages();
  ASSERT_EQ(m.size(), 2);
  EXPECT_TRUE(m[0].startsWith(L("Instrument rejected the command: ")));
  EXPECT_EQ(m[1], L("Script Error: VAR T = Q999 d"));
  EXPECT_EQ(value("T").type, T::Integer); // unchanged
}

TEST_F(ScriptVar, CsvFieldOfTheReceivedLine) {
  QTimer::singleShot(200, [this] { sim.sendRaw("5,7,9\r\n"); });
  run(scriptOf({"RECEIVE TIMEOUT 3000", "VAR S = LAST 2", "VAR U = last 3", "VAR X = XCSV a,b,c 2"}));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(L("|")).toStdString();
  EXPECT_EQ(value("S").type, T::Double);
  EXPECT_EQ(value("S").d, 7.0);
  EXPECT_EQ(value("U").d, 9.0);
  EXPECT_EQ(value("X").s, L("b"));
}

TEST_F(ScriptVar, KeyboardAnswerIsANumberWithAPointWhateverTheRegion) {
  engine->LocaleDecimal = QLatin1Char(',');
  dialogs.inputAnswers = {L("2.5"), L("abc"), std::nullopt};
  run(scriptOf({"VAR K = KEYBOARD \"First^MSecond\" \"0\"", "VAR J = KEYBOARD \"Name\"",
                "VAR C = KEYBOARD \"Cancel me\"", "DISPLAY COMMENT \"never\""}));
  ASSERT_EQ(dialogs.calls.size(), 3);
  EXPECT_EQ(dialogs.calls[0].text, L("First\r\nSecond"));
  EXPECT_EQ(dialogs.calls[0].defaultText, L("0"));
  EXPECT_EQ(dialogs.calls[0].title, engine->Caption);
  EXPECT_EQ(value("K").type, T::Double);
  EXPECT_EQ(value("K").d, 2.5);
  EXPECT_EQ(value("J").s, L("abc"));
  EXPECT_TRUE(engine->ScreenLogText.isEmpty()); // Cancel ended the run quietly
}

TEST_F(ScriptVar, RefusedForms) {
  const char *lines[] = {"VAR M = MODEM", "VAR N = 2 +", "VAR N 2", "VAR N", "VAR N == 2",
                         "VAR X = XCSV a,b", "  VAR I = 1"};
  for (const char *line : lines) {
    dialogs.calls.clear();
    run(scriptOf({"VAR N = 0", "VAR M = 0", "VAR X = 0", line}));
    EXPECT_EQ(dialogs.messages(), QStringList{L("Script Error: ") + L(line)}) << line;
  }
}

TEST_F(ScriptVar, ExpressionsClockAndTransactionTime) {
  run(scriptOf({"VAR N = 2 * 3", "VAR N = #N# + 1", "VAR S = \"a b\" & \"c\"", "ENQ T001",
                "VAR T = TRANSACTIONTIME", "VAR E = ELAPSED"}));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(L("|")).toStdString();
  EXPECT_EQ(value("N").type, T::Integer);
  EXPECT_EQ(value("N").i, 7);
  EXPECT_EQ(value("S").s, L("a bc"));
  EXPECT_EQ(value("T").type, T::Long);
  EXPECT_GE(value("T").i, 0);
  EXPECT_EQ(value("E").type, T::Double);
  EXPECT_GE(value("E").d, 0.0);
}

TEST_F(ScriptVar, ExpressionsUseTheEnginesClockGeneratorAndRegion) {
  const QLocale old;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  engine->localNow = [] { return QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30)); };
  engine->Random = ScriptRandom();
  run(scriptOf({"VAR Y = Year(Now)", "VAR D = Now + 1", "VAR B = DateDiff(\"d\", \"#D#\", Now)",
                "VAR R = Int(Rnd * 6) + 1", "VAR C = vbTextCompare", "VAR S = Split(\"a,b,c\", \",\")(2)",
                "VAR W = 2 > 1", "LOG VAR D", "LOG VAR W"}));
  QLocale::setDefault(old);
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(L("|")).toStdString();
  EXPECT_EQ(value("Y").type, T::Integer);
  EXPECT_EQ(value("Y").i, 2024);
  EXPECT_EQ(value("D").type, T::Date);
  EXPECT_EQ(value("B").i, -1); // the substituted date text reads back as that date
  EXPECT_EQ(value("R").toDouble(QLatin1Char('.')), 5.0); // the first throw from the initial seed
  EXPECT_EQ(value("C").i, 1);
  EXPECT_EQ(value("S").s, L("c"));
  EXPECT_EQ(engine->ScreenLogText, L("3/1/2024 1:45:30 PM,True\r\n"));
}

TEST_F(ScriptVar, UnknownFunctionsAndArrayResultsAreScriptErrors) {
  for (const char *line : {"VAR F = Foo(1)", "VAR F = Split(\"a b\")", "VAR F = Len", "VAR F = 1 / 0"}) {
    dialogs.calls.clear();
    run(scriptOf({"VAR F = 0", line}));
    EXPECT_EQ(dialogs.messages(), QStringList{L("Script Error: ") + L(line)}) << line;
    EXPECT_EQ(value("F").type, T::Integer) << line; // unchanged
  }
}

TEST_F(ScriptVar, SendWritesRawText) {
  run(scriptOf({"VAR V = \"A<0D>B\"", "SEND VAR V", "SEND A  <0D>", "SEND <ETX>^M"}));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(L("|")).toStdString();
  QByteArray got;
  for (int i = 0; i < 50 && got.size() < 11; ++i) {
    pumpFor(20);
    got = sim.received();
  }
  EXPECT_EQ(got, QByteArray("A<0D>BA \r\x03\r"));
}

TEST_F(ScriptVar, SendThenReceiveKeepsWhatArrivedDuringThePause) {
  sim.setEcho(true);
  engine->PauseText = L("600");
  run(scriptOf({"SEND HELLO<0D>", "RECEIVE TIMEOUT 100", "DISPLAY LAST"}));
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(L("|")).toStdString();
  EXPECT_TRUE(engine->ScreenLogText.startsWith(L("HELLO\r\n")));
}

TEST_F(ScriptVar, SendWithoutTextOrDeviceIsRefused) {
  run(scriptOf({"SEND"}));
  EXPECT_EQ(dialogs.messages(), QStringList{L("Script Error: SEND")});
  sim.setRefuseConnections(true);
  dialogs.calls.clear();
  run(scriptOf({"SEND X"}));
  const QStringList m = dialogs.messages();
  ASSERT_EQ(m.size(), 2);
  EXPECT_TRUE(m[0].endsWith(L("is unavailable")));
  EXPECT_EQ(m[1], L("Script Error: SEND X"));
}
#endif
