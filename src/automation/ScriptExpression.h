#pragma once
// The expression evaluator of the VAR statement: expressions in VBScript syntax (numbers,
// texts in double quotes, + - * / \ Mod ^ &, comparisons, Not And Or Xor, parentheses and the
// common built-in functions). It computes values only: nothing in an expression can reach a
// file, a process or the shell.
#include "automation/ScriptValue.h"

#include <QString>
#include <optional>

namespace zerl {

class ScriptExpression {
public:
  explicit ScriptExpression(QChar localeDecimal = QLatin1Char('.'))
      : m_decimal(localeDecimal) {}
  // The value, or an empty optional when the expression is rejected (error() says why).
  std::optional<ScriptValue> Eval(const QString &expression);
  QString error() const { return m_error; }

private:
  QChar m_decimal;
  QString m_error;
};

} // namespace zerl
