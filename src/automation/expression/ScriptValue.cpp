#include "automation/expression/ScriptValue.h"

#include "automation/expression/ScriptConvert.h"
#include "automation/expression/ScriptLocale.h"
#include "platform/Numbers.h"

#include <cmath>

namespace zerl {

ScriptValue ScriptValue::whole(double v) {
  if (v >= -32768 && v <= 32767) return integer(qint16(v));
  if (v >= -2147483648.0 && v <= 2147483647.0) return lng(qint32(v));
  return dbl(v);
}

double ScriptValue::number() const {
  switch (type) {
  case Type::Boolean:
  case Type::Byte:
  case Type::Integer:
  case Type::Long:
    return i;
  case Type::Single:
  case Type::Double:
  case Type::Date:
    return d;
  case Type::Currency:
    return double(cy) / 10000.0;
  default:
    return 0;
  }
}

bool ParseNumericText(const QString &text, QChar localeDecimal, double *value) {
  const QString t = text.trimmed();
  int i = 0;
  const int n = int(t.size());
  QString norm;
  if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) norm += t[i++];
  int digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    const QChar c = t[i];
    if (c.isDigit() && c.unicode() < 128) {
      norm += c;
      ++digits;
    } else if (!point && (c == QLatin1Char('.') || c == localeDecimal)) {
      norm += QLatin1Char('.');
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
    norm += QLatin1Char('e');
    ++i;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) norm += t[i++];
    int expDigits = 0;
    for (; i < n && t[i].isDigit() && t[i].unicode() < 128; ++i, ++expDigits)
      norm += t[i];
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  bool ok = false;
  const double v = norm.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return false;
  if (value) *value = v;
  return true;
}

QString GeneralNumberText(double v, QChar localeDecimal, int significant) {
  if (v == 0) return QStringLiteral("0");
  QString s = QString::number(v, 'g', significant);
  if (std::fabs(v) < 1) {
    // Below 1 the plain form is kept while its zeros after the point and the significant
    // digits together fit in the digits shown: 0.00001 stays as it is, while
    // 0.0199999997764826 becomes 1.99999997764826E-02.
    const QString sci = QString::number(v, 'e', significant - 1);
    const int e = int(sci.indexOf(QLatin1Char('e')));
    QString digits = sci.left(e);
    digits.remove(QLatin1Char('-')).remove(QLatin1Char('.'));
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
      digits.chop(1);
    const int exponent = sci.mid(e + 1).toInt();
    if (exponent < 0) {
      const int zeros = -exponent - 1;
      if (zeros + int(digits.size()) <= significant) {
        s = (v < 0 ? QStringLiteral("-0.") : QStringLiteral("0.")) + QString(zeros, QLatin1Char('0')) +
            digits;
      } else {
        const QString mant = digits.size() > 1 ? digits.left(1) + QLatin1Char('.') + digits.mid(1) : digits;
        s = (v < 0 ? QStringLiteral("-") : QString()) + mant + QStringLiteral("e") +
            QString::number(exponent);
      }
    }
  }
  const int e = int(s.indexOf(QLatin1Char('e')));
  if (e >= 0) {
    // "1e+20" -> "1E+20", "1e-05" -> "1E-05".
    QString mant = s.left(e), exp = s.mid(e + 1);
    const QChar sign = exp.isEmpty() ? QLatin1Char('+') : exp[0];
    QString digits = (sign == QLatin1Char('+') || sign == QLatin1Char('-')) ? exp.mid(1) : exp;
    while (digits.size() < 2)
      digits.prepend(QLatin1Char('0'));
    s = mant + QLatin1Char('E') + (sign == QLatin1Char('-') ? QLatin1Char('-') : QLatin1Char('+')) +
        digits;
  }
  if (localeDecimal != QLatin1Char('.')) s.replace(QLatin1Char('.'), localeDecimal);
  return s;
}

bool ScriptValue::isNumeric(QChar localeDecimal) const {
  switch (type) {
  case Type::String:
    return ParseNumericText(s, localeDecimal);
  case Type::Date:
  case Type::Null:
  case Type::Array:
  case Type::Nothing:
  case Type::Missing:
    return false;
  default:
    return true;
  }
}

double ScriptValue::toDouble(QChar localeDecimal) const {
  if (type != Type::String) return number();
  double v = 0;
  if (ParseNumericText(s, localeDecimal, &v)) return v;
  QString t = s;
  if (localeDecimal != QLatin1Char('.')) t.replace(localeDecimal, QLatin1Char('.'));
  return ReadLeadingNumber(t);
}

QString ScriptValue::toText(QChar localeDecimal) const {
  switch (type) {
  case Type::Empty:
  case Type::Array:
  case Type::Missing:
    return {};
  case Type::Byte:
  case Type::Integer:
  case Type::Long:
    return QString::number(i);
  case Type::Double:
    return GeneralNumberText(d, localeDecimal);
  case Type::String:
    return s;
  default:
    return toText(ScriptLocale::system(localeDecimal));
  }
}

QString ScriptValue::toText(const ScriptLocale &locale) const {
  switch (type) {
  case Type::Null:
    return QStringLiteral("Null");
  case Type::Nothing:
    return QStringLiteral("Nothing");
  case Type::Boolean:
    return i ? QStringLiteral("True") : QStringLiteral("False");
  case Type::Single:
    return GeneralNumberText(d, locale.decimal, 7);
  case Type::Double:
    return GeneralNumberText(d, locale.decimal);
  case Type::Currency:
    return script::currencyText(cy, locale.decimal);
  case Type::Date:
    return script::dateText(d, locale);
  default:
    return toText(locale.decimal);
  }
}

} // namespace zerl
