#pragma once
// The errors of the expression language: a number and its text, as the language defines them.
// A run-time error raised inside a built-in function names the function ("Type mismatch:
// 'CInt'"), as does a call of a function the language does not know.
#include <QString>

namespace zerl {

struct ScriptError {
  int number = 0;
  QString text; // the standard text, with ": 'name'" where a name is known

  // Compile-time (syntax) errors.
  static constexpr int SyntaxError = 1002;
  static constexpr int ExpectedOpenParen = 1005;
  static constexpr int ExpectedCloseParen = 1006;
  static constexpr int ExpectedExpression = 1023;
  static constexpr int ExpectedEndOfStatement = 1025;
  static constexpr int InvalidNumber = 1031;
  static constexpr int InvalidCharacter = 1032;
  static constexpr int UnterminatedString = 1033;
  // Run-time errors.
  static constexpr int InvalidCall = 5;
  static constexpr int Overflow = 6;
  static constexpr int OutOfMemory = 7;
  static constexpr int SubscriptOutOfRange = 9;
  static constexpr int DivisionByZero = 11;
  static constexpr int TypeMismatch = 13;
  static constexpr int OutOfStackSpace = 28;
  static constexpr int InvalidUseOfNull = 94;
  static constexpr int ObjectRequired = 424;
  static constexpr int ArgumentNotOptional = 449;
  static constexpr int WrongArgumentCount = 450;
};

// The standard text of an error number.
QString ScriptErrorText(int number);
// Throws the error, its text naming `name` when one is given.
[[noreturn]] void RaiseScriptError(int number, const QString &name = QString());

} // namespace zerl
