#include "common/Utilities.h"

#include "common/AppState.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/SettingsStore.h"
#include "platform/cRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

namespace zerl {

namespace {

const QChar kQuote = QLatin1Char('"');

bool isTagChar(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '#' && u <= '*');
}

QChar firstCharOr(const QString &s, char fallback) {
  return s.isEmpty() ? QLatin1Char(fallback) : s.at(0);
}

} // namespace

QString GetTaggedValue(const QString &text, QChar tag, int start) {
  const int n = int(text.size());
  int i = qMax(1, start) - 1;
  while (i < n) {
    const QChar c = text.at(i);
    if (c == tag) break;
    if (c == kQuote) {
      // A quoted text is passed over whole, so tags inside it are never found.
      const int close = int(text.indexOf(kQuote, i + 1));
      if (close < 0) return {};
      i = close + 1;
      continue;
    }
    ++i;
  }
  if (i >= n) return {};
  const int valueStart = i + 1;
  if (valueStart < n && text.at(valueStart) == kQuote) {
    const int close = int(text.indexOf(kQuote, valueStart + 1));
    return close < 0 ? text.mid(valueStart) : text.mid(valueStart, close - valueStart + 1);
  }
  int end = valueStart;
  while (end < n && !isTagChar(text.at(end)))
    ++end;
  return text.mid(valueStart, end - valueStart);
}

qint16 CountCommaFields(const QString &text) {
  if (text.isEmpty()) return 0;
  return ToInt16(double(text.count(QLatin1Char(',')) + 1));
}

namespace {

// The characters of c[start, end), the quotes only when asked for; null when none are left.
QString csvFieldText(const QChar *c, qsizetype start, qsizetype end, bool keepQuotes) {
  QString out;
  if (end == start) return out;
  out.reserve(end - start);
  for (qsizetype k = start; k < end; ++k)
    if (keepQuotes || c[k] != kQuote) out += c[k];
  if (out.isEmpty()) return QString(); // only quotes: nothing, as ever
  return out;
}

} // namespace

QString GetCsvField(const QString &text, int fieldNumber, bool keepQuotes) {
  // The field runs from after the (fieldNumber - 1)th comma outside quotes to the next one; its
  // characters are kept, the quotes only when asked for.
  const QChar *c = text.constData();
  const qsizetype n = text.size();
  qsizetype i = 0;
  int field = 1;
  bool quoted = false;
  for (; i < n && field < fieldNumber; ++i) {
    if (c[i] == kQuote) quoted = !quoted;
    else if (c[i] == QLatin1Char(',') && !quoted) ++field;
  }
  if (field != fieldNumber) return QString();
  const qsizetype start = i;
  for (; i < n; ++i) {
    if (c[i] == kQuote) quoted = !quoted;
    else if (c[i] == QLatin1Char(',') && !quoted) break;
  }
  return csvFieldText(c, start, i, keepQuotes);
}

void GetCsvFields(const QString &text, QString *fields, int count, bool keepQuotes) {
  const QChar *c = text.constData();
  const qsizetype n = text.size();
  qsizetype i = 0;
  bool quoted = false;
  bool ended = false; // no comma left: the fields after it are missing
  for (int f = 0; f < count; ++f) {
    if (ended) {
      fields[f] = QString();
      continue;
    }
    const qsizetype start = i;
    for (; i < n; ++i) {
      if (c[i] == kQuote) quoted = !quoted;
      else if (c[i] == QLatin1Char(',') && !quoted) break;
    }
    fields[f] = csvFieldText(c, start, i, keepQuotes);
    if (i < n) ++i; // past the comma
    else ended = true;
  }
}

QString LookupOrderedListLabel(const QString &list, qint16 value) {
  const QStringList tokens = list.split(QLatin1Char(','), Qt::SkipEmptyParts);
  QString result;
  // Positions 4, 6, ... (counted from 1) hold values, each after its label.
  for (int i = 3; i < tokens.size(); i += 2) {
    const QString token = tokens.at(i).trimmed();
    bool ok = false;
    const int v = token.toInt(&ok);
    if (!ok || v < -32768 || v > 32767 || (v == 0 && token != QLatin1String("0"))) {
      MsgBox(QStringLiteral("Error in template. Ordered list is incorrect\r\n") + tokens.at(0) +
                 QStringLiteral(" : ") + tokens.at(i),
             MsgButtons::Ok, MsgIcon::Critical);
      return QStringLiteral("Invalid");
    }
    if (v == value) result = tokens.at(i - 1);
  }
  return result;
}

bool IsLetterOrSymbol(const QString &text) {
  if (text.isEmpty()) return false;
  auto between = [&](const char *lo, const char *hi) {
    return QString::compare(text, QLatin1String(lo), Qt::CaseSensitive) >= 0 &&
           QString::compare(text, QLatin1String(hi), Qt::CaseSensitive) <= 0;
  };
  return between("a", "z") || between("A", "Z") || between("#", "*");
}

void LoadCsvSeparators() {
  AppState &s = appState();
  const QString local = GetSetting(s.SettingsAppName, QStringLiteral("Datalog"),
                                   QStringLiteral("csvLocal"), QStringLiteral("True"));
  if (!ReadTruth(local, true)) {
    s.CsvListSeparator = QStringLiteral(",");
    s.CsvDecimalSymbol = QStringLiteral(".");
    return;
  }
  cRegistry reg;
  reg.ClassKey = HKEY_CURRENT_USER;
  reg.SectionKey = QStringLiteral("Control Panel\\International");
  reg.ValueKey = QStringLiteral("sList");
  const QString list = reg.Value().toString();
  reg.ValueKey = QStringLiteral("sDecimal");
  const QString dec = reg.Value().toString();
  // Missing regional values fall back to the plain separators.
  s.CsvListSeparator = list.isEmpty() ? QStringLiteral(",") : list;
  s.CsvDecimalSymbol = dec.isEmpty() ? QStringLiteral(".") : dec;
}

QString ReplyToCsv(const QString &text) {
  if (text.startsWith(QLatin1String("Err"))) return text;
  const QChar sep = firstCharOr(appState().CsvListSeparator, ',');
  const QChar dec = firstCharOr(appState().CsvDecimalSymbol, '.');
  QString out = text;
  bool quoted = false;
  for (QChar &c : out) {
    if (c == kQuote) {
      quoted = !quoted;
    } else if (!quoted) {
      if (isTagChar(c))
        c = sep;
      else if (c == QLatin1Char('.'))
        c = dec;
    }
  }
  if (out.startsWith(sep)) out.remove(0, 1);
  return out;
}

QString LocaliseCsvText(const QString &text) {
  const QString &list = appState().CsvListSeparator;
  if (list == QLatin1String(",")) return text;
  const QChar sep = firstCharOr(list, ',');
  const QChar dec = firstCharOr(appState().CsvDecimalSymbol, '.');
  QString out = text;
  bool quoted = false;
  for (QChar &c : out) {
    if (c == kQuote)
      quoted = !quoted;
    else if (!quoted && c == QLatin1Char(','))
      c = sep;
    else if (!quoted && c == QLatin1Char('.'))
      c = dec;
  }
  return out;
}

QString GetVersionString() {
  return QStringLiteral("%1.%2.%3")
      .arg(ZERL_VERSION_MAJOR)
      .arg(ZERL_VERSION_MINOR)
      .arg(ZERL_VERSION_REVISION);
}

void SplitArguments(const QString &text) {
  AppState &s = appState();
  s.CommandArgCount = 0;
  for (QString &w : s.CommandArgs)
    w.clear();
  bool quoted = false;
  bool open = false;
  for (const QChar c : text) {
    if (!quoted) {
      if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
        open = false;
        continue;
      }
      if (c == QLatin1Char(';') || c == QLatin1Char('\'')) break;
    }
    if (!open) {
      if (s.CommandArgCount >= 10) break;
      ++s.CommandArgCount;
      open = true;
    }
    if (c == kQuote) quoted = !quoted;
    s.CommandArgs[size_t(s.CommandArgCount)] += c;
  }
}

QString StripQuotes(const QString &text) {
  if (text.size() >= 2 && text.front() == kQuote && text.back() == kQuote)
    return text.mid(1, text.size() - 2);
  // A lone quote opens an empty quoted text whose end is missing.
  if (text == QString(kQuote)) return {};
  return text;
}

QString AddQuotes(const QString &text) { return kQuote + text + kQuote; }

QString GetMyDocumentsPath() {
  // Every folder setting starts here. A home without a documents folder (common on Linux) gives
  // the home folder itself, so that a file dialog opens on a folder that exists rather than
  // offering the missing folder's name as the file name.
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!docs.isEmpty() && QFileInfo(docs).isDir()) return docs;
  return QDir::homePath();
}

} // namespace zerl
