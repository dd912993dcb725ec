#pragma once
// The expression evaluator of the VAR statement: the VBScript expression language (its variant
// subtypes and their conversions, every operator with its precedence, the built-in functions
// and constants that return a value, the language's errors with their numbers). The whole
// expression is parsed before any of it is computed, so a syntax error is reported as such.
// It computes values only: nothing in an expression can reach a file, a process or the shell;
// the clock and the random-number generator come in from the caller.
#include "automation/expression/ScriptLocale.h"
#include "automation/expression/ScriptRandom.h"
#include "automation/expression/ScriptValue.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace zerl {

class ScriptExpression {
public:
  // Nesting deeper than this is refused ("Out of stack space").
  static constexpr int kMaxNesting = 200;
  static constexpr int kMaxTreeDepth = 1000;

  // The system's regional settings with the given decimal symbol, the system clock and a
  // generator of its own.
  explicit ScriptExpression(QChar localeDecimal = QLatin1Char('.'));
  // A null clock is the system clock; a null generator, one of its own.
  ScriptExpression(const ScriptLocale &locale, std::function<QDateTime()> clock,
                   ScriptRandom *random);

  // The value, or an empty optional when the expression is rejected (error() and
  // errorNumber() say why).
  std::optional<ScriptValue> Eval(const QString &expression);
  QString error() const { return m_error; }
  int errorNumber() const { return m_errorNumber; }

private:
  ScriptLocale m_locale;
  std::function<QDateTime()> m_clock;
  ScriptRandom m_ownRandom;
  ScriptRandom *m_random;
  QString m_error;
  int m_errorNumber = 0;
};

} // namespace zerl
