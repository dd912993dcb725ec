#pragma once
// The operators of the expression language on values: arithmetic with its result subtypes and
// their widening on overflow, concatenation, comparison (a literal text compared with a number
// is read as a number; other texts sort after every number) and the bitwise logic operators
// with the three-valued rules of Null.
#include "automation/expression/ScriptLocale.h"
#include "automation/expression/ScriptValue.h"

namespace zerl::script {

enum class BinaryOp {
  Power,
  Multiply,
  Divide,
  IntDivide,
  Mod,
  Add,
  Subtract,
  Concat,
  Equal,
  NotEqual,
  Less,
  Greater,
  LessEqual,
  GreaterEqual,
  Is,
  And,
  Or,
  Xor,
  Eqv,
  Imp,
};

// `aLiteral`/`bLiteral`: the operand was written as a constant in the expression.
ScriptValue binary(BinaryOp op, const ScriptValue &a, bool aLiteral, const ScriptValue &b,
                   bool bLiteral, const ScriptLocale &locale);
ScriptValue negate(const ScriptValue &v, const ScriptLocale &locale);
ScriptValue logicalNot(const ScriptValue &v, const ScriptLocale &locale);

// -1, 0 or 1: by character codes, or without regard to case for a text comparison.
int compareText(const QString &a, const QString &b, bool textCompare);

} // namespace zerl::script
