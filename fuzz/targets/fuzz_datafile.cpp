// Data and configuration files as the bus side reads them: the lines, the identity line, the
// grouping into blocks that Set Instrument sends, the commands of a ".tavc" file, and a data
// file written from those blocks that must read back as the same blocks.
#include "FuzzSupport.h"

#include "common/DataTab.h"
#include "comms/DataFiles.h"

#include <QSet>
#include <memory>

using namespace zerl;

namespace {

bool isTag(QChar c) {
  const ushort u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '#' && u <= '*');
}

void checkGroups(const QStringList &lines, int from, const DataTabArray &tabs) {
  // Which characters take a block, in order of first appearance, and how many lines each.
  QList<QChar> heads;
  QList<int> counts;
  for (int i = qMax(0, from); i < lines.size(); ++i) {
    const QString &l = lines.at(i);
    if (l.isEmpty() || !isTag(l.at(0))) continue;
    qsizetype k = heads.indexOf(l.at(0));
    if (k < 0) {
      if (heads.size() == kLastFileSlot) continue; // a 26th character is dropped
      heads << l.at(0);
      counts << 0;
      k = heads.size() - 1;
    }
    ++counts[k];
  }
  for (int s = kFirstFileSlot; s <= kLastFileSlot; ++s) {
    const DataTab &t = tabs[s];
    FUZZ_CHECK(t.Count >= 0 && t.Count <= kMaxEntries);
    const int k = s - kFirstFileSlot;
    if (k >= heads.size()) {
      FUZZ_CHECK(t.Count == 0 && t.MenuCode.isEmpty());
      continue;
    }
    FUZZ_CHECK(t.MenuCode == QString(heads.at(k)));
    FUZZ_CHECK(t.Count == counts.at(k));
    for (int j = 1; j <= t.Count; ++j) FUZZ_CHECK(t.Entries[j].startsWith(t.MenuCode));
    for (int j = t.Count + 1; j <= kMaxEntries; ++j) FUZZ_CHECK(t.Entries[j].isEmpty());
  }
}

bool sameBlocks(const DataTabArray &a, const DataTabArray &b) {
  for (int s = kFirstFileSlot; s <= kLastFileSlot; ++s) {
    if (a[s].MenuCode != b[s].MenuCode || a[s].Count != b[s].Count) return false;
    for (int j = 1; j <= a[s].Count; ++j)
      if (a[s].Entries[j] != b[s].Entries[j]) return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
  const QStringList lines = SplitFileLines(raw);
  qsizetype chars = 0;
  for (const QString &l : lines) {
    FUZZ_CHECK(!l.contains(QLatin1Char('\r')) && !l.contains(QLatin1Char('\n')));
    chars += l.size();
  }
  // Each line ends in one or two bytes (CR LF), the last one perhaps in none.
  const qsizetype n = qsizetype(size);
  FUZZ_CHECK(chars + lines.size() - 1 <= n && n <= chars + 2 * lines.size());

  // A ".tavc" file: every line but empty ones, comments and headers, unchanged and in order.
  const QStringList commands = ConfigFileCommands(lines);
  qsizetype at = 0;
  for (const QString &c : commands) {
    FUZZ_CHECK(!c.isEmpty() && !c.startsWith(QLatin1Char(';')) && !c.startsWith(QLatin1Char('[')));
    while (at < lines.size() && lines.at(at) != c) ++at;
    FUZZ_CHECK(at < lines.size());
    ++at;
  }

  const int id = FindIdentityLine(lines);
  if (id >= 0) FUZZ_CHECK(lines.at(id).startsWith(QLatin1String("I000a")) && lines.at(id).size() > 9);
  for (int i = 0; i < (id < 0 ? lines.size() : id); ++i)
    FUZZ_CHECK(!(lines.at(i).startsWith(QLatin1String("I000a")) && lines.at(i).size() > 9));

  // The blocks are large: kept for the process, the grouping resets them itself.
  static auto tabs = std::make_unique<DataTabArray>();
  static auto again = std::make_unique<DataTabArray>();
  QString error;
  const int from = id < 0 ? 0 : id + 1;
  if (!GroupDataLines(lines, from, *tabs, &error)) {
    FUZZ_CHECK(error.startsWith(QStringLiteral("More than 999 lines")));
    return 0;
  }
  checkGroups(lines, from, *tabs);
  const int failed = CountCommsErrorLines(*tabs);
  FUZZ_CHECK(failed >= 0 && failed <= lines.size());

  // Written by the instrument reader and read back by the sender: the same blocks.
  InstrumentFileHeader h;
  h.dateTime = QStringLiteral("31.12.2026  09:30:00");
  h.comPort = 3;
  h.busId = 5;
  h.version = QStringLiteral("3.1.27");
  h.identity = id >= 0 ? lines.at(id) : QStringLiteral("I000a\"ZT640\"b\"2.10\"");
  const QByteArray file = BuildInstrumentFile(h, *tabs);
  FUZZ_CHECK(file.endsWith("\r\n"));
  const QStringList back = SplitFileLines(file);
  FUZZ_CHECK(back.size() >= 4 && back.at(1) == QStringLiteral("[Comment]=COM3  ID:05"));
  FUZZ_CHECK(FindIdentityLine(back) == 3);
  FUZZ_CHECK(GroupDataLines(back, 4, *again, &error));
  FUZZ_CHECK(sameBlocks(*tabs, *again));
  return 0;
}
