#pragma once
// The built-in functions and constants of the expression language, in groups: date and time,
// math, conversion and inspection, text, formatting, arrays, and the named constants. Each
// group is a table of its own; the evaluator looks a name up in all of them.
#include "automation/expression/ScriptLocale.h"
#include "automation/expression/ScriptRandom.h"
#include "automation/expression/ScriptValue.h"

#include <QDateTime>

#include <functional>
#include <span>
#include <vector>

namespace zerl::script {

// What a built-in may reach besides its arguments: the regional settings, the clock and the
// random-number generator. Nothing else: no file, process or shell.
struct Context {
  const ScriptLocale &locale;
  const std::function<QDateTime()> &clock;
  ScriptRandom &random;

  QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
};

using Args = std::vector<ScriptValue>;

struct Builtin {
  const char *name;
  int minArgs;
  int maxArgs;
  ScriptValue (*call)(Context &, const Args &);
};

std::span<const Builtin> dateBuiltins();
std::span<const Builtin> mathBuiltins();
std::span<const Builtin> conversionBuiltins();
std::span<const Builtin> textBuiltins();
std::span<const Builtin> formatBuiltins();
std::span<const Builtin> arrayBuiltins();

// The built-in of an upper-case name, or nullptr.
const Builtin *findBuiltin(const QString &upperName);
// The value of a named constant (True, Null, vbCrLf, vbTextCompare ...).
bool findConstant(const QString &upperName, ScriptValue *value);

// Helpers of the built-ins.
inline bool given(const Args &a, size_t k) {
  return k < a.size() && a[k].type != ScriptValue::Type::Missing;
}
// Raises "Argument not optional" for a left-out required argument.
const ScriptValue &required(const Args &a, size_t k);
[[noreturn]] void invalidCall();
// The whole-number argument k (default when left out), "Invalid procedure call" below `lo`.
qint32 wholeArg(Context &c, const Args &a, size_t k, qint32 fallback, qint32 lo = INT32_MIN);
QString textArg(Context &c, const Args &a, size_t k);
// The compare argument: false for a binary (0), true for a text comparison (1).
bool compareArg(Context &c, const Args &a, size_t k);
int currentYear(Context &c);

} // namespace zerl::script
