#include "common/Utilities.h"
#include "ScriptedDialogs.h"
#include "TempConfig.h"
#include "common/AppState.h"
#include "platform/SettingsStore.h"

#include <QLocale>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace zerl;

namespace {

// Restores the default locale a test changed.
struct LocaleGuard {
  QLocale old;
  ~LocaleGuard() { QLocale::setDefault(old); }
};

} // namespace

TEST(Utilities, GetTaggedValueTable) {
  struct Case {
    const char *text;
    char tag;
    int start;
    const char *value;
  } cases[] = {
      {"a\"x b2\"b12.5c3", 'b', 1, "12.5"},
      {"a\"x b2\"b12.5c3", 'a', 1, "\"x b2\""},
      {"a\"x b2\"b12.5c3", 'c', 1, "3"},
      {"a\"zz\"b1", 'z', 1, ""},     // only inside a quoted text
      {"Zb1", 'z', 1, ""},           // case matters
      {"b1c2b3", 'b', 3, "3"},       // scan from the start position
      {"x-12#5", 'x', 1, "-12"},     // '#' is a tag character too
      {"x1 2 3", 'x', 1, "1 2 3"},   // the value runs to the next tag character
      {"a\"open", 'a', 1, "\"open"}, // an unclosed quote runs to the end
      {"", 'a', 1, ""},
      {"a1", 'a', 9, ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(GetTaggedValue(QString::fromLatin1(c.text), QLatin1Char(c.tag), c.start),
              QString::fromLatin1(c.value))
        << c.text << " tag " << c.tag;
}

TEST(Utilities, CsvFieldsTable) {
  struct Case {
    const char *text;
    int field;
    bool keep;
    const char *value;
  } cases[] = {
      {"1,\"a,b\",3", 2, false, "a,b"}, {"1,\"a,b\",3", 2, true, "\"a,b\""},
      {"1,\"a,b\",3", 3, false, "3"},   {"x,y", 3, false, ""},
      {"x,,z", 2, false, ""},           {"", 1, false, ""},
      {"a\"b\"c,d", 1, false, "abc"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(GetCsvField(QString::fromLatin1(c.text), c.field, c.keep),
              QString::fromLatin1(c.value))
        << c.text << " field " << c.field;
  EXPECT_EQ(CountCommaFields(""), 0);
  EXPECT_EQ(CountCommaFields("a"), 1);
  EXPECT_EQ(CountCommaFields("1,\"a,b\",3"), 4) << "quotes are not honoured";
}

TEST(Utilities, OrderedListLabels) {
  test::ScriptedDialogs dlg;
  struct Case {
    const char *list;
    qint16 value;
    const char *label;
  } cases[] = {
      {"Mode,x,Off,0,On,1,Auto,2", 1, "On"},
      {"Mode,x,Off,0,On,1,Auto,2", 0, "Off"},
      {"Mode,x,Off,0,On,1,Auto,2", 5, ""},
      {"Mode,x,A,1,B,1", 1, "B"},         // the last equal value wins
      {"Mode,,x,,Off,0,On,-3", -3, "On"}, // empty fields are skipped
      {"Mode,x,Off,0,Odd", 0, "Off"},     // a label without a value is ignored
  };
  for (const auto &c : cases)
    EXPECT_EQ(LookupOrderedListLabel(QString::fromLatin1(c.list), c.value),
              QString::fromLatin1(c.label))
        << c.list;
  EXPECT_TRUE(dlg.calls.isEmpty());

  const char *bad[][2] = {{"Mode,x,Off,zero", "zero"},
                          {"Mode,x,Off,00", "00"},
                          {"Mode,x,Off,1.5", "1.5"},
                          {"Mode,x,Off,40000", "40000"}};
  for (const auto &b : bad) {
    dlg.calls.clear();
    EXPECT_EQ(LookupOrderedListLabel(QString::fromLatin1(b[0]), 0), "Invalid") << b[0];
    ASSERT_EQ(dlg.calls.size(), 1);
    EXPECT_EQ(dlg.calls[0].text, QStringLiteral("Error in template. Ordered list is incorrect\r\n"
                                                "Mode : ") +
                                     QString::fromLatin1(b[1]));
    EXPECT_EQ(dlg.calls[0].icon, MsgIcon::Critical);
  }
}

TEST(Utilities, IsLetterOrSymbolTable) {
  const char *yes[] = {"a", "z", "A", "Z", "#", "*", "'", "ab", "Apple"};
  const char *no[] = {"", "0", "9", "\"", "+", "[", "`", "{", "z1", "Zebra", " "};
  for (const char *t : yes)
    EXPECT_TRUE(IsLetterOrSymbol(QString::fromLatin1(t))) << t;
  for (const char *t : no)
    EXPECT_FALSE(IsLetterOrSymbol(QString::fromLatin1(t))) << t;
  EXPECT_FALSE(IsLetterOrSymbol(QString(QChar(0xE9)))) << "accented letters are not tags";
}

TEST(Utilities, ReplyToCsvAndLocalisedText) {
  resetAppState();
  struct Case {
    const char *list, *dec, *reply, *csv, *localised;
  } cases[] = {
      {",", ".", "a\"x.y\"b12.5c3", "\"x.y\",12.5,3", "1.5,\"a.b,c\""},
      {";", ",", "a\"x.y\"b12.5c3", "\"x.y\";12,5;3", "1,5;\"a.b,c\""},
      {";", ",", "b-1.25", "-1,25", "1,5;\"a.b,c\""},
      {";", ",", "Error : Timeout", "Error : Timeout", "1,5;\"a.b,c\""},
      {",", ".", "Err", "Err", "1.5,\"a.b,c\""},
  };
  for (const auto &c : cases) {
    appState().CsvListSeparator = QString::fromLatin1(c.list);
    appState().CsvDecimalSymbol = QString::fromLatin1(c.dec);
    EXPECT_EQ(ReplyToCsv(QString::fromLatin1(c.reply)), QString::fromLatin1(c.csv)) << c.reply;
    EXPECT_EQ(LocaliseCsvText("1.5,\"a.b,c\""), QString::fromLatin1(c.localised)) << c.list;
  }
  resetAppState();
}

TEST(Utilities, CsvSeparatorsFollowTheLocaleAndTheSetting) {
  test::TempConfig cfg;
  LocaleGuard guard;
  resetAppState();
  struct Case {
    QLocale locale;
    const char *csvLocal; // nullptr: not stored, defaults to true
    const char *list, *dec;
  } cases[] = {
      {QLocale(QLocale::German, QLocale::Germany), nullptr, ";", ","},
      {QLocale(QLocale::German, QLocale::Germany), "False", ",", "."},
      {QLocale(QLocale::German, QLocale::Germany), "0", ",", "."},
      {QLocale(QLocale::German, QLocale::Germany), "TRUE", ";", ","},
      {QLocale(QLocale::English, QLocale::UnitedStates), "True", ",", "."},
      {QLocale::c(), "1", ",", "."},
  };
  for (const auto &c : cases) {
    QLocale::setDefault(c.locale);
    if (c.csvLocal)
      SaveSetting("Zerl", "Datalog", "csvLocal", QString::fromLatin1(c.csvLocal));
    else
      DeleteSetting("Zerl", "Datalog", "csvLocal");
    LoadCsvSeparators();
    EXPECT_EQ(appState().CsvListSeparator, c.list) << c.locale.name().toStdString() << c.csvLocal;
    EXPECT_EQ(appState().CsvDecimalSymbol, c.dec) << c.locale.name().toStdString();
  }
  resetAppState();
}

TEST(Utilities, SplitArgumentsTable) {
  struct Case {
    const char *text;
    QStringList words;
  } cases[] = {
      {"w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12",
       {"w1", "w2", "w3", "w4", "w5", "w6", "w7", "w8", "w9", "w10"}},
      {";w1 w2", {}},
      {"", {}},
      {"  \t ", {}},
      {"open \"my file.tav\"  -x", {"open", "\"my file.tav\"", "-x"}},
      {"a\tb;c d", {"a", "b"}},
      {"a 'remark", {"a"}},
      {"x'y", {"x"}},
      {"\"a;b' c\" d", {"\"a;b' c\"", "d"}},
      {"pre\"in side\"post z", {"pre\"in side\"post", "z"}},
  };
  for (const auto &c : cases) {
    appState().CommandArgs[3] = "stale";
    SplitArguments(QString::fromLatin1(c.text));
    EXPECT_EQ(appState().CommandArgCount, c.words.size()) << c.text;
    for (int i = 1; i <= 10; ++i)
      EXPECT_EQ(appState().CommandArgs[i], i <= c.words.size() ? c.words[i - 1] : QString())
          << c.text << " word " << i;
  }
  resetAppState();
}

TEST(Utilities, QuotesVersionAndDocuments) {
  const char *strip[][2] = {{"\"a b\"", "a b"}, {"\"a", "\"a"}, {"a\"", "a\""},    {"\"\"", ""},
                            {"\"", ""},         {"", ""},       {"plain", "plain"}};
  for (const auto &s : strip)
    EXPECT_EQ(StripQuotes(QString::fromLatin1(s[0])), QString::fromLatin1(s[1])) << s[0];
  EXPECT_EQ(AddQuotes("a b"), "\"a b\"");
  EXPECT_EQ(StripQuotes(AddQuotes("x")), "x");
  EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(GetVersionString()).hasMatch())
      << GetVersionString().toStdString();
  EXPECT_TRUE(QFileInfo(GetMyDocumentsPath()).isDir()) << GetMyDocumentsPath().toStdString();
}

TEST(Utilities, DocumentsFolderThatIsMissingGivesTheHome) {
  const QByteArray home = qgetenv("HOME"), xdg = qgetenv("XDG_CONFIG_HOME");
  const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  QTemporaryDir dir;
  qputenv("HOME", dir.path().toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/.config")).toLocal8Bit());
  const QString without = GetMyDocumentsPath();
  QDir(dir.path()).mkdir(QStringLiteral("Documents"));
  const QString with = GetMyDocumentsPath();
  qputenv("HOME", home);
  if (hadXdg) qputenv("XDG_CONFIG_HOME", xdg);
  else qunsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(without, dir.path());
  EXPECT_EQ(with, dir.path() + QStringLiteral("/Documents"));
}
