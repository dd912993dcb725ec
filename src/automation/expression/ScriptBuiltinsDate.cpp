// Date and time: the clock, the parts of a date, date arithmetic and the date forms.
#include "automation/expression/ScriptBuiltins.h"
#include "automation/expression/ScriptConvert.h"
#include "automation/expression/ScriptDate.h"
#include "automation/expression/ScriptError.h"

#include <cmath>

namespace zerl::script {

namespace {

using T = ScriptValue::Type;
namespace sd = scriptdate;

double dateArg(Context &c, const Args &a, size_t k) {
  return toDate(required(a, k), c.locale, currentYear(c));
}

ScriptValue dateValue(double serial) {
  if (!sd::inRange(serial)) invalidCall();
  return ScriptValue::date(serial);
}

// The parts of a date argument; Null gives Null.
template <typename F> ScriptValue part(Context &c, const Args &a, F pick) {
  if (a[0].isNull()) return ScriptValue::null();
  const sd::Moment m = sd::fromSerial(dateArg(c, a, 0));
  return ScriptValue::integer(qint16(pick(m)));
}

// The first day of the week of an argument: 1 = Sunday ... 7 = Saturday, 0 the system's.
int firstDayArg(Context &c, const Args &a, size_t k) {
  const qint32 v = wholeArg(c, a, k, 1);
  if (v < 0 || v > 7) invalidCall();
  return v == 0 ? c.locale.firstDayOfWeek : v;
}

int sundayBased(const QDate &d) { return d.dayOfWeek() % 7 + 1; } // Qt: Monday 1 ... Sunday 7
// Day of the week counted from firstDay (1 ... 7).
int weekdayOf(const QDate &d, int firstDay) { return (sundayBased(d) - firstDay + 7) % 7 + 1; }

qint64 floorDiv(qint64 a, qint64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval intervalArg(Context &c, const Args &a, size_t k) {
  const QString s = textArg(c, a, k).toLower();
  if (s == QLatin1String("yyyy")) return Interval::Year;
  if (s == QLatin1String("q")) return Interval::Quarter;
  if (s == QLatin1String("m")) return Interval::Month;
  if (s == QLatin1String("y")) return Interval::DayOfYear;
  if (s == QLatin1String("d")) return Interval::Day;
  if (s == QLatin1String("w")) return Interval::Weekday;
  if (s == QLatin1String("ww")) return Interval::Week;
  if (s == QLatin1String("h")) return Interval::Hour;
  if (s == QLatin1String("n")) return Interval::Minute;
  if (s == QLatin1String("s")) return Interval::Second;
  invalidCall();
}

// The first day of week 1 of a year.
QDate weekOneStart(int year, int firstDay, int firstWeek) {
  const QDate jan1(year, 1, 1);
  const int rel = weekdayOf(jan1, firstDay) - 1;
  const QDate start = jan1.addDays(-rel);
  if (firstWeek == 2) return rel <= 3 ? start : start.addDays(7);
  if (firstWeek == 3) return rel == 0 ? start : start.addDays(7);
  return start;
}

int weekOfYear(const QDate &d, int firstDay, int firstWeek) {
  QDate w1 = weekOneStart(d.year(), firstDay, firstWeek);
  if (d < w1) w1 = weekOneStart(d.year() - 1, firstDay, firstWeek);
  return int(w1.daysTo(d) / 7) + 1;
}

int firstWeekArg(Context &c, const Args &a, size_t k) {
  const qint32 v = wholeArg(c, a, k, 1);
  if (v < 0 || v > 3) invalidCall();
  return v == 0 ? 1 : v;
}

ScriptValue fNow(Context &c, const Args &) {
  const QDateTime now = c.now();
  double serial = 0;
  sd::serialOf(now.date(), now.time().msecsSinceStartOfDay() / 1000, &serial);
  return ScriptValue::date(serial);
}
ScriptValue fDate(Context &c, const Args &) {
  double serial = 0;
  sd::serialOf(c.now().date(), 0, &serial);
  return ScriptValue::date(serial);
}
ScriptValue fTime(Context &c, const Args &) {
  return ScriptValue::date((c.now().time().msecsSinceStartOfDay() / 1000) / 86400.0);
}
ScriptValue fTimer(Context &c, const Args &) {
  return ScriptValue::sng(float(c.now().time().msecsSinceStartOfDay() / 1000.0));
}
ScriptValue fYear(Context &c, const Args &a) {
  return part(c, a, [](const sd::Moment &m) { return sd::calendarDate(m.day).year(); });
}
ScriptValue fMonth(Context &c, const Args &a) {
  return part(c, a, [](const sd::Moment &m) { return sd::calendarDate(m.day).month(); });
}
ScriptValue fDay(Context &c, const Args &a) {
  return part(c, a, [](const sd::Moment &m) { return sd::calendarDate(m.day).day(); });
}
ScriptValue fHour(Context &c, const Args &a) {
  return part(c, a, [](const sd::Moment &m) { return m.second / 3600; });
}
ScriptValue fMinute(Context &c, const Args &a) {
  return part(c, a, [](const sd::Moment &m) { return m.second / 60 % 60; });
}
ScriptValue fSecond(Context &c, const Args &a) {
  return part(c, a, [](const sd::Moment &m) { return m.second % 60; });
}
ScriptValue fWeekday(Context &c, const Args &a) {
  if (a[0].isNull()) return ScriptValue::null();
  const int first = firstDayArg(c, a, 1);
  return ScriptValue::integer(
      qint16(weekdayOf(sd::calendarDate(sd::fromSerial(dateArg(c, a, 0)).day), first)));
}
ScriptValue fWeekdayName(Context &c, const Args &a) {
  const qint32 w = wholeArg(c, a, 0, 0);
  const bool abbreviate = given(a, 1) && toBoolean(a[1], c.locale);
  const int first = firstDayArg(c, a, 2);
  if (w < 1 || w > 7) invalidCall();
  const int sunday = (w - 1 + first - 1) % 7 + 1; // 1 = Sunday
  return ScriptValue::text(c.locale.dayName(sunday == 1 ? 7 : sunday - 1, abbreviate));
}
ScriptValue fMonthName(Context &c, const Args &a) {
  const qint32 m = wholeArg(c, a, 0, 0);
  if (m < 1 || m > 12) invalidCall();
  return ScriptValue::text(c.locale.monthName(m, given(a, 1) && toBoolean(a[1], c.locale)));
}

ScriptValue fDateAdd(Context &c, const Args &a) {
  const Interval iv = intervalArg(c, a, 0);
  const double count = roundHalfEven(toDouble(required(a, 1), c.locale));
  if (a[2].isNull()) return ScriptValue::null();
  const sd::Moment m = sd::fromSerial(dateArg(c, a, 2));
  if (std::fabs(count) > 4e8) invalidCall();
  const qint64 n = qint64(count);
  const QDate d = sd::calendarDate(m.day);
  QDate out;
  qint64 seconds = 0;
  switch (iv) {
  case Interval::Year:
    out = d.addYears(int(qBound(qint64(-20000), n, qint64(20000))));
    break;
  case Interval::Quarter:
    out = d.addMonths(int(qBound(qint64(-240000), n * 3, qint64(240000))));
    break;
  case Interval::Month:
    out = d.addMonths(int(qBound(qint64(-240000), n, qint64(240000))));
    break;
  case Interval::DayOfYear:
  case Interval::Day:
  case Interval::Weekday:
    out = d.addDays(n);
    break;
  case Interval::Week:
    out = d.addDays(n * 7);
    break;
  case Interval::Hour:
    seconds = n * 3600;
    break;
  case Interval::Minute:
    seconds = n * 60;
    break;
  case Interval::Second:
    seconds = n;
    break;
  }
  if (out.isValid()) {
    double serial = 0;
    if (!sd::serialOf(out, m.second, &serial)) invalidCall();
    return ScriptValue::date(serial);
  }
  return dateValue(sd::toSerial(sd::fromAbsolute(m.absolute() + seconds)));
}

ScriptValue fDateDiff(Context &c, const Args &a) {
  const Interval iv = intervalArg(c, a, 0);
  if (a[1].isNull() || a[2].isNull()) return ScriptValue::null();
  const sd::Moment m1 = sd::fromSerial(dateArg(c, a, 1)), m2 = sd::fromSerial(dateArg(c, a, 2));
  const int first = firstDayArg(c, a, 3);
  firstWeekArg(c, a, 4);
  const QDate d1 = sd::calendarDate(m1.day), d2 = sd::calendarDate(m2.day);
  qint64 r = 0;
  switch (iv) {
  case Interval::Year:
    r = d2.year() - d1.year();
    break;
  case Interval::Quarter:
    r = (d2.year() * 4 + (d2.month() - 1) / 3) - (d1.year() * 4 + (d1.month() - 1) / 3);
    break;
  case Interval::Month:
    r = (d2.year() * 12 + d2.month()) - (d1.year() * 12 + d1.month());
    break;
  case Interval::DayOfYear:
  case Interval::Day:
    r = m2.day - m1.day;
    break;
  case Interval::Weekday:
    r = (m2.day - m1.day) / 7;
    break;
  case Interval::Week: {
    const qint64 s1 = m1.day - (weekdayOf(d1, first) - 1), s2 = m2.day - (weekdayOf(d2, first) - 1);
    r = (s2 - s1) / 7;
    break;
  }
  case Interval::Hour:
    r = floorDiv(m2.absolute(), 3600) - floorDiv(m1.absolute(), 3600);
    break;
  case Interval::Minute:
    r = floorDiv(m2.absolute(), 60) - floorDiv(m1.absolute(), 60);
    break;
  case Interval::Second:
    r = m2.absolute() - m1.absolute();
    break;
  }
  if (r > 2147483647LL || r < -2147483648LL) RaiseScriptError(ScriptError::Overflow);
  return ScriptValue::lng(qint32(r));
}

ScriptValue fDatePart(Context &c, const Args &a) {
  const Interval iv = intervalArg(c, a, 0);
  if (a[1].isNull()) return ScriptValue::null();
  const sd::Moment m = sd::fromSerial(dateArg(c, a, 1));
  const int first = firstDayArg(c, a, 2);
  const int firstWeek = firstWeekArg(c, a, 3);
  const QDate d = sd::calendarDate(m.day);
  int r = 0;
  switch (iv) {
  case Interval::Year:
    r = d.year();
    break;
  case Interval::Quarter:
    r = (d.month() - 1) / 3 + 1;
    break;
  case Interval::Month:
    r = d.month();
    break;
  case Interval::DayOfYear:
    r = d.dayOfYear();
    break;
  case Interval::Day:
    r = d.day();
    break;
  case Interval::Weekday:
    r = weekdayOf(d, first);
    break;
  case Interval::Week:
    r = weekOfYear(d, first, firstWeek);
    break;
  case Interval::Hour:
    r = m.second / 3600;
    break;
  case Interval::Minute:
    r = m.second / 60 % 60;
    break;
  case Interval::Second:
    r = m.second % 60;
    break;
  }
  return ScriptValue::integer(qint16(r));
}

ScriptValue fDateSerial(Context &c, const Args &a) {
  const qint32 y = toInteger(required(a, 0), c.locale);
  const qint32 m = toInteger(required(a, 1), c.locale), d = toInteger(required(a, 2), c.locale);
  // Months and days beyond their range carry into the year and month.
  const int year = y >= 0 && y <= 99 ? 1900 + y : y; // two-digit years are 1900 to 1999 here
  const qint64 months = qint64(year) * 12 + (m - 1);
  const QDate first(int(floorDiv(months, 12)), int(months - floorDiv(months, 12) * 12) + 1, 1);
  double serial = 0;
  if (!sd::serialOf(first.addDays(d - 1), 0, &serial)) invalidCall();
  return ScriptValue::date(serial);
}

ScriptValue fTimeSerial(Context &c, const Args &a) {
  const qint64 h = toInteger(required(a, 0), c.locale), m = toInteger(required(a, 1), c.locale),
               s = toInteger(required(a, 2), c.locale);
  return dateValue(sd::toSerial(sd::fromAbsolute(h * 3600 + m * 60 + s)));
}

ScriptValue fDateValue(Context &c, const Args &a) {
  if (a[0].isNull()) return ScriptValue::null();
  const sd::Moment m = sd::fromSerial(dateArg(c, a, 0));
  return ScriptValue::date(sd::toSerial({m.day, 0}));
}

ScriptValue fTimeValue(Context &c, const Args &a) {
  if (a[0].isNull()) return ScriptValue::null();
  const sd::Moment m = sd::fromSerial(dateArg(c, a, 0));
  return ScriptValue::date(m.second / 86400.0);
}

ScriptValue fIsDate(Context &c, const Args &a) {
  if (a[0].type == T::Date) return ScriptValue::boolean(true);
  double serial = 0;
  return ScriptValue::boolean(a[0].isText() &&
                              parseDate(a[0].s, c.locale, currentYear(c), &serial));
}

ScriptValue fCDate(Context &c, const Args &a) { return ScriptValue::date(dateArg(c, a, 0)); }

ScriptValue fFormatDateTime(Context &c, const Args &a) {
  if (a[0].isNull()) RaiseScriptError(ScriptError::InvalidUseOfNull);
  const double serial = dateArg(c, a, 0);
  switch (wholeArg(c, a, 1, 0)) {
  case 0:
    return ScriptValue::text(dateText(serial, c.locale));
  case 1:
    return ScriptValue::text(formatSerial(serial, c.locale.longDate, c.locale));
  case 2:
    return ScriptValue::text(formatSerial(serial, c.locale.shortDate, c.locale));
  case 3:
    return ScriptValue::text(formatSerial(serial, c.locale.longTime, c.locale));
  case 4:
    return ScriptValue::text(formatSerial(serial, QStringLiteral("HH:mm"), c.locale));
  default:
    invalidCall();
  }
}

const Builtin kDate[] = {
    {"Now", 0, 0, fNow},
    {"Date", 0, 0, fDate},
    {"Time", 0, 0, fTime},
    {"Timer", 0, 0, fTimer},
    {"Year", 1, 1, fYear},
    {"Month", 1, 1, fMonth},
    {"Day", 1, 1, fDay},
    {"Hour", 1, 1, fHour},
    {"Minute", 1, 1, fMinute},
    {"Second", 1, 1, fSecond},
    {"Weekday", 1, 2, fWeekday},
    {"WeekdayName", 1, 3, fWeekdayName},
    {"MonthName", 1, 2, fMonthName},
    {"DateAdd", 3, 3, fDateAdd},
    {"DateDiff", 3, 5, fDateDiff},
    {"DatePart", 2, 4, fDatePart},
    {"DateSerial", 3, 3, fDateSerial},
    {"TimeSerial", 3, 3, fTimeSerial},
    {"DateValue", 1, 1, fDateValue},
    {"TimeValue", 1, 1, fTimeValue},
    {"IsDate", 1, 1, fIsDate},
    {"CDate", 1, 1, fCDate},
    {"FormatDateTime", 1, 2, fFormatDateTime},
};

} // namespace

std::span<const Builtin> dateBuiltins() { return kDate; }

} // namespace zerl::script
