// The template program as the editor and the status monitor run it: a separate process started
// through RunPatternist, answering through the registry stand-in.
#include "Pictures.h"
#include "TempConfig.h"

#include "Catalog.h"
#include "ChooserWindow.h"
#include "editor/TemplateLauncher.h"
#include "platform/SettingsStore.h"
#include "platform/cRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using namespace zerl;
using namespace zerl::test;

namespace {

// A template whose [Zerl] Version line is the given instrument line.
QByteArray templateText(const char *version, const char *description, bool configPages = false,
                        const char *general = "GUIver=b\r\n") {
  QByteArray t = "[General]\r\n";
  t += general;
  t += "[Zerl]\r\nVersion=";
  t += version;
  t += "\r\nDescription=";
  t += description;
  t += "\r\n[Tabs]\r\nHeader=H000,Yes,Header\r\nSetup=C000,Yes,Setup\r\n";
  if (configPages) t += "Factory=F000,Diagnostic,Factory\r\n";
  t += "[Header]\r\n[Setup]\r\na=Rate,Enter,0,100\r\n";
  return t;
}

class PatternistTest : public ::testing::Test {
protected:
  void SetUp() override {
    resetTemplateProgramHooks();
    folder = templates.path() + QStringLiteral("/Templates");
    QDir().mkpath(folder);
    setFolder(folder);
    listing = config.path() + QStringLiteral("/window.txt");
    // Any window that opens is cancelled at once unless a test picks a template.
    qputenv("ZERL_PATTERNIST_CHOOSE", "cancel");
    qputenv("ZERL_PATTERNIST_LISTING", listing.toLocal8Bit());
  }
  void TearDown() override {
    qputenv("ZERL_PATTERNIST_CHOOSE", "cancel");
    qunsetenv("ZERL_PATTERNIST_LISTING");
  }

  void setFolder(const QString &path) {
    SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Template Path"),
                path);
  }
  QString put(const QString &name, const QByteArray &text) {
    const QString path = folder + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return QFileInfo(path).absoluteFilePath();
  }
  // The window's message and rows, as the program's test seam wrote them; empty when no window
  // was shown since the last call.
  QStringList window() {
    QFile f(listing);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QStringList lines =
        QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    f.close();
    f.remove();
    return lines;
  }
  void choose(const QString &file) { qputenv("ZERL_PATTERNIST_CHOOSE", file.toLocal8Bit()); }
  // A run as the editor's Open makes it.
  bool open(const QString &instrumentLine, bool configMode = false) {
    return RunPatternist(PatternistArguments(instrumentLine, QStringLiteral("L_E"), configMode));
  }

  TempConfig config;
  QTemporaryDir templates;
  QString folder;
  QString listing;
};

} // namespace

TEST_F(PatternistTest, ProgramIsWhereTheLauncherLooks) {
  EXPECT_EQ(QFileInfo(PatternistProgramPath()).canonicalFilePath(),
            QFileInfo(QStringLiteral(ZERL_PATTERNIST_PROGRAM)).canonicalFilePath());
}

TEST_F(PatternistTest, OneMatchIsAnsweredAtOnce) {
  const QString zt = put(QStringLiteral("zt640.ini"), templateText("I000a\"ZT640\"b\"2.10\"c0",
                                                                   "ZT640 bench"));
  put(QStringLiteral("other/qm620.ini"), templateText("I000a\"QM620\"b\"2.10\"", "QM620"));
  put(QStringLiteral("notes.ini"), "[General]\r\nnothing=here\r\n"); // no Version line: ignored

  ASSERT_TRUE(open(QStringLiteral("I000a\"ZT640\"b\"2.10\"c4711d1e0t8s3")));
  EXPECT_EQ(GetPatternistFileName(), zt);
  EXPECT_EQ(GetPatternistError(), QString());
  EXPECT_TRUE(window().isEmpty()); // no second run with a window

  // The answer is written afresh by every run: a run that finds nothing clears the file name.
  ASSERT_TRUE(open(QStringLiteral("I000a\"ZT999\"b\"2.10\"")));
  EXPECT_EQ(GetPatternistFileName(), QString());
}

TEST_F(PatternistTest, BestGuiVersionAmongSeveral) {
  const QString v200 = put(QStringLiteral("zt-2.00.ini"),
                           templateText("I000a\"ZT640\"b\"2.00\"", "ZT640 GUI 2.00"));
  const QString v210 = put(QStringLiteral("new/zt-2.10.ini"),
                           templateText("I000a\"ZT640\"b\"2.10\"", "ZT640 GUI 2.10"));
  const QString v29 = put(QStringLiteral("zt-2.9.ini"),
                           templateText("I000a\"ZT640\"b\"2.9\"", "ZT640 GUI 2.9"));
  const QString any = put(QStringLiteral("zt-any.ini"),
                          templateText("I000a\"ZT640\"", "ZT640 any GUI", false, ""));
  struct Case {
    const char *gui;
    QString expected;
  };
  // 2.10 is newer than 2.9: the parts are numbers. A template without a GUI version serves
  // the instruments that no versioned template does.
  for (const Case &c : {Case{"2.14", v210}, Case{"2.10", v210}, Case{"2.09", v29},
                        Case{"3", v210}, Case{"2.0", v200}, Case{"1.5", any}}) {
    ASSERT_TRUE(open(QStringLiteral("I000a\"ZT640\"b\"%1\"").arg(QLatin1String(c.gui))));
    EXPECT_EQ(GetPatternistFileName(), c.expected) << c.gui;
  }
  // The model compares without regard to case; an identity without GUI field takes the
  // highest.
  ASSERT_TRUE(open(QStringLiteral("I000a\"zt640\"c1")));
  EXPECT_EQ(GetPatternistFileName(), v210);
}

TEST_F(PatternistTest, NoMatchNamesModelAndFolderAndOffersTheWindow) {
  put(QStringLiteral("zt640.ini"), templateText("I000a\"ZT640\"b\"2.10\"", "ZT640 bench", true));
  put(QStringLiteral("qm/qm620.ini"), templateText("I000a\"QM620\"b\"1.0\"", "QM620 meter"));

  // The first run answers the error; the launcher's second run with /v shows every template,
  // and a cancelled window leaves the error for the caller to show.
  ASSERT_TRUE(open(QStringLiteral("I000a\"T6420\"b\"2.14\"c1")));
  const QString error = QStringLiteral("No template for T6420 (GUI 2.14) in ") + folder;
  EXPECT_EQ(GetPatternistFileName(), QString());
  EXPECT_EQ(GetPatternistError(), error);
  EXPECT_EQ(window(), (QStringList{QStringLiteral("title\tPatternist 3 - Choose a Template"),
                                   QStringLiteral("message\t") + error,
                                   QStringLiteral("row\tQM620 meter\tQM620\t1.0\tqm/qm620.ini"),
                                   QStringLiteral("row\tZT640 bench\tZT640\t2.10\tzt640.ini")}));

  // A template newer than the instrument is no match either.
  ASSERT_TRUE(open(QStringLiteral("I000a\"ZT640\"b\"2.00\"")));
  EXPECT_EQ(GetPatternistError(),
            QStringLiteral("No template for ZT640 (GUI 2.00) in ") + folder);
  EXPECT_EQ(window().size(), 4);
}

TEST_F(PatternistTest, WindowAnswersTheTemplateChosen) {
  put(QStringLiteral("zt640.ini"), templateText("I000a\"ZT640\"b\"2.10\"", "ZT640 bench"));
  const QString qm = put(QStringLiteral("qm/qm620.ini"),
                         templateText("I000a\"QM620\"b\"1.0\"", "QM620 meter", true));
  choose(QStringLiteral("qm/qm620.ini"));
  ASSERT_TRUE(open(QStringLiteral("I000a\"T6420\"b\"2.14\"")));
  EXPECT_EQ(GetPatternistFileName(), qm);
  EXPECT_EQ(GetPatternistError(), QString());

  // In configuration mode only the templates with configuration pages are offered.
  choose(QStringLiteral("zt640.ini"));
  ASSERT_TRUE(open(QStringLiteral("I000a\"ZT640\"b\"2.10\""), true));
  const QStringList shown = window();
  ASSERT_EQ(shown.size(), 3);
  EXPECT_EQ(shown[1], QStringLiteral("message\tNo template with configuration pages for ZT640 "
                                     "(GUI 2.10) in ") +
                          folder);
  EXPECT_TRUE(shown[2].endsWith(QLatin1String("\tqm/qm620.ini")));
  EXPECT_EQ(GetPatternistFileName(), QString()); // the ZT640 template was not on offer
}

TEST_F(PatternistTest, NewShowsTheWindowAtOnce) {
  const QString zt =
      put(QStringLiteral("zt640.ini"), templateText("I000a\"ZT640\"b\"2.10\"", "ZT640 bench"));
  put(QStringLiteral("qm620.ini"), templateText("I000a\"QM620\"b\"1.0\"", "QM620 meter"));
  choose(QStringLiteral("zt640.ini"));
  ASSERT_TRUE(RunPatternist({}));
  EXPECT_EQ(GetPatternistFileName(), zt);
  const QStringList shown = window();
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown[1], QStringLiteral("message\t"));

  // Cancelled, New leaves neither a template nor an error.
  choose(QStringLiteral("cancel"));
  ASSERT_TRUE(RunPatternist({}));
  EXPECT_EQ(GetPatternistFileName(), QString());
  EXPECT_EQ(GetPatternistError(), QString());
}

TEST_F(PatternistTest, FolderThatCannotBeReadIsTheError) {
  const QString file = put(QStringLiteral("plain.ini"), "x");
  struct Case {
    QString path, error;
  };
  for (const Case &c :
       {Case{folder + QStringLiteral("/missing"),
             QStringLiteral("The template folder ") + folder +
                 QStringLiteral("/missing does not exist")},
        Case{file, QStringLiteral("The template folder ") + file + QStringLiteral(" cannot be read")},
        Case{QString(),
             QStringLiteral("No template folder is set (the setting \"Template Path\" is empty)")}}) {
    setFolder(c.path);
    for (const bool isNew : {false, true}) {
      ASSERT_TRUE(isNew ? RunPatternist({}) : open(QStringLiteral("I000a\"ZT640\"b\"2.10\"")));
      EXPECT_EQ(GetPatternistFileName(), QString()) << c.path.toStdString();
      EXPECT_EQ(GetPatternistError(), c.error) << c.path.toStdString();
      EXPECT_TRUE(window().isEmpty()) << c.path.toStdString(); // nothing to choose from: no window
    }
  }
}

TEST_F(PatternistTest, IdentityWithQuotesAndBlanks) {
  const QString dl = put(QStringLiteral("dl.ini"),
                         templateText("I000a\"DL 40 -rf\"b\"1.2\"d3", "DL 40", false,
                                      "GUIver=b\r\nOptions=d\r\n"));
  const QString dl5 = put(QStringLiteral("dl5.ini"),
                          templateText("I000a\"DL 40 -rf\"b\"1.2\"d5", "DL 40 option 5", false,
                                       "GUIver=b\r\nOptions=d\r\n"));
  // One argument, as the launcher passes it; the option field picks among the two.
  ASSERT_TRUE(open(QStringLiteral("I000a\"DL 40 -rf\"b\"1.3\"c12d5")));
  EXPECT_EQ(GetPatternistFileName(), dl5);
  ASSERT_TRUE(open(QStringLiteral("I000a\"DL 40 -rf\"b\"1.3\"d3")));
  EXPECT_EQ(GetPatternistFileName(), dl);
  ASSERT_TRUE(open(QStringLiteral("I000a\"DL 40 -rf\"b\"1.3\"d4")));
  EXPECT_EQ(GetPatternistFileName(), QString());
  EXPECT_EQ(window().size(), 4);

  // The command-line form: quotes escaped with backslashes, the text split at its blanks.
  struct Case {
    QStringList arguments;
    const char *identity;
    bool configPages, visible;
  };
  const QString lang = QStringLiteral("language=L_G");
  for (const Case &c : {
           Case{{QStringLiteral("config=a\\\"DL"), QStringLiteral("40"),
                 QStringLiteral("-rf\\\"b\\\"1.3\\\""), lang, QStringLiteral("vswitch=TVK_CFG")},
                "a\"DL 40 -rf\"b\"1.3\"", true, false},
           Case{{QStringLiteral("config=a\\\"DL 40 -rf\\\"d5"), QStringLiteral("/v")},
                "a\"DL 40 -rf\"d5", false, true},
           Case{{QStringLiteral("config=a\"DL 40\"")}, "a\"DL 40\"", false, false},
           Case{{QStringLiteral("config=")}, "", false, false},
           // Inside a quoted text a word that looks like another item belongs to the name.
           Case{{QStringLiteral("config=a\\\"Bench"), QStringLiteral("/v"),
                 QStringLiteral("vswitch=TVK_CFG"), QStringLiteral("x\\\"b\\\"1.0\\\"")},
                "a\"Bench /v vswitch=TVK_CFG x\"b\"1.0\"", false, false},
       }) {
    const patternist::Request r = patternist::ParseArguments(c.arguments);
    EXPECT_TRUE(r.hasConfig);
    EXPECT_EQ(r.identity, QString::fromLatin1(c.identity)) << c.arguments.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r.configPages, c.configPages);
    EXPECT_EQ(r.visible, c.visible);
  }
  EXPECT_FALSE(patternist::ParseArguments({}).hasConfig);

  // A backslash that stands before a quote in the instrument's text reaches the program as it
  // stands: the model is ZT\, not ZT.
  const QString backslash = put(QStringLiteral("backslash.ini"),
                                templateText("I000a\"ZT\\\"b\"1.0\"", "backslash"));
  ASSERT_TRUE(open(QStringLiteral("I000a\"ZT\\\"b\"1.0\"")));
  EXPECT_EQ(GetPatternistFileName(), backslash);

  // A path that holds what looks like an environment reference is answered as it stands.
  const QString odd = put(QStringLiteral("%HOME%/odd.ini"),
                          templateText("I000a\"ODD 1\"b\"1.0\"", "odd"));
  ASSERT_TRUE(open(QStringLiteral("I000a\"ODD 1\"b\"1.0\"")));
  EXPECT_EQ(GetPatternistFileName(), odd);
}

TEST_F(PatternistTest, WindowNeedsAChoiceBeforeItAnswers) {
  put(QStringLiteral("zt640.ini"), templateText("I000a\"ZT640\"b\"2.10\"", "ZT640 bench"));
  const QString qm =
      put(QStringLiteral("qm/qm620.ini"), templateText("I000a\"QM620\"b\"1.0\"", "QM620 meter"));
  const patternist::Catalog catalog = patternist::ReadCatalog(folder);
  ASSERT_EQ(catalog.templates.size(), 2);

  patternist::ChooserWindow none(catalog.templates, QString(), QString());
  QPushButton *ok = none.findChild<QPushButton *>(QStringLiteral("cmdOK"));
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(ok->isEnabled()); // nothing chosen yet
  none.accept();
  EXPECT_EQ(none.result(), QDialog::Rejected);
  EXPECT_EQ(none.chosenPath(), QString());

  // The template that fits is chosen first; the user may take another.
  patternist::ChooserWindow w(catalog.templates,
                              QStringLiteral("No template for T6420 (GUI 2.14) in ") + folder,
                              catalog.templates[1].path);
  EXPECT_TRUE(w.findChild<QPushButton *>(QStringLiteral("cmdOK"))->isEnabled());
  w.show();
  zerl::test::savePicture(w, QStringLiteral("patternist.png"));
  w.accept();
  EXPECT_EQ(w.chosenPath(), catalog.templates[1].path);
  EXPECT_TRUE(w.selectFile(QStringLiteral("qm/qm620.ini")));
  w.accept();
  EXPECT_EQ(w.chosenPath(), qm);
}

TEST_F(PatternistTest, ARunThatEndsBeforeAnsweringLeavesNoTemplate) {
  const QString zt = put(QStringLiteral("zt640.ini"), templateText("I000a\"ZT640\"b\"2.10\"", "ZT640"));
  ASSERT_TRUE(open(QStringLiteral("I000a\"ZT640\"b\"2.10\"")));
  ASSERT_EQ(GetPatternistFileName(), zt);
  // New's window cannot come up (no display the program can use): the program ends without a
  // choice, and the template of the run before must not be taken for one.
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  qputenv("QT_QPA_PLATFORM", "no-such-display");
  const bool started = RunPatternist(QStringList());
  qputenv("QT_QPA_PLATFORM", platform);
  ASSERT_TRUE(started);
  EXPECT_EQ(GetPatternistFileName(), QString());
  EXPECT_NE(GetPatternistError(), QString());
}

TEST(ShippedTemplates, LinesEndInCrLfAsEveryTemplateReaderExpects) {
  // Line ends are CR LF: a reader that ends lines only at CR would see a file of bare LFs as one
  // line, without sections.
  const QDir folder(QStringLiteral(ZERL_BUILD_DIR "/Templates"));
  const QStringList files = folder.entryList({QStringLiteral("*.ini")}, QDir::Files);
  ASSERT_GE(files.size(), 4);
  for (const QString &name : files) {
    QFile f(folder.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    const QByteArray text = f.readAll();
    int sections = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
      if (text.at(i) == '\n') {
        EXPECT_TRUE(i > 0 && text.at(i - 1) == '\r') << name.toStdString();
      }
      if (text.at(i) == '[' && (i == 0 || text.at(i - 1) == '\n' || text.at(i - 1) == '\r'))
        ++sections;
    }
    EXPECT_TRUE(text.endsWith("\r\n")) << name.toStdString();
    EXPECT_GT(sections, 4) << name.toStdString();
  }
}
