#pragma once
// The value of a script variable: empty, a 16- or 32-bit integer, a double, a text or a truth
// value, with the conversions the script language relies on.
#include <QString>

namespace zerl {

struct ScriptValue {
  enum class Type { Empty, Integer, Long, Double, String, Boolean };
  Type type = Type::Empty;
  qint32 i = 0; // Integer, Long, Boolean (true = -1)
  double d = 0;
  QString s;

  static ScriptValue integer(qint16 v) { return {Type::Integer, v, 0, {}}; }
  static ScriptValue lng(qint32 v) { return {Type::Long, v, 0, {}}; }
  static ScriptValue dbl(double v) { return {Type::Double, 0, v, {}}; }
  static ScriptValue text(const QString &v) { return {Type::String, 0, 0, v}; }
  static ScriptValue boolean(bool v) { return {Type::Boolean, v ? -1 : 0, 0, {}}; }
  // The smallest whole-number type that holds v, a double beyond 32 bits.
  static ScriptValue whole(double v);

  bool isText() const { return type == Type::String; }
  bool isNumberType() const {
    return type == Type::Integer || type == Type::Long || type == Type::Double;
  }
  // Numeric in the script's sense: any number, truth value or empty value, and a text that
  // reads whole as a number (with "." or the regional decimal symbol).
  bool isNumeric(QChar localeDecimal) const;
  // The number; a text that is not numeric reads as its leading number.
  double toDouble(QChar localeDecimal) const;
  // The general text form: numbers with the regional decimal symbol, up to 15 digits.
  QString toText(QChar localeDecimal) const;
};

// A text that reads whole as a number: blanks around it, a sign, digits with one decimal point
// ("." or the regional symbol) and an optional exponent. On success *value holds the number.
bool ParseNumericText(const QString &text, QChar localeDecimal, double *value = nullptr);
// A double as the script language shows it: 15 significant digits, exponent form "1E+20".
QString GeneralNumberText(double v, QChar localeDecimal);

} // namespace zerl
