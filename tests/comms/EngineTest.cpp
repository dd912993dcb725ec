// The exchange engine against a scripted peer in this test's own event loop.
#include "CommsFixture.h"

#include "platform/Pump.h"
#include "platform/QuitRequest.h"
#include "platform/WholeFiles.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <sys/resource.h>

#include "platform/modProcessPriority.h"

using namespace zerl;
using zerl::test::CommsFixture;
using zerl::test::replyFrame;
using zerl::test::ScriptedTcpPeer;

namespace {
QString L1(const char *s, int n = -1) { return QString::fromLatin1(s, n); }
} // namespace

TEST_F(CommsFixture, FramesTheCommandEchoesAndTimesTheExchange) {
  ScriptedTcpPeer peer;
  tcpDevice(4, peer.port(), 1);
  CurrentDevice() = 4;
  peer.plan = {replyFrame("I000 TRM330"), replyFrame("M000x")};
  echo.txColor = 0x123456;

  CommsState &s = commsState();
  s.CommandText = L1("I000\x05");
  qint16 device = 9999;
  ZerlTransact(device);
  EXPECT_EQ(device, 4) << "9999 is replaced by the current device";
  ASSERT_EQ(s.CommsError, CommsOk);
  EXPECT_EQ(s.ReplyText, L1("I000 TRM330"));
  EXPECT_EQ(s.LastAddress, L1("01"));
  ASSERT_EQ(peer.frames.size(), 1);
  EXPECT_EQ(peer.frames[0], QByteArray("\x04\x30\x31\x49\x30\x30\x30\x05\x7D"));
  EXPECT_EQ(s.CommandText, QString::fromLatin1(peer.frames[0]));
  EXPECT_EQ(echo.txText, L1("<EOT>01I000<ENQ>}"));
  EXPECT_EQ(echo.txColor, 0xFFFFFFu);
  const QByteArray wire = replyFrame("I000 TRM330");
  EXPECT_EQ(echo.rxText, L1("I000 TRM330<ETX>") + ToDisplayNotation(QString(QChar::fromLatin1(wire.back()))));
  EXPECT_EQ(s.StatCommands, 1);
  EXPECT_EQ(s.StatRetries, 0);
  EXPECT_EQ(s.TxnCount, 1);
  EXPECT_EQ(s.TxnMinMs, s.TxnLastMs);
  EXPECT_GT(s.TcpLocalPort, 0);

  // Same link, second exchange: the colour flips back, the connection is reused.
  s.CommandText = L1("M000\x05");
  ZerlTransact(device);
  EXPECT_EQ(s.CommsError, CommsOk);
  EXPECT_EQ(echo.txColor, 0xFFF1AEu);
  EXPECT_EQ(peer.connections, 1);
  EXPECT_EQ(s.TxnCount, 2);
  // The average of the two is half the total; a half goes to the even neighbour.
  const qint32 half = s.TxnTotalMs / 2;
  EXPECT_EQ(s.TxnAverageMs, s.TxnTotalMs % 2 == 0 ? half : half + half % 2)
      << "total " << s.TxnTotalMs << " ms";
}

TEST_F(CommsFixture, BusyExchangesLeaveTheBoxesAloneAndQueryGivesWords) {
  ScriptedTcpPeer peer;
  tcpDevice(0, peer.port());
  echo.txText = L1("old");
  echo.rxText = L1("old rx");
  echo.txColor = 7;
  peer.plan = {replyFrame("A1"), QByteArray("\x15"), QByteArray("\x15"), QByteArray("\x15")};
  EXPECT_EQ(ZerlQuery(L1("A000\x05")), L1("A1"));
  EXPECT_FALSE(appState().CommsBusy);
  EXPECT_EQ(ZerlQuery(L1("B000\x05")), L1("Error : NAK"));
  EXPECT_EQ(echo.txText, L1("old"));
  EXPECT_EQ(echo.rxText, L1("old rx"));
  EXPECT_EQ(echo.txColor, 7u);
  EXPECT_EQ(echo.txWrites + echo.rxWrites, 0);
  EXPECT_TRUE(dialogs.calls.isEmpty());
}

TEST_F(CommsFixture, NakDetailAsksTheInstrumentWhichValue) {
  ScriptedTcpPeer peer;
  tcpDevice(0, peer.port());
  commsState().ActiveRetries = 0;
  peer.plan = {QByteArray("\x15"), replyFrame("D")};
  commsState().CommandText = L1("S001 9\x03");
  ZerlTransact(0);
  ASSERT_EQ(commsState().CommsError, CommsNak);
  EXPECT_EQ(ShowCommsError(true, false), 1);
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text,
            L1("Instrument rejected the command: \r") +
                ToDisplayNotation(QString::fromLatin1("\x04" + test::withCheck("01S001 9\x03"))) +
                L1("\r\n\r\nThe value at 'D' is erroneous."));
  ASSERT_EQ(peer.frames.size(), 2);
  EXPECT_EQ(peer.frames[1], "\x04" + test::withCheck("01M002\x05"));
}

TEST_F(CommsFixture, ZeroTimeoutStillEndsTheWait) {
  ScriptedTcpPeer peer; // silent
  tcpDevice(0, peer.port());
  commsState().CommsTimeoutMs = 0;
  commsState().ActiveRetries = 0;
  commsState().CommandText = L1("I000\x05");
  QElapsedTimer t;
  t.start();
  ZerlTransact(0);
  EXPECT_EQ(commsState().CommsError, CommsTimeout);
  EXPECT_LT(t.elapsed(), 5000);
  EXPECT_FALSE(linkHost().CommsTimer().isActive());
}

TEST_F(CommsFixture, AnExchangeStartedInsideAnotherIsRefused) {
  ScriptedTcpPeer peer;
  tcpDevice(0, peer.port());
  commsState().ActiveRetries = 0;
  bool nestedRan = false;
  // A timer of some other window fires inside the wait and tries its own exchange.
  QTimer::singleShot(20, [&] {
    const QString keep = commsState().CommandText;
    commsState().CommandText = L1("X000\x05");
    ZerlTransact(0);
    nestedRan = true;
    commsState().CommandText = keep;
  });
  QTimer::singleShot(60, [&] {
    if (peer.current) peer.current->write(replyFrame("late"));
  });
  commsState().CommandText = L1("I000\x05");
  ZerlTransact(0);
  EXPECT_TRUE(nestedRan);
  EXPECT_EQ(peer.frames.size(), 1) << "only the outer frame reached the wire";
}

TEST_F(CommsFixture, RawCommsLogHoldsEachTryAndEveryReceivedCharacter) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("raw.log"));
  ASSERT_TRUE(linkHost().openCommsLog(path));
  ScriptedTcpPeer peer;
  tcpDevice(0, peer.port());
  peer.plan = {QByteArray("\x15"), QByteArray("\x06")};
  commsState().CommandText = L1("G000\x03");
  ZerlTransact(0);
  EXPECT_EQ(commsState().CommsError, CommsOk);
  linkHost().closeCommsLog();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray frame = "\x04" + test::withCheck("01G000\x03");
  EXPECT_EQ(f.readAll(), "\r\n-==-\r\n" + frame + "\x15" + "\r\n-==-\r\n" + frame + "\x06");
  EXPECT_FALSE(commsState().CommsLogOpen);
}

// With the whole files in memory the raw log touches no file either: what was written, with
// the line end a closing at the end of the program adds, is in the memory table once it closes.
TEST_F(CommsFixture, RawCommsLogInMemoryTouchesNoFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("raw.log"));
  UseMemoryFiles(true);
  ASSERT_TRUE(linkHost().openCommsLog(path));
  EXPECT_TRUE(commsState().CommsLogOpen);
  linkHost().writeCommsLog("\x04" "01G000");
  linkHost().writeCommsLog("\x06");
  linkHost().closeCommsLog(true);
  EXPECT_FALSE(commsState().CommsLogOpen);
  EXPECT_FALSE(QFileInfo::exists(path));
  EXPECT_EQ(ReadWholeFile(path), QByteArray("\x04" "01G000\x06\r\n"));
  // Opened again, it starts empty.
  ASSERT_TRUE(linkHost().openCommsLog(path));
  linkHost().closeCommsLog(true);
  EXPECT_EQ(ReadWholeFile(path), QByteArray());
  UseMemoryFiles(false);
  EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(CommsFixture, RawWriteGoesOutAsItIsAndItsAnswerReachesTheReceivePath) {
  ScriptedTcpPeer peer;
  tcpDevice(1, peer.port());
  ASSERT_TRUE(OpenDevice(1));
  ASSERT_TRUE(pumpUntil([&] { return peer.current != nullptr; }, 2000));
  EXPECT_TRUE(WriteRawToDevice(1, "G000\x03"));
  EXPECT_TRUE(pumpUntil([&] { return peer.buffer.size() >= 5; }, 2000));
  EXPECT_EQ(peer.buffer, QByteArray("G000\x03"));
  commsState().RxRawMode = true;
  peer.current->write("hello");
  EXPECT_TRUE(pumpUntil([] { return commsState().ReplyText == QLatin1String("hello"); }, 2000));
  commsState().RxRawMode = false;
  EXPECT_FALSE(WriteRawToDevice(0, "x")) << "device 0 is not open";
}

TEST_F(CommsFixture, SocketControlStatesAndEvents) {
  ScriptedTcpPeer peer;
  Winsock w;
  int completes = 0, errors = 0;
  QObject::connect(&w, &Winsock::SendComplete, [&] { ++completes; });
  QObject::connect(&w, &Winsock::Error, [&] { ++errors; });
  EXPECT_EQ(w.State(), sckClosed);
  EXPECT_FALSE(w.SendData("x"));
  EXPECT_EQ(w.ErrorNumber(), sckBadState);
  w.setRemoteHost(QStringLiteral("127.0.0.1"));
  w.setRemotePort(peer.port());
  ASSERT_TRUE(w.Connect());
  EXPECT_FALSE(w.Connect()) << "not while connecting";
  ASSERT_TRUE(pumpUntil([&] { return w.State() == sckConnected; }, 2000));
  EXPECT_GT(w.LocalPort(), 0);
  EXPECT_TRUE(w.SendData("\x04" + test::withCheck("01A000\x05")));
  EXPECT_TRUE(pumpUntil([&] { return completes > 0; }, 2000));
  // The peer closes: the state shows it, no error is raised, Close brings it back to 0.
  ASSERT_TRUE(pumpUntil([&] { return peer.current != nullptr; }, 2000));
  peer.current->write("bye");
  peer.current->disconnectFromHost();
  QByteArray got;
  QObject::connect(&w, &Winsock::DataArrival, [&] { got += w.GetData(); });
  EXPECT_TRUE(pumpUntil([&] { return w.State() != sckConnected; }, 2000));
  pumpFor(20);
  got += w.GetData();
  EXPECT_EQ(got, QByteArray("bye"));
  EXPECT_NE(w.State(), sckConnected);
  EXPECT_EQ(errors, 0);
  w.Close();
  EXPECT_EQ(w.State(), sckClosed);
  // A refusal: Error from the event loop, state 9 until Close.
  const quint16 dead = peer.port();
  peer.server.close();
  w.setRemotePort(dead);
  ASSERT_TRUE(w.Connect());
  EXPECT_TRUE(pumpUntil([&] { return errors > 0; }, 2000));
  EXPECT_EQ(w.State(), sckError);
  EXPECT_EQ(w.ErrorNumber(), sckConnectionRefused);
  w.Close();
  EXPECT_EQ(w.State(), sckClosed);
}

TEST_F(CommsFixture, PriorityIsNormalAgainOnceExchangesPause) {
  ScriptedTcpPeer peer;
  tcpDevice(0, peer.port());
  peer.plan = {replyFrame("A"), replyFrame("B")};
  for (const char *cmd : {"A000\x05", "B000\x05"}) {
    commsState().CommandText = L1(cmd);
    ZerlTransact(0);
    EXPECT_EQ(commsState().CommsError, CommsOk);
  }
  // Raised for the exchanges where the system allows it, and held between them.
  errno = 0;
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), test::mayRunAboveNormal() ? -5 : 0);
  pumpFor(LinkHost::kPriorityHoldMs + 100);
  // Whatever the exchanges could raise it to, the process is back at the normal class.
  errno = 0;
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 0);
}

TEST_F(CommsFixture, ChangedNetworkSettingsReachTheSocketThroughApplyDeviceSettings) {
  ScriptedTcpPeer a, b;
  tcpDevice(3, a.port());
  a.plan = {replyFrame("A")};
  b.plan = {replyFrame("B")};
  EXPECT_EQ(ZerlQuery(L1("X000\x05"), 3), L1("A"));
  Devices()[3].TcpPort = b.port();
  // An open socket is used as it is until the record is applied.
  EXPECT_TRUE(OpenDevice(3));
  EXPECT_EQ(linkHost().Winsock1(3).RemotePort(), a.port());
  ApplyDeviceSettings(3);
  EXPECT_EQ(linkHost().Winsock1(3).State(), sckClosed);
  EXPECT_EQ(linkHost().Winsock1(3).RemotePort(), b.port());
  EXPECT_EQ(ZerlQuery(L1("X000\x05"), 3), L1("B"));
  // A port outside 1..65535 closes the socket and opens nothing, not even the default port.
  Devices()[3].TcpPort = 70000;
  ApplyDeviceSettings(3);
  EXPECT_EQ(linkHost().Winsock1(3).State(), sckClosed);
  EXPECT_NE(linkHost().Winsock1(3).RemotePort(), 10001);
  EXPECT_FALSE(OpenDevice(3));
  EXPECT_EQ(dialogs.messages().last(), L1("127.0.0.1 Port 70000 is unavailable"));
}

// The end of the program cuts a waiting exchange short: no retry, no reconnect, no box, and
// nothing more reaches the instrument, on TCP and on a serial line alike.
TEST_F(CommsFixture, TheQuitRequestEndsAWaitingExchangeAsCancelled) {
  for (const bool tcp : {true, false}) {
    SCOPED_TRACE(tcp ? "tcp" : "serial");
    resetQuitRequest();
    resetLinkHost();
    linkHost().setEchoBoxes(&echo);
    ScriptedTcpPeer peer; // silent
    zerl::test::PtyPeer line;
    if (tcp) tcpDevice(0, peer.port());
    else serialDevice(0, 3, line.path);
    commsState().CommsTimeoutMs = 3000;
    commsState().ActiveRetries = 2;
    commsState().CommandText = L1("I000\x05");
    QTimer::singleShot(150, [] { RequestQuit(); });
    QElapsedTimer t;
    t.start();
    qint16 dev = 0;
    ZerlTransact(dev);
    EXPECT_EQ(commsState().CommsError, CommsCancelled);
    EXPECT_LT(t.elapsed(), 1500) << "the 3 s time-out and its retries were waited out";
    EXPECT_EQ(ShowCommsError(false, true), 2) << "a long caller is told to stop";

    // A caller that goes on anyway sends nothing and connects nowhere.
    commsState().CommandText = L1("C000\x05");
    dev = 0;
    ZerlTransact(dev);
    EXPECT_EQ(commsState().CommsError, CommsCancelled);
    EXPECT_EQ(ZerlQuery(L1("M000\x05"), dev, true), "Error : Cancelled");
    EXPECT_FALSE(WriteRawToDevice(0, "raw\r"));

    // Let whatever might still be on its way arrive (pumps no longer wait after the request).
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (tcp) {
      EXPECT_EQ(peer.frames.size(), 1);
      EXPECT_EQ(peer.connections, 1);
      EXPECT_EQ(linkHost().Winsock1(0).State(), sckClosed);
    } else {
      EXPECT_EQ(line.received.count('\x04'), 1) << line.received.toStdString();
      EXPECT_FALSE(linkHost().MSComm1(3).PortOpen());
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
  }
  resetQuitRequest();
}
