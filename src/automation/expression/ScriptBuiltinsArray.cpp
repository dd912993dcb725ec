// Arrays, as far as an expression can use them: made by Array and Split, read by an index
// (Split(...)(1)), UBound and LBound, and joined back by Join.
#include "automation/expression/ScriptBuiltins.h"
#include "automation/expression/ScriptConvert.h"
#include "automation/expression/ScriptError.h"

namespace zerl::script {

namespace {

using T = ScriptValue::Type;

const ScriptValue &arrayArg(const Args &a, size_t k) {
  const ScriptValue &v = required(a, k);
  if (!v.isArray()) RaiseScriptError(ScriptError::TypeMismatch);
  return v;
}

void dimensionArg(Context &c, const Args &a, size_t k) {
  if (wholeArg(c, a, k, 1) != 1) RaiseScriptError(ScriptError::SubscriptOutOfRange);
}

ScriptValue fArray(Context &, const Args &a) {
  if (qsizetype(a.size()) > kMaxArrayLength) RaiseScriptError(ScriptError::OutOfMemory);
  for (const ScriptValue &v : a)
    if (v.type == T::Missing) RaiseScriptError(ScriptError::ArgumentNotOptional);
  return ScriptValue::array(a);
}

ScriptValue fUBound(Context &c, const Args &a) {
  const ScriptValue &v = arrayArg(a, 0);
  dimensionArg(c, a, 1);
  return ScriptValue::lng(qint32(v.items->size()) - 1);
}

ScriptValue fLBound(Context &c, const Args &a) {
  arrayArg(a, 0);
  dimensionArg(c, a, 1);
  return ScriptValue::lng(0);
}

// Split(expression[, delimiter[, count[, compare]]])
ScriptValue fSplit(Context &c, const Args &a) {
  if (a[0].isNull()) return a[0];
  const QString s = textArg(c, a, 0);
  const QString delim = given(a, 1) ? textArg(c, a, 1) : QStringLiteral(" ");
  const qint32 count = wholeArg(c, a, 2, -1, -1);
  const Qt::CaseSensitivity sens = compareArg(c, a, 3) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  std::vector<ScriptValue> out;
  if (s.isEmpty() || count == 0) return ScriptValue::array(std::move(out));
  if (delim.isEmpty()) return ScriptValue::array({ScriptValue::text(s)});
  qsizetype from = 0;
  for (;;) {
    if (count > 0 && qint32(out.size()) == count - 1) break;
    const qsizetype p = s.indexOf(delim, from, sens);
    if (p < 0) break;
    out.push_back(ScriptValue::text(s.mid(from, p - from)));
    if (qsizetype(out.size()) >= kMaxArrayLength) RaiseScriptError(ScriptError::OutOfMemory);
    from = p + delim.size();
  }
  out.push_back(ScriptValue::text(s.mid(from)));
  return ScriptValue::array(std::move(out));
}

ScriptValue fJoin(Context &c, const Args &a) {
  const ScriptValue &v = arrayArg(a, 0);
  const QString delim = given(a, 1) ? textArg(c, a, 1) : QStringLiteral(" ");
  QString out;
  bool first = true;
  for (const ScriptValue &e : *v.items) {
    if (!first) out += delim;
    first = false;
    out += e.isNull() ? QString() : toString(e, c.locale);
    checkLength(out.size());
  }
  return ScriptValue::text(out);
}

// Filter(list, match[, include[, compare]]): the elements that hold `match` (or, with include
// False, those that do not).
ScriptValue fFilter(Context &c, const Args &a) {
  const ScriptValue &v = arrayArg(a, 0);
  const QString match = textArg(c, a, 1);
  const bool include = !given(a, 2) || toBoolean(a[2], c.locale);
  const Qt::CaseSensitivity sens = compareArg(c, a, 3) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  std::vector<ScriptValue> out;
  for (const ScriptValue &e : *v.items) {
    const QString t = e.isNull() ? QString() : toString(e, c.locale);
    if (t.contains(match, sens) == include) out.push_back(ScriptValue::text(t));
  }
  return ScriptValue::array(std::move(out));
}

const Builtin kArray[] = {
    {"Array", 0, 1 << 16, fArray}, {"Split", 1, 4, fSplit},   {"Join", 1, 2, fJoin},
    {"UBound", 1, 2, fUBound},     {"LBound", 1, 2, fLBound}, {"Filter", 2, 4, fFilter},
};

} // namespace

std::span<const Builtin> arrayBuiltins() { return kArray; }

} // namespace zerl::script
