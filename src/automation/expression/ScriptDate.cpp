#include "automation/expression/ScriptDate.h"

#include <cmath>

namespace zerl::scriptdate {

namespace {
const qint64 kEpochJulian = QDate(1899, 12, 30).toJulianDay();
}

bool inRange(double serial) {
  return std::isfinite(serial) && serial >= kMinSerial - 0.99999 && serial <= kMaxSerial + 5e-6;
}

Moment fromSerial(double serial) {
  Moment m;
  const double whole = std::trunc(serial);
  m.day = qint64(whole);
  qint64 sec = std::llround(std::fabs(serial - whole) * 86400.0);
  if (sec >= 86400) {
    sec -= 86400;
    ++m.day;
  }
  m.second = int(sec);
  return m;
}

double toSerial(const Moment &m) {
  const double frac = m.second / 86400.0;
  return m.day >= 0 ? double(m.day) + frac : double(m.day) - frac;
}

Moment fromAbsolute(qint64 seconds) {
  Moment m;
  m.day = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  m.second = int(seconds - m.day * 86400);
  return m;
}

QDate calendarDate(qint64 day) { return QDate::fromJulianDay(kEpochJulian + day); }

qint64 dayOf(const QDate &date) { return date.toJulianDay() - kEpochJulian; }

bool serialOf(const QDate &date, int secondOfDay, double *serial) {
  if (!date.isValid() || date.year() < 100 || date.year() > 9999) return false;
  *serial = toSerial(Moment{dayOf(date), secondOfDay});
  return true;
}

int fullYear(int year) {
  if (year >= 0 && year < 30) return 2000 + year;
  if (year >= 30 && year < 100) return 1900 + year;
  return year;
}

} // namespace zerl::scriptdate
