#pragma once
// The value of a script variable and of every part of an expression: the variant of the
// expression language with its subtypes (empty, null, truth value, byte, 16- and 32-bit
// integers, single and double floating point, currency, date, text, the empty object
// reference Nothing and one-dimensional arrays), and the conversions the script
// interpreter itself relies on.
#include <QString>

#include <memory>
#include <vector>

namespace zerl {

struct ScriptLocale;

struct ScriptValue {
  enum class Type {
    Empty,
    Null,
    Boolean,
    Byte,
    Integer,
    Long,
    Single,
    Double,
    Currency,
    Date,
    String,
    Nothing,
    Array,
    Missing, // an optional argument left out of a call; never the value of an expression
  };
  Type type = Type::Empty;
  qint32 i = 0;  // Boolean (true = -1), Byte, Integer, Long
  double d = 0;  // Single, Double, Date (days since 30 December 1899, time as the fraction)
  qint64 cy = 0; // Currency, in ten-thousandths
  QString s;     // String
  std::shared_ptr<const std::vector<ScriptValue>> items; // Array, lower bound 0

  static ScriptValue integer(qint16 v) { return ofInt(Type::Integer, v); }
  static ScriptValue lng(qint32 v) { return ofInt(Type::Long, v); }
  static ScriptValue byte(quint8 v) { return ofInt(Type::Byte, v); }
  static ScriptValue boolean(bool v) { return ofInt(Type::Boolean, v ? -1 : 0); }
  static ScriptValue dbl(double v) { return ofReal(Type::Double, v); }
  static ScriptValue sng(float v) { return ofReal(Type::Single, double(v)); }
  static ScriptValue date(double serial) { return ofReal(Type::Date, serial); }
  static ScriptValue currency(qint64 tenThousandths) {
    ScriptValue r;
    r.type = Type::Currency;
    r.cy = tenThousandths;
    return r;
  }
  static ScriptValue text(const QString &v) {
    ScriptValue r;
    r.type = Type::String;
    r.s = v;
    return r;
  }
  static ScriptValue null() { return ofInt(Type::Null, 0); }
  static ScriptValue nothing() { return ofInt(Type::Nothing, 0); }
  static ScriptValue missing() { return ofInt(Type::Missing, 0); }
  static ScriptValue array(std::vector<ScriptValue> elements) {
    ScriptValue r;
    r.type = Type::Array;
    r.items = std::make_shared<const std::vector<ScriptValue>>(std::move(elements));
    return r;
  }
  // The smallest whole-number type that holds v, a double beyond 32 bits.
  static ScriptValue whole(double v);

  bool isText() const { return type == Type::String; }
  bool isNull() const { return type == Type::Null; }
  bool isEmpty() const { return type == Type::Empty; }
  bool isArray() const { return type == Type::Array; }
  // A number subtype (truth values and dates are not).
  bool isNumberType() const {
    return type == Type::Byte || type == Type::Integer || type == Type::Long ||
           type == Type::Single || type == Type::Double || type == Type::Currency;
  }
  // Any subtype that arithmetic takes as it is: numbers, truth values and dates.
  bool isArithmetic() const {
    return isNumberType() || type == Type::Boolean || type == Type::Date;
  }
  // The number a numeric subtype stands for (a date's serial, a truth value's -1 or 0); 0 for
  // the others.
  double number() const;

  // Numeric in the script interpreter's sense: any number, truth value or empty value, and a
  // text that reads whole as a number (with "." or the regional decimal symbol). Dates, Null
  // and arrays are not.
  bool isNumeric(QChar localeDecimal) const;
  // The number; a text that is not numeric reads as its leading number.
  double toDouble(QChar localeDecimal) const;
  // The text the language prints for the value, in the regional forms of the system with the
  // given decimal symbol: numbers up to 15 digits, dates in the short date and long time forms,
  // "True"/"False", "Null"; "" for empty values and arrays.
  QString toText(QChar localeDecimal) const;
  QString toText(const ScriptLocale &locale) const;

private:
  static ScriptValue ofInt(Type t, qint32 v) {
    ScriptValue r;
    r.type = t;
    r.i = v;
    return r;
  }
  static ScriptValue ofReal(Type t, double v) {
    ScriptValue r;
    r.type = t;
    r.d = v;
    return r;
  }
};

// A text that reads whole as a number: blanks around it, a sign, digits with one decimal point
// ("." or the regional symbol) and an optional exponent. On success *value holds the number.
bool ParseNumericText(const QString &text, QChar localeDecimal, double *value = nullptr);
// A double as the script language shows it: 15 significant digits, exponent form "1E+20".
QString GeneralNumberText(double v, QChar localeDecimal, int significant = 15);

} // namespace zerl
