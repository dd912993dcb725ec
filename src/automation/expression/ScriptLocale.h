#pragma once
// The regional settings the expression language formats and reads with: the decimal and
// grouping symbols, the date and time forms, the names of months and days, the first day of
// the week and the currency form. Taken from the system's locale; tests build fixed ones.
#include <QLocale>
#include <QString>

namespace zerl {

struct ScriptLocale {
  enum class DateOrder { MDY, DMY, YMD };

  QLocale names = QLocale(QLocale::English, QLocale::UnitedStates); // months, days, AM/PM
  QChar decimal = QLatin1Char('.');
  QChar group = QLatin1Char(',');
  // Patterns in QLocale's notation (d, M, yyyy, h, H, mm, ss, AP).
  QString shortDate = QStringLiteral("M/d/yyyy");
  QString longDate = QStringLiteral("dddd, MMMM d, yyyy");
  QString longTime = QStringLiteral("h:mm:ss AP");
  DateOrder order = DateOrder::MDY;
  int firstDayOfWeek = 1; // 1 = Sunday ... 7 = Saturday
  // The currency forms, "#" standing for the formatted amount without its sign.
  QString currencyPositive = QStringLiteral("$#");
  QString currencyNegative = QStringLiteral("($#)");
  int digits = 2; // decimals of the number formats

  // US English, the forms the language shows where nothing else is set.
  static ScriptLocale english() { return ScriptLocale(); }
  // The forms of a Qt locale; a non-null decimal replaces its decimal symbol. The C locale
  // gets the US English forms.
  static ScriptLocale fromQLocale(const QLocale &locale, QChar decimal = QChar());
  // The system's regional settings now (QLocale()), with the given decimal symbol.
  static ScriptLocale system(QChar decimal);

  QString monthName(int month, bool abbreviate) const;
  QString dayName(int qtDayOfWeek, bool abbreviate) const; // 1 = Monday ... 7 = Sunday
};

} // namespace zerl
