#pragma once
// Dates as the expression language keeps them: a double counting days from 30 December 1899,
// the time of day as its fraction. Before that day the whole part counts back while the
// fraction still counts forward from midnight (-1.25 is 29 December 1899, 06:00).
#include <QDate>

namespace zerl::scriptdate {

constexpr double kMinSerial = -657434.0;          // 1 January 100
constexpr double kMaxSerial = 2958465.9999884259; // 31 December 9999, 23:59:59

// A point in time: the calendar day (days from 30 December 1899) and the second of that day.
struct Moment {
  qint64 day = 0;
  int second = 0;
  qint64 absolute() const { return day * 86400 + second; }
};

bool inRange(double serial);
// The day and second of a serial, rounded to the nearest second.
Moment fromSerial(double serial);
double toSerial(const Moment &m);
Moment fromAbsolute(qint64 seconds);
QDate calendarDate(qint64 day);
qint64 dayOf(const QDate &date);
// The serial of a date and a time of day; false when the date lies outside the language's
// range (years 100 to 9999).
bool serialOf(const QDate &date, int secondOfDay, double *serial);
// Two-digit years: 0 to 29 are 2000 to 2029, 30 to 99 are 1930 to 1999.
int fullYear(int year);

} // namespace zerl::scriptdate
