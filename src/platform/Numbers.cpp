#include "platform/Numbers.h"

#include <QVarLengthArray>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace zerl {

double ReadLeadingNumber(const QString &text, bool *found) {
  return ReadLeadingNumber(QStringView(text), found);
}

double ReadLeadingNumber(QStringView text, bool *found) {
  const int n = int(text.size());
  const QChar *t = text.data();
  auto isDigit = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
  int i = 0;
  while (i < n && (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char('\t'))) ++i;
  // The number is the run of characters from here: sign, digits, point, digits, exponent.
  const int start = i;
  if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) ++i;
  bool digits = false;
  while (i < n && isDigit(t[i])) {
    ++i;
    digits = true;
  }
  if (i < n && t[i] == QLatin1Char('.')) {
    ++i;
    while (i < n && isDigit(t[i])) {
      ++i;
      digits = true;
    }
  }
  if (!digits) {
    if (found) *found = false;
    return 0.0;
  }
  if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
    int j = i + 1;
    if (j < n && (t[j] == QLatin1Char('+') || t[j] == QLatin1Char('-'))) ++j;
    bool expDigits = false;
    while (j < n && isDigit(t[j])) {
      ++j;
      expDigits = true;
    }
    if (expDigits) i = j; // an "e" without digits is not part of the number
  }
  if (found) *found = true;
  // Every character of the run is ASCII.
  QVarLengthArray<char, 64> num(i - start + 1);
  for (int k = start; k < i; ++k) num[k - start] = char(t[k].unicode());
  num[i - start] = '\0';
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
