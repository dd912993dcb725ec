// COM numbers for serial ports as they are first seen, and the cause named when one cannot be
// opened. Adapters are pseudo-terminals behind by-id links in the test's stand-in /dev.
#include "SerialAdapters.h"
#include "TempConfig.h"

#include "platform/ComMap.h"
#include "platform/MSComm.h"
#include "platform/SerialPorts.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace zerl;
using namespace zerl::test;

namespace {

class SerialPortsTest : public ::testing::Test {
protected:
  void TearDown() override { resetSerialPortHooks(); }
  QString devPath(const char *name) const {
    return config.devDir() + QLatin1Char('/') + QLatin1String(name);
  }
  QString stored(int com) const {
    return GetSetting(QStringLiteral("Zerl"), QStringLiteral("ComPorts"),
                      QStringLiteral("COM%1").arg(com));
  }
  TempConfig config;
  SerialAdapters adapters{config};
};

const char *kA = "usb-Bench_Adapter_A1-if00-port0";
const char *kB = "usb-Bench_Adapter_B2-if00-port0";
const char *kC = "usb-Bench_Adapter_C3-if00-port0";

} // namespace

TEST_F(SerialPortsTest, FirstSightGivesTheLowestFreeNumberAndAPortKeepsItAcrossUnplugging) {
  const QString a = adapters.plug(QLatin1String(kA));
  ASSERT_FALSE(a.isEmpty());
  EXPECT_EQ(NumberNewSerialPorts(), QList<int>{1});
  EXPECT_EQ(stored(1), a) << "stored by the stable name";
  EXPECT_TRUE(NumberNewSerialPorts().isEmpty()) << "seen again: no second number";

  const QString b = adapters.plug(QLatin1String(kB));
  EXPECT_EQ(NumberNewSerialPorts(), QList<int>{2});
  EXPECT_EQ(stored(2), b);

  // A is pulled out: its number stays reserved for it, so C gets the next free one.
  adapters.unplug(QLatin1String(kA));
  EXPECT_TRUE(NumberNewSerialPorts().isEmpty());
  adapters.plug(QLatin1String(kC));
  EXPECT_EQ(NumberNewSerialPorts(), QList<int>{3});

  // A comes back on another node; COM1 leads to it again.
  adapters.plug(QLatin1String(kA));
  EXPECT_TRUE(NumberNewSerialPorts().isEmpty());
  EXPECT_EQ(ComPortMap(), (QMap<int, QString>{{1, a}, {2, b}, {3, adapters.link(kC)}}));
  MSComm port;
  ASSERT_TRUE(port.setCommPort(1));
  ASSERT_TRUE(port.setPortOpen(true)) << port.ErrorDescription().toStdString();
  EXPECT_EQ(QFileInfo(port.DevicePath()).canonicalFilePath(),
            adapters.adapter(QLatin1String(kA))->node);
}

TEST_F(SerialPortsTest, WhatIsNeverNumberedBySelf) {
  // A port without a by-id link is stored by its path.
  QFile plain(devPath("ttyS4"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  // A pseudo-terminal listed among the system's ports is no adapter.
  int master = -1, slave = -1;
  char node[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, node, nullptr, nullptr), 0);
  ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(node), devPath("ttyUSB9")));
  EXPECT_EQ(NumberNewSerialPorts(), QList<int>{1});
  EXPECT_EQ(stored(1), devPath("ttyS4"));
  const auto found = ScanSerialPorts();
  ASSERT_EQ(found.size(), 2);
  EXPECT_TRUE(std::any_of(found.cbegin(), found.cend(), [](const FoundSerialPort &p) {
    return p.pseudoTerminal;
  })) << "listed, but not numbered";

  // The user takes the adapter's number away in the port window: it stays without one.
  const QString a = adapters.plug(QLatin1String(kA));
  EXPECT_EQ(NumberNewSerialPorts(), QList<int>{2});
  SetComPortDevicePath(2, QString());
  KeepPortUnnumbered(a, true);
  EXPECT_TRUE(NumberNewSerialPorts().isEmpty());
  EXPECT_EQ(stored(2), QString());
  adapters.unplug(QLatin1String(kA));
  adapters.plug(QLatin1String(kA));
  EXPECT_TRUE(NumberNewSerialPorts().isEmpty()) << "not after plugging it in again either";
  KeepPortUnnumbered(a, false);
  EXPECT_EQ(NumberNewSerialPorts(), QList<int>{2});

  // Sixteen numbers taken: a new adapter waits without one.
  for (int n = 3; n <= kMaxComPort; ++n)
    SetComPortDevicePath(n, QStringLiteral("/nowhere/%1").arg(n));
  adapters.plug(QLatin1String(kB));
  EXPECT_TRUE(NumberNewSerialPorts().isEmpty());
  ::close(master);
  ::close(slave);
}

TEST_F(SerialPortsTest, AFailedOpenNamesItsCauseUnderTheError) {
  MSComm holder, port;
  const QString a = adapters.plug(QLatin1String(kA));
  SetComPortDevicePath(1, a);
  SetComPortDevicePath(2, adapters.link(QLatin1String(kB))); // never plugged in
  QFile locked(devPath("ttyUSB3"));
  ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
  locked.close();
  ASSERT_EQ(::chmod(QFile::encodeName(devPath("ttyUSB3")).constData(), 0), 0);
  SetComPortDevicePath(3, devPath("ttyUSB3"));
  if (::geteuid() == 0) {
    // Root may open a mode-000 node; the kernel's own refusal is shown by the test below,
    // which runs the check as an ordinary user.
    serialPortHooks().mayOpen = [this](const QString &path) { return path != devPath("ttyUSB3"); };
  }
  ASSERT_TRUE(holder.setCommPort(1));
  ASSERT_TRUE(holder.setPortOpen(true));

  const struct {
    int com;
    QString detail;
  } cases[] = {
      {1, a + QStringLiteral(": in use by another program")},
      {2, adapters.link(QLatin1String(kB)) + QStringLiteral(": not present")},
      {3, devPath("ttyUSB3") +
              QStringLiteral(": permission denied: add your user to the group dialout and log "
                             "in again")},
      {4, QStringLiteral("COM4: no serial port has this number")},
  };
  for (const auto &c : cases) {
    ASSERT_TRUE(port.setCommPort(c.com));
    EXPECT_FALSE(port.setPortOpen(true)) << c.com;
    EXPECT_EQ(port.ErrorNumber(), comPortInvalid) << c.com;
    EXPECT_EQ(port.OpenFailureDetail().toStdString(), c.detail.toStdString()) << c.com;
  }
  holder.setPortOpen(false);
  ASSERT_TRUE(port.setCommPort(1));
  EXPECT_TRUE(port.setPortOpen(true));
  EXPECT_EQ(port.OpenFailureDetail(), QString());
}

TEST_F(SerialPortsTest, AnAdapterAnotherProgramHoldsByItsNodeReadsInUse) {
  // A terminal program on the bench opens the adapter as /dev/ttyUSB0 and locks that name, as
  // serial programs do; the program reaches the same adapter through its stable link.
  const QString link = adapters.plug(QLatin1String(kA));
  SetComPortDevicePath(1, link);
  QSerialPort other;
  other.setPortName(adapters.adapter(QLatin1String(kA))->node);
  ASSERT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();

  MSComm port;
  ASSERT_TRUE(port.setCommPort(1));
  EXPECT_FALSE(port.setPortOpen(true)) << "two programs on one line garble each other";
  EXPECT_EQ(port.ErrorNumber(), comPortInvalid);
  EXPECT_EQ(port.OpenFailureDetail(), link + QStringLiteral(": in use by another program"));

  other.close();
  EXPECT_TRUE(port.setPortOpen(true));
  // While the program holds it, the other program is refused in turn.
  QSerialPort later;
  later.setPortName(adapters.adapter(QLatin1String(kA))->node);
  EXPECT_FALSE(later.open(QIODevice::ReadWrite));
  port.setPortOpen(false);
}

TEST(SerialOpenFailure, ANodeTheUserMayNotUseReadsPermissionDenied) {
  // The check runs in a second process as an ordinary user (it drops root there), on a
  // mode-000 node in a folder everyone may enter.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString node = dir.filePath(QStringLiteral("ttyUSB0"));
  QFile f(node);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  ASSERT_EQ(::chmod(QFile::encodeName(node).constData(), 0), 0);
  QProcess p;
  p.start(QStringLiteral(ZERL_TEST_HELPER), {QStringLiteral("serial-open"), node});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
            node + QStringLiteral(": permission denied: add your user to the group dialout and "
                                  "log in again"));
}

// Pseudo-terminals by path and by open descriptor: the Unix98 ones and the old BSD ones (major
// 3, made here as a node when the system lets the test make one), nothing else.
TEST(PseudoTerminals, KnownByPathAndByDescriptor) {
  int master = -1, slave = -1;
  char node[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, node, nullptr, nullptr), 0);
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain"));
  {
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  struct Case {
    const char *what;
    QString path;
    bool pty;
  };
  QList<Case> cases = {{"Unix98 slave", QString::fromLocal8Bit(node), true},
                       {"regular file", plain, false},
                       {"missing", dir.filePath(QStringLiteral("none")), false}};
  // Nodes only, never opened: a BSD pty slave (3, 0), a serial port (4, 64), a Unix98 slave
  // outside /dev/pts (136, 5).
  const struct {
    const char *name;
    unsigned maj, min;
    bool pty;
  } nodes[] = {{"ttyp0", 3, 0, true}, {"ttyS0", 4, 64, false}, {"pts5", 136, 5, true}};
  for (const auto &n : nodes) {
    const QString path = dir.filePath(QLatin1String(n.name));
    if (::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(n.maj, n.min)) == 0)
      cases.append({n.name, path, n.pty});
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsPseudoTerminal(c.path), c.pty);
  }
  EXPECT_TRUE(IsPseudoTerminal(qintptr(slave)));
  QFile f(plain);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(IsPseudoTerminal(qintptr(f.handle())));
  EXPECT_FALSE(IsPseudoTerminal(qintptr(-1)));
  ::close(master);
  ::close(slave);
}
