// The expression language of VAR, one row per behaviour: each expected text is what the
// language's documentation gives for the expression, written as "Subtype:text" (TypeName and
// the text the value prints as) or "#number: error text".
#include "automation/expression/ScriptExpression.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace zerl;

namespace {

struct Row {
  const char *expr;
  const char *expected;
};

QString typeName(const ScriptValue &v) {
  using T = ScriptValue::Type;
  switch (v.type) {
  case T::Empty:
    return QStringLiteral("Empty");
  case T::Null:
    return QStringLiteral("Null");
  case T::Boolean:
    return QStringLiteral("Boolean");
  case T::Byte:
    return QStringLiteral("Byte");
  case T::Integer:
    return QStringLiteral("Integer");
  case T::Long:
    return QStringLiteral("Long");
  case T::Single:
    return QStringLiteral("Single");
  case T::Double:
    return QStringLiteral("Double");
  case T::Currency:
    return QStringLiteral("Currency");
  case T::Date:
    return QStringLiteral("Date");
  case T::String:
    return QStringLiteral("String");
  case T::Nothing:
    return QStringLiteral("Nothing");
  case T::Array:
    return QStringLiteral("Variant()");
  case T::Missing:
    break;
  }
  return QStringLiteral("?");
}

// Thursday 29 February 2024, 13:45:30.25 on the injected clock.
QDateTime fixedNow() { return QDateTime(QDate(2024, 2, 29), QTime(13, 45, 30, 250)); }

QString evaluate(const ScriptLocale &locale, const char *expr, ScriptRandom *random = nullptr) {
  ScriptRandom own;
  ScriptExpression e(locale, fixedNow, random ? random : &own);
  const std::optional<ScriptValue> v = e.Eval(QString::fromUtf8(expr));
  if (!v) return QStringLiteral("#%1: %2").arg(e.errorNumber()).arg(e.error());
  return typeName(*v) + QLatin1Char(':') + v->toText(locale);
}

void expectRows(const ScriptLocale &locale, std::initializer_list<Row> rows) {
  for (const Row &r : rows)
    EXPECT_EQ(evaluate(locale, r.expr).toStdString(), std::string(r.expected)) << r.expr;
}

} // namespace

TEST(ScriptLanguage, PlusAndAmpersandCoerceByTheirRules) {
  expectRows(ScriptLocale::english(),
             {
                 {R"(1 + "2")", "Double:3"},           // a numeric text is added as a number
                 {R"("1" + "2")", "String:12"},        // two texts are joined
                 {R"("a" + 1)", "#13: Type mismatch"}, // a text that is no number cannot be added
                 {R"(1 & 2)", "String:12"},
                 {R"(1.5 & "")", "String:1.5"},
                 {R"(True & "")", "String:True"},
                 {R"(Empty + Empty)", "Integer:0"},
                 {R"(Empty + "a")", "String:a"}, // one empty side: the other unchanged
                 {R"(Empty + True)", "Boolean:True"},
                 {R"(True + True)", "Integer:-2"},
                 {R"(32767 + 1)", "Long:32768"}, // an overflowing result widens
                 {R"(-32768 - 1)", "Long:-32769"},
                 {R"(2147483647 + 1)", "Double:2147483648"},
                 {R"(CByte(200) + CByte(100))", "Integer:300"},
                 {R"(CByte(2) * CByte(3))", "Byte:6"},
                 {R"(CSng(1.5) + 1)", "Single:2.5"},
                 {R"(CSng(1.5) + 100000)", "Double:100001.5"}, // Single with Long gives Double
                 {R"(CCur(1.1) * 3)", "Currency:3.3"},
                 {R"(7 / 2)", "Double:3.5"},
                 {R"(1 / 3)", "Double:0.333333333333333"},
                 {R"(CSng(1) / 3)", "Single:0.3333333"},
                 {R"(1E20 * 10)", "Double:1E+21"},
                 {R"(&HFFFF)", "Integer:-1"},
                 {R"(&H8000& + 0)", "Long:32768"},
                 {R"(&O17)", "Integer:15"},
                 {R"(1 / 0)", "#11: Division by zero"},
                 {R"(0 / 0)", "#6: Overflow"},
                 {R"(1E308 * 10)", "#6: Overflow"},
                 {R"(Array(1) + 1)", "#13: Type mismatch"},
             });
}

TEST(ScriptLanguage, IntegerDivisionAndModTruncateTowardZero) {
  expectRows(ScriptLocale::english(),
             {
                 {R"(-7 \ 2)", "Integer:-3"},
                 {R"(7 \ -2)", "Integer:-3"},
                 {R"(-7 Mod 3)", "Integer:-1"}, // the sign of the dividend
                 {R"(7 Mod -3)", "Integer:1"},
                 {R"(7.5 Mod 2)", "Long:0"}, // operands are rounded first: 8 Mod 2
                 {R"(6.5 \ 2)", "Long:3"},   // 6.5 rounds to the even 6
                 {R"(100000 \ 7)", "Long:14285"},
                 {R"(5 Mod 0)", "#11: Division by zero"},
                 {R"(5 \ 0.4)", "#11: Division by zero"}, // 0.4 rounds to 0
                 {R"(1E10 \ 2)", "#6: Overflow"},
             });
}

TEST(ScriptLanguage, RoundingGoesToTheEvenNeighbour) {
  expectRows(ScriptLocale::english(),
             {
                 {R"(Round(2.5))", "Double:2"},
                 {R"(Round(3.5))", "Double:4"},
                 {R"(Round(-2.5))", "Double:-2"},
                 {R"(Round(0.125, 2))", "Double:0.12"},
                 {R"(Round(2.567, 2))", "Double:2.57"},
                 {R"(Round(7))", "Integer:7"},
                 {R"(Round(1.5, -1))", "#5: Invalid procedure call or argument: 'Round'"},
                 {R"(CInt(0.5))", "Integer:0"},
                 {R"(CInt(1.5))", "Integer:2"},
                 {R"(CLng(-1.5))", "Long:-2"},
                 {R"(CCur(1.23456))", "Currency:1.2346"},
                 {R"(CCur(922337203685477))", "Currency:922337203685477"}, // every digit kept
                 {R"(CCur(-922337203685477) - CCur(0.5808))", "Currency:-922337203685477.5808"},
                 {R"(CCur(922337203685477) + 1)", "#6: Overflow"},
                 {R"(CCur(-123456789012.34565))", "Currency:-123456789012.3457"},
                 {R"(Int(-2.5))", "Double:-3"},
                 {R"(Fix(-2.5))", "Double:-2"},
                 {R"(Int(Null))", "Null:Null"},
                 {R"(Abs(-32768))", "Long:32768"},
                 {R"(Sgn(-0.1))", "Integer:-1"},
             });
}

TEST(ScriptLanguage, DateArithmeticAcrossMonthEndsAndLeapYears) {
  expectRows(
      ScriptLocale::english(),
      {
          {R"(#1/31/2024# + 1)", "Date:2/1/2024"},
          {R"(#2/28/2024# + 1)", "Date:2/29/2024"},
          {R"(#2/28/2023# + 1)", "Date:3/1/2023"},
          {R"(#3/1/2024# - #2/1/2024#)", "Double:29"},
          {R"(#3/1/2023# - #2/1/2023#)", "Double:28"},
          {R"(#12/31/1999# + 0.5)", "Date:12/31/1999 12:00:00 PM"},
          {R"(DateAdd("m", 1, #1/31/2024#))", "Date:2/29/2024"}, // the month's last day
          {R"(DateAdd("m", 1, #1/31/2023#))", "Date:2/28/2023"},
          {R"(DateAdd("yyyy", 1, #2/29/2024#))", "Date:2/28/2025"},
          {R"(DateAdd("q", -1, #5/31/2024#))", "Date:2/29/2024"},
          {R"(DateAdd("ww", 1, #12/28/2023#))", "Date:1/4/2024"},
          {R"(DateAdd("h", 25, #12/31/2023 23:00#))", "Date:1/2/2024"},
          {R"(DateAdd("n", -1, #1/1/2000#))", "Date:12/31/1999 11:59:00 PM"},
          {R"(DateAdd("x", 1, #1/1/2000#))", "#5: Invalid procedure call or argument: 'DateAdd'"},
          {R"(DateSerial(2024, 2, 30))", "Date:3/1/2024"},
          {R"(DateSerial(2023, 13, 1))", "Date:1/1/2024"},
          {R"(DateSerial(2024, 3, 0))", "Date:2/29/2024"},
          {R"(DateSerial(99, 1, 1))", "Date:1/1/1999"},
          {R"(TimeSerial(12, -15, 0))", "Date:11:45:00 AM"},
          {R"(Weekday(#2/29/2024#))", "Integer:5"},
          {R"(Weekday(#2/29/2024#, vbMonday))", "Integer:4"},
          {R"(WeekdayName(Weekday(#2/29/2024#)))", "String:Thursday"},
          {R"(MonthName(2) & " " & MonthName(2, True))", "String:February Feb"},
          {R"(DatePart("y", #12/31/2024#))", "Integer:366"},
          {R"(DatePart("q", #8/15/2024#))", "Integer:3"},
          {R"(DatePart("ww", #1/7/2024#))", "Integer:2"},
          {R"(Year(#2/29/2024#) & "/" & Month(#2/29/2024#) & "/" & Day(#2/29/2024#))",
           "String:2024/2/29"},
          {R"(Hour(#1:45:30 PM#) & ":" & Minute("13:45:30") & ":" & Second("13:45:30"))",
           "String:13:45:30"},
      });
}

TEST(ScriptLanguage, DateDiffCountsIntervalBoundaries) {
  expectRows(
      ScriptLocale::english(),
      {
          {R"(DateDiff("d", #12/31/2023 23:59#, #1/1/2024 00:01#))", "Long:1"},
          {R"(DateDiff("d", #3/1/2024#, #2/1/2024#))", "Long:-29"},
          {R"(DateDiff("yyyy", #12/31/2023#, #1/1/2024#))", "Long:1"},
          {R"(DateDiff("yyyy", #2/29/2024#, #2/28/2025#))", "Long:1"},
          {R"(DateDiff("q", #3/31/2024#, #4/1/2024#))", "Long:1"},
          {R"(DateDiff("m", #1/31/2024#, #2/1/2024#))", "Long:1"},
          {R"(DateDiff("w", #1/1/2024#, #1/14/2024#))", "Long:1"}, // whole weeks: 13 days
          {R"(DateDiff("ww", #1/6/2024#, #1/7/2024#))", "Long:1"}, // a Sunday is crossed
          {R"(DateDiff("h", #1/1/2024 10:59#, #1/1/2024 11:00#))", "Long:1"},
          {R"(DateDiff("n", #1/1/2024 10:59:59#, #1/1/2024 11:00:00#))", "Long:1"},
          {R"(DateDiff("s", #1/1/2024#, #1/2/2024#))", "Long:86400"},
          {R"(DateDiff("s", #2/28/2023#, #3/1/2023#) + DateDiff("s", #2/28/2024#, #3/1/2024#))",
           "Long:259200"},
      });
}

TEST(ScriptLanguage, ComparingTextWithNumbers) {
  expectRows(
      ScriptLocale::english(),
      {
          {R"(1 = "1")", "Boolean:True"}, // a written text is read as the number it holds
          {R"(10 > "9")", "Boolean:True"},
          {R"("10" > "9")", "Boolean:False"},           // two texts compare by character codes
          {R"(Len("abc") > CStr(1))", "Boolean:False"}, // a computed number sorts before any text
          {R"(Len("ab") < CStr(9))", "Boolean:True"},
          {R"("abc" = "ABC")", "Boolean:False"},
          {R"(StrComp("abc", "ABC"))", "Integer:1"},
          {R"(StrComp("abc", "ABC", vbTextCompare))", "Integer:0"},
          {R"(Empty = 0)", "Boolean:True"},
          {R"(Empty = "")", "Boolean:True"},
          {R"(1 < 2 = True)", "Boolean:True"},
          {R"(#2/29/2024# > #2/28/2024#)", "Boolean:True"},
          {R"(Nothing Is Nothing)", "Boolean:True"},
          {R"(1 Is Nothing)", "#424: Object required"},
      });
}

TEST(ScriptLanguage, NullPropagates) {
  expectRows(ScriptLocale::english(), {
                                          {R"(Null + 1)", "Null:Null"},
                                          {R"(Null = Null)", "Null:Null"},
                                          {R"(Null & "a")", "String:a"},
                                          {R"(Null And False)", "Boolean:False"},
                                          {R"(Null And True)", "Null:Null"},
                                          {R"(Null Or True)", "Boolean:True"},
                                          {R"(Null Or False)", "Null:Null"},
                                          {R"(Null Xor True)", "Null:Null"},
                                          {R"(Not Null)", "Null:Null"},
                                          {R"(Len(Null))", "Null:Null"},
                                          {R"(IsNull(-Null))", "Boolean:True"},
                                          {R"(CStr(Null))", "#94: Invalid use of Null: 'CStr'"},
                                      });
}

TEST(ScriptLanguage, LogicOperatorsIncludingEqvAndImp) {
  expectRows(ScriptLocale::english(),
             {
                 {R"(True Eqv True)", "Boolean:True"},
                 {R"(True Eqv False)", "Boolean:False"},
                 {R"(False Imp True)", "Boolean:True"},
                 {R"(True Imp False)", "Boolean:False"},
                 {R"(False Imp Null)", "Boolean:True"},
                 {R"(True Imp Null)", "Null:Null"},
                 {R"(Null Imp True)", "Boolean:True"},
                 {R"(5 Eqv 3)", "Integer:-7"},
                 {R"(5 Imp 3)", "Integer:-5"},
                 {R"(6 And 3)", "Integer:2"},
                 {R"(6 Or 3)", "Integer:7"},
                 {R"(6 Xor 3)", "Integer:5"},
                 {R"(Not 0)", "Integer:-1"},
                 {R"(Not CByte(1))", "Byte:254"},
                 {R"(True Or False And False)", "Boolean:True"},   // And before Or
                 {R"(True Xor True Or True)", "Boolean:False"},    // Or before Xor
                 {R"(False Imp False Eqv False)", "Boolean:True"}, // Eqv before Imp
             });
}

TEST(ScriptLanguage, OperatorPrecedence) {
  expectRows(ScriptLocale::english(), {
                                          {R"(-2 ^ 2)", "Double:-4"}, // ^ before negation
                                          {R"(2 ^ -1)", "Double:0.5"},
                                          {R"(2 ^ 3 ^ 2)", "Double:64"}, // from the left
                                          {R"(2 + 3 * 4)", "Integer:14"},
                                          {R"(10 \ 3 * 2)", "Integer:1"},    // * before \ .
                                          {R"(10 Mod 4 \ 3)", "Integer:0"},  // \ before Mod
                                          {R"(7 Mod 4 + 1)", "Integer:4"},   // Mod before +
                                          {R"(1 + 2 & 3)", "String:33"},     // + before &
                                          {R"(1 & 2 = 12)", "Boolean:True"}, // & before =
                                          {R"(Not 1 = 2)", "Boolean:True"}, // comparison before Not
                                          {R"(2 * -3)", "Integer:-6"},
                                          {R"(((1 + 2)) * 3)", "Integer:9"},
                                      });
}

TEST(ScriptLanguage, TextFunctionsWithTheirCompareArguments) {
  expectRows(
      ScriptLocale::english(),
      {
          {R"(InStr(1, "Hello", "L", vbTextCompare))", "Long:3"},
          {R"(InStr("Hello", "L"))", "Long:0"},
          {R"(InStr(4, "Hello", "l"))", "Long:4"},
          {R"(InStr(9, "Hello", "l"))", "Long:0"},
          {R"(InStr("abc", ""))", "Long:1"},
          {R"(InStr(0, "abc", "a"))", "#5: Invalid procedure call or argument: 'InStr'"},
          {R"(InStrRev("a,b,c", ","))", "Long:4"},
          {R"(InStrRev("a,b,c", ",", 3))", "Long:2"},
          {R"(InStrRev("aXbx", "x", -1, 1))", "Long:4"},
          {R"(Replace("aAaA", "a", "x", 1, -1, vbTextCompare))", "String:xxxx"},
          {R"(Replace("aAaA", "a", "x"))", "String:xAxA"},
          {R"(Replace("abcabc", "b", "X", 3))", "String:caXc"}, // the text from `start` on
          {R"(Replace("aaa", "a", "b", 1, 2))", "String:bba"},
          {R"(Mid("Hello", 2, 3) & Left("Hello", 10) & Right("Hello", 2))", "String:ellHellolo"},
          {R"(Mid("Hello", 0))", "#5: Invalid procedure call or argument: 'Mid'"},
          {R"(Left("abc", -1))", "#5: Invalid procedure call or argument: 'Left'"},
          {R"(Len(123) + Len(""))", "Long:3"},
          {R"(String(3, "ab") & String(2, 65) & Space(1) & StrReverse("abc"))", "String:aaaAA cba"},
          {R"("[" & Trim("  a  ") & LTrim(" b ") & RTrim(" c ") & "]")", "String:[ab  c]"},
          {R"(LCase("AbC") & UCase("d"))", "String:abcD"},
          {R"(UCase("straße") & LCase("ÄÖÜ") & Len(LCase("İ")))", "String:STRAßEäöü1"}, // one for one
          {R"(Asc("A") & " " & Chr(66) & " " & AscW("€") & " " & Asc("€"))",
           "String:65 B 8364 128"},
          {R"(Chr(256))", "#5: Invalid procedure call or argument: 'Chr'"},
          {R"(Space(2000000))", "#7: Out of memory: 'Space'"},
          // Long texts held together count against one budget.
          {R"(UBound(Array(Space(1000000), Space(1000000), Space(1000000), Space(1000000))))",
           "Long:3"},
      });
}

TEST(ScriptLanguage, ConversionAndInspection) {
  expectRows(
      ScriptLocale::english(),
      {
          {R"(CBool("true") & " " & CBool(0) & " " & CBool(-0.5))", "String:True False True"},
          {R"(CBool("abc"))", "#13: Type mismatch: 'CBool'"},
          {R"(CInt("12") + 1)", "Integer:13"},
          {R"(CInt(32767.5))", "#6: Overflow: 'CInt'"},
          {R"(CByte(256))", "#6: Overflow: 'CByte'"},
          {R"(CDbl(" 1,000.5 "))", "Double:1000.5"},
          {R"(CStr(2.5) & CStr(True))", "String:2.5True"},
          // Small numbers stay plain while their zeros and digits fit in the digits shown.
          {R"(CStr(0.00001) & " " & CStr(-1.5E-5) & " " & 1E-15 & " " & 1E-16)",
           "String:0.00001 -0.000015 0.000000000000001 1E-16"},
          {R"(CStr(CSng(0.01) + 0.01))", "String:1.99999997764826E-02"},
          {R"(CSng(0.00001) & " " & CSng(1.5E-7) & " " & CSng(1) / 3)",
           "String:0.00001 1.5E-07 0.3333333"},
          {R"(CDate("February 29, 2024"))", "Date:2/29/2024"},
          {R"(CDate("13:45"))", "Date:1:45:00 PM"},
          {R"(CDate("2/30/2023"))", "#13: Type mismatch: 'CDate'"},
          {R"(DateValue("2/29/2024 13:45") & "|" & TimeValue("1:45 PM"))",
           "String:2/29/2024|1:45:00 PM"},
          {R"(IsDate("2/29/2024") & IsDate("2/29/2023") & IsDate(45000))", "String:TrueFalseFalse"},
          {R"(Hex(255) & " " & Hex(-1) & " " & Hex(65536) & " " & Oct(8))",
           "String:FF FFFF 10000 10"},
          {R"(TypeName(1) & TypeName(1.5) & TypeName("a") & TypeName(Now))",
           "String:IntegerDoubleStringDate"},
          {R"(TypeName(Empty) & TypeName(Null) & TypeName(CCur(1)) & TypeName(CSng(1)))",
           "String:EmptyNullCurrencySingle"},
          {R"(TypeName(CByte(1)) & TypeName(True) & TypeName(Nothing) & TypeName(Split("a")))",
           "String:ByteBooleanNothingVariant()"},
          {R"(VarType("a") & " " & VarType(Array()) & " " & VarType(Now) & " " & VarType(70000))",
           "String:8 8204 7 3"},
          {R"(IsNumeric("1,000") & IsNumeric("1e3") & IsNumeric("abc") & IsNumeric(Now) & IsNumeric(Empty))",
           "String:TrueTrueFalseFalseTrue"},
          {R"(IsEmpty(Empty) & IsEmpty("") & IsArray(Array()) & IsArray("a"))",
           "String:TrueFalseTrueFalse"},
          {R"(IsObject(Nothing) & IsObject(1))", "String:TrueFalse"},
          {R"(RGB(255, 128, 300))", "Long:16744703"},
      });
}

TEST(ScriptLanguage, NumberAndDateForms) {
  expectRows(
      ScriptLocale::english(),
      {
          {R"(FormatNumber(1234.5))", "String:1,234.50"},
          {R"(FormatNumber(1234.5, 0, , , 0))", "String:1235"},
          {R"(FormatNumber(-0.5, 1, 0))", "String:-.5"},
          {R"(FormatNumber(-1234.567, 2, , -1))", "String:(1,234.57)"},
          {R"(FormatPercent(0.256))", "String:25.60%"},
          {R"(FormatCurrency(1234.5))", "String:$1,234.50"},
          {R"(FormatCurrency(-1234.5))", "String:($1,234.50)"},
          {R"(FormatDateTime(#2/29/2024 13:45:30#))", "String:2/29/2024 1:45:30 PM"},
          {R"(FormatDateTime(#2/29/2024 13:45:30#, vbLongDate))",
           "String:Thursday, February 29, 2024"},
          {R"(FormatDateTime(#2/29/2024 13:45:30#, vbShortDate))", "String:2/29/2024"},
          {R"(FormatDateTime(#2/29/2024 13:45:30#, vbLongTime))", "String:1:45:30 PM"},
          {R"(FormatDateTime(#2/29/2024 13:45:30#, vbShortTime))", "String:13:45"},
          {R"(FormatDateTime(Now, 5))", "#5: Invalid procedure call or argument: 'FormatDateTime'"},
      });
}

TEST(ScriptLanguage, ArraysAsFarAsAnExpressionGoes) {
  expectRows(ScriptLocale::english(),
             {
                 {R"(Split("a,b,c", ",")(1))", "String:b"},
                 {R"(UBound(Split("a,b,c", ",")))", "Long:2"},
                 {R"(UBound(Split("")) & LBound(Array(1)))", "String:-10"},
                 {R"(Split("a,b,c", ",", 2)(1))", "String:b,c"},
                 {R"(Split("aXbxc", "x", -1, vbTextCompare)(2))", "String:c"},
                 {R"(Split("one two")(0))", "String:one"},
                 {R"(Join(Array(1, 2, 3), "-") & Join(Split("a b")))", "String:1-2-3a b"},
                 {R"(Array(1, "a", Null)(2))", "Null:Null"},
                 {R"(Split("a,b", ",")(5))", "#9: Subscript out of range"},
                 {R"(Join(Filter(Split("ab,cd,AB", ","), "b", True, vbTextCompare), "|"))",
                  "String:ab|AB"},
                 {R"(UBound(Filter(Array("x", "y"), "x", False)))", "Long:0"},
                 {R"(UBound(1))", "#13: Type mismatch: 'UBound'"},
                 {R"(UBound(Array(1), 2))", "#9: Subscript out of range: 'UBound'"},
             });
}

TEST(ScriptLanguage, ClockAndConstants) {
  expectRows(ScriptLocale::english(),
             {
                 {R"(Now)", "Date:2/29/2024 1:45:30 PM"},
                 {R"(Date & "|" & Time & "|" & Timer)", "String:2/29/2024|1:45:30 PM|49530.25"},
                 {R"(Year(Now) & " " & Hour(Time))", "String:2024 13"},
                 {R"(Now + 1)", "Date:3/1/2024 1:45:30 PM"},
                 {R"(DateDiff("s", Date, Now))", "Long:49530"},
                 {R"(Date())", "Date:2/29/2024"},
                 {R"(vbTextCompare)", "Long:1"},
                 {R"(vbCrLf = Chr(13) & Chr(10))", "Boolean:True"},
                 {R"(vbSunday & vbSaturday & vbLongDate & vbUseDefault)", "String:171-2"},
                 {R"(vbNullString = "")", "Boolean:True"},
             });
}

TEST(ScriptLanguage, RndIsTheLanguagesGeneratorOnTheGivenSeed) {
  // The sequence from the initial seed, Rnd(0) repeating, a negative argument reseeding.
  ScriptRandom random;
  const ScriptLocale en = ScriptLocale::english();
  EXPECT_EQ(evaluate(en, "Rnd", &random), QStringLiteral("Single:0.7055475"));
  EXPECT_EQ(evaluate(en, "Rnd(0)", &random), QStringLiteral("Single:0.7055475"));
  EXPECT_EQ(evaluate(en, "Rnd(-1)", &random), QStringLiteral("Single:0.224007"));
  EXPECT_EQ(evaluate(en, "Rnd(-1)", &random), QStringLiteral("Single:0.224007"));
  ScriptRandom fresh;
  EXPECT_EQ(evaluate(en, "Int(Rnd * 6) + 1", &fresh), QStringLiteral("Single:5"));
  // The generator moves on from one expression to the next.
  ScriptRandom dice(12345);
  QStringList throws;
  for (int k = 0; k < 60; ++k)
    throws << evaluate(en, "Int(Rnd * 6) + 1", &dice);
  EXPECT_EQ(throws.removeDuplicates(), 54) << throws.join(QLatin1Char(',')).toStdString();
}

TEST(ScriptLanguage, ErrorsHaveTheirNumbersAndName) {
  expectRows(
      ScriptLocale::english(),
      {
          {R"(Foo(1))", "#13: Type mismatch: 'Foo'"}, // an unknown function is an error
          {R"(undefinedName)", "Empty:"},             // an unknown name is an empty variable
          {R"(Len)", "#450: Wrong number of arguments or invalid property assignment: 'Len'"},
          {R"(Len("a", "b"))",
           "#450: Wrong number of arguments or invalid property assignment: 'Len'"},
          {R"(1 +)", "#1023: Expected expression"},
          {R"(1 + 2 +)", "#1023: Expected expression"},
          {R"((1)", "#1006: Expected ')'"},
          {R"(1))", "#1025: Expected end of statement"},
          {R"("abc)", "#1033: Unterminated string constant"},
          {R"(1 $ 2)", "#1032: Invalid character"},
          {R"(#2/30/2023#)", "#1002: Syntax error"},
          {R"()", "#1023: Expected expression"},
          {R"(1 / 0 +)",
           "#1023: Expected expression"}, // the syntax is checked before anything runs
          {R"(Sqr(-1))", "#5: Invalid procedure call or argument: 'Sqr'"},
          {R"(Log(0))", "#5: Invalid procedure call or argument: 'Log'"},
          {R"(Exp(1000))", "#6: Overflow: 'Exp'"},
          {R"(CInt("x"))", "#13: Type mismatch: 'CInt'"},
          {R"("abc" * 2)", "#13: Type mismatch"},
      });
  // Many long texts held at once are refused before they take memory without limit.
  QStringList spaces;
  for (int k = 0; k < 40; ++k)
    spaces << QStringLiteral("Space(1000000)");
  const QByteArray many = ("UBound(Array(" + spaces.join(", ") + "))").toUtf8();
  EXPECT_EQ(evaluate(ScriptLocale::english(), many.constData()),
            QStringLiteral("#7: Out of memory: 'Space'"));
  // Nesting deep enough to exhaust the stack is refused, not followed; long flat chains too.
  QString chain = QStringLiteral("1");
  for (int k = 0; k < 5000; ++k)
    chain += QStringLiteral(" + 1");
  for (const QString &deep :
       {QString(100000, QLatin1Char('(')) + QStringLiteral("1") + QString(100000, QLatin1Char(')')),
        QString(100000, QLatin1Char('-')) + QStringLiteral("1"),
        QStringLiteral("Not ").repeated(50000) + QStringLiteral("1"),
        QStringLiteral("Abs(").repeated(5000) + QStringLiteral("1") +
            QString(5000, QLatin1Char(')')),
        chain}) {
    ScriptExpression e(ScriptLocale::english(), fixedNow, nullptr);
    EXPECT_FALSE(e.Eval(deep).has_value());
    EXPECT_EQ(e.errorNumber(), 28);
    EXPECT_EQ(e.error(), QStringLiteral("Out of stack space"));
  }
}

TEST(ScriptLanguage, RegionalFormsFollowTheLocale) {
  const ScriptLocale de = ScriptLocale::fromQLocale(QLocale(QLocale::German, QLocale::Germany));
  expectRows(de, {
                     {R"(1.5 & "")", "String:1,5"}, // a written number always has "."
                     {R"(CDbl("1,5") * 2)", "Double:3"},
                     {R"(IsNumeric("1,5") & IsNumeric("1.000,5"))", "String:TrueTrue"},
                     {R"(#2/29/2024#)", "Date:29.02.2024"}, // a written date is month first
                     {R"(CDate("29.02.2024 13:45:30"))", "Date:29.02.2024 13:45:30"},
                     {R"(CDate("3/2/2024"))", "Date:03.02.2024"}, // day first in the region
                     {R"(FormatNumber(1234.5))", "String:1.234,50"},
                     {R"(FormatCurrency(1234.5))", "String:1.234,50 €"},
                     {R"(MonthName(3) & " " & WeekdayName(1))", "String:März Sonntag"},
                     {R"(FormatDateTime(#2/29/2024 13:45:30#, vbLongDate))",
                      "String:Donnerstag, 29. Februar 2024"},
                 });
}
