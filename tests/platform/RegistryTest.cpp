#include "TempConfig.h"
#include "platform/ComMap.h"
#include "platform/SettingsStore.h"
#include "platform/cRegistry.h"

#include <QFile>
#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>

using namespace zerl;

namespace {

void writeHive(const QByteArray &text) {
  QFile f(registryHivePath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

QByteArray readHiveFile() {
  QFile f(registryHivePath());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

cRegistry at(quint32 root, const char *key, const char *name = "") {
  cRegistry r;
  r.ClassKey = root;
  r.SectionKey = QString::fromLatin1(key);
  r.ValueKey = QString::fromLatin1(name);
  return r;
}

struct EnvGuard {
  const char *name;
  EnvGuard(const char *n, const char *v) : name(n) { qputenv(n, v); }
  ~EnvGuard() { qunsetenv(name); }
};

} // namespace

TEST(cRegistry, ReadsEveryValueType) {
  test::TempConfig cfg;
  EnvGuard env("ZERL_TEST_VAR", "/home/bench");
  qunsetenv("ZERL_NO_SUCH_VAR");
  writeHive("; values the template program leaves behind\r\n"
            "[HKEY_CURRENT_USER\\Software\\Maker\\Tool]\r\n"
            "Plain=sz:text with = and \\\\ inside\r\n"
            "Path=expand_sz:%ZERL_TEST_VAR%\\\\data\r\n"
            "Kept=expand_sz:%ZERL_NO_SUCH_VAR%/x and %ZERL_TEST_VAR%\r\n"
            "Count=dword:258\r\n"
            "Negative=dword:0xFFFFFFFF\r\n"
            "Big=dword_be:00000102\r\n"
            "Blob=binary:0a0b00ff\r\n"
            "List=multi_sz:a\\0b\\0\r\n"
            "Other=hex(11):0102\r\n"
            "Lines=sz:one\\r\\ntwo\r\n"
            "=sz:the default value\r\n"
            "Key\\=With\\[Odd\\;Chars=sz:odd\r\n");
  struct Case {
    const char *name;
    QVariant value;
    qint32 type;
  } cases[] = {
      {"Plain", QStringLiteral("text with = and \\ inside"), REG_SZ},
      {"plain", QStringLiteral("text with = and \\ inside"), REG_SZ}, // names ignore case
      {"Path", QStringLiteral("/home/bench\\data"), REG_EXPAND_SZ},
      {"Kept", QStringLiteral("%ZERL_NO_SUCH_VAR%/x and /home/bench"), REG_EXPAND_SZ},
      {"Count", 258, REG_DWORD},
      {"Negative", -1, REG_DWORD},
      {"Big", 258, REG_DWORD_BIG_ENDIAN},
      {"Blob", QByteArray("\x0a\x0b\x00\xff", 4), REG_BINARY},
      {"List", QString::fromLatin1("a\0b\0", 4), REG_MULTI_SZ},
      {"Other", QByteArray("\x01\x02", 2), 11},
      {"Lines", QStringLiteral("one\r\ntwo"), REG_SZ},
      {"", QStringLiteral("the default value"), REG_SZ},
      {"Key=With[Odd;Chars", QStringLiteral("odd"), REG_SZ},
  };
  for (const auto &c : cases) {
    cRegistry r = at(HKEY_CURRENT_USER, "SOFTWARE\\maker\\tool", c.name);
    EXPECT_EQ(r.Value(), c.value) << c.name;
    EXPECT_EQ(r.ValueType, c.type) << c.name;
  }
  // A miss reads as Default and leaves ValueType alone.
  const char *misses[][2] = {{"Software\\Maker\\Tool", "Missing"},
                             {"Software\\Maker\\Nope", "Plain"},
                             {"Software\\Maker", "Plain"}};
  for (const auto &m : misses) {
    cRegistry r = at(HKEY_CURRENT_USER, m[0], m[1]);
    r.ValueType = 99;
    EXPECT_FALSE(r.Value().isValid()) << m[0] << " " << m[1];
    r.Default = QStringLiteral("fallback");
    EXPECT_EQ(r.Value(), QStringLiteral("fallback"));
    EXPECT_EQ(r.ValueType, 99);
  }
  EXPECT_FALSE(at(HKEY_LOCAL_MACHINE, "Software\\Maker\\Tool", "Plain").Value().isValid())
      << "another root";
}

TEST(cRegistry, WritesReadBackAndStoreBigEndianBytes) {
  test::TempConfig cfg;
  EnvGuard env("ZERL_TEST_VAR", "X");
  struct Case {
    const char *name;
    qint32 type;
    QVariant written, read;
    qint32 storedType;
  } cases[] = {
      {"Text", REG_SZ, QStringLiteral("a b"), QStringLiteral("a b"), REG_SZ},
      {"Percent", REG_SZ, QStringLiteral("100%"), QStringLiteral("100%"), REG_SZ},
      {"Ref", REG_SZ, QStringLiteral("%ZERL_TEST_VAR%!"), QStringLiteral("X!"), REG_EXPAND_SZ},
      {"Bytes", REG_BINARY, QByteArray("\x00\x01", 2), QByteArray("\x00\x01", 2), REG_BINARY},
      {"Small", REG_DWORD, qint16(-2), -2, REG_DWORD},
      {"Big", REG_DWORD_BIG_ENDIAN, 258, 258, REG_DWORD_BIG_ENDIAN},
      {"List", REG_MULTI_SZ, QString::fromLatin1("a\0b\0", 4), QString::fromLatin1("a\0b\0", 4),
       REG_MULTI_SZ},
  };
  for (const auto &c : cases) {
    cRegistry w = at(HKEY_CURRENT_USER, "Software\\Zerl\\Answers", c.name);
    w.ValueType = c.type;
    EXPECT_TRUE(w.setValue(c.written)) << c.name << " " << w.lastErrorText().toStdString();
    cRegistry r = at(HKEY_CURRENT_USER, "software\\zerl\\answers", c.name);
    EXPECT_EQ(r.Value(), c.read) << c.name;
    EXPECT_EQ(r.ValueType, c.storedType) << c.name;
  }
  EXPECT_TRUE(readHiveFile().contains("Big=dword_be:00000102\r\n")) << readHiveFile().constData();
  // Overwriting keeps one line under the stored spelling of the name.
  cRegistry w = at(HKEY_CURRENT_USER, "Software\\Zerl\\Answers", "TEXT");
  w.ValueType = REG_SZ;
  ASSERT_TRUE(w.setValue(QStringLiteral("new")));
  EXPECT_EQ(readHiveFile().count("Text="), 1);
  EXPECT_EQ(at(HKEY_CURRENT_USER, "Software\\Zerl\\Answers", "Text").Value(), "new");

  cRegistry bad = at(HKEY_CURRENT_USER, "Software\\Zerl\\Answers", "Count");
  bad.ValueType = REG_DWORD;
  EXPECT_FALSE(bad.setValue(QStringLiteral("twelve")));
  EXPECT_EQ(bad.lastErrorNumber(), kRegistryError);
  EXPECT_EQ(bad.lastErrorText(), "Failed to set registry value Key: '-2147483647',Section: "
                                 "'Software\\Zerl\\Answers',Key: 'Count' to value: 'twelve'");

  // An empty text written through ValueEx becomes the Default.
  cRegistry ex;
  EXPECT_TRUE(ex.setValueEx(HKEY_CURRENT_USER, "Software\\Zerl\\Answers", "Ex", REG_SZ,
                            QStringLiteral("dflt"), QString()));
  EXPECT_EQ(ex.ValueEx(HKEY_CURRENT_USER, "Software\\Zerl\\Answers", "Ex", 0, QVariant()), "dflt");
}

TEST(cRegistry, EnumerationAndKeys) {
  test::TempConfig cfg;
  writeHive("[HKEY_LOCAL_MACHINE\\Software\\A]\r\nOne=sz:1\r\nTwo=dword:2\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\A\\Sub\\Deep]\r\n"
            "[HKEY_LOCAL_MACHINE\\Software\\b]\r\n");
  QStringList names;
  qint32 count = -1;
  cRegistry a = at(HKEY_LOCAL_MACHINE, "Software\\A");
  EXPECT_TRUE(a.EnumerateValues(names, count));
  EXPECT_EQ(names, QStringList({"One", "Two"}));
  EXPECT_EQ(count, 2);
  for (const char *key : {"Software\\A\\Sub", "Software\\Missing"}) {
    cRegistry r = at(HKEY_LOCAL_MACHINE, key);
    EXPECT_TRUE(r.EnumerateValues(names, count));
    EXPECT_EQ(count, 0) << key;
    EXPECT_TRUE(names.isEmpty());
  }
  cRegistry sw = at(HKEY_LOCAL_MACHINE, "Software");
  EXPECT_TRUE(sw.EnumerateSections(names, count));
  EXPECT_EQ(names, QStringList({"A", "b", "Microsoft"}));
  EXPECT_EQ(count, 3);

  struct Exists {
    const char *key;
    bool exists;
  } exists[] = {{"Software\\A", true},
                {"software\\a\\sub", true}, // implied by Deep
                {"Software\\A\\Sub\\Deep", true},
                {"Software\\C", false},
                {"", true},
                {"HARDWARE\\DEVICEMAP\\SERIALCOMM", true}};
  for (const auto &e : exists)
    EXPECT_EQ(at(HKEY_LOCAL_MACHINE, e.key).KeyExists(), e.exists) << e.key;

  cRegistry c = at(HKEY_LOCAL_MACHINE, "Software\\C\\D");
  EXPECT_TRUE(c.CreateKey());
  EXPECT_TRUE(c.CreateKey()) << "creating an existing key succeeds";
  EXPECT_TRUE(at(HKEY_LOCAL_MACHINE, "Software\\C").KeyExists());

  cRegistry parent = at(HKEY_LOCAL_MACHINE, "Software\\A\\Sub");
  EXPECT_FALSE(parent.DeleteKey()) << "still has a subkey";
  EXPECT_EQ(parent.lastErrorNumber(), kRegistryError);
  EXPECT_EQ(parent.lastErrorText(),
            "Failed to delete registry Key: '-2147483646',Section: 'Software\\A\\Sub");
  EXPECT_TRUE(at(HKEY_LOCAL_MACHINE, "Software\\A\\Sub\\Deep").DeleteKey());
  EXPECT_FALSE(at(HKEY_LOCAL_MACHINE, "Software\\A\\Sub").KeyExists());

  cRegistry one = at(HKEY_LOCAL_MACHINE, "Software\\A", "one");
  EXPECT_TRUE(one.DeleteValue());
  EXPECT_FALSE(one.DeleteValue());
  EXPECT_EQ(one.lastErrorText(),
            "Failed to delete registry Key: '-2147483646',Section: 'Software\\A',Key: 'one");
  cRegistry nokey = at(HKEY_LOCAL_MACHINE, "Software\\Gone", "x");
  EXPECT_FALSE(nokey.DeleteValue());
  EXPECT_EQ(nokey.lastErrorText(),
            "Failed to open key '-2147483646',Section: 'Software\\Gone' for delete access");
  EXPECT_EQ(at(HKEY_LOCAL_MACHINE, "Software\\A", "Two").Value(), 2);
}

TEST(cRegistry, AnotherComputerReadsAsDefault) {
  test::TempConfig cfg;
  struct Case {
    const char *machine, *stored;
    bool local;
  } cases[] = {{"", "", true},
               {"ab", "", true},
               {"bench", "\\\\bench", false},
               {"\\\\bench", "\\\\bench", false}};
  for (const auto &c : cases) {
    writeHive("[HKEY_CURRENT_USER\\K]\r\nV=sz:here\r\n");
    cRegistry r = at(HKEY_CURRENT_USER, "K", "V");
    r.Default = QStringLiteral("dflt");
    r.setMachine(c.machine);
    EXPECT_EQ(r.Machine(), c.stored);
    EXPECT_EQ(r.Value().toString(), c.local ? "here" : "dflt") << c.machine;
    EXPECT_EQ(r.KeyExists(), c.local);
    r.ValueType = REG_SZ;
    EXPECT_EQ(r.setValue(QStringLiteral("x")), c.local);
  }
}

TEST(cRegistry, ComputedValues) {
  test::TempConfig cfg;
  QLocale old;
  // Stand-ins for two adapters; the second is unplugged at first.
  const QString com3 = cfg.path() + "/ttyA", com12 = cfg.path() + "/ttyB";
  QFile(com3).open(QIODevice::WriteOnly);
  ASSERT_TRUE(SetComPortDevicePath(3, com3));
  ASSERT_TRUE(SetComPortDevicePath(12, com12));
  cRegistry serial = at(HKEY_LOCAL_MACHINE, "HARDWARE\\DEVICEMAP\\SERIALCOMM");
  auto listed = [&] {
    QStringList names;
    qint32 count = 0;
    EXPECT_TRUE(serial.EnumerateValues(names, count));
    QStringList data;
    for (const QString &n : names) {
      serial.ValueKey = n;
      serial.ValueType = REG_SZ;
      data << serial.Value().toString();
    }
    return data;
  };
  QStringList data = listed();
  ASSERT_GE(data.size(), 1);
  EXPECT_EQ(data.first(), "COM3") << data.join(' ').toStdString();
  EXPECT_FALSE(data.contains("COM12")) << "an unplugged adapter is no port";
  for (const QString &d : data.mid(1))
    EXPECT_TRUE(d.startsWith("/dev/")) << d.toStdString();
  QFile(com12).open(QIODevice::WriteOnly);
  data = listed();
  ASSERT_GE(data.size(), 2);
  EXPECT_EQ(data.mid(0, 2), QStringList({"COM3", "COM12"})) << data.join(' ').toStdString();

  struct Case {
    QLocale locale;
    const char *list, *dec;
  } cases[] = {{QLocale(QLocale::German, QLocale::Germany), ";", ","},
               {QLocale(QLocale::English, QLocale::UnitedKingdom), ",", "."}};
  for (const auto &c : cases) {
    QLocale::setDefault(c.locale);
    EXPECT_EQ(at(HKEY_CURRENT_USER, "Control Panel\\International", "sList").Value(), c.list);
    EXPECT_EQ(at(HKEY_CURRENT_USER, "Control Panel\\International", "sDecimal").Value(), c.dec);
  }
  QLocale::setDefault(old);

  cRegistry pf =
      at(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir");
  // Run from inside the build tree, the program-files folder is the build's own.
  EXPECT_EQ(pf.Value(), QStringLiteral(ZERL_BUILD_DIR "/programs"));
  SaveSetting("Zerl", "Platform", "ProgramFilesDir", "/usr/local/lib");
  EXPECT_EQ(pf.Value(), "/usr/local/lib");
}

TEST(cRegistry, RegionalValuesFollowTheEnvironmentLocale) {
  struct Case {
    const char *lcAll, *lcNumeric, *lang, *list, *dec;
  } cases[] = {{nullptr, "de_DE.UTF-8", "C", ";", ","},
               {nullptr, "en_US.UTF-8", "de_DE.UTF-8", ",", "."},
               {nullptr, nullptr, "fr_FR.UTF-8", ";", ","},
               {"en_GB.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", ",", "."}};
  for (const auto &c : cases) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LC_NUMERIC", "LANG", "LANGUAGE"})
      env.remove(name);
    if (c.lcAll) env.insert("LC_ALL", c.lcAll);
    if (c.lcNumeric) env.insert("LC_NUMERIC", c.lcNumeric);
    if (c.lang) env.insert("LANG", c.lang);
    for (const char *name : {"sList", "sDecimal"}) {
      QProcess p;
      p.setProcessEnvironment(env);
      p.start(QStringLiteral(ZERL_TEST_HELPER),
              {"hive-read", "80000001", "Control Panel\\International", name});
      ASSERT_TRUE(p.waitForFinished(30000));
      EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromLatin1(name[1] == 'L' ? c.list : c.dec))
          << name << " LC_NUMERIC=" << (c.lcNumeric ? c.lcNumeric : "") << " LANG=" << c.lang;
    }
  }
}
