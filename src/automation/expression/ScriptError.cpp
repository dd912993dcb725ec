#include "automation/expression/ScriptError.h"

namespace zerl {

QString ScriptErrorText(int number) {
  switch (number) {
  case ScriptError::SyntaxError:
    return QStringLiteral("Syntax error");
  case ScriptError::ExpectedOpenParen:
    return QStringLiteral("Expected '('");
  case ScriptError::ExpectedCloseParen:
    return QStringLiteral("Expected ')'");
  case ScriptError::ExpectedExpression:
    return QStringLiteral("Expected expression");
  case ScriptError::ExpectedEndOfStatement:
    return QStringLiteral("Expected end of statement");
  case ScriptError::InvalidNumber:
    return QStringLiteral("Invalid number");
  case ScriptError::InvalidCharacter:
    return QStringLiteral("Invalid character");
  case ScriptError::UnterminatedString:
    return QStringLiteral("Unterminated string constant");
  case ScriptError::InvalidCall:
    return QStringLiteral("Invalid procedure call or argument");
  case ScriptError::Overflow:
    return QStringLiteral("Overflow");
  case ScriptError::OutOfMemory:
    return QStringLiteral("Out of memory");
  case ScriptError::SubscriptOutOfRange:
    return QStringLiteral("Subscript out of range");
  case ScriptError::DivisionByZero:
    return QStringLiteral("Division by zero");
  case ScriptError::TypeMismatch:
    return QStringLiteral("Type mismatch");
  case ScriptError::OutOfStackSpace:
    return QStringLiteral("Out of stack space");
  case ScriptError::InvalidUseOfNull:
    return QStringLiteral("Invalid use of Null");
  case ScriptError::ObjectRequired:
    return QStringLiteral("Object required");
  case ScriptError::ArgumentNotOptional:
    return QStringLiteral("Argument not optional");
  case ScriptError::WrongArgumentCount:
    return QStringLiteral("Wrong number of arguments or invalid property assignment");
  }
  return QStringLiteral("Unknown runtime error");
}

void RaiseScriptError(int number, const QString &name) {
  ScriptError e{number, ScriptErrorText(number)};
  if (!name.isEmpty()) e.text += QStringLiteral(": '") + name + QLatin1Char('\'');
  throw e;
}

} // namespace zerl
