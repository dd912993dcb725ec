// The serial side of the link over a pseudo-terminal.
#include "CommsFixture.h"

#include "platform/Pump.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <thread>

using namespace zerl;
using zerl::test::CommsFixture;
using zerl::test::PtyPeer;
using zerl::test::replyFrame;

namespace {
QString L1(const char *s, int n = -1) { return QString::fromLatin1(s, n); }

QByteArray readLog(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no log)");
}

// Splits what the peer received into request frames: EOT .. ENQ/ETX + check byte.
struct FrameSplitter {
  QByteArray buf;
  QList<QByteArray> take(const QByteArray &chunk) {
    buf += chunk;
    QList<QByteArray> out;
    for (;;) {
      const int start = int(buf.indexOf('\x04'));
      if (start < 0) break;
      int end = -1;
      for (int i = start + 1; i < buf.size(); ++i)
        if (buf[i] == '\x05' || buf[i] == '\x03') {
          end = i;
          break;
        }
      if (end < 0 || end + 1 >= buf.size()) break;
      out << buf.mid(start, end + 2 - start);
      buf.remove(0, end + 2);
    }
    return out;
  }
};
} // namespace

TEST_F(CommsFixture, SerialExchangeOnAPseudoTerminal) {
  PtyPeer peer;
  ASSERT_FALSE(peer.path.isEmpty());
  serialDevice(2, 3, peer.path, 1);
  FrameSplitter split;
  peer.onBytes = [&](const QByteArray &chunk) {
    for (const QByteArray &f : split.take(chunk)) {
      (void)f;
      peer.write(replyFrame("I000 TRM330"));
    }
  };
  commsState().CommandText = L1("I000\x05");
  ZerlTransact(2);
  ASSERT_EQ(commsState().CommsError, CommsOk);
  EXPECT_EQ(commsState().ReplyText, L1("I000 TRM330"));
  EXPECT_EQ(peer.received, QByteArray("\x04\x30\x31\x49\x30\x30\x30\x05\x7D"));
  EXPECT_EQ(deviceState().CurrentComPort, 3);
  MSComm &port = linkHost().MSComm1(3);
  EXPECT_TRUE(port.PortOpen()) << "the link stays open between exchanges";
  EXPECT_EQ(port.Settings(), L1("9600,n,8,1"));
  EXPECT_EQ(port.DevicePath(), peer.path);

  // An open port is used unchanged; ApplyDeviceSettings is where a changed record reaches it.
  Devices()[2].BaudIndex = 7;
  EXPECT_TRUE(OpenDevice(2));
  EXPECT_EQ(port.Settings(), L1("9600,n,8,1"));
  ApplyDeviceSettings(2);
  EXPECT_FALSE(port.PortOpen());
  EXPECT_EQ(port.Settings(), L1("115200,n,8,1"));
  CloseDevice(2);
  EXPECT_FALSE(port.PortOpen());
}

TEST_F(CommsFixture, UnavailableSerialPortShowsOneBoxAndTouchesNoStatistics) {
  Devices()[0].ComPort = 5; // COM5 is mapped to nothing
  commsState().CommandText = L1("I000\x05");
  ZerlTransact(0);
  EXPECT_EQ(commsState().CommsError, CommsPortError);
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text,
            L1("The selected Port COM5 is unavailable.\rCOM5: no serial port has this number"));
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
  EXPECT_EQ(commsState().StatCommands, 0);
  EXPECT_EQ(commsState().TxnCount, 0);
  EXPECT_FALSE(OpenDevice(0));
  EXPECT_EQ(commsState().CommsError, CommsPortUnavailable);
  // Out-of-range devices are refused without a box.
  dialogs.calls.clear();
  EXPECT_FALSE(OpenDevice(32));
  ZerlTransact(-4);
  EXPECT_EQ(commsState().CommsError, CommsPortError);
  EXPECT_TRUE(dialogs.calls.isEmpty());
}

TEST_F(CommsFixture, TwoWireEchoOfTheOwnFrameIsDropped) {
  // The line hands the frame back: once at once, once split with its tail arriving late (as a
  // USB adapter delivers it). The raw log shows what went out and what the line delivered,
  // each once: the frame sent, its echo, the reply.
  QTemporaryDir dir;
  for (int lateTail : {0, 1}) {
    SCOPED_TRACE(lateTail);
    const QString log = dir.filePath(QStringLiteral("raw%1.log").arg(lateTail));
    ASSERT_TRUE(linkHost().openCommsLog(log));
    PtyPeer peer;
    serialDevice(0, 2, peer.path, 7);
    Devices()[0].BaudIndex = 7;
    commsState().Rs485TwoWire = true;
    FrameSplitter split;
    peer.onBytes = [&](const QByteArray &chunk) {
      for (const QByteArray &f : split.take(chunk)) {
        if (!lateTail) {
          peer.write(f);
          QTimer::singleShot(5, [&] { peer.write(replyFrame("R0 12.5")); });
        } else {
          peer.write(f.left(3));
          QTimer::singleShot(15, [&, f] { peer.write(f.mid(3)); });
          QTimer::singleShot(30, [&] { peer.write(replyFrame("R0 12.5")); });
        }
      }
    };
    commsState().CommandText = L1("R000\x05");
    ZerlTransact(0);
    EXPECT_EQ(commsState().CommsError, CommsOk);
    EXPECT_EQ(commsState().ReplyText, L1("R0 12.5"));
    CloseDevice(0);
    linkHost().closeCommsLog();
    const QByteArray frame = "\x04" + test::withCheck("07R000\x05");
    EXPECT_EQ(readLog(log), "\r\n-==-\r\n" + frame + frame + replyFrame("R0 12.5"));
  }
}

TEST_F(CommsFixture, TwoWireEchoPendingWhenTheTransmitterDropsIsDropped) {
  // A peer on its own thread echoes at once, so the echo already waits in the driver when the
  // send's hold time ends; the reply follows later, or at once behind the echo (an early
  // reply). The raw log holds the frame sent, its echo and the reply, each once.
  QTemporaryDir dir;
  for (int replyDelayMs : {150, 0}) {
    SCOPED_TRACE(replyDelayMs);
    const QString log = dir.filePath(QStringLiteral("raw%1.log").arg(replyDelayMs));
    ASSERT_TRUE(linkHost().openCommsLog(log));
    PtyPeer peer;
    peer.notifier->setEnabled(false);
    serialDevice(0, 2, peer.path, 7);
    Devices()[0].BaudIndex = 0; // 1200 baud: a hold time long enough for the echo to arrive
    commsState().Rs485TwoWire = true;
    std::atomic<bool> stop{false};
    std::thread far([&] {
      QByteArray buf;
      FrameSplitter split;
      while (!stop) {
        char b[256];
        const ssize_t n = ::read(peer.master, b, sizeof b);
        if (n <= 0) {
          ::usleep(200);
          continue;
        }
        for (const QByteArray &f : split.take(QByteArray(b, int(n)))) {
          peer.write(f);
          if (replyDelayMs) ::usleep(useconds_t(replyDelayMs) * 1000);
          peer.write(replyFrame("R0 7"));
        }
      }
    });
    commsState().CommandText = L1("R000\x05");
    commsState().CommsTimeoutMs = 1000;
    ZerlTransact(0);
    stop = true;
    far.join();
    EXPECT_EQ(commsState().CommsError, CommsOk);
    EXPECT_EQ(commsState().ReplyText, L1("R0 7"));
    CloseDevice(0);
    linkHost().closeCommsLog();
    const QByteArray frame = "\x04" + test::withCheck("07R000\x05");
    EXPECT_EQ(readLog(log), "\r\n-==-\r\n" + frame + frame + replyFrame("R0 7"));
  }
}

TEST_F(CommsFixture, FlashLoaderProbe) {
  for (bool answers : {true, false}) {
    SCOPED_TRACE(answers);
    PtyPeer peer;
    serialDevice(0, 4, peer.path);
    deviceState().CurrentComPort = 4;
    peer.onBytes = [&](const QByteArray &chunk) {
      if (answers && chunk.contains('\r')) peer.write("\r\nZerl Flash Loader 2.1\r\n>");
    };
    EXPECT_EQ(DetectFlashLoader(), answers);
    EXPECT_EQ(peer.received, QByteArray("<\r"));
    MSComm &port = linkHost().MSComm1(4);
    EXPECT_TRUE(port.PortOpen());
    EXPECT_EQ(port.Settings(), L1("19200,n,8,1"));
    EXPECT_FALSE(commsState().RxRawMode);
    EXPECT_TRUE(commsState().ReplyText.isEmpty());
    EXPECT_FALSE(linkHost().CommsTimer().isActive());
    CloseDevice(0);
  }
}

TEST(SerialEvents, LineEventsSetTheirResultCodes) {
  const struct {
    int event;
    qint32 code;
  } cases[] = {{comEventBreak, CommsGeneralError}, {comEventFrame, CommsGeneralError},
               {comEventOverrun, CommsGeneralError}, {comEventRxOver, CommsGeneralError},
               {comEventTxFull, CommsGeneralError}, {comEventRxParity, CommsParityError},
               {comEventDCB, CommsPortError},       {comEvSend, CommsOk},
               {comEvCTS, CommsOk},                  {comEvDSR, CommsOk},
               {comEvCD, CommsOk},                   {comEvRing, CommsOk},
               {comEvEOF, CommsOk},                  {4711, CommsOk}};
  for (const auto &c : cases) EXPECT_EQ(CommsErrorOfCommEvent(c.event), c.code) << c.event;
}

TEST_F(CommsFixture, APortThatWentAwayIsReopenedAndReportedWhenItCannotBe) {
  auto peer = std::make_unique<PtyPeer>();
  // The port is known by a link of its own, as an adapter is by its by-id link, which goes
  // with the adapter. The pseudo-terminal's own name would not do: once free, the system
  // hands it to the next pseudo-terminal opened, maybe by another program.
  const QString link = config.path() + QStringLiteral("/usb-adapter-port0");
  ASSERT_TRUE(QFile::link(peer->path, link));
  serialDevice(0, 6, link);
  FrameSplitter split;
  peer->onBytes = [&](const QByteArray &chunk) {
    for (const QByteArray &f : split.take(chunk)) {
      (void)f;
      peer->write("\x06");
    }
  };
  commsState().CommandText = L1("G000\x03");
  ZerlTransact(0);
  ASSERT_EQ(commsState().CommsError, CommsOk);
  // The adapter is pulled: the far end goes away with the near end still open.
  peer.reset();
  ASSERT_TRUE(QFile::remove(link));
  pumpUntil([] { return linkHost().MSComm1(6).InBufferCount() < 0; }, 2000);
  EXPECT_LT(linkHost().MSComm1(6).InBufferCount(), 0);
  EXPECT_EQ(linkHost().MSComm1(6).ErrorNumber(), comPortLost);
  commsState().CommandText = L1("G000\x03");
  ZerlTransact(0);
  EXPECT_EQ(commsState().CommsError, CommsPortError);
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text,
            L1("The selected Port COM6 is unavailable.\r") + link + L1(": not present"));
  EXPECT_EQ(commsState().StatCommands, 1) << "the failed exchange never reached the wire";
}

TEST_F(CommsFixture, SerialControlMembersAndErrorNumbers) {
  MSComm port;
  for (const char *bad : {"", "9600", "9600,x,8,1", "fast,n,8,1", "9600,n,9,1", "9600,n,8,3",
                          "-5,n,8,1", "9600,n,8,1,0"}) {
    EXPECT_FALSE(port.setSettings(L1(bad))) << bad;
    EXPECT_EQ(port.ErrorNumber(), comInvalidPropertyValue) << bad;
  }
  EXPECT_EQ(port.Settings(), L1("9600,n,8,1")) << "a refused text changes nothing";
  EXPECT_TRUE(port.setSettings(L1("19200,E,7,2")));
  EXPECT_EQ(port.Settings(), L1("19200,e,7,2"));
  EXPECT_FALSE(port.setCommPort(17));
  EXPECT_TRUE(port.setCommPort(9));
  EXPECT_FALSE(port.setPortOpen(true)) << "COM9 is mapped to nothing";
  EXPECT_EQ(port.ErrorNumber(), comPortInvalid);
  EXPECT_EQ(port.InBufferCount(), -1);
  EXPECT_EQ(port.ErrorNumber(), comPortNotOpen);
  EXPECT_FALSE(port.Output("x"));

  PtyPeer peer;
  SetComPortDevicePath(9, peer.path);
  ASSERT_TRUE(port.setPortOpen(true)) << port.ErrorNumber() << " " << qPrintable(port.ErrorDescription());
  EXPECT_FALSE(port.setCommPort(8));
  EXPECT_EQ(port.ErrorNumber(), comPortAlreadyOpen);
  EXPECT_FALSE(port.setPortOpen(true));
  port.setRTSEnable(true); // a pseudo-terminal has no RTS: tolerated
  EXPECT_TRUE(port.RTSEnable());
  // A pseudo-terminal has no modem lines: they read as off, and reading them leaves no error.
  EXPECT_FALSE(port.CTSHolding());
  EXPECT_FALSE(port.DSRHolding());
  EXPECT_EQ(port.ErrorNumber(), comPortAlreadyOpen); // still the last real failure
  EXPECT_EQ(port.InBufferCount(), 0);
  int events = 0;
  QObject::connect(&port, &MSComm::OnComm, [&] { events += port.CommEvent() == comEvReceive; });
  peer.write("abcdef");
  ASSERT_TRUE(pumpUntil([&] { return events > 0; }, 2000));
  EXPECT_EQ(port.InBufferCount(), 6);
  port.setInputLen(4);
  EXPECT_EQ(port.Input(), QByteArray("abcd"));
  port.setInputLen(0);
  EXPECT_EQ(port.Input(), QByteArray("ef"));
  EXPECT_TRUE(port.Output("hello"));
  // Written through to the driver: the far end has it without this side pumping again.
  char buf[16] = {};
  ssize_t n = -1;
  for (int i = 0; i < 200 && n <= 0; ++i) {
    n = ::read(peer.master, buf, sizeof buf);
    if (n <= 0) SleepMs(5);
  }
  EXPECT_EQ(QByteArray(buf, int(qMax<ssize_t>(n, 0))), QByteArray("hello"));
  EXPECT_TRUE(port.setPortOpen(false));
  EXPECT_FALSE(port.PortOpen());
}
