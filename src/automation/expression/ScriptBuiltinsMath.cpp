// Math: whole and fractional parts, rounding to even, the transcendental functions, Rnd, and
// the hexadecimal and octal forms.
#include "automation/expression/ScriptBuiltins.h"
#include "automation/expression/ScriptConvert.h"
#include "automation/expression/ScriptError.h"

#include <cmath>
#include <limits>

namespace zerl::script {

namespace {

using T = ScriptValue::Type;

// A function that keeps its argument's subtype (Abs, Int, Fix, Round); Null gives Null.
template <typename F> ScriptValue keepType(Context &c, const ScriptValue &v, F f) {
  if (v.isNull()) return v;
  const ScriptValue x = arithmeticOperand(v, c.locale);
  const double r = f(x.number());
  switch (x.type) {
  case T::Byte:
  case T::Integer:
  case T::Long:
    if (x.type == T::Byte && r >= 0 && r <= 255) return ScriptValue::byte(quint8(r));
    if (x.type != T::Long && r >= -32768 && r <= 32767) return ScriptValue::integer(qint16(r));
    if (r >= -2147483648.0 && r <= 2147483647.0) return ScriptValue::lng(qint32(r));
    return ScriptValue::dbl(r);
  case T::Single:
    return ScriptValue::sng(float(r));
  case T::Currency:
    return ScriptValue::currency(currencyOf(r));
  case T::Date:
    return ScriptValue::date(r);
  default:
    return ScriptValue::dbl(r);
  }
}

double number(Context &c, const Args &a, size_t k) { return toDouble(required(a, k), c.locale); }

ScriptValue finite(double r) {
  if (std::isnan(r)) invalidCall();
  if (!std::isfinite(r)) RaiseScriptError(ScriptError::Overflow);
  return ScriptValue::dbl(r);
}

ScriptValue fAbs(Context &c, const Args &a) {
  if (a[0].type == T::Currency) {
    if (a[0].cy == std::numeric_limits<qint64>::min()) RaiseScriptError(ScriptError::Overflow);
    return ScriptValue::currency(a[0].cy < 0 ? -a[0].cy : a[0].cy);
  }
  return keepType(c, required(a, 0), [](double v) { return std::fabs(v); });
}
ScriptValue fInt(Context &c, const Args &a) {
  return keepType(c, required(a, 0), [](double v) { return std::floor(v); });
}
ScriptValue fFix(Context &c, const Args &a) {
  return keepType(c, required(a, 0), [](double v) { return std::trunc(v); });
}
ScriptValue fSgn(Context &c, const Args &a) {
  const double v = number(c, a, 0);
  return ScriptValue::integer(v > 0 ? 1 : (v < 0 ? -1 : 0));
}
ScriptValue fSqr(Context &c, const Args &a) {
  const double v = number(c, a, 0);
  if (v < 0) invalidCall();
  return ScriptValue::dbl(std::sqrt(v));
}
ScriptValue fExp(Context &c, const Args &a) { return finite(std::exp(number(c, a, 0))); }
ScriptValue fLog(Context &c, const Args &a) {
  const double v = number(c, a, 0);
  if (v <= 0) invalidCall();
  return ScriptValue::dbl(std::log(v));
}
ScriptValue fSin(Context &c, const Args &a) { return finite(std::sin(number(c, a, 0))); }
ScriptValue fCos(Context &c, const Args &a) { return finite(std::cos(number(c, a, 0))); }
ScriptValue fTan(Context &c, const Args &a) { return finite(std::tan(number(c, a, 0))); }
ScriptValue fAtn(Context &c, const Args &a) { return finite(std::atan(number(c, a, 0))); }

ScriptValue fRnd(Context &c, const Args &a) {
  const double v = given(a, 0) ? toDouble(a[0], c.locale) : 1.0;
  const double maxFloat = double(std::numeric_limits<float>::max());
  const float arg = float(qBound(-maxFloat, v, maxFloat));
  return ScriptValue::sng(c.random.next(arg));
}

ScriptValue fRound(Context &c, const Args &a) {
  const qint32 places = wholeArg(c, a, 1, 0, 0);
  const ScriptValue &v = required(a, 0);
  if (v.isNull()) return v;
  if (v.type == T::Currency && places >= 4) return v;
  const ScriptValue x = arithmeticOperand(v, c.locale);
  if (places > 22)
    return x.type == T::Byte || x.type == T::Integer || x.type == T::Long
               ? x
               : keepType(c, x, [](double d) { return d; });
  const double f = std::pow(10.0, places);
  return keepType(c, x, [f](double d) {
    const double scaled = d * f;
    if (!std::isfinite(scaled)) return d;
    // Read the scaled value back through its shortest text first, so that 2.675 * 100 rounds
    // as the 267.5 it stands for and not as the 267.49999... the double holds.
    const double clean = QString::number(scaled, 'g', 15).toDouble();
    return roundHalfEven(clean) / f;
  });
}

QString radixText(Context &c, const ScriptValue &v, int base) {
  const ScriptValue x = arithmeticOperand(v, c.locale);
  const qint32 n = toLong(x, c.locale);
  const bool small = x.type == T::Byte || x.type == T::Integer;
  return QString::number(small ? qulonglong(quint16(n)) : qulonglong(quint32(n)), base).toUpper();
}
ScriptValue fHex(Context &c, const Args &a) {
  if (a[0].isNull()) return a[0];
  return ScriptValue::text(radixText(c, required(a, 0), 16));
}
ScriptValue fOct(Context &c, const Args &a) {
  if (a[0].isNull()) return a[0];
  return ScriptValue::text(radixText(c, required(a, 0), 8));
}

// RGB(red, green, blue): the colour number, each part above 255 taken as 255.
ScriptValue fRGB(Context &c, const Args &a) {
  qint32 parts[3];
  for (size_t k = 0; k < 3; ++k)
    parts[k] = qMin(wholeArg(c, a, k, 0, 0), 255);
  required(a, 0), required(a, 1), required(a, 2);
  return ScriptValue::lng(parts[0] + parts[1] * 256 + parts[2] * 65536);
}

const Builtin kMath[] = {
    {"Abs", 1, 1, fAbs},     {"Atn", 1, 1, fAtn}, {"Cos", 1, 1, fCos}, {"Exp", 1, 1, fExp},
    {"Fix", 1, 1, fFix},     {"Int", 1, 1, fInt}, {"Log", 1, 1, fLog}, {"Rnd", 0, 1, fRnd},
    {"Round", 1, 2, fRound}, {"Sgn", 1, 1, fSgn}, {"Sin", 1, 1, fSin}, {"Sqr", 1, 1, fSqr},
    {"Tan", 1, 1, fTan},     {"Hex", 1, 1, fHex}, {"Oct", 1, 1, fOct}, {"RGB", 3, 3, fRGB},
};

} // namespace

std::span<const Builtin> mathBuiltins() { return kMath; }

} // namespace zerl::script
