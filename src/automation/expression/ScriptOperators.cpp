#include "automation/expression/ScriptOperators.h"

#include "automation/expression/ScriptConvert.h"
#include "automation/expression/ScriptDate.h"
#include "automation/expression/ScriptError.h"

#include <cmath>
#include <limits>

namespace zerl::script {

using T = ScriptValue::Type;

namespace {

[[noreturn]] void mismatch() { RaiseScriptError(ScriptError::TypeMismatch); }

bool isWholeType(T t) { return t == T::Byte || t == T::Integer || t == T::Long; }

// A whole-number result in the operands' type, widened (Byte, Integer, Long, Double) as far as
// the value needs.
ScriptValue wholeResult(T type, double r) {
  if (type == T::Byte && r >= 0 && r <= 255) return ScriptValue::byte(quint8(r));
  if ((type == T::Byte || type == T::Integer) && r >= -32768 && r <= 32767)
    return ScriptValue::integer(qint16(r));
  if (r >= -2147483648.0 && r <= 2147483647.0) return ScriptValue::lng(qint32(r));
  return ScriptValue::dbl(r);
}

T widerWhole(T a, T b) {
  if (a == T::Long || b == T::Long) return T::Long;
  if (a == T::Integer || b == T::Integer) return T::Integer;
  return T::Byte;
}

ScriptValue finiteDouble(double r) {
  if (!std::isfinite(r)) RaiseScriptError(ScriptError::Overflow);
  return ScriptValue::dbl(r);
}

ScriptValue singleOrDouble(double r) {
  if (!std::isfinite(r)) RaiseScriptError(ScriptError::Overflow);
  if (std::fabs(r) > double(std::numeric_limits<float>::max())) return ScriptValue::dbl(r);
  return ScriptValue::sng(float(r));
}

ScriptValue dateResult(double serial) {
  if (!scriptdate::inRange(serial)) RaiseScriptError(ScriptError::Overflow);
  return ScriptValue::date(serial);
}

// +, - and * of two arithmetic operands.
ScriptValue arithmetic(BinaryOp op, const ScriptValue &x, const ScriptValue &y) {
  const double a = x.number(), b = y.number();
  const double r = op == BinaryOp::Add ? a + b : op == BinaryOp::Subtract ? a - b : a * b;
  if (x.type == T::Date || y.type == T::Date) {
    if (op == BinaryOp::Multiply) return finiteDouble(r);
    if (op == BinaryOp::Subtract && x.type == T::Date && y.type == T::Date) return finiteDouble(r);
    return dateResult(r);
  }
  if (x.type == T::Currency || y.type == T::Currency) {
    if (op != BinaryOp::Multiply) {
      const qint64 cx = x.type == T::Currency ? x.cy : currencyOf(a);
      const qint64 cyv = y.type == T::Currency ? y.cy : currencyOf(b);
      qint64 out = 0;
      const bool over = op == BinaryOp::Add ? __builtin_add_overflow(cx, cyv, &out)
                                            : __builtin_sub_overflow(cx, cyv, &out);
      if (over) RaiseScriptError(ScriptError::Overflow);
      return ScriptValue::currency(out);
    }
    return ScriptValue::currency(currencyOf(r));
  }
  if (x.type == T::Double || y.type == T::Double) return finiteDouble(r);
  if (x.type == T::Single || y.type == T::Single) {
    const T other = x.type == T::Single ? y.type : x.type;
    if (other == T::Long) return finiteDouble(r);
    return singleOrDouble(r);
  }
  return wholeResult(widerWhole(x.type, y.type), r);
}

ScriptValue divide(const ScriptValue &x, const ScriptValue &y) {
  const double a = x.number(), b = y.number();
  if (b == 0) RaiseScriptError(a == 0 ? ScriptError::Overflow : ScriptError::DivisionByZero);
  const double r = a / b;
  const bool smallX = x.type == T::Single || x.type == T::Integer || x.type == T::Byte;
  const bool smallY = y.type == T::Single || y.type == T::Integer || y.type == T::Byte;
  if ((x.type == T::Single || y.type == T::Single) && smallX && smallY) return singleOrDouble(r);
  return finiteDouble(r);
}

// The whole number of an operand of \ and Mod, and the type it counts as.
qint64 wholeOperand(const ScriptValue &v, const ScriptLocale &locale, T *type) {
  const ScriptValue n = arithmeticOperand(v, locale);
  *type = isWholeType(n.type) ? n.type : T::Long;
  return toLong(n, locale);
}

ScriptValue integerDivision(BinaryOp op, const ScriptValue &a, const ScriptValue &b,
                            const ScriptLocale &locale) {
  T ta, tb;
  const qint64 x = wholeOperand(a, locale, &ta), y = wholeOperand(b, locale, &tb);
  if (y == 0) RaiseScriptError(ScriptError::DivisionByZero);
  const qint64 r =
      op == BinaryOp::IntDivide ? x / y : x % y; // toward zero; Mod takes the dividend's sign
  if (r > 2147483647LL) RaiseScriptError(ScriptError::Overflow);
  return wholeResult(widerWhole(ta, tb), double(r));
}

ScriptValue power(const ScriptValue &x, const ScriptValue &y) {
  const double a = x.number(), b = y.number();
  if (a < 0 && b != std::floor(b)) RaiseScriptError(ScriptError::InvalidCall);
  if (a == 0 && b < 0) RaiseScriptError(ScriptError::InvalidCall);
  return finiteDouble(std::pow(a, b));
}

// ---- Comparison ----

int compareNumbers(const ScriptValue &x, const ScriptValue &y) {
  if (x.type == T::Currency && y.type == T::Currency)
    return x.cy < y.cy ? -1 : (x.cy > y.cy ? 1 : 0);
  const double p = x.number(), q = y.number();
  return p < q ? -1 : (p > q ? 1 : 0);
}

int compareValues(const ScriptValue &a, bool aLit, const ScriptValue &b, bool bLit,
                  const ScriptLocale &locale) {
  auto bad = [](const ScriptValue &v) {
    return v.type == T::Array || v.type == T::Nothing || v.type == T::Missing;
  };
  if (bad(a) || bad(b)) mismatch();
  if (a.type == T::Empty && b.type == T::Empty) return 0;
  if (a.isText() && b.isText()) return compareText(a.s, b.s, false);
  if (a.isText() || b.isText()) {
    const ScriptValue &t = a.isText() ? a : b;
    const ScriptValue &o = a.isText() ? b : a;
    const bool textLit = a.isText() ? aLit : bLit, otherLit = a.isText() ? bLit : aLit;
    if (o.type == T::Empty)
      return a.isText() ? compareText(a.s, QString(), false) : compareText(QString(), b.s, false);
    double d = 0;
    if ((textLit || otherLit) && parseNumber(t.s, locale, &d)) {
      const ScriptValue n = ScriptValue::dbl(d);
      return a.isText() ? compareNumbers(n, o) : compareNumbers(o, n);
    }
    return a.isText() ? 1 : -1; // a number sorts before every text
  }
  return compareNumbers(arithmeticOperand(a, locale), arithmeticOperand(b, locale));
}

// ---- Logic ----

struct LogicOperand {
  bool null = false;
  bool boolean = false;
  T type = T::Integer;
  qint32 bits = 0;
};

LogicOperand logicOperand(const ScriptValue &v, const ScriptLocale &locale) {
  LogicOperand o;
  if (v.type == T::Null) {
    o.null = true;
    return o;
  }
  if (v.type == T::Boolean) {
    o.boolean = true;
    o.bits = v.i;
    return o;
  }
  const ScriptValue n = arithmeticOperand(v, locale);
  o.type = isWholeType(n.type) ? n.type : T::Long;
  o.bits = toLong(n, locale);
  return o;
}

ScriptValue logicResult(const LogicOperand &a, const LogicOperand &b, qint32 r) {
  if (a.boolean && (b.boolean || b.null)) return ScriptValue::boolean(r != 0);
  if (b.boolean && a.null) return ScriptValue::boolean(r != 0);
  const T ta = a.boolean || a.null ? T::Integer : a.type,
          tb = b.boolean || b.null ? T::Integer : b.type;
  const T t = (a.null ? tb : (b.null ? ta : widerWhole(ta, tb)));
  if (t == T::Byte) return ScriptValue::byte(quint8(r));
  if (t == T::Integer) return ScriptValue::integer(qint16(r));
  return ScriptValue::lng(r);
}

ScriptValue logic(BinaryOp op, const ScriptValue &av, const ScriptValue &bv,
                  const ScriptLocale &locale) {
  const LogicOperand a = logicOperand(av, locale), b = logicOperand(bv, locale);
  if (a.null || b.null) {
    const LogicOperand &k = a.null ? b : a; // the known side
    if (a.null && b.null) return ScriptValue::null();
    switch (op) {
    case BinaryOp::And:
      return k.bits == 0 ? logicResult(a, b, 0) : ScriptValue::null();
    case BinaryOp::Or:
      return k.bits == -1 ? logicResult(a, b, -1) : ScriptValue::null();
    case BinaryOp::Imp:
      // x Imp Null is true when x is false; Null Imp y when y is true.
      if (b.null) return a.bits == 0 ? logicResult(a, b, -1) : ScriptValue::null();
      return b.bits == -1 ? logicResult(a, b, -1) : ScriptValue::null();
    default:
      return ScriptValue::null();
    }
  }
  qint32 r = 0;
  switch (op) {
  case BinaryOp::And:
    r = a.bits & b.bits;
    break;
  case BinaryOp::Or:
    r = a.bits | b.bits;
    break;
  case BinaryOp::Xor:
    r = a.bits ^ b.bits;
    break;
  case BinaryOp::Eqv:
    r = ~(a.bits ^ b.bits);
    break;
  default:
    r = ~a.bits | b.bits;
    break;
  }
  return logicResult(a, b, r);
}

} // namespace

int compareText(const QString &a, const QString &b, bool textCompare) {
  const int c = QString::compare(a, b, textCompare ? Qt::CaseInsensitive : Qt::CaseSensitive);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

ScriptValue binary(BinaryOp op, const ScriptValue &a, bool aLit, const ScriptValue &b, bool bLit,
                   const ScriptLocale &locale) {
  switch (op) {
  case BinaryOp::Concat: {
    if (a.isNull() && b.isNull()) return ScriptValue::null();
    auto part = [&locale](const ScriptValue &v) {
      return v.isNull() ? QString() : toString(v, locale);
    };
    const QString x = part(a), y = part(b);
    checkLength(x.size() + y.size());
    return ScriptValue::text(x + y);
  }
  case BinaryOp::Is:
    if (a.type != T::Nothing || b.type != T::Nothing) RaiseScriptError(ScriptError::ObjectRequired);
    return ScriptValue::boolean(true);
  case BinaryOp::And:
  case BinaryOp::Or:
  case BinaryOp::Xor:
  case BinaryOp::Eqv:
  case BinaryOp::Imp:
    return logic(op, a, b, locale);
  case BinaryOp::Equal:
  case BinaryOp::NotEqual:
  case BinaryOp::Less:
  case BinaryOp::Greater:
  case BinaryOp::LessEqual:
  case BinaryOp::GreaterEqual: {
    if (a.isNull() || b.isNull()) return ScriptValue::null();
    const int c = compareValues(a, aLit, b, bLit, locale);
    switch (op) {
    case BinaryOp::Equal:
      return ScriptValue::boolean(c == 0);
    case BinaryOp::NotEqual:
      return ScriptValue::boolean(c != 0);
    case BinaryOp::Less:
      return ScriptValue::boolean(c < 0);
    case BinaryOp::Greater:
      return ScriptValue::boolean(c > 0);
    case BinaryOp::LessEqual:
      return ScriptValue::boolean(c <= 0);
    default:
      return ScriptValue::boolean(c >= 0);
    }
  }
  default:
    break;
  }
  // Arithmetic.
  if (a.isArray() || b.isArray() || a.type == T::Nothing || b.type == T::Nothing) mismatch();
  if (a.isNull() || b.isNull()) {
    return ScriptValue::null(); // Null spreads through arithmetic
  }
  if (op == BinaryOp::Add) {
    if (a.isText() && b.isText()) {
      checkLength(a.s.size() + b.s.size());
      return ScriptValue::text(a.s + b.s);
    }
    if (a.isEmpty() && b.isEmpty()) return ScriptValue::integer(0);
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
  }
  if (op == BinaryOp::IntDivide || op == BinaryOp::Mod) return integerDivision(op, a, b, locale);
  const ScriptValue x = arithmeticOperand(a, locale), y = arithmeticOperand(b, locale);
  switch (op) {
  case BinaryOp::Power:
    return power(x, y);
  case BinaryOp::Divide:
    return divide(x, y);
  default:
    return arithmetic(op, x, y);
  }
}

ScriptValue negate(const ScriptValue &v, const ScriptLocale &locale) {
  if (v.isNull()) return v;
  const ScriptValue x = arithmeticOperand(v, locale);
  switch (x.type) {
  case T::Byte:
  case T::Integer:
  case T::Long:
    return wholeResult(x.type == T::Long ? T::Long : T::Integer, -double(x.i));
  case T::Single:
    return ScriptValue::sng(float(-x.d));
  case T::Currency:
    if (x.cy == std::numeric_limits<qint64>::min()) RaiseScriptError(ScriptError::Overflow);
    return ScriptValue::currency(-x.cy);
  case T::Date:
    return dateResult(-x.d);
  default:
    return ScriptValue::dbl(-x.d);
  }
}

ScriptValue logicalNot(const ScriptValue &v, const ScriptLocale &locale) {
  if (v.isNull()) return v;
  if (v.type == T::Boolean) return ScriptValue::boolean(v.i == 0);
  const LogicOperand o = logicOperand(v, locale);
  if (o.type == T::Byte) return ScriptValue::byte(quint8(~o.bits));
  if (o.type == T::Integer) return ScriptValue::integer(qint16(~o.bits));
  return ScriptValue::lng(~o.bits);
}

} // namespace zerl::script
