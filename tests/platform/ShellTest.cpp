#include "TempConfig.h"
#include "platform/ShellRoutines.h"
#include "platform/cRegistry.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zerl;

namespace {
const QString kHelper = QStringLiteral(ZERL_TEST_HELPER);
}

TEST(ShellRoutines, CommandLineSplitTable) {
  struct Case {
    const char *line;
    const char *program;
    QStringList args;
  } cases[] = {
      {"/opt/tool/run", "/opt/tool/run", {}},
      {"\"/opt/my tool/run\" -a  \"b c\"\t d", "/opt/my tool/run", {"-a", "b c", "d"}},
      {"run x\"y z\"w", "run", {"xy zw"}},
      {"run \"\" ; rm -rf x", "run", {"", ";", "rm", "-rf", "x"}},
      {"run $(echo hi) `id` a|b", "run", {"$(echo", "hi)", "`id`", "a|b"}},
      {"  ", "", {}},
  };
  for (const auto &c : cases) {
    const CommandLine cl = SplitCommandLine(QString::fromLatin1(c.line));
    EXPECT_EQ(cl.program, c.program) << c.line;
    EXPECT_EQ(cl.arguments, c.args) << c.line;
  }
}

TEST(ShellRoutines, MissingProgramFailsAtOnce) {
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(RunAndWait("/nonexistent/zerl-no-such-program --flag"));
  EXPECT_FALSE(RunAndWait("\"/nonexistent/with blank/prog\""));
  EXPECT_FALSE(RunAndWait(""));
  EXPECT_LT(t.elapsed(), 2000);
}

TEST(ShellRoutines, WaitKeepsTheCallersTimerRunning) {
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(100);
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(RunAndWait("/bin/sleep 3"));
  const qint64 ms = t.elapsed();
  EXPECT_GE(ms, 2900);
  EXPECT_LT(ms, 10000);
  EXPECT_GE(ticks, 15) << "the caller's timer starved during the wait";
}

TEST(ShellRoutines, ChildOutputCannotStallIt) {
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(RunAndWait(kHelper + " spew 8"));
  EXPECT_LT(t.elapsed(), 30000);
}

TEST(ShellRoutines, ChildWritesAValueTheNextReadSees) {
  test::TempConfig cfg;
  cRegistry reg;
  reg.ClassKey = HKEY_CURRENT_USER;
  reg.SectionKey = QStringLiteral("Software\\Maker\\Answers");
  reg.ValueKey = QStringLiteral("TemplateFile");
  EXPECT_FALSE(reg.Value().isValid());
  ASSERT_TRUE(RunAndWait("\"" + kHelper +
                         "\" hive-write 80000001 Software\\Maker\\Answers TemplateFile 1 "
                         "\"/tmp/a template.ini\""));
  EXPECT_EQ(reg.Value(), "/tmp/a template.ini");
  ASSERT_TRUE(RunAndWait(kHelper + " hive-write 80000001 Software\\Maker\\Answers TemplateFile 1 "
                                   "second"));
  EXPECT_EQ(reg.Value(), "second") << "the same object must not cache";
}

TEST(ShellRoutines, WebPageGetsTheSchemeAndDeviceManagerHook) {
  QList<QUrl> opened;
  shellHooks().openUrl = [&](const QUrl &u) {
    opened << u;
    return u.host() != QLatin1String("refused.example");
  };
  struct Case {
    const char *address, *url;
    bool ok;
  } cases[] = {{"www.example.com/help", "http://www.example.com/help", true},
               {"HTTP://Example.com/A", "http://example.com/A", true},
               {"https://example.com/x", "https://example.com/x", true},
               {"refused.example", "http://refused.example", false}};
  for (const auto &c : cases) {
    opened.clear();
    EXPECT_EQ(OpenWebPage(QString::fromLatin1(c.address)), c.ok) << c.address;
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toString(), c.url) << c.address;
  }
  OpenDeviceManager(); // nothing installed: nothing happens
  int calls = 0;
  shellHooks().deviceManager = [&] { ++calls; };
  OpenDeviceManager();
  EXPECT_EQ(calls, 1);
  resetShellHooks();
}
