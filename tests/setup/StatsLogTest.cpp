// The raw comms log started from the statistics window, with real exchanges against the
// simulated instrument on 127.0.0.1.
#include "DialogInput.h"
#include "ScriptedDialogs.h"
#include "TempConfig.h"

#include "common/AppState.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "setup/frmStats.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A FIFO chosen as the log would hold the program in the open until something reads it: it is
// refused with the reason. A reader opens the FIFO after 4 s, so a blocking open shows as a
// failed test instead of a hung one. Any other file that cannot be made leaves the log off, as
// it always did.
TEST(StatsLog, OnlyARegularFileBecomesTheLog) {
  using namespace zerl;
  using namespace zerl::test;
  TempConfig config;
  ScriptedDialogs boxes;
  resetAppState();
  resetCommsState();
  resetLinkHost();
  QTemporaryDir dir;
  const QString fifo = dir.filePath(QStringLiteral("comms.txt"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  std::thread reader([fifo] {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  auto *w = new frmStats;
  auto *log = child<QPushButton>(w, "Command1");
  boxes.fileAnswers.push_back(ScriptedDialogs::accept(fifo));
  log->click();
  EXPECT_FALSE(commsState().CommsLogOpen);
  EXPECT_EQ(boxes.messages(), QStringList{QStringLiteral("Cannot write ") + fifo +
                                          QStringLiteral(": it is not a regular file.")});
  reader.join();

  boxes.calls.clear();
  boxes.fileAnswers.push_back(ScriptedDialogs::accept(dir.filePath(QStringLiteral("no/such/comms.txt"))));
  log->click();
  EXPECT_FALSE(commsState().CommsLogOpen);
  EXPECT_TRUE(boxes.messages().isEmpty());
  delete w;
  resetLinkHost();
}

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"

using namespace zerl;
using namespace zerl::test;

namespace {
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}
} // namespace

TEST(StatsLog, TwoExchangesGiveTwoBlocksAndClosingTheWindowEndsTheLog) {
  TempConfig config;
  ScriptedDialogs boxes;
  resetAppState();
  resetDeviceState();
  resetCommsState();
  resetLinkHost();
  commsState().ShowErrorPauseMs = 0;
  commsState().CommsTimeoutMs = 1000;
  commsState().ActiveRetries = 0;

  zerlsim::Simulator sim;
  QString error;
  ASSERT_TRUE(sim.addInstrumentFile(QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim"), -1, &error))
      << error.toStdString();
  const quint16 port = sim.listenTcp(0);
  ASSERT_NE(port, 0);
  DeviceConfig &d = Devices()[0];
  d.UseTcp = true;
  d.IpAddress = QStringLiteral("127.0.0.1");
  d.TcpPort = port;
  d.BusId = 1;

  SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("ZerlLogFile"), QStringLiteral("1"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("comms.txt"));
  auto exchange = [] {
    commsState().CommandText = QStringLiteral("I000\x05");
    ZerlTransact(0);
    return commsState().CommsError;
  };

  auto *w = new frmStats;
  auto *log = child<QPushButton>(w, "Command1");
  boxes.fileAnswers.push_back(ScriptedDialogs::accept(path));
  log->click();
  ASSERT_TRUE(commsState().CommsLogOpen);
  EXPECT_EQ(exchange(), CommsOk);
  EXPECT_EQ(exchange(), CommsOk);
  log->click(); // "Logging": stop
  EXPECT_FALSE(commsState().CommsLogOpen);
  const QByteArray two = readAll(path);
  EXPECT_EQ(two.count("\r\n-==-\r\n"), 2) << two.toStdString();
  EXPECT_TRUE(two.startsWith("\r\n-==-\r\n\x04" "01I000\x05")) << two.toStdString();
  EXPECT_EQ(exchange(), CommsOk);
  EXPECT_EQ(readAll(path), two); // off: nothing more

  // Started again and the window closed while it runs: the file is closed, later exchanges
  // are not logged.
  boxes.fileAnswers.push_back(ScriptedDialogs::accept(path));
  log->click();
  ASSERT_TRUE(commsState().CommsLogOpen);
  EXPECT_EQ(exchange(), CommsOk);
  w->close();
  EXPECT_FALSE(commsState().CommsLogOpen);
  const QByteArray one = readAll(path);
  EXPECT_EQ(one.count("-==-"), 1);
  EXPECT_EQ(exchange(), CommsOk);
  EXPECT_EQ(readAll(path), one);
  EXPECT_EQ(commsState().StatCommands, 5);
  CloseDevice(0);
  resetLinkHost();
}
#endif
