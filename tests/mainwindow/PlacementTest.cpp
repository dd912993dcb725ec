#include "MainWindowFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/Utilities.h"
#include "mainwindow/MMonitors.h"
#include "mainwindow/RunningCopies.h"
#include "platform/Colors.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

using namespace zerl;
using namespace zerl::test;

namespace {
// Polls a condition that no event of ours announces (another process's files).
bool pollUntil(const std::function<bool()> &done, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 20) {
    if (done()) return true;
    pumpFor(20);
  }
  return done();
}
} // namespace

TEST(Placement, RectangleRule) {
  const WinRect screen{0, 0, 1920, 1080};
  struct Case {
    const char *name;
    WinRect window;
    bool acceptPartly;
    qint16 result;
    WinRect after;
  };
  const Case cases[] = {
      {"inside", {100, 100, 548, 480}, true, 0, {100, 100, 548, 480}},
      {"wholly right of the monitor", {2000, 100, 2448, 480}, true, -1, {1472, 100, 1920, 480}},
      {"wholly below and left", {-900, 1200, -452, 1580}, true, -1, {0, 700, 448, 1080}},
      {"one pixel overlap kept", {1919, 100, 2367, 480}, true, 0, {1919, 100, 2367, 480}},
      {"one pixel overlap shifted when not accepted", {1919, 100, 2367, 480}, false, -1,
       {1472, 100, 1920, 480}},
      {"wider and taller than the screen", {-50, -50, 2950, 1350}, false, -1, {0, 0, 3000, 1400}},
      {"touching the right edge is outside", {1920, 0, 2368, 380}, true, -1, {1472, 0, 1920, 380}},
  };
  for (const Case &c : cases) {
    WinRect w = c.window;
    EXPECT_EQ(KeepRectOnScreen(w, screen, c.acceptPartly), c.result) << c.name;
    EXPECT_EQ(w, c.after) << c.name;
  }
}

TEST(Placement, CountFindsTheLowestWindowWithTheCaption) {
  TempRuntimeDir runtime;
  resetMainWindowState();
  QWidget a, b, c, other;
  for (QWidget *w : {&a, &b, &c}) w->setWindowTitle("Zerl Utility vTest");
  other.setWindowTitle("Zerl Utility vTest (2)");
  a.setGeometry(10, 100, 200, 100);
  b.setGeometry(20, 300, 200, 100);
  c.setGeometry(30, 200, 200, 100);
  other.setGeometry(40, 500, 200, 100);
  EXPECT_EQ(CountWindowsWithTitle("Zerl Utility vTest", true), 3) << "hidden windows count";
  EXPECT_EQ(TwinWindowRect().Top, 300);
  EXPECT_EQ(TwinWindowRect().Left, 20);
  EXPECT_EQ(CountWindowsWithTitle("Zerl Utility vTest", false), 4);
  EXPECT_EQ(TwinWindowRect().Top, 500);
  EXPECT_EQ(CountWindowsWithTitle("Nothing like it", true), 0);
  EXPECT_EQ(TwinWindowRect().Top, 0);
  EXPECT_EQ(TwinWindowRect().Left, 0);
  resetMainWindowState();
}

TEST(RunningCopies, FolderIsPrivateAndStaleEntriesAreDropped) {
  TempRuntimeDir runtime;
  const QString dir = runtime.path() + "/zerl-utility";
  ASSERT_TRUE(QDir().mkpath(dir));
  ::chmod(QFile::encodeName(dir).constData(), 0755);
  ASSERT_EQ(RunningCopiesDir(), dir);
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Process 1 lives, but started at another time than the entry says; 99999999 never lived.
  for (const char *name : {"1.copy", "99999999.copy"}) {
    QFile f(dir + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12345\nZerl Utility vTest\n1 2 3 4\n");
  }
  ASSERT_TRUE(PublishRunningCopy("Zerl Utility vTest", WinRect{1, 2, 3, 4}));
  EXPECT_TRUE(OtherRunningCopies().isEmpty()) << "own entry or stale entries were counted";
  EXPECT_FALSE(QFile::exists(dir + "/99999999.copy"));
  EXPECT_FALSE(QFile::exists(dir + "/1.copy"));
  WithdrawRunningCopy();
  EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
}

TEST_F(MainWindowTest, SecondCopyOpensBelowAndRightOfTheFirst) {
  // The first copy is the program itself, with settings of its own.
  QTemporaryDir otherConfig;
  qputenv("ZERL_CONFIG_DIR", otherConfig.path().toLocal8Bit());
  SaveSetting("Zerl", "Startup", "startupLeft", "3000");
  SaveSetting("Zerl", "Startup", "startupTop", "4500");
  qputenv("ZERL_CONFIG_DIR", config.path().toLocal8Bit());
  SaveSetting("Zerl", "Startup", "startupLeft", "0");
  SaveSetting("Zerl", "Startup", "startupTop", "0");

  QProcess first;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZERL_CONFIG_DIR", otherConfig.path());
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("QT_QPA_PLATFORM", "offscreen");
  first.setProcessEnvironment(env);
  first.start(QStringLiteral(ZERL_BUILD_DIR) + "/zerl-utility", {});
  ASSERT_TRUE(first.waitForStarted(5000));
  const QString entry = runtime.path() + QStringLiteral("/zerl-utility/%1.copy").arg(first.processId());
  ASSERT_TRUE(pollUntil([&] { return QFile::exists(entry); }, 10000)) << "the first copy never registered";
  ASSERT_TRUE(pollUntil([&] { return !OtherRunningCopies().isEmpty(); }, 10000));
  pumpFor(300); // let its show settle: the frame may move it by its margins once
  const WinRect firstRect = OtherRunningCopies().first().normalRect;
  EXPECT_NEAR(firstRect.Left, 200, 4);
  EXPECT_NEAR(firstRect.Top, 300, 4);

  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  // 310 twips are 21 pixels; the offscreen frame margins may shift the shown frame by a few.
  const QPoint expected(twipsToPx(firstRect.Left * 15 + 310), twipsToPx(firstRect.Top * 15 + 310));
  EXPECT_LE((f.pos() - expected).manhattanLength(), 6) << "placed at " << f.x() << "," << f.y();
  EXPECT_GT(f.x(), firstRect.Left + 15);
  EXPECT_GT(f.y(), firstRect.Top + 15);

  // The first copy ends through its shut-down on SIGTERM: position saved, entry withdrawn.
  first.terminate();
  ASSERT_TRUE(first.waitForFinished(10000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(first.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(entry));
  qputenv("ZERL_CONFIG_DIR", otherConfig.path().toLocal8Bit());
  EXPECT_EQ(GetSetting("Zerl", "Startup", "startupLeft"), "3000");
  EXPECT_NE(GetSetting("Zerl", "Startup", "btnOption"), "");
  qputenv("ZERL_CONFIG_DIR", config.path().toLocal8Bit());
}

// ---- Two monitors side by side (1920x1080 and a smaller 1280x720 to its right) ----
// Run in a child process, because the screens are fixed when the application starts.

namespace {
// The state and start time fields of /proc/<pid>/stat.
std::pair<QByteArray, QByteArray> stateAndStart(qint64 pid) {
  QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray all = f.readAll();
  const QList<QByteArray> fields = all.mid(all.lastIndexOf(')') + 2).split(' ');
  return fields.size() > 19 ? std::pair{fields.at(0), fields.at(19)} : std::pair<QByteArray, QByteArray>{};
}
} // namespace

TEST_F(MainWindowTest, OnlyALiveCopyOnThisDisplayIsATwin) {
  // A restart must go back to the stored position whatever else this user has running: a copy
  // in another session (another display), or one that has ended but is not yet reaped.
  const QString caption = QStringLiteral("Zerl Utility v") + GetVersionString();

  QProcess live;
  live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
  ASSERT_TRUE(live.waitForStarted(5000));
  const pid_t zombie = ::fork();
  ASSERT_GE(zombie, 0);
  if (zombie == 0) ::_exit(0);
  ASSERT_TRUE(pollUntil([&] { return stateAndStart(zombie).first == "Z"; }, 10000));

  struct Case {
    const char *what;
    qint64 pid;
    QString display;
    bool twin;
  } cases[] = {
      {"a live copy on this display", live.processId(), RunningCopyDisplay(), true},
      {"a live copy on another display", live.processId(), QStringLiteral("xcb :999"), false},
      {"an ended copy not yet reaped", zombie, RunningCopyDisplay(), false},
  };
  const QString dir = RunningCopiesDir();
  ASSERT_FALSE(dir.isEmpty());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QFile f(dir + QStringLiteral("/%1.copy").arg(c.pid));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stateAndStart(c.pid).second + '\n' + caption.toUtf8() + "\n600 500 1048 880\n" +
            c.display.toUtf8() + '\n');
    f.close();

    SaveSetting("Zerl", "Startup", "startupLeft", "3000");
    SaveSetting("Zerl", "Startup", "startupTop", "4500");
    resetAppState();
    resetDeviceState();
    resetCommsState();
    resetMainWindowState();
    Form1 &form1 = makeForm();
    ASSERT_TRUE(form1.Form_Load(QStringList{}));
    ASSERT_EQ(form1.windowTitle(), caption);
    const QPoint expected = c.twin ? QPoint(621, 521) : QPoint(200, 300);
    EXPECT_LE((form1.pos() - expected).manhattanLength(), 6) << "placed at " << form1.x() << "," << form1.y();
    form.reset();
    QFile::remove(f.fileName());
  }
  live.kill();
  live.waitForFinished(5000);
  ::waitpid(zombie, nullptr, 0);
}

TEST(DISABLED_TwoScreens, MonitorListAndPlacement) {
  if (qEnvironmentVariable("ZERL_TWO_SCREEN_CHILD") != "1") GTEST_SKIP() << "runs in the child";
  resetMainWindowState();
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  const auto &list = MonitorList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]->Device(), "Virtual");
  EXPECT_EQ(list[0]->Width(), 3200);
  EXPECT_EQ(list[0]->Height(), 1080);
  EXPECT_TRUE(list[1]->Primary());
  EXPECT_FALSE(list[2]->Primary());
  EXPECT_EQ(list[2]->Left(), 1920);
  EXPECT_EQ(list[2]->Height(), 720);
  list[2]->setPixelsToTwips(true);
  EXPECT_EQ(list[2]->Left(), 1920 * 15);
  list[2]->setPixelsToTwips(false);

  struct Case {
    const char *name;
    QPoint at;
    bool accept;
    QPoint expected;
  };
  const Case cases[] = {
      {"on the second monitor", {2200, 100}, true, {2200, 100}},
      {"in the gap below the smaller monitor", {2200, 800}, true, {2200, 800}},
      {"beyond the right monitor", {3500, 100}, true, {3200 - 448, 100}},
      {"below both", {100, 1500}, true, {100, 1080 - 380}},
      {"one pixel on the screen", {3199, 100}, true, {3199, 100}},
      {"one pixel on, not accepted", {3199, 100}, false, {3200 - 448, 100}},
  };
  for (const Case &c : cases) {
    QWidget w;
    w.setGeometry(QRect(c.at, QSize(448, 380)));
    KeepWindowOnScreen(&w, c.accept, true);
    EXPECT_EQ(w.frameGeometry().topLeft(), c.expected) << c.name;
  }
}

TEST(DISABLED_TwoScreens, StoredPositionOffEveryMonitorIsShiftedOnToTheScreen) {
  if (qEnvironmentVariable("ZERL_TWO_SCREEN_CHILD") != "1") GTEST_SKIP() << "runs in the child";
  TempConfig config;
  TempRuntimeDir runtime;
  ScriptedDialogs dialogs;
  resetAppState();
  resetMainWindowState();
  SaveSetting("Zerl", "Startup", "startupLeft", QString::number(5000 * 15));
  SaveSetting("Zerl", "Startup", "startupTop", QString::number(2000 * 15));
  Form1 f;
  f.setEndProcess([] {});
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  // Shifted before it was shown, when its frame was not known yet: it lies on the screen but for
  // the frame's few pixels.
  const QRect fg = f.frameGeometry();
  const QRect onScreen = QRect(0, 0, 3200, 1080).intersected(fg);
  EXPECT_GE(onScreen.width(), fg.width() - 8) << fg.x();
  EXPECT_GE(onScreen.height(), fg.height() - 8) << fg.y();
  f.close();
}

TEST(Placement, TwoScreenConfiguration) {
  if (qEnvironmentVariable("ZERL_TWO_SCREEN_CHILD") == "1") GTEST_SKIP();
  QTemporaryDir dir;
  QJsonArray screens;
  auto screen = [](const char *name, int x, int w, int h) {
    return QJsonObject{{"name", name}, {"x", x}, {"y", 0}, {"width", w}, {"height", h},
                       {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1}};
  };
  screens.append(screen("Left", 0, 1920, 1080));
  screens.append(screen("Right", 1920, 1280, 720));
  const QString cfg = dir.filePath("screens.json");
  QFile f(cfg);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QJsonDocument(QJsonObject{{"screens", screens}}).toJson());
  f.close();

  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("ZERL_TWO_SCREEN_CHILD", "1");
  env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + cfg);
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=DISABLED_TwoScreens.*", "-platform", "offscreen:configfile=" + cfg});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 2 tests")) << out.toStdString();
  EXPECT_FALSE(out.contains("SKIPPED")) << out.toStdString();
}
