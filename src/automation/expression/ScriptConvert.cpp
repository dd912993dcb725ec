#include "automation/expression/ScriptConvert.h"

#include "automation/expression/ScriptDate.h"
#include "automation/expression/ScriptError.h"

#include <QDateTime>

#include <cmath>
#include <limits>
#include <vector>

namespace zerl::script {

using T = ScriptValue::Type;
namespace sd = scriptdate;

namespace {
// Characters left to the evaluation under way on this thread; negative when none is.
thread_local qint64 textLeft = -1;
} // namespace

void checkLength(qsizetype length) {
  if (length > kMaxTextLength) RaiseScriptError(ScriptError::OutOfMemory);
  if (textLeft >= 0) {
    if (length > textLeft) {
      textLeft = 0;
      RaiseScriptError(ScriptError::OutOfMemory);
    }
    textLeft -= length;
  }
}

TextBudget::TextBudget() : m_outer(textLeft < 0) {
  if (m_outer) textLeft = kMaxTextTotal;
}

TextBudget::~TextBudget() {
  if (m_outer) textLeft = -1;
}

double roundHalfEven(double v) {
  if (!std::isfinite(v)) return v;
  const double f = std::floor(v), diff = v - f;
  if (diff > 0.5) return f + 1;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

// ---- Reading numbers ----

namespace {

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool parseRadix(const QString &t, double *value) {
  // "&H1F", "&O17", "&17": a 16-bit value for up to 4 hex (6 octal) digits, else 32 bits.
  if (t.size() < 2 || t[0] != QLatin1Char('&')) return false;
  int base = 8, i = 1;
  const QChar k = t[1].toUpper();
  if (k == QLatin1Char('H'))
    base = 16, i = 2;
  else if (k == QLatin1Char('O'))
    i = 2;
  const QString digits = t.mid(i);
  if (digits.isEmpty() || digits.size() > (base == 16 ? 8 : 11)) return false;
  bool ok = false;
  const qulonglong v = digits.toULongLong(&ok, base);
  if (!ok || v > 0xFFFFFFFFull) return false;
  const bool small = base == 16 ? digits.size() <= 4 : v <= 0xFFFF;
  *value = small && v <= 0xFFFF ? double(qint16(quint16(v))) : double(qint32(quint32(v)));
  return true;
}

} // namespace

bool parseNumber(const QString &text, const ScriptLocale &locale, double *value) {
  int a = 0, b = int(text.size());
  while (a < b && isBlank(text[a]))
    ++a;
  while (b > a && isBlank(text[b - 1]))
    --b;
  const QString t = text.mid(a, b - a);
  if (t.isEmpty()) return false;
  if (t[0] == QLatin1Char('&')) return parseRadix(t, value);
  QByteArray norm;
  int i = 0;
  const int n = int(t.size());
  if (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')) norm += char(t[i++].unicode());
  int digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    const QChar c = t[i];
    if (isAsciiDigit(c)) {
      norm += char(c.unicode());
      ++digits;
    } else if (!point && c == locale.decimal) {
      norm += '.';
      point = true;
    } else if (!point && digits > 0 && !locale.group.isNull() && c == locale.group) {
      continue; // grouping symbols are passed over in the whole part
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < n && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E') || t[i] == QLatin1Char('d') ||
                t[i] == QLatin1Char('D'))) {
    norm += 'e';
    ++i;
    if (i < n && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
      norm += char(t[i++].unicode());
    int expDigits = 0;
    for (; i < n && isAsciiDigit(t[i]); ++i, ++expDigits)
      norm += char(t[i].unicode());
    if (expDigits == 0) return false;
  }
  if (i != n) return false;
  bool ok = false;
  const double v = QString::fromLatin1(norm).toDouble(&ok);
  if (!ok || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

// ---- Reading dates ----

namespace {

struct DateToken {
  enum Kind { Number, Word, Colon, Separator } kind;
  int value = 0;
  int digits = 0;
  QString word; // upper case
};

int monthOfWord(const QString &w, const ScriptLocale &locale) {
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  for (const QLocale *l : {&locale.names, &english}) {
    for (int m = 1; m <= 12; ++m) {
      const QString full = l->monthName(m, QLocale::LongFormat).toUpper();
      const QString shortName =
          l->monthName(m, QLocale::ShortFormat).toUpper().remove(QLatin1Char('.'));
      if (w == full || w == shortName || (w.size() >= 3 && full.startsWith(w))) return m;
    }
  }
  return 0;
}

bool isDayWord(const QString &w, const ScriptLocale &locale) {
  static const QLocale english(QLocale::English, QLocale::UnitedStates);
  for (const QLocale *l : {&locale.names, &english})
    for (int d = 1; d <= 7; ++d)
      if (w == l->dayName(d, QLocale::LongFormat).toUpper() ||
          w == l->dayName(d, QLocale::ShortFormat).toUpper().remove(QLatin1Char('.')))
        return true;
  return false;
}

int meridiem(const QString &w, const ScriptLocale &locale) {
  const QString am = locale.names.amText().toUpper(), pm = locale.names.pmText().toUpper();
  if (w == QLatin1String("AM") || w == QLatin1String("A") || w == am) return 1;
  if (w == QLatin1String("PM") || w == QLatin1String("P") || w == pm) return 2;
  return 0;
}

bool tokenize(const QString &text, std::vector<DateToken> *out) {
  const int n = int(text.size());
  for (int i = 0; i < n;) {
    const QChar c = text[i];
    if (isAsciiDigit(c)) {
      int v = 0, k = 0;
      while (i < n && isAsciiDigit(text[i])) {
        if (k < 9) v = v * 10 + (text[i].unicode() - '0');
        ++k;
        ++i;
      }
      if (k > 4) return false;
      out->push_back({DateToken::Number, v, k, {}});
    } else if (c.isLetter()) {
      QString w;
      while (i < n && (text[i].isLetter() || text[i] == QLatin1Char('.')))
        w += text[i++];
      w = w.toUpper();
      w.remove(QLatin1Char('.'));
      out->push_back({DateToken::Word, 0, 0, w});
    } else if (c == QLatin1Char(':')) {
      out->push_back({DateToken::Colon, 0, 0, {}});
      ++i;
    } else if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
               c == QLatin1Char(',') || isBlank(c)) {
      out->push_back({DateToken::Separator, 0, 0, {}});
      ++i;
    } else {
      return false;
    }
  }
  return true;
}

bool validDate(int y, int m, int d, QDate *out) {
  const QDate date(y, m, d);
  if (!date.isValid() || y < 100 || y > 9999) return false;
  *out = date;
  return true;
}

bool yearOf(const DateToken &t, int *year) {
  *year = t.digits <= 2 ? sd::fullYear(t.value) : t.value;
  return true;
}

bool numericDate(const std::vector<DateToken> &nums, ScriptLocale::DateOrder order, int currentYear,
                 QDate *out) {
  using O = ScriptLocale::DateOrder;
  if (nums.size() == 3) {
    int y = 0;
    if (nums[0].digits >= 3) { // ISO order whatever the region
      yearOf(nums[0], &y);
      return validDate(y, nums[1].value, nums[2].value, out);
    }
    yearOf(nums[2], &y);
    const int a = nums[0].value, b = nums[1].value;
    if (order == O::YMD) {
      int y0 = 0;
      yearOf(nums[0], &y0);
      if (validDate(y0, b, nums[2].value, out)) return true;
    }
    // The regional order first; a date that cannot be read so is tried the other way round.
    if (order == O::DMY) return validDate(y, b, a, out) || validDate(y, a, b, out);
    return validDate(y, a, b, out) || validDate(y, b, a, out);
  }
  if (nums.size() == 2) {
    const int a = nums[0].value, b = nums[1].value;
    if (nums[1].digits >= 3 || b > 31) { // month and year
      int y = 0;
      yearOf(nums[1], &y);
      return validDate(y, a, 1, out);
    }
    if (order == O::DMY)
      return validDate(currentYear, b, a, out) || validDate(currentYear, a, b, out);
    return validDate(currentYear, a, b, out) || validDate(currentYear, b, a, out);
  }
  return false;
}

} // namespace

bool parseDate(const QString &text, const ScriptLocale &locale, int currentYear, double *serial) {
  std::vector<DateToken> toks;
  if (!tokenize(text, &toks)) return false;
  // The time of day: h:mm[:ss] or h followed by AM/PM.
  bool hasTime = false;
  int second = 0;
  std::vector<DateToken> rest;
  for (size_t i = 0; i < toks.size(); ++i) {
    const DateToken &t = toks[i];
    const bool colonAfter = i + 2 < toks.size() && toks[i + 1].kind == DateToken::Colon &&
                            toks[i + 2].kind == DateToken::Number;
    size_t j = i;
    int h = -1, m = 0, s = 0;
    if (t.kind == DateToken::Number && colonAfter && !hasTime) {
      h = t.value;
      m = toks[i + 2].value;
      j = i + 2;
      if (j + 2 < toks.size() && toks[j + 1].kind == DateToken::Colon &&
          toks[j + 2].kind == DateToken::Number) {
        s = toks[j + 2].value;
        j += 2;
      }
    } else if (t.kind == DateToken::Number && !hasTime) {
      size_t k = i + 1;
      if (k < toks.size() && toks[k].kind == DateToken::Separator && k + 1 < toks.size() &&
          toks[k + 1].kind == DateToken::Word)
        ++k;
      if (k < toks.size() && toks[k].kind == DateToken::Word && meridiem(toks[k].word, locale)) {
        h = t.value;
        j = k - 1;
      }
    }
    if (h < 0) {
      rest.push_back(t);
      continue;
    }
    size_t k = j + 1;
    if (k < toks.size() && toks[k].kind == DateToken::Separator && k + 1 < toks.size() &&
        toks[k + 1].kind == DateToken::Word && meridiem(toks[k + 1].word, locale))
      ++k;
    if (k < toks.size() && toks[k].kind == DateToken::Word && meridiem(toks[k].word, locale)) {
      if (h < 1 || h > 12) return false;
      const bool pm = meridiem(toks[k].word, locale) == 2;
      h = h % 12 + (pm ? 12 : 0);
      j = k;
    }
    if (h > 23 || m > 59 || s > 59) return false;
    second = h * 3600 + m * 60 + s;
    hasTime = true;
    i = j;
  }
  // The date: numbers in the regional order, or with a month name.
  std::vector<DateToken> nums;
  int month = 0;
  for (const DateToken &t : rest) {
    if (t.kind == DateToken::Separator) continue;
    if (t.kind == DateToken::Colon) return false;
    if (t.kind == DateToken::Number) {
      nums.push_back(t);
      continue;
    }
    if (isDayWord(t.word, locale)) continue;
    const int m = monthOfWord(t.word, locale);
    if (m == 0 || month != 0) return false;
    month = m;
  }
  QDate date;
  bool hasDate = false;
  if (month != 0) {
    int y = currentYear, d = 1;
    if (nums.size() == 2) {
      const bool yearFirst = nums[0].digits >= 3 || nums[0].value > 31;
      yearOf(yearFirst ? nums[0] : nums[1], &y);
      d = (yearFirst ? nums[1] : nums[0]).value;
    } else if (nums.size() == 1) {
      if (nums[0].digits >= 3 || nums[0].value > 31)
        yearOf(nums[0], &y);
      else
        d = nums[0].value;
    } else {
      return false;
    }
    if (!validDate(y, month, d, &date)) return false;
    hasDate = true;
  } else if (!nums.empty()) {
    if (!numericDate(nums, locale.order, currentYear, &date)) return false;
    hasDate = true;
  }
  if (!hasDate && !hasTime) return false;
  if (!hasDate) {
    *serial = second / 86400.0;
    return true;
  }
  return sd::serialOf(date, second, serial);
}

// ---- Conversions ----

ScriptValue arithmeticOperand(const ScriptValue &v, const ScriptLocale &locale) {
  switch (v.type) {
  case T::Empty:
    return ScriptValue::integer(0);
  case T::Boolean:
    return ScriptValue::integer(qint16(v.i));
  case T::String: {
    double d = 0;
    if (!parseNumber(v.s, locale, &d)) RaiseScriptError(ScriptError::TypeMismatch);
    return ScriptValue::dbl(d);
  }
  case T::Byte:
  case T::Integer:
  case T::Long:
  case T::Single:
  case T::Double:
  case T::Currency:
  case T::Date:
  case T::Null:
    return v;
  default:
    RaiseScriptError(ScriptError::TypeMismatch);
  }
}

double toDouble(const ScriptValue &v, const ScriptLocale &locale) {
  if (v.type == T::Null) RaiseScriptError(ScriptError::InvalidUseOfNull);
  return arithmeticOperand(v, locale).number();
}

static double wholeIn(const ScriptValue &v, const ScriptLocale &locale, double lo, double hi) {
  const double r = roundHalfEven(toDouble(v, locale));
  if (!(r >= lo && r <= hi)) RaiseScriptError(ScriptError::Overflow);
  return r;
}

qint32 toLong(const ScriptValue &v, const ScriptLocale &locale) {
  if (v.type == T::Currency) {
    // Exact for amounts beyond a double's digits.
    const double r = roundHalfEven(double(v.cy) / 10000.0);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) RaiseScriptError(ScriptError::Overflow);
    return qint32(r);
  }
  return qint32(wholeIn(v, locale, -2147483648.0, 2147483647.0));
}

qint16 toInteger(const ScriptValue &v, const ScriptLocale &locale) {
  return qint16(wholeIn(v, locale, -32768, 32767));
}

bool toBoolean(const ScriptValue &v, const ScriptLocale &locale) {
  switch (v.type) {
  case T::Null:
    RaiseScriptError(ScriptError::InvalidUseOfNull);
  case T::String: {
    const QString t = v.s.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    double d = 0;
    if (!parseNumber(v.s, locale, &d)) RaiseScriptError(ScriptError::TypeMismatch);
    return d != 0;
  }
  case T::Currency:
    return v.cy != 0;
  default:
    return arithmeticOperand(v, locale).number() != 0;
  }
}

QString toString(const ScriptValue &v, const ScriptLocale &locale) {
  if (v.type == T::Null) RaiseScriptError(ScriptError::InvalidUseOfNull);
  if (v.type == T::Array || v.type == T::Nothing || v.type == T::Missing)
    RaiseScriptError(ScriptError::TypeMismatch);
  return v.toText(locale);
}

double toDate(const ScriptValue &v, const ScriptLocale &locale, int currentYear) {
  double serial = 0;
  switch (v.type) {
  case T::Null:
    RaiseScriptError(ScriptError::InvalidUseOfNull);
  case T::Date:
    return v.d;
  case T::String:
    if (!parseDate(v.s, locale, currentYear, &serial)) RaiseScriptError(ScriptError::TypeMismatch);
    return serial;
  default:
    serial = toDouble(v, locale);
    if (!sd::inRange(serial)) RaiseScriptError(ScriptError::Overflow);
    return serial;
  }
}

qint64 currencyOf(double v) {
  // The whole part is scaled as an integer: scaling the double itself would lose the last
  // digits of a large amount (922337203685477 would come out as ...476.9664).
  const double whole = std::trunc(v);
  if (!(std::fabs(whole) <= 922337203685477.0)) RaiseScriptError(ScriptError::Overflow);
  const qint64 fraction = qint64(roundHalfEven((v - whole) * 10000.0));
  qint64 units = 0;
  if (__builtin_add_overflow(qint64(whole) * 10000, fraction, &units))
    RaiseScriptError(ScriptError::Overflow);
  return units;
}

qint64 toCurrency(const ScriptValue &v, const ScriptLocale &locale) {
  if (v.type == T::Currency) return v.cy;
  return currencyOf(toDouble(v, locale));
}

// ---- Text forms ----

QString numberText(double v, int significant, QChar decimal) {
  return GeneralNumberText(v, decimal, significant);
}

QString currencyText(qint64 cy, QChar decimal) {
  const bool negative = cy < 0;
  const quint64 a = negative ? quint64(0) - quint64(cy) : quint64(cy);
  QString s = QString::number(a / 10000);
  QString frac = QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
  while (frac.endsWith(QLatin1Char('0')))
    frac.chop(1);
  if (!frac.isEmpty()) s += decimal + frac;
  return negative ? QLatin1Char('-') + s : s;
}

QString formatSerial(double serial, const QString &pattern, const ScriptLocale &locale) {
  const sd::Moment m = sd::fromSerial(serial);
  const QDateTime dt(sd::calendarDate(m.day), QTime(0, 0).addSecs(m.second));
  return locale.names.toString(dt, pattern);
}

QString dateText(double serial, const ScriptLocale &locale) {
  const sd::Moment m = sd::fromSerial(serial);
  if (m.day == 0) return formatSerial(serial, locale.longTime, locale);
  if (m.second == 0) return formatSerial(serial, locale.shortDate, locale);
  return formatSerial(serial, locale.shortDate + QLatin1Char(' ') + locale.longTime, locale);
}

} // namespace zerl::script
