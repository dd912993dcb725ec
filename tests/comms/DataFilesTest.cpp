// Reading data and configuration files as the sender sees them, and the reader's file layout.
#include "comms/CommsState.h"
#include "comms/DataFiles.h"

#include <gtest/gtest.h>

using namespace zerl;

namespace {

QStringList split(const char *bytes, int size = -1) {
  return SplitFileLines(size < 0 ? QByteArray(bytes) : QByteArray(bytes, size));
}

QStringList entries(const DataTab &t) {
  QStringList out;
  for (int j = 1; j <= t.Count; ++j) out << t.Entries[j];
  return out;
}

} // namespace

TEST(DataFileLines, EveryLineEndIsAccepted) {
  struct Case {
    const char *bytes;
    QStringList lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},   // an empty line in the middle stays, no end at the end
      {"a\n\rb", {"a", "", "b"}},       // LF then CR: two line ends
      {"", {}},
      {"\r\n", {""}},
  };
  for (const Case &c : cases) EXPECT_EQ(split(c.bytes), c.lines) << c.bytes;
  // Bytes above 127 stay the byte they are.
  EXPECT_EQ(split("T001c\"\xB0""C\"\r\n")[0], QString::fromLatin1("T001c\"\xB0""C\""));
}

TEST(DataFileReader, IdentityAndGroupingByFirstCharacter) {
  const QStringList lines = split(
      "[Comment]=01/01/2027  10:00:00\r\n"
      "T001a9\r\n"                       // before the identity: never taken
      "I000a\r\n"                        // too short to be the identity
      "I000a\"ZT640\"t8s3\r\n"
      ";Zerl v3.1.27\r\n"
      "[Comment]=x\r\n"
      " T002a1\r\n"
      "1234\r\n"
      "\r\n"
      "B001a1\r\n"
      "b001a2\r\n"
      "C000a1\r\n"
      "B002a3\r\n"
      "#001a4\r\n"
      "I001a5\r\n");                     // a later I line is a block like any other
  const int id = FindIdentityLine(lines);
  ASSERT_EQ(id, 3);
  DataTabArray &tabs = DataTabs();
  tabs[7].Count = 3; // left from an earlier use: must be reset
  tabs[7].MenuCode = QStringLiteral("Z");
  QString error;
  ASSERT_TRUE(GroupDataLines(lines, id + 1, tabs, &error));
  const QStringList codes = {"B", "b", "C", "#", "I"};
  for (int s = 1; s <= 5; ++s) EXPECT_EQ(tabs[s].MenuCode, codes[s - 1]);
  EXPECT_EQ(entries(tabs[1]), (QStringList{"B001a1", "B002a3"}));
  EXPECT_EQ(entries(tabs[2]), (QStringList{"b001a2"}));
  EXPECT_EQ(entries(tabs[5]), (QStringList{"I001a5"}));
  for (int s = 6; s <= 25; ++s) EXPECT_EQ(tabs[s].Count, 0) << s;
  EXPECT_EQ(tabs[7].MenuCode, QString());
  EXPECT_EQ(FindIdentityLine(split("T001a1\r\nI000a12\r\n")), -1);
  resetDataTabs();
}

TEST(DataFileReader, LimitsOfBlocksAndLines) {
  // 26 different first characters: the 26th is dropped.
  QStringList lines;
  const QString tags = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  for (QChar c : tags) lines << QString(c) + QStringLiteral("000a1");
  lines << QStringLiteral("A001a2");
  DataTabArray &tabs = DataTabs();
  QString error;
  ASSERT_TRUE(GroupDataLines(lines, 0, tabs, &error));
  EXPECT_EQ(tabs[25].MenuCode, QStringLiteral("Y"));
  EXPECT_EQ(tabs[1].Count, 2);
  int total = 0;
  for (int s = 1; s <= 25; ++s) total += tabs[s].Count;
  EXPECT_EQ(total, 26);

  // 999 lines of one character fit; the 1000th is an error, never an overrun.
  lines.clear();
  for (int j = 1; j <= 999; ++j) lines << QStringLiteral("T%1a1").arg(j, 3, 10, QLatin1Char('0'));
  ASSERT_TRUE(GroupDataLines(lines, 0, tabs, &error));
  EXPECT_EQ(tabs[1].Count, 999);
  lines << QStringLiteral("T999a2");
  EXPECT_FALSE(GroupDataLines(lines, 0, tabs, &error));
  EXPECT_EQ(error, QStringLiteral("More than 999 lines beginning with \"T\" in the file"));
  resetDataTabs();
}

TEST(ConfigurationFile, CommandsAreTheLinesThatAreNotCommentsOrEmpty) {
  const QStringList lines = split(";header\r\n[Section]\r\n\r\n T001a1\r\nC000b2\n\tX\r;x\r\n");
  EXPECT_EQ(ConfigFileCommands(lines), (QStringList{" T001a1", "C000b2", "\tX"}));
  EXPECT_TRUE(ConfigFileCommands(split(";only\r\n;comments\r\n\r\n")).isEmpty());
}

TEST(FailedEntries, RefusalsAndCommsErrorsAreRecognised) {
  EXPECT_TRUE(IsFailedEntryLine(QStringLiteral("T001") + QChar(NAK)));
  EXPECT_TRUE(IsFailedEntryLine(QStringLiteral("T001") + QChar(NAK) + " Comms Error!"));
  EXPECT_TRUE(IsFailedEntryLine(QStringLiteral("T001a1 Comms Error!")));
  EXPECT_FALSE(IsFailedEntryLine(QStringLiteral("T001c\"Comms Error!\"")));
  EXPECT_FALSE(IsFailedEntryLine(QStringLiteral("T001a1")));
}

TEST(InstrumentFileWriter, HeaderThenEntriesUpToTheFirstEmptyOne) {
  DataTabArray &tabs = DataTabs();
  resetDataTabs();
  tabs[1].MenuCode = QStringLiteral("C000");
  tabs[1].Count = 1;
  tabs[1].Entries[1] = QStringLiteral("C000a1b9600");
  tabs[2].MenuCode = QStringLiteral("T003");
  tabs[2].Count = 3;
  tabs[2].Entries[1] = QStringLiteral("T001a1");
  tabs[2].Entries[2] = QString();             // a diagnostic failure: the block ends here
  tabs[2].Entries[3] = QStringLiteral("T003a3");
  tabs[2].Entries[4] = QStringLiteral("T004a4"); // beyond Count: never written
  tabs[4].MenuCode = QStringLiteral("D000");
  tabs[4].Count = 1;
  tabs[4].Entries[1] = QStringLiteral(";D000a5");
  InstrumentFileHeader h;
  h.dateTime = QStringLiteral("31/12/2026  09:00:00");
  h.comPort = 3;
  h.busId = 5;
  h.version = QStringLiteral("3.1.27");
  h.identity = QStringLiteral("I000a\"ZT640\"t8s3");
  EXPECT_EQ(BuildInstrumentFile(h, tabs),
            QByteArray("[Comment]=31/12/2026  09:00:00\r\n"
                       "[Comment]=COM3  ID:05\r\n"
                       ";Zerl v3.1.27\r\n"
                       "I000a\"ZT640\"t8s3\r\n"
                       "C000a1b9600\r\n"
                       "T001a1\r\n"
                       ";D000a5\r\n"));
  h.busId = 123;
  EXPECT_TRUE(BuildInstrumentFile(h, tabs).contains("[Comment]=COM3  ID:123\r\n"));
  resetDataTabs();
}
