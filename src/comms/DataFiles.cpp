#include "comms/DataFiles.h"

#include <QLocale>
#include <QRegularExpression>

#include "comms/CommsState.h"
#include "common/Utilities.h"

namespace zerl {

QStringList SplitFileLines(const QByteArray &bytes) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = bytes.at(i);
    if (c != '\r' && c != '\n') continue;
    lines.append(QString::fromLatin1(bytes.constData() + start, i - start));
    if (c == '\r' && i + 1 < n && bytes.at(i + 1) == '\n') ++i;
    start = i + 1;
  }
  if (start < n) lines.append(QString::fromLatin1(bytes.constData() + start, n - start));
  return lines;
}

bool HasControlChars(const QString &text) {
  for (QChar c : text)
    if (c.unicode() < 32) return true;
  return false;
}

int FindIdentityLine(const QStringList &lines) {
  for (int i = 0; i < lines.size(); ++i)
    if (lines.at(i).startsWith(QLatin1String("I000a")) && lines.at(i).size() > 9) return i;
  return -1;
}

bool GroupDataLines(const QStringList &lines, int from, DataTabArray &tabs, QString *error) {
  for (int s = kFirstFileSlot; s <= kLastFileSlot; ++s) tabs[s].reset();
  for (int i = qMax(0, from); i < lines.size(); ++i) {
    const QString &line = lines.at(i);
    if (!IsLetterOrSymbol(line.left(1))) continue;
    const QString head = line.left(1);
    int slot = 0;
    for (int s = kFirstFileSlot; s <= kLastFileSlot && !slot; ++s) {
      if (tabs[s].Count == 0) {
        tabs[s].MenuCode = head; // the first block without lines takes a new character
        slot = s;
      } else if (tabs[s].MenuCode == head) {
        slot = s;
      }
    }
    if (!slot) continue; // a 26th character
    DataTab &t = tabs[slot];
    if (t.Count >= kMaxEntries) {
      if (error)
        *error = QStringLiteral("More than 999 lines beginning with \"") + head +
                 QStringLiteral("\" in the file");
      return false;
    }
    ++t.Count;
    t.Entries[t.Count] = line;
  }
  // Slots that took no line keep no character.
  for (int s = kFirstFileSlot; s <= kLastFileSlot; ++s)
    if (tabs[s].Count == 0) tabs[s].MenuCode.clear();
  return true;
}

QStringList ConfigFileCommands(const QStringList &lines) {
  QStringList out;
  for (const QString &line : lines) {
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('[')))
      continue;
    out.append(line);
  }
  return out;
}

bool IsFailedEntryLine(const QString &line) {
  return line.endsWith(QChar(NAK)) || line.endsWith(QLatin1String(kCommsErrorMark));
}

int CountCommsErrorLines(const DataTabArray &tabs) {
  int n = 0;
  for (int s = kFirstFileSlot; s <= kLastFileSlot; ++s)
    for (int j = 1; j <= qMin<int>(tabs[s].Count, kMaxEntries); ++j)
      n += tabs[s].Entries[j].endsWith(QLatin1String(kCommsErrorMark));
  return n;
}

QString InstrumentFileDateTime(const QDateTime &when) {
  const QLocale loc = QLocale::system();
  // The long time format names the time zone on some systems; the file never had one.
  QString timeFormat = loc.timeFormat(QLocale::LongFormat);
  timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
  return loc.toString(when.date(), QLocale::ShortFormat) + QStringLiteral("  ") +
         loc.toString(when.time(), timeFormat.trimmed());
}

QByteArray BuildInstrumentFile(const InstrumentFileHeader &h, const DataTabArray &tabs) {
  QStringList lines;
  lines << QStringLiteral("[Comment]=") + h.dateTime;
  lines << QStringLiteral("[Comment]=COM") + QString::number(h.comPort) + QStringLiteral("  ID:") +
               QStringLiteral("%1").arg(h.busId, 2, 10, QLatin1Char('0'));
  lines << QStringLiteral(";Zerl v") + h.version;
  lines << h.identity;
  for (int s = kFirstFileSlot; s <= kLastFileSlot; ++s) {
    const DataTab &t = tabs[s];
    for (int j = 1; j <= qMin<int>(t.Count, kMaxEntries); ++j) {
      if (t.Entries[j].isEmpty()) break;
      lines << t.Entries[j];
    }
  }
  QByteArray out;
  for (const QString &l : lines) {
    out += l.toLatin1();
    out += "\r\n";
  }
  return out;
}

} // namespace zerl
