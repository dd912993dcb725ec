#include "platform/Colors.h"
#include "platform/InputFiles.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"
#include "platform/WholeFiles.h"
#include "TempConfig.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace zerl;

TEST(Pump, PumpUntilDeliversTimerEventsAndStopsAtThePredicate) {
  bool fired = false;
  QTimer::singleShot(30, [&] { fired = true; });
  QElapsedTimer t;
  t.start();
  EXPECT_TRUE(pumpUntil([&] { return fired; }, 2000));
  EXPECT_LT(t.elapsed(), 1500);
}

TEST(Pump, PumpUntilTimesOutWithoutSpinning) {
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(pumpUntil([] { return false; }, 100));
  EXPECT_GE(t.elapsed(), 95);
  EXPECT_LT(t.elapsed(), 1000);
}

TEST(Clock, ElapsedAcrossTheWrap) {
  quint32 now = 5;
  setTickSource([&] { return now; });
  // Started 10 ms before the 31-bit clock passed 2147483647 and began again at 0: one more.
  EXPECT_EQ(ElapsedMs(0x7FFFFFFF - 9), 15 + 1);
  now = 100;
  EXPECT_EQ(ElapsedMs(40), 60);
  setTickSource({});
}

TEST(Numbers, LeadingNumberTable) {
  struct Case {
    const char *text;
    double value;
  } cases[] = {{"  42abc", 42}, {"-3.5", -3.5}, {"1e3", 1000}, {"250ms", 250}, {"abc", 0},
               {"", 0},         {"+.5", 0.5},   {"2e", 2},     {"7.", 7}};
  for (const auto &c : cases) EXPECT_DOUBLE_EQ(ReadLeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text;
  EXPECT_EQ(ToInt16(2.5), 2);
  EXPECT_EQ(ToInt16(3.5), 4);
  EXPECT_EQ(ToInt16(-2.5), -2);
  EXPECT_EQ(ToInt16(1e9), 32767);
  EXPECT_EQ(ToInt32(-1e12), INT32_MIN);
  EXPECT_TRUE(ReadTruth("TRUE"));
  EXPECT_FALSE(ReadTruth("false", true));
  EXPECT_TRUE(ReadTruth("-1"));
  EXPECT_FALSE(ReadTruth("0", true));
  EXPECT_TRUE(ReadTruth("junk", true));
}

TEST(Colors, BgrAndTwips) {
  EXPECT_EQ(colorFromBgr(0xC00000), QColor(0, 0, 0xC0));
  EXPECT_EQ(bgrFromColor(QColor(1, 2, 3)), 0x030201u);
  EXPECT_EQ(parseBgrText("&HC00000", 0), 0xC00000u);
  EXPECT_EQ(twipsToPx(1440), 96);
  // Neighbours meet when edges are converted.
  const QRect a = twipsRectToPx(0, 0, 1000, 100), b = twipsRectToPx(1000, 0, 1000, 100);
  EXPECT_EQ(a.right() + 1, b.left());
}

TEST(SettingsStore, KeysCompareWithoutCaseAndValuesStayVerbatim) {
  test::TempConfig cfg;
  EXPECT_FALSE(FindSetting("Zerl", "Startup", "CurrentDevice").has_value());
  ASSERT_TRUE(SaveSetting("Zerl", "Startup", "CurrentDevice", "3"));
  EXPECT_EQ(GetSetting("Zerl", "startup", "currentDevice"), "3");
  const QString odd = QStringLiteral(" a,b\\c  \"q\" ");
  SaveSetting("Zerl", "Startup", "Odd", odd);
  EXPECT_EQ(GetSetting("Zerl", "Startup", "Odd"), odd);
  SaveSetting("Zerl", "Startup", "Empty", "");
  EXPECT_TRUE(FindSetting("Zerl", "Startup", "Empty").has_value());
  EXPECT_EQ(GetSetting("Zerl", "Startup", "Missing", "dflt"), "dflt");
  // A write under another spelling keeps the stored one.
  SaveSetting("Zerl", "STARTUP", "currentdevice", "4");
  QFile f(settingsFilePath("Zerl"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  EXPECT_TRUE(text.contains("CurrentDevice=4\r\n")) << text.constData();
  EXPECT_TRUE(DeleteSetting("Zerl", "Startup", "CURRENTDEVICE"));
  EXPECT_FALSE(FindSetting("Zerl", "Startup", "CurrentDevice").has_value());
  // Separate application names are separate files.
  EXPECT_FALSE(FindSetting("Zerl2", "Startup", "Odd").has_value());
}

TEST(SettingsStore, EveryReadSeesAChangeMadeBehindItsBack) {
  // Lookups keep the last file they parsed: a file rewritten by another copy, even to the same
  // size, must be read afresh, and a removed one forgotten.
  test::TempConfig cfg;
  ASSERT_TRUE(SaveSetting("Zerl", "Startup", "CurrentDevice", "3"));
  EXPECT_EQ(GetSetting("Zerl", "Startup", "CurrentDevice"), "3");
  for (const QByteArray text : {QByteArray("[Startup]\r\nCurrentDevice=7\r\n"),
                                QByteArray("[Startup]\r\nCurrentDevicf=7\r\n")}) {
    QFile f(settingsFilePath("Zerl"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    EXPECT_EQ(GetSetting("Zerl", "Startup", "CurrentDevice", "none"),
              text.contains("Devicf") ? "none" : "7");
  }
  ASSERT_TRUE(QFile::remove(settingsFilePath("Zerl")));
  EXPECT_FALSE(FindSetting("Zerl", "Startup", "CurrentDevicf").has_value());
}

TEST(WholeFiles, InMemoryTheStoreTouchesNoFile) {
  test::TempConfig cfg;
  UseMemoryFiles(true);
  ASSERT_TRUE(SaveSetting("Zerl", "Startup", "CurrentDevice", "5"));
  EXPECT_EQ(GetSetting("Zerl", "Startup", "CurrentDevice"), "5");
  EXPECT_TRUE(WholeFileExists(settingsFilePath("Zerl")));
  EXPECT_FALSE(QFileInfo::exists(settingsFilePath("Zerl")));
  EXPECT_TRUE(QDir(settingsDir()).entryList(QDir::Files).isEmpty());
  // Switching back empties the table: nothing of it is found on disk.
  UseMemoryFiles(false);
  EXPECT_FALSE(FindSetting("Zerl", "Startup", "CurrentDevice").has_value());
}

// A file the program cannot write says why in the words a plain QFile open uses, so callers show
// the same message they always did; a FIFO is refused with its own message. A path under a
// regular file stands for a folder the user may not write to (the tests may run as root, who
// may write anywhere).
TEST(OutputFiles, AFailedOpenSaysWhyAsAPlainOpenWould) {
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain.txt"));
  {
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  struct Case {
    const char *what;
    QString path;
    OutputFileOpen result;
    QString reason;
  };
  const Case cases[] = {
      {"missing folder", dir.filePath(QStringLiteral("no/such/x.csv")), OutputFileOpen::Failed,
       QStringLiteral("No such file or directory")},
      {"under a regular file", plain + QStringLiteral("/x.csv"), OutputFileOpen::Failed,
       QStringLiteral("Not a directory")},
      {"a folder", dir.path(), OutputFileOpen::Failed, QStringLiteral("Is a directory")},
      {"a FIFO", fifo, OutputFileOpen::NotRegular,
       QStringLiteral("Cannot write ") + fifo + QStringLiteral(": it is not a regular file.")},
  };
  for (const Case &c : cases) {
    for (bool append : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (append ? ", append" : ", replace"));
      QFile f;
      QString reason = QStringLiteral("untouched");
      EXPECT_EQ(OpenOutputFile(f, c.path, append, false, &reason), c.result);
      EXPECT_FALSE(f.isOpen());
      EXPECT_EQ(reason, c.reason);
      if (c.result != OutputFileOpen::Failed) continue;
      QFile plainOpen(c.path);
      EXPECT_FALSE(plainOpen.open(QIODevice::WriteOnly | (append ? QIODevice::Append : QIODevice::Truncate)));
      EXPECT_EQ(reason, plainOpen.errorString());
    }
  }
  // Opened: the reason is left as it was.
  QFile f;
  QString reason = QStringLiteral("untouched");
  EXPECT_EQ(OpenOutputFile(f, plain, true, false, &reason), OutputFileOpen::Ok);
  EXPECT_EQ(reason, QStringLiteral("untouched"));
}
