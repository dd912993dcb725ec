#include "platform/Numbers.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace zerl {

double ReadLeadingNumber(const QString &text, bool *found) {
  const int n = int(text.size());
  int i = 0;
  while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  QByteArray num;
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
    num += char(text[i].unicode());
    ++i;
  }
  bool digits = false;
  while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
    num += char(text[i].unicode());
    ++i;
    digits = true;
  }
  if (i < n && text[i] == QLatin1Char('.')) {
    num += '.';
    ++i;
    while (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') {
      num += char(text[i].unicode());
      ++i;
      digits = true;
    }
  }
  if (!digits) {
    if (found) *found = false;
    return 0.0;
  }
  if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
    int j = i + 1;
    QByteArray exp = "e";
    if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) {
      exp += char(text[j].unicode());
      ++j;
    }
    bool expDigits = false;
    while (j < n && text[j].unicode() >= '0' && text[j].unicode() <= '9') {
      exp += char(text[j].unicode());
      ++j;
      expDigits = true;
    }
    if (expDigits) num += exp;
  }
  if (found) *found = true;
  // strtod follows LC_NUMERIC, which the application takes from the user's environment: under
  // a comma-decimal locale it would stop at the ".". Read in the C locale instead.
  static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
  const double v = cLocale ? strtod_l(num.constData(), nullptr, cLocale)
                           : std::strtod(num.constData(), nullptr);
  if (!std::isfinite(v)) return v > 0 ? std::numeric_limits<double>::max()
                                      : -std::numeric_limits<double>::max();
  return v;
}

template <typename T> static T toInt(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v); // the default rounding mode: halves to even
  if (r <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (r >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(r);
}

qint16 ToInt16(double v) { return toInt<qint16>(v); }
qint32 ToInt32(double v) { return toInt<qint32>(v); }

bool ReadTruth(const QString &text, bool fallback) {
  const QString t = text.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  bool found = false;
  const double v = ReadLeadingNumber(t, &found);
  if (!found) return fallback;
  return v != 0.0;
}

QString NumberText(double v, int maxDecimals) {
  QString s = QString::number(v, 'f', maxDecimals);
  if (s.contains(QLatin1Char('.'))) {
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
  }
  if (s == QLatin1String("-0")) s = QStringLiteral("0");
  return s;
}

} // namespace zerl
