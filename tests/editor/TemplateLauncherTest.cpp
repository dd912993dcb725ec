// The template program's contract: arguments, the repeated run with "/v", the registry answers.
#include "EditorFixture.h"
#include "TempConfig.h"

#include "editor/TemplateLauncher.h"
#include "platform/SettingsStore.h"
#include "platform/cRegistry.h"

#include <QDir>
#include <QFile>

using namespace zerl;
using namespace zerl::test;

namespace {

void setAnswer(const char *name, const QString &value) {
  cRegistry reg;
  reg.setValueEx(HKEY_CURRENT_USER, QStringLiteral("Software\\Tavrick\\Patternist3"),
                 QString::fromLatin1(name), REG_SZ, QString(), value);
}

struct ProgramRun {
  QString program;
  QStringList arguments;
};

class LauncherTest : public ::testing::Test {
protected:
  void SetUp() override {
    resetTemplateProgramHooks();
    templateProgramHooks().run = [this](const QString &program, const QStringList &args) {
      runs.append({program, args});
      if (answers.empty()) return started;
      const QString a = answers.front();
      answers.pop_front();
      setAnswer("fName", a);
      return started;
    };
  }
  void TearDown() override { resetTemplateProgramHooks(); }

  TempConfig config;
  ScriptedDialogs dialogs;
  QList<ProgramRun> runs;
  std::deque<QString> answers; // fName written by each run
  bool started = true;
};

} // namespace

TEST_F(LauncherTest, ArgumentsKeepTheInstrumentLineWhole) {
  // Blanks and quotes in a name from a file stay inside the one config argument.
  const QString line = QStringLiteral("I000a\"DL 40 \\\"x\\\" -rf\"b2.10");
  EXPECT_EQ(PatternistArguments(line, QString(), false),
            QStringList{QStringLiteral("config=a\\\"DL 40 \\\\\"x\\\\\" -rf\\\"b2.10")});
  EXPECT_EQ(PatternistArguments(line, QStringLiteral("L_G"), true),
            (QStringList{QStringLiteral("config=a\\\"DL 40 \\\\\"x\\\\\" -rf\\\"b2.10"),
                         QStringLiteral("language=L_G"), QStringLiteral("vswitch=TVK_CFG")}));
  EXPECT_EQ(PatternistArguments(QStringLiteral("I0"), QString(), false),
            QStringList{QStringLiteral("config=")});
}

TEST_F(LauncherTest, EmptyAnswerWithArgumentsRunsOnceMoreWithV) {
  SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Platform"), QStringLiteral("ProgramFilesDir"),
              QStringLiteral("/srv/programs"));
  answers = {QString(), QStringLiteral("/t/dl40.ini")};
  ASSERT_TRUE(RunPatternist({QStringLiteral("config=a1")}));
  ASSERT_EQ(runs.size(), 2);
  EXPECT_EQ(runs[0].program, QStringLiteral("/srv/programs/Tavrick/Patternist 3/Patternist3.exe"));
  EXPECT_EQ(runs[0].arguments, QStringList{QStringLiteral("config=a1")});
  EXPECT_EQ(runs[1].arguments, (QStringList{QStringLiteral("config=a1"), QStringLiteral("/v")}));
  EXPECT_EQ(GetPatternistFileName(), QStringLiteral("/t/dl40.ini"));

  // A run that gives a template at once is not repeated; one without arguments never is.
  runs.clear();
  answers = {QStringLiteral("/t/a.ini")};
  ASSERT_TRUE(RunPatternist({QStringLiteral("config=a1")}));
  EXPECT_EQ(runs.size(), 1);
  runs.clear();
  answers = {QString()};
  ASSERT_TRUE(RunPatternist({}));
  EXPECT_EQ(runs.size(), 1);
}

TEST_F(LauncherTest, ProgramThatCannotStartIsNotRunAgain) {
  started = false;
  EXPECT_FALSE(RunPatternist({QStringLiteral("config=a1")}));
  EXPECT_EQ(runs.size(), 1);
}

TEST_F(LauncherTest, ErrorTextIsReportedOnlyWithoutTemplate) {
  struct Case {
    const char *fName, *error;
    bool shown;
  };
  for (const Case c :
       {Case{"", "Model unknown", true}, Case{"/t/a.ini", "stale", false}, Case{"", "", false}}) {
    dialogs.calls.clear();
    setAnswer("fName", QString::fromLatin1(c.fName));
    setAnswer("error", QString::fromLatin1(c.error));
    ReportPatternistResult();
    if (c.shown) {
      ASSERT_EQ(dialogs.calls.size(), 1) << c.error;
      EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("Template creation error\r\nModel unknown"));
      EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
    } else {
      EXPECT_TRUE(dialogs.calls.isEmpty()) << c.fName << c.error;
    }
  }
}

TEST_F(LauncherTest, RealProgramGetsEachArgumentAsOneWord) {
  resetTemplateProgramHooks();
  // A stand-in program that writes its first argument back as the answer.
  QTemporaryDir dir;
  const QString folder = dir.path() + QStringLiteral("/Tavrick/Patternist 3");
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile script(folder + QStringLiteral("/Patternist3.exe"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("#!/bin/sh\nexec '" ZERL_TEST_HELPER
               "' hive-write 80000001 'Software\\Tavrick\\Patternist3' fName 1 \"$1\"\n");
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Platform"), QStringLiteral("ProgramFilesDir"),
              dir.path());
  const QString arg = QStringLiteral("config=a\"DL 40; rm x\"b2");
  ASSERT_TRUE(RunPatternist({arg, QStringLiteral("language=L_E")}));
  EXPECT_EQ(GetPatternistFileName(), arg);
}
