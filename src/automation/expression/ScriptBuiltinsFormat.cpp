// Number forms: FormatNumber, FormatPercent and FormatCurrency with the regional symbols and
// their optional digits, leading zero, parentheses and grouping arguments.
#include "automation/expression/ScriptBuiltins.h"
#include "automation/expression/ScriptConvert.h"
#include "automation/expression/ScriptError.h"

#include <cmath>

namespace zerl::script {

namespace {

// A tristate argument: -1 true, 0 false, -2 (or left out) the regional default.
bool tristate(Context &c, const Args &a, size_t k, bool fallback) {
  const qint32 v = wholeArg(c, a, k, -2);
  if (v == -2) return fallback;
  if (v == -1) return true;
  if (v == 0) return false;
  invalidCall();
}

struct NumberForm {
  QString digits; // without sign
  bool negative = false;
};

// |v| with `places` decimals, halves rounded away from zero as the number forms do, grouped
// and with the regional symbols.
NumberForm formatAmount(Context &c, double v, const Args &a, size_t first) {
  const qint32 places = wholeArg(c, a, first, -1, -1);
  const int d = places == -1 ? c.locale.digits : places;
  if (d > 255) invalidCall();
  const bool leading = tristate(c, a, first + 1, true);
  tristate(c, a, first + 2, false); // parentheses: the caller's
  const bool grouping = tristate(c, a, first + 3, true);
  if (!std::isfinite(v)) RaiseScriptError(ScriptError::Overflow);
  QString text;
  const double mag = std::fabs(v);
  if (d <= 15 && mag < 1e15) {
    const double scaled = QString::number(mag * std::pow(10.0, d), 'g', 15).toDouble();
    const double r = std::floor(scaled + 0.5);
    text = QString::number(r, 'f', 0);
    if (d > 0) {
      while (text.size() <= d)
        text.prepend(QLatin1Char('0'));
      text.insert(text.size() - d, QLatin1Char('.'));
    }
  } else {
    text = QString::number(mag, 'f', d);
  }
  NumberForm out;
  // The sign stays only when something other than zeros is left.
  bool nonZero = false;
  for (QChar ch : text)
    if (ch != QLatin1Char('0') && ch != QLatin1Char('.')) nonZero = true;
  out.negative = v < 0 && nonZero;
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  QString whole = point < 0 ? text : text.left(point);
  const QString frac = point < 0 ? QString() : text.mid(point + 1);
  if (grouping && !c.locale.group.isNull())
    for (qsizetype k = whole.size() - 3; k > 0; k -= 3)
      whole.insert(k, c.locale.group);
  if (whole == QLatin1String("0") && !leading && !frac.isEmpty()) whole.clear();
  out.digits = frac.isEmpty() ? whole : whole + c.locale.decimal + frac;
  checkLength(out.digits.size());
  return out;
}

bool parensArg(Context &c, const Args &a, size_t k) { return tristate(c, a, k, false); }

QString signed_(const NumberForm &f, bool parens) {
  if (!f.negative) return f.digits;
  return parens ? QLatin1Char('(') + f.digits + QLatin1Char(')') : QLatin1Char('-') + f.digits;
}

ScriptValue fFormatNumber(Context &c, const Args &a) {
  const double v = toDouble(required(a, 0), c.locale);
  return ScriptValue::text(signed_(formatAmount(c, v, a, 1), parensArg(c, a, 3)));
}
ScriptValue fFormatPercent(Context &c, const Args &a) {
  const double v = toDouble(required(a, 0), c.locale) * 100.0;
  return ScriptValue::text(signed_(formatAmount(c, v, a, 1), parensArg(c, a, 3)) +
                           QLatin1Char('%'));
}
ScriptValue fFormatCurrency(Context &c, const Args &a) {
  const double v = toDouble(required(a, 0), c.locale);
  const NumberForm f = formatAmount(c, v, a, 1);
  QString pos = c.locale.currencyPositive;
  pos.replace(QLatin1Char('#'), f.digits);
  if (!f.negative) return ScriptValue::text(pos);
  const qint32 parens = wholeArg(c, a, 3, -2);
  if (parens == -1) return ScriptValue::text(QLatin1Char('(') + pos + QLatin1Char(')'));
  QString neg = c.locale.currencyNegative;
  if (parens == 0 && neg.startsWith(QLatin1Char('(')))
    return ScriptValue::text(QLatin1Char('-') + pos);
  neg.replace(QLatin1Char('#'), f.digits);
  return ScriptValue::text(neg);
}

const Builtin kFormat[] = {
    {"FormatNumber", 1, 5, fFormatNumber},
    {"FormatPercent", 1, 5, fFormatPercent},
    {"FormatCurrency", 1, 5, fFormatCurrency},
};

} // namespace

std::span<const Builtin> formatBuiltins() { return kFormat; }

} // namespace zerl::script
