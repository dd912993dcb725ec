#include "DialogInput.h"
#include "ScriptedDialogs.h"
#include "TempConfig.h"

#include "common/AppState.h"
#include "comms/CommsState.h"
#include "setup/StatsLogic.h"
#include "setup/frmStats.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zerl;
using namespace zerl::test;

namespace {
class Stats : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetCommsState();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  }
  void TearDown() override { QLocale::setDefault(QLocale::c()); }
  static QString value(QWidget &w, int row) {
    return child<QLabel>(&w, QStringLiteral("Label2(%1)").arg(row))->text();
  }
  void logFileSetting(const char *v) {
    SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("ZerlLogFile"),
                QString::fromLatin1(v));
  }
  TempConfig config;
  ScriptedDialogs boxes;
};
} // namespace

TEST_F(Stats, TextsBeforeAnyExchangeAndAfterSome) {
  auto *w = new frmStats;
  EXPECT_EQ(w->windowTitle(), "Zerl Comms Stats");
  EXPECT_EQ(value(*w, RowTxnMin), "-");
  EXPECT_EQ(value(*w, RowTxnCount), "0");
  EXPECT_TRUE(child<QLabel>(w, "Label2(13)")->isHidden());
  EXPECT_TRUE(child<QLabel>(w, "Label1(13)")->isHidden());

  CommsState &s = commsState();
  s.StatCommands = 12;
  s.StatRetries = 3;
  s.StatTcpErrors = 1;
  s.TxnLastMs = 17;
  s.TxnCount = 12;
  s.TxnMinMs = 9;
  s.TxnMaxMs = 40;
  s.TxnAverageMs = 15;
  s.TcpLocalPort = 50123;
  s.FileTransferMs = 2345;
  // The 400 ms timer brings them in by itself.
  ASSERT_TRUE(pumpUntil([&] { return value(*w, RowCommands) == "12"; }, 3000));
  EXPECT_EQ(value(*w, RowRetries), "3");
  EXPECT_EQ(value(*w, RowTcpErrors), "1");
  EXPECT_EQ(value(*w, RowTxnLast), "17");
  EXPECT_EQ(value(*w, RowTxnMin), "9");
  EXPECT_EQ(value(*w, RowTxnMax), "40");
  EXPECT_EQ(value(*w, RowTxnAverage), "15");
  EXPECT_EQ(value(*w, RowFileTransfer), "2.345");
  EXPECT_FALSE(child<QLabel>(w, "Label2(13)")->isHidden());
  EXPECT_EQ(value(*w, RowLocalPort), "50123");
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  w->showStats();
  EXPECT_EQ(value(*w, RowFileTransfer), "2,345");
  w->close();
}

TEST_F(Stats, InstanceSuffixInTheCaption) {
  appState().InstanceSuffix = QStringLiteral(" (2)");
  frmStats w;
  EXPECT_EQ(w.windowTitle(), "Zerl Comms Stats (2)");
}

TEST(StatsText, FileTransferSecondsUseTheRegionalDecimalSign) {
  struct Case {
    qint32 ms;
    QLocale::Language lang;
    const char *text;
  } cases[] = {{2345, QLocale::English, "2.345"}, {2345, QLocale::German, "2,345"},
               {0, QLocale::German, "0"},         {12000, QLocale::English, "12"},
               {1234567, QLocale::English, "1234.567"}, {100, QLocale::French, "0,1"}};
  for (const Case &c : cases)
    EXPECT_EQ(SecondsText(c.ms, QLocale(c.lang)), QString::fromLatin1(c.text)) << c.ms;
}

TEST_F(Stats, ResetButtons) {
  CommsState &s = commsState();
  s.StatCommands = s.StatNaks = s.StatTimeouts = s.StatChecksumErrors = s.StatParityErrors =
      s.StatGeneralErrors = s.StatRetries = s.StatTcpErrors = 4;
  s.TxnCount = 5;
  s.TxnMinMs = 8;
  s.FileTransferMs = 900;
  frmStats w;
  child<QPushButton>(&w, "btnReset")->click();
  for (int row : {RowCommands, RowRetries, RowNaks, RowTimeouts, RowChecksum, RowParity,
                  RowGeneral, RowTcpErrors})
    EXPECT_EQ(value(w, row), "0") << row; // at once
  EXPECT_EQ(s.TxnCount, 5);
  child<QPushButton>(&w, "btnResetTransactionStats")->click();
  EXPECT_EQ(s.TxnCount, 0);
  EXPECT_EQ(s.FileTransferMs, 0);
  EXPECT_TRUE(pumpUntil([&] { return value(w, RowTxnMin) == "-"; }, 3000));
  EXPECT_EQ(value(w, RowFileTransfer), "0");
}

TEST_F(Stats, LogButtonShownOnlyWhenTheSettingAsks) {
  struct Case {
    const char *setting; // nullptr: absent
    bool shown;
  } cases[] = {{nullptr, false}, {"0", false}, {"1", true}, {"True", true}, {"False", false}};
  for (const Case &c : cases) {
    if (c.setting) logFileSetting(c.setting);
    frmStats w;
    EXPECT_EQ(!child<QPushButton>(&w, "Command1")->isHidden(), c.shown) << (c.setting ? c.setting : "absent");
  }
}

TEST_F(Stats, LogCommsStartsThroughTheSaveDialogAndStops) {
  logFileSetting("1");
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("link.txt"));
  {
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
  }
  frmStats w;
  auto *log = child<QPushButton>(&w, "Command1");
  EXPECT_EQ(log->text(), "Log Comms");

  boxes.fileAnswers.push_back(ScriptedDialogs::accept(path));
  log->click();
  ASSERT_EQ(boxes.count(DialogCall::Save), 1);
  const FileDialogRequest &req = boxes.calls.last().request;
  EXPECT_EQ(req.title, "Save Log As");
  EXPECT_EQ(req.filter, "Log files (*.txt) |*.txt|All files (*.*)|*.*");
  EXPECT_EQ(req.filterIndex, 1);
  EXPECT_EQ(req.defaultExt, "txt");
  EXPECT_TRUE(req.fileName.isEmpty());
  EXPECT_TRUE(req.overwritePrompt);
  EXPECT_TRUE(commsState().CommsLogOpen);
  EXPECT_EQ(log->text(), "Logging");
  EXPECT_EQ(QFileInfo(path).size(), 0); // emptied
  EXPECT_EQ(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Data Path")),
            QDir(dir.path()).absolutePath());

  log->click();
  EXPECT_FALSE(commsState().CommsLogOpen);
  EXPECT_EQ(log->text(), "Log Comms");

  // The next start begins in the folder chosen last.
  log->click(); // the plan is empty: Cancel
  EXPECT_EQ(boxes.calls.last().request.initialDir, QDir(dir.path()).absolutePath());
  EXPECT_FALSE(commsState().CommsLogOpen);
  EXPECT_EQ(log->text(), "Log Comms");

  // A file that cannot be written leaves the log off, without a message.
  boxes.fileAnswers.push_back(ScriptedDialogs::accept(dir.filePath(QStringLiteral("no/such/dir/x.txt"))));
  log->click();
  EXPECT_FALSE(commsState().CommsLogOpen);
  EXPECT_EQ(log->text(), "Log Comms");
  EXPECT_EQ(boxes.count(DialogCall::Message), 0);
}

TEST_F(Stats, ClosingTheWindowEndsTheLog) {
  logFileSetting("1");
  QTemporaryDir dir;
  QPointer<frmStats> w = new frmStats;
  w->show();
  boxes.fileAnswers.push_back(ScriptedDialogs::accept(dir.filePath(QStringLiteral("l.txt"))));
  child<QPushButton>(w, "Command1")->click();
  ASSERT_TRUE(commsState().CommsLogOpen);
  w->close();
  EXPECT_FALSE(commsState().CommsLogOpen);
  EXPECT_TRUE(pumpUntil([&] { return w.isNull(); }, 2000)); // unloaded
  // A new window starts with the log off.
  frmStats again;
  EXPECT_EQ(child<QPushButton>(&again, "Command1")->text(), "Log Comms");
}
