#include "editor/DataLines.h"

#include "editor/TemplateModel.h"

#include <QLocale>
#include <charconv>
#include <cmath>

namespace zerl {

namespace {

// The shortest digits that read back as the same value, written out in full without an
// exponent (a single of 1e20 is "1" and twenty zeros, not its binary tail).
template <typename T> QString shortestPlain(T value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const QString sci = QString::fromLatin1(buf, int(r.ptr - buf));
  const qsizetype e = sci.indexOf(QLatin1Char('e'));
  QString mantissa = sci.left(e);
  const int exponent = sci.mid(e + 1).toInt();
  const bool negative = mantissa.startsWith(QLatin1Char('-'));
  if (negative) mantissa.remove(0, 1);
  mantissa.remove(QLatin1Char('.'));
  // The point stands after digit exponent + 1.
  QString out;
  const int point = exponent + 1;
  if (point <= 0) {
    out = QStringLiteral("0.") + QString(-point, QLatin1Char('0')) + mantissa;
  } else if (point >= mantissa.size()) {
    out = mantissa + QString(point - mantissa.size(), QLatin1Char('0'));
  } else {
    out = mantissa.left(point) + QLatin1Char('.') + mantissa.mid(point);
  }
  return negative ? QLatin1Char('-') + out : out;
}

// "####0.0#####": at least one digit on each side of the point, at most six decimals.
QString maskedDecimals(double value) {
  QString s = QString::number(value, 'f', 6); // the C locale's form, whatever the user's
  while (s.endsWith(QLatin1Char('0')) && s[s.size() - 2] != QLatin1Char('.'))
    s.chop(1);
  if (s == QLatin1String("-0.0")) s = QStringLiteral("0.0");
  return s;
}

} // namespace

QString FormatDataNumber(double value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  if (value == std::trunc(value)) {
    if (std::fabs(value) < 9007199254740992.0) return QString::number(qint64(value)); // exact
    return shortestPlain(value);
  }
  return maskedDecimals(value);
}

QString FormatDataNumber(float value) {
  if (!std::isfinite(value)) return QStringLiteral("0");
  if (value == std::trunc(value)) {
    // Up to 2^24 every whole number is a single of its own, and its digits are the shortest.
    if (std::fabs(value) <= 16777216.0f) return QString::number(qint64(value));
    return shortestPlain(value);
  }
  // A single holds about seven digits: format the decimal it stands for, not its binary tail
  // (100.7 would otherwise come out as 100.699997).
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  double decimal = value;
  std::from_chars(buf, r.ptr, decimal); // from_chars, unlike strtod, ignores the locale
  return maskedDecimals(decimal);
}

QString FormatDataNumber(const DataValue &value) {
  return value.IsText ? value.Text : FormatDataNumber(value.Number);
}

QString BitsToText(quint8 value, int n) {
  QString s;
  for (int i = 0; i < n; ++i) {
    if (i) s += QLatin1Char(' ');
    s += (i < 8 && (value >> i) & 1) ? QLatin1Char('1') : QLatin1Char('0');
  }
  return s;
}

QString UserNumberText(double value) {
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(value, 'g', 7);
}

namespace {

void storeEntry(DataTab &tab, int entry, const QString &data) {
  if (entry < 0 || entry > kMaxEntries) return;
  const QString head =
      tab.MenuCode.size() == 1
          ? tab.MenuCode + QStringLiteral("%1").arg(entry, 3, 10, QLatin1Char('0'))
          : tab.MenuCode;
  tab.Entries[entry] = head + data;
}

} // namespace

void storeZerlCommand(const QString &section, const QString &data) {
  DataTab *tab = TabAt(FindTabIndex(section));
  if (!tab) return;
  storeEntry(*tab, tab->Current, data);
}

void ForgetLoadedPage() { editorState().ParamTab = -1; }

void storeData(const QString &section) {
  EditorState &st = editorState();
  if (st.EntryEmpty || st.TemplateInvalid) return;
  // Only the parameters of this section's tab, loaded from the entry they go back to: a page
  // never rebuilds an entry of another tab, or another entry than the one it shows.
  const qint16 t = FindTabIndex(section);
  DataTab *tab = TabAt(t);
  if (!tab || t != st.ParamTab || section != st.ParamSection) return;
  const int n = std::min(TemplateKeyCount(section), kParamSlots);
  QString data;
  for (int k = 0; k < n; ++k) {
    const ParamDef &p = st.ParamDefs[k];
    if (p.ParamType == TypeNoData) continue;
    data += p.ParamTag + p.ParamValue.lineText();
  }
  storeEntry(*tab, st.ParamEntry, data);
}

} // namespace zerl
