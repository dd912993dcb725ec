#pragma once
// How the expression language turns one subtype into another: texts read as numbers and dates
// in the regional forms, the conversions of arithmetic and of the C... functions with their
// errors, and the text forms of numbers, currency amounts and dates.
#include "automation/expression/ScriptLocale.h"
#include "automation/expression/ScriptValue.h"

namespace zerl::script {

// The longest text and the largest array an expression may make (beyond: "Out of memory").
constexpr qsizetype kMaxTextLength = 1 << 20;
constexpr qsizetype kMaxArrayLength = 1 << 16;
// Every text one evaluation makes counts against a budget too, so that many long texts held
// at once (Array(Space(1000000), Space(1000000), ...)) cannot take memory without limit.
constexpr qint64 kMaxTextTotal = qint64(32) * kMaxTextLength;
void checkLength(qsizetype length);

// The text budget of one evaluation, open for the guard's life (a nested guard keeps the
// outer budget).
class TextBudget {
public:
  TextBudget();
  ~TextBudget();
  TextBudget(const TextBudget &) = delete;
  TextBudget &operator=(const TextBudget &) = delete;

private:
  bool m_outer;
};

double roundHalfEven(double v);

// A text that reads whole as a number in the regional forms: blanks around it, a sign, digits
// with the grouping symbol in the whole part and the decimal symbol, an exponent; or a
// hexadecimal (&H) or octal (&O) number.
bool parseNumber(const QString &text, const ScriptLocale &locale, double *value);
// A text that reads as a date, a time of day or both (numeric dates in the regional order,
// month names, ISO dates, times with AM/PM). A date without a year is in `currentYear`.
bool parseDate(const QString &text, const ScriptLocale &locale, int currentYear, double *serial);

// The operand of arithmetic: numbers and dates as they are, truth values and empty values as
// 16-bit integers, numeric texts as doubles; anything else is a type mismatch. Null is the
// caller's to handle.
ScriptValue arithmeticOperand(const ScriptValue &v, const ScriptLocale &locale);

// The conversions of CDbl, CLng, CInt, CBool, CStr, CDate and CCur (Null is "Invalid use of
// Null", a value outside the target's range "Overflow", a text that is none "Type mismatch").
double toDouble(const ScriptValue &v, const ScriptLocale &locale);
qint32 toLong(const ScriptValue &v, const ScriptLocale &locale);
qint16 toInteger(const ScriptValue &v, const ScriptLocale &locale);
bool toBoolean(const ScriptValue &v, const ScriptLocale &locale);
QString toString(const ScriptValue &v, const ScriptLocale &locale);
double toDate(const ScriptValue &v, const ScriptLocale &locale, int currentYear);
qint64 toCurrency(const ScriptValue &v, const ScriptLocale &locale);
qint64 currencyOf(double v); // Overflow beyond the currency range

// Text forms.
QString numberText(double v, int significant, QChar decimal);
QString currencyText(qint64 tenThousandths, QChar decimal);
QString dateText(double serial, const ScriptLocale &locale); // the general date form
QString formatSerial(double serial, const QString &pattern, const ScriptLocale &locale);

} // namespace zerl::script
