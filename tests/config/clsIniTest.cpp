#include "config/clsIni.h"
#include "ScriptedDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zerl;

namespace {

QString fixture(const char *name) {
  return QStringLiteral(ZERL_FIXTURES_DIR "/ini/") + QString::fromLatin1(name);
}

} // namespace

TEST(clsIni, ReadOnlyLoadKeepsHeadersAndKeyLinesOnly) {
  test::ScriptedDialogs dlg;
  clsIni ro;
  ASSERT_TRUE(ro.iniLoad(fixture("main.ini"), true));
  EXPECT_EQ(ro.lines(), QStringList({"[Main]", "Model=ABC", "Count = 5"}));
  EXPECT_EQ(ro.iniGetNumKeys("main"), 2);
  EXPECT_EQ(ro.iniGetKeyValue("MAIN", QStringLiteral("Count")), " 5");
  EXPECT_EQ(ro.iniGetKeyValue("Main", QStringLiteral("count")), "") << "key names keep case";
  EXPECT_EQ(ro.iniGetKeyValue("Main", QStringLiteral("Mod")), "ABC") << "prefix match";

  // Loaded for writing, the comment and the empty line after the final CR LF stay.
  clsIni rw;
  ASSERT_TRUE(rw.iniLoad(fixture("main.ini"), false));
  EXPECT_EQ(rw.lines(), QStringList({"[Main]", "Model=ABC", "; note", "Count = 5", ""}));
  EXPECT_EQ(rw.iniGetNumKeys("Main"), 2);
  EXPECT_TRUE(dlg.calls.isEmpty());
}

TEST(clsIni, EveryLineEndIsALineEnd) {
  struct Case {
    const char *file;
    bool readOnly;
    QStringList lines;
  } cases[] = {
      {"cr-only.ini", true, {"[Main]", "Model=ABC", "Count = 5"}},
      {"cr-only.ini", false, {"[Main]", "Model=ABC", "; note", "Count = 5"}},
      {"lf-only.ini", true, {"[Main]", "Model=ABC", "Count = 5"}},
      {"lf-only.ini", false, {"[Main]", "Model=ABC", "; note", "Count = 5"}},
  };
  for (const auto &c : cases) {
    clsIni ini;
    ASSERT_TRUE(ini.iniLoad(fixture(c.file), c.readOnly)) << c.file;
    EXPECT_EQ(ini.lines(), c.lines) << c.file << " readOnly=" << c.readOnly;
    EXPECT_EQ(ini.iniNumSections(), 1) << c.file;
    EXPECT_EQ(ini.iniGetKeyValue("main", QStringLiteral("Model")), "ABC") << c.file;
  }
}

TEST(clsIni, KeyLookupTable) {
  clsIni ini;
  ASSERT_TRUE(ini.iniLoad(fixture("keys.ini"), false));
  struct Case {
    const char *section;
    const char *key;
    const char *value;
  } cases[] = {
      {"Data", "Data1", "ten"},    // the first line beginning Data1 is Data10=
      {"Data", "Data10", "ten"},   //
      {"data", "Cmd", "a=b"},      // everything after the first "="
      {"Data", "Indented", ""},    // blanks are not trimmed...
      {"Data", " Indented", "x"},  // ...on either side
      {"Data", "Flag", ""},        // a line without "=" is no match by name
      {"Data", "Key", ""},         // another section's key
      {"Broken", "Key", "broken"}, // header without "]": the rest of the line is the name
      {"LATER", "Key", "later"},   {"Later", "Quoted", "\" spaced \" "},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ini.iniGetKeyValue(QString::fromLatin1(c.section), QString::fromLatin1(c.key)),
              QString::fromLatin1(c.value))
        << c.section << "/" << c.key;
}

TEST(clsIni, OrdinalsCountKeyLinesOnly) {
  clsIni ini;
  ASSERT_TRUE(ini.iniLoad(fixture("keys.ini"), false));
  // Key lines of [Data]: Data10, Data1, Cmd, Flag; " Indented", "=noname" and "" are not.
  EXPECT_EQ(ini.iniGetNumKeys("Data"), 4);
  const char *names[] = {"Data10", "Data1", "Cmd", "Flag"};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(ini.iniGetKeyName("Data", i + 1), names[i]) << i + 1;
  EXPECT_EQ(ini.iniGetKeyName("Data", 5), "");
  EXPECT_EQ(ini.iniGetKeyName("Data", 0), "");
  EXPECT_EQ(ini.iniGetKeyValue("Data", qint16(2)), "one");
  EXPECT_EQ(ini.iniGetKeyValue("Data", qint16(4)), "Flag") << "no '=': the whole line";
  EXPECT_EQ(ini.iniGetKeyValue("Data", qint16(5)), "");

  clsIni main;
  ASSERT_TRUE(main.iniLoad(fixture("main.ini"), true));
  EXPECT_EQ(main.iniGetKeyValue("Main", qint16(2)), " 5");
}

TEST(clsIni, DefaultIsInsertedAfterTheHeaderAndLaterSectionsStillFound) {
  clsIni ini;
  ASSERT_TRUE(ini.iniLoad(fixture("keys.ini"), true));
  const int sections = ini.iniNumSections();
  const int keys = ini.iniGetNumKeys("Data");
  EXPECT_EQ(ini.iniGetKeyValue("Data", QStringLiteral("Colour"), "red"), "red");
  EXPECT_EQ(ini.lines().at(1), "Colour=red");
  EXPECT_EQ(ini.iniGetNumKeys("Data"), keys + 1);
  EXPECT_EQ(ini.iniGetKeyValue("Data", QStringLiteral("Colour"), "blue"), "red");
  // The sections after the insert moved down one line and are still found.
  EXPECT_EQ(ini.iniGetKeyValue("Later", QStringLiteral("Key")), "later");
  EXPECT_EQ(ini.iniGetKeyValue("Broken", QStringLiteral("Key")), "broken");
  EXPECT_EQ(ini.iniNumSections(), sections);

  // An empty default is not stored.
  const int lines = ini.iniLineCount();
  EXPECT_EQ(ini.iniGetKeyValue("Data", QStringLiteral("Nothing"), ""), "");
  EXPECT_EQ(ini.iniLineCount(), lines);

  // A missing section is added empty at the end, even by a read.
  EXPECT_EQ(ini.iniGetNumKeys("Other"), 0);
  EXPECT_EQ(ini.iniNumSections(), sections + 1);
  EXPECT_EQ(ini.lines().last(), "[Other]");
  ini.iniSetKeyValue("Other", QStringLiteral("New"), "1");
  EXPECT_EQ(ini.lines().last(), "New=1");
  EXPECT_EQ(ini.iniGetKeyValue("other", QStringLiteral("New")), "1");

  // Setting an existing key replaces its whole line.
  ini.iniSetKeyValue("Later", QStringLiteral("Key"), "changed");
  EXPECT_EQ(ini.iniGetKeyValue("Later", QStringLiteral("Key")), "changed");
  EXPECT_EQ(ini.iniGetNumKeys("Later"), 2);
}

TEST(clsIni, LoadFailureShowsTheBoxAndHoldsNothing) {
  test::ScriptedDialogs dlg;
  QTemporaryDir dir;
  clsIni ini;
  ASSERT_TRUE(ini.iniLoad(fixture("main.ini"), true));
  const QString missing = dir.filePath("missing.ini");
  for (const QString &name : {missing, dir.path()}) {
    dlg.calls.clear();
    EXPECT_FALSE(ini.iniLoad(name, true)) << name.toStdString();
    EXPECT_EQ(ini.iniLineCount(), 0);
    EXPECT_EQ(ini.iniNumSections(), 0);
    ASSERT_EQ(dlg.calls.size(), 1);
    EXPECT_EQ(dlg.calls[0].text, "Error loading ini file:\r\n" + name);
    EXPECT_EQ(dlg.calls[0].icon, MsgIcon::Critical);
  }
}

TEST(clsIni, SaveWritesCrLfAndOnlyWhenLoadedForWriting) {
  QTemporaryDir dir;
  const QString path = dir.filePath("t.ini");
  auto write = [&](const QByteArray &bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  auto read = [&] {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  write("[A]\nx=1\n");
  clsIni ro;
  ASSERT_TRUE(ro.iniLoad(path, true));
  ro.iniSetKeyValue("A", QStringLiteral("x"), "2");
  ro.iniSave();
  EXPECT_EQ(read(), "[A]\nx=1\n");

  clsIni rw;
  ASSERT_TRUE(rw.iniLoad(path, false));
  rw.iniSetKeyValue("A", QStringLiteral("x"), "2");
  rw.iniSave();
  EXPECT_EQ(read(), "[A]\r\nx=2\r\n");
}

// Bytes 0x80..0x9F are read as the characters the system's set gives them (its five unassigned
// bytes as themselves), and every byte goes back to the file as it was.
TEST(clsIni, EightBitTextIsShownAsTheSystemsCharactersAndSavedAsItsBytes) {
  test::ScriptedDialogs dlg;
  QTemporaryDir dir;
  QByteArray bytes = "[Main]\r\nAll=";
  for (int b = 0x20; b < 0x100; ++b)
    bytes += char(b);
  bytes += "\r\nName=\x80 \x93quoted\x94 \x96 \xe9 \x81\x8d\x8f\x90\x9d\r\n; \x85 note\r\n";
  const QString path = dir.filePath(QStringLiteral("eight.ini"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  clsIni ini;
  ASSERT_TRUE(ini.iniLoad(path, false));
  EXPECT_EQ(ini.iniGetKeyValue(QStringLiteral("Main"), QStringLiteral("Name")),
            QStringLiteral("\u20ac \u201cquoted\u201d \u2013 \u00e9 ") + QChar(0x81) + QChar(0x8d) +
                QChar(0x8f) + QChar(0x90) + QChar(0x9d));
  const QString all = ini.iniGetKeyValue(QStringLiteral("Main"), QStringLiteral("All"));
  ASSERT_EQ(all.size(), 0x100 - 0x20);
  EXPECT_EQ(all.at(0x9f - 0x20), QChar(0x0178));
  EXPECT_EQ(all.at(0xa0 - 0x20), QChar(0xa0));
  ini.iniSave();
  QFile back(path);
  ASSERT_TRUE(back.open(QIODevice::ReadOnly));
  EXPECT_EQ(back.readAll(), bytes + "\r\n") << "the last empty line is held and written too";
}
