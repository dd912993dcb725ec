#include "mainwindow/StartupDecision.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace zerl;

namespace {

StartupDecision decide(const QStringList &words) {
  std::array<QString, 11> words11;
  for (int i = 0; i < words.size() && i < 10; ++i) words11[i + 1] = words[i];
  return DecideStartup(words11, qint16(qMin(10, int(words.size()))));
}

struct Case {
  const char *name;
  QStringList words;
  StartupAction action;
  const char *appName;
  const char *suffix;
  bool configMode;
  const char *pending;
  int actingSlot;
};

} // namespace

TEST(StartupDecision, WordsToActions) {
  const QString quoted = QStringLiteral("\"/home/Ann/My Data/Probe A.TAV\"");
  const Case cases[] = {
      {"no words", {}, StartupAction::ShowMain, "Zerl", "", false, "", -1},
      {"last instance word wins", {"3", "2"}, StartupAction::ShowMain, "Zerl2", " (2)", false, "", -1},
      {"instance 4 with a tool", {"4", "script"}, StartupAction::ScriptTool, "Zerl4", " (4)", false, "", 2},
      {"tvkcfg then datalog", {"TVKCFG", "datalog"}, StartupAction::DataLogger, "Zerl", "", true, "", 2},
      {"tvkcfg alone", {"tvkcfg"}, StartupAction::ConfigEditor, "Zerl", "", true, "", -1},
      {"quoted data file keeps its case", {quoted}, StartupAction::EditorFile, "Zerl", "", false,
       "/home/Ann/My Data/Probe A.TAV", 1},
      {"autorun script", {"x.tavs"}, StartupAction::ScriptFile, "Zerl", "", false, "x.tavs", 1},
      {"first acting word wins", {"flash", "script"}, StartupAction::FlashUpdate, "Zerl", "", false, "", 1},
      {"configuration file goes to the editor", {"a.tavc"}, StartupAction::EditorFile, "Zerl", "", false,
       "a.tavc", 1},
      {"capital extension qualifies", {"Old.TAVS"}, StartupAction::ScriptFile, "Zerl", "", false, "Old.TAVS", 1},
      {"tvkcfg after the acting word is not seen", {"datalog", "tvkcfg"}, StartupAction::DataLogger, "Zerl",
       "", false, "", 1},
      {"other words are skipped", {"begin", "Datalog"}, StartupAction::DataLogger, "Zerl", "", false, "", 2},
      {"instance word after the acting word still names the copy", {"script", "3"}, StartupAction::ScriptTool,
       "Zerl3", " (3)", false, "", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const StartupDecision d = decide(c.words);
    EXPECT_EQ(d.action, c.action);
    EXPECT_EQ(d.settingsAppName, QString::fromLatin1(c.appName));
    EXPECT_EQ(d.instanceSuffix, QString::fromLatin1(c.suffix));
    EXPECT_EQ(d.configMode, c.configMode);
    EXPECT_EQ(d.pendingDataFile, QString::fromUtf8(c.pending));
    EXPECT_EQ(d.actingSlot, c.actingSlot);
    EXPECT_EQ(d.argCount, c.words.size());
  }
}

TEST(StartupDecision, ToolsSeeTheWordsLowerCased) {
  const StartupDecision d = decide({"DataLog", "BEGIN", "\"C:/X.Tav\""});
  EXPECT_EQ(d.args[1], "datalog");
  EXPECT_EQ(d.args[2], "begin");
  EXPECT_EQ(d.args[3], "\"c:/x.tav\"");
  EXPECT_TRUE(d.args[0].isEmpty());
}
