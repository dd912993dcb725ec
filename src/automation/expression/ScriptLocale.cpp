#include "automation/expression/ScriptLocale.h"

namespace zerl {

namespace {

// Windows' short dates show four-digit years; Qt's often give two.
QString fourDigitYear(QString pattern) {
  if (pattern.contains(QLatin1String("yyyy"))) return pattern;
  pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return pattern;
}

// The long time form without the time zone, with seconds.
QString longTimeOf(const QLocale &l) {
  const QString f = l.timeFormat(QLocale::LongFormat);
  QString t;
  bool quoted = false;
  for (QChar c : f) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (quoted || c != QLatin1Char('t')) t += c; // "t" outside quotes is the time zone
  }
  t = t.trimmed();
  if (!t.contains(QLatin1Char('s'))) {
    const int m = int(t.lastIndexOf(QLatin1String("mm")));
    if (m >= 0) t.insert(m + 2, QLatin1String(":ss"));
  }
  return t;
}

ScriptLocale::DateOrder orderOf(const QString &pattern) {
  const qsizetype d = pattern.indexOf(QLatin1Char('d')), m = pattern.indexOf(QLatin1Char('M')),
                  y = pattern.indexOf(QLatin1Char('y'));
  if (y >= 0 && y < m && y < d) return ScriptLocale::DateOrder::YMD;
  if (d >= 0 && m >= 0 && d < m) return ScriptLocale::DateOrder::DMY;
  return ScriptLocale::DateOrder::MDY;
}

} // namespace

ScriptLocale ScriptLocale::fromQLocale(const QLocale &locale, QChar decimal) {
  ScriptLocale r;
  if (locale.language() != QLocale::C) {
    r.names = locale;
    const QString dec = locale.decimalPoint(), grp = locale.groupSeparator();
    if (!dec.isEmpty()) r.decimal = dec[0];
    r.group = grp.isEmpty() ? QChar() : grp[0];
    r.shortDate = fourDigitYear(locale.dateFormat(QLocale::ShortFormat));
    r.longDate = locale.dateFormat(QLocale::LongFormat);
    r.longTime = longTimeOf(locale);
    r.order = orderOf(r.shortDate);
    r.firstDayOfWeek = int(locale.firstDayOfWeek()) % 7 + 1; // Qt: Monday 1 ... Sunday 7
    const QString one = locale.toString(1.0, 'f', 2);
    QString pos = locale.toCurrencyString(1.0, locale.currencySymbol(), 2);
    QString neg = locale.toCurrencyString(-1.0, locale.currencySymbol(), 2);
    // Windows writes these forms with plain blanks where Qt has no-break ones.
    for (QString *f : {&pos, &neg})
      f->replace(QChar(0x00A0), QLatin1Char(' ')).replace(QChar(0x202F), QLatin1Char(' '));
    if (pos.contains(one) && neg.contains(one)) {
      r.currencyPositive = pos.replace(one, QStringLiteral("#"));
      r.currencyNegative = neg.replace(one, QStringLiteral("#"));
    }
  }
  if (!decimal.isNull()) {
    if (decimal == r.group) r.group = r.decimal;
    r.decimal = decimal;
  }
  return r;
}

ScriptLocale ScriptLocale::system(QChar decimal) {
  // Reading the locale's forms costs more than a whole expression: keep the last one.
  thread_local QString lastName;
  thread_local QChar lastDecimal;
  thread_local ScriptLocale last;
  const QLocale now;
  if (now.name() != lastName || decimal != lastDecimal || lastName.isEmpty()) {
    last = fromQLocale(now, decimal);
    lastName = now.name();
    lastDecimal = decimal;
  }
  return last;
}

QString ScriptLocale::monthName(int month, bool abbreviate) const {
  return names.monthName(month, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat);
}

QString ScriptLocale::dayName(int qtDayOfWeek, bool abbreviate) const {
  return names.dayName(qtDayOfWeek, abbreviate ? QLocale::ShortFormat : QLocale::LongFormat);
}

} // namespace zerl
