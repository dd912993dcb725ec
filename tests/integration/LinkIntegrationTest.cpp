// The program's link layer, with its real serial and socket controls, against the simulated
// instrument on loopback TCP and on a pseudo-terminal.
#include "../comms/CommsFixture.h"

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"

#include "platform/Pump.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

using namespace zerl;
using zerl::test::CommsFixture;
using zerlsim::Fault;
using zerlsim::FaultKind;

namespace {

QString L1(const char *s, int n = -1) { return QString::fromLatin1(s, n); }
const QString kEnq = QString(QChar::fromLatin1(ENQ));
const QString kEtx = QString(QChar::fromLatin1(ETX));

enum class Transport { Tcp, Pty };

class SimLinkBase : public zerl::test::CommsFixture {
protected:
  virtual Transport transport() const = 0;
  void SetUp() override {
    CommsFixture::SetUp();
    ASSERT_TRUE(sim.addInstrumentFile(
        QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim")));
    if (tcp()) {
      port = sim.listenTcp(0);
      ASSERT_NE(port, 0);
      tcpDevice(0, port, 1);
    } else {
      const QString path = sim.openPty();
      ASSERT_FALSE(path.isEmpty());
      serialDevice(0, 1, path, 1);
    }
    commsState().ActiveRetries = 2;
  }
  void TearDown() override {
    CommsFixture::TearDown();
    sim.stop();
  }
  bool tcp() const { return transport() == Transport::Tcp; }
  void exchange(const QString &command) {
    commsState().CommandText = command;
    ZerlTransact(0);
  }
  bool linkOpen() {
    return tcp() ? linkHost().Winsock1(0).State() == sckConnected : linkHost().MSComm1(1).PortOpen();
  }

  zerlsim::Simulator sim;
  quint16 port = 0;
};

class SimLink : public SimLinkBase, public ::testing::WithParamInterface<Transport> {
  Transport transport() const override { return GetParam(); }
};
class TcpSimLink : public SimLinkBase {
  Transport transport() const override { return Transport::Tcp; }
};
class PtySimLink : public SimLinkBase {
  Transport transport() const override { return Transport::Pty; }
};

void PrintTo(Transport t, std::ostream *os) { *os << (t == Transport::Tcp ? "Tcp" : "Pty"); }

std::string transportName(const ::testing::TestParamInfo<Transport> &info) {
  return info.param == Transport::Tcp ? "Tcp" : "Pty";
}

} // namespace

TEST_P(SimLink, WorkedFrameOnTheWireAndItsReply) {
  exchange(L1("I000") + kEnq);
  ASSERT_EQ(commsState().CommsError, CommsOk);
  ASSERT_TRUE(sim.waitForFrames(1, 1000));
  EXPECT_EQ(sim.frames()[0].bytes, QByteArray("\x04\x30\x31\x49\x30\x30\x30\x05\x7D"));
  EXPECT_TRUE(commsState().ReplyText.contains(QLatin1String("ZT640"))) << qPrintable(commsState().ReplyText);
  EXPECT_EQ(echo.txText, L1("<EOT>01I000<ENQ>}"));
  EXPECT_TRUE(echo.rxText.startsWith(ToDisplayNotation(commsState().ReplyText) + L1("<ETX>")));
  EXPECT_EQ(commsState().StatCommands, 1);
  EXPECT_EQ(commsState().StatRetries, 0);
  EXPECT_EQ(commsState().TxnCount, 1);
  EXPECT_TRUE(linkOpen());
}

TEST_P(SimLink, NakIsTriedThreeTimesAndLeavesTheLinkOpen) {
  sim.injectFault(Fault(FaultKind::Nak, 3));
  exchange(L1("R000") + kEnq);
  EXPECT_EQ(commsState().CommsError, CommsNak);
  EXPECT_EQ(commsState().ReplyText, QString(QChar::fromLatin1(NAK)));
  EXPECT_EQ(sim.frames().size(), 3);
  EXPECT_EQ(commsState().StatNaks, 3);
  EXPECT_EQ(commsState().StatRetries, 2);
  EXPECT_EQ(commsState().StatCommands, 1);
  EXPECT_EQ(commsState().StatTimeouts, 0);
  EXPECT_EQ(commsState().TxnCount, 1);
  EXPECT_EQ(echo.rxText, L1("<NAK>"));
  EXPECT_TRUE(linkOpen());
  if (tcp()) EXPECT_EQ(sim.tcpConnectionsAccepted(), 1);
  EXPECT_EQ(ZerlQuery(L1("R000") + kEnq), L1("a0.0b100.0c2"));
}

TEST_P(SimLink, RefusedSettingIsExplainedByTheInstrument) {
  commsState().ActiveRetries = 0;
  exchange(L1("T001a5000") + kEtx);
  ASSERT_EQ(commsState().CommsError, CommsNak);
  const QString frame = ToDisplayNotation(commsState().CommandText);
  EXPECT_EQ(ShowCommsError(true, true), 1);
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text, L1("Instrument rejected the command: \r") + frame +
                                       L1("\r\n\r\nThe value at 'a' is erroneous."));
  EXPECT_EQ(dialogs.calls[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(sim.frames().size(), 2);
  EXPECT_EQ(sim.frames()[1].command, QByteArray("M002\x05"));
  EXPECT_FALSE(appState().CommsBusy);
}

TEST_P(SimLink, WrongCheckByteIsRetriedAndTheLastTryKeepsTheText) {
  sim.injectFault(Fault(FaultKind::WrongCheck, 1));
  exchange(L1("R000") + kEnq);
  EXPECT_EQ(commsState().CommsError, CommsOk);
  EXPECT_EQ(commsState().ReplyText, L1("a0.0b100.0c2"));
  EXPECT_EQ(commsState().StatChecksumErrors, 1);
  EXPECT_EQ(commsState().StatRetries, 1);

  sim.injectFault(Fault(FaultKind::WrongCheck, 0));
  commsState().ActiveRetries = 1;
  exchange(L1("R000") + kEnq);
  EXPECT_EQ(commsState().CommsError, CommsChecksumError);
  EXPECT_EQ(commsState().ReplyText, L1("a0.0b100.0c2"));
  EXPECT_EQ(commsState().StatChecksumErrors, 3);
  EXPECT_EQ(commsState().StatRetries, 2);
  EXPECT_EQ(commsState().StatCommands, 2);
  EXPECT_FALSE(linkOpen()) << "a final failure other than NAK closes the link";
  sim.clearFaults();
  exchange(L1("R000") + kEnq);
  EXPECT_EQ(commsState().CommsError, CommsOk) << "the next exchange opens it again";
}

TEST_P(SimLink, EtxWithoutCheckByteTimesOutAsAPartialReply) {
  sim.injectFault(Fault(FaultKind::NoCheck, 1));
  commsState().ActiveRetries = 0;
  exchange(L1("R000") + kEnq);
  EXPECT_EQ(commsState().CommsError, CommsTimeout);
  EXPECT_TRUE(commsState().RxAwaitChecksum);
  EXPECT_EQ(commsState().StatTimeouts, 1);
  EXPECT_EQ(ShowCommsError(false, true), 1);
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text,
            L1("Comms timed out - partial reply, no checksum:\r{ a0.0b100.0c2 }"));
  EXPECT_FALSE(linkHost().CommsTimer().isActive());
}

TEST_P(SimLink, NulBeforeTheAnswerIsDropped) {
  sim.injectFault(Fault(FaultKind::LeadingNuls, 1));
  exchange(L1("S001a1b2c3") + kEtx);
  EXPECT_EQ(commsState().CommsError, CommsOk);
  EXPECT_EQ(commsState().ReplyText, QString(QChar::fromLatin1(ACK)));
  EXPECT_EQ(echo.rxText, L1("<ACK>"));
  sim.injectFault(Fault(FaultKind::LeadingNuls, 1, {}, -1, 2));
  exchange(L1("R000") + kEnq);
  EXPECT_EQ(commsState().CommsError, CommsOk);
  EXPECT_EQ(commsState().ReplyText, L1("a0.0b100.0c2"));
  EXPECT_EQ(commsState().StatRetries, 0);
}

TEST_P(SimLink, CharactersSpacedBelowTheTimeoutSucceed) {
  commsState().CommsTimeoutMs = 250;
  sim.injectFault(Fault(FaultKind::CharDelay, 1, {}, -1, 80));
  QElapsedTimer t;
  t.start();
  exchange(L1("R000") + kEnq);
  EXPECT_EQ(commsState().CommsError, CommsOk);
  EXPECT_EQ(commsState().ReplyText, L1("a0.0b100.0c2"));
  EXPECT_GT(t.elapsed(), 500) << "the reply as a whole took longer than the time-out";
  EXPECT_EQ(commsState().StatTimeouts, 0);
}

TEST_P(SimLink, LineModeCompletesOnlyAfterFourCharacters) {
  ASSERT_TRUE(OpenDevice(0));
  // Raw text goes to the links the simulator has taken on.
  if (tcp()) ASSERT_TRUE(pumpUntil([&] { return sim.tcpConnections() >= 1; }, 2000));
  CommsState &s = commsState();
  s.ReplyText.clear();
  s.RxComplete = false;
  s.CommsError = CommsOk;
  s.RxLineMode = true;
  QTimer &timer = linkHost().CommsTimer();
  timer.setInterval(3000);
  timer.start();
  sim.sendRaw("ab\r");
  EXPECT_FALSE(pumpUntil([&] { return s.RxComplete; }, 300));
  EXPECT_EQ(s.ReplyText, L1("ab\r"));
  s.ReplyText.clear();
  sim.sendRaw("\nabcd\r\n");
  EXPECT_TRUE(pumpUntil([&] { return s.RxComplete; }, 2000));
  EXPECT_EQ(s.ReplyText, L1("abcd"));
  EXPECT_EQ(s.CommsError, CommsOk);
  EXPECT_FALSE(timer.isActive());
  s.RxLineMode = false;
}

TEST_F(PtySimLink, TwoWireLineDropsTheEchoOfTheOwnFrame) {
  commsState().Rs485TwoWire = true;
  sim.injectFault(Fault(FaultKind::EchoRequest, 0));
  // The raw comms log shows what the line delivered, the echo included.
  QTemporaryDir dir;
  const QString logPath = dir.filePath(QStringLiteral("raw.log"));
  ASSERT_TRUE(linkHost().openCommsLog(logPath));
  QByteArray frame;
  for (int i = 0; i < 3; ++i) {
    exchange(L1("R000") + kEnq);
    EXPECT_EQ(commsState().CommsError, CommsOk) << i;
    EXPECT_EQ(commsState().ReplyText, L1("a0.0b100.0c2"));
    frame = commsState().CommandText.toLatin1();
  }
  EXPECT_EQ(commsState().StatRetries, 0);
  EXPECT_EQ(commsState().StatChecksumErrors, 0);
  linkHost().closeCommsLog();
  QFile f(logPath);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray log = f.readAll();
  const QByteArray reply = QByteArray("a0.0b100.0c2\x03");
  EXPECT_EQ(log.count("\r\n-==-\r\n" + frame + frame + reply), 3) << log.toStdString();
}

TEST_F(PtySimLink, LineSettingsOfTheRecordReachThePort) {
  // 7 data bits with even parity: a pseudo-terminal carries 8 without parity, which the
  // port tolerates; the speed reaches the line.
  Devices()[0].BaudIndex = 4;
  Devices()[0].DataParityIndex = 1;
  exchange(L1("R000") + kEnq);
  EXPECT_EQ(commsState().CommsError, CommsOk) << dialogs.messages().join(" | ").toStdString();
  EXPECT_EQ(linkHost().MSComm1(1).Settings(), L1("19200,e,7,1"));
  const zerlsim::LineSettings line = sim.lineSettings();
  EXPECT_TRUE(line.known);
  EXPECT_EQ(line.baud, 19200);
  EXPECT_EQ(line.stopBits, 1);
}

TEST_F(PtySimLink, FlashLoaderProbe) {
  deviceState().CurrentComPort = 1;
  EXPECT_FALSE(DetectFlashLoader());
  EXPECT_TRUE(linkHost().MSComm1(1).PortOpen());
  EXPECT_EQ(linkHost().MSComm1(1).Settings(), L1("19200,n,8,1"));
  CloseDevice(0);
  sim.setLoaderMode(true);
  EXPECT_TRUE(DetectFlashLoader());
  EXPECT_EQ(linkHost().MSComm1(1).Settings(), L1("19200,n,8,1"));
  CloseDevice(0);
  EXPECT_FALSE(linkHost().MSComm1(1).PortOpen());
}

TEST_F(TcpSimLink, TcpTimeoutClosesTheSocketSoTheNextTryReconnects) {
  sim.injectFault(Fault(FaultKind::Silence, 1));
  commsState().ActiveRetries = 1;
  exchange(L1("R000") + kEnq);
  EXPECT_EQ(commsState().CommsError, CommsOk);
  EXPECT_EQ(commsState().ReplyText, L1("a0.0b100.0c2"));
  EXPECT_EQ(commsState().StatTimeouts, 1);
  EXPECT_EQ(commsState().StatRetries, 1);
  EXPECT_EQ(sim.tcpConnectionsAccepted(), 2);
  EXPECT_EQ(commsState().StatTcpErrors, 0);
}

TEST_F(TcpSimLink, RefusedConnectionIsTriedTwiceWithOneBox) {
  sim.setRefuseConnections(true);
  commsState().CommandText = L1("I000") + kEnq;
  ZerlTransact(0);
  EXPECT_EQ(commsState().CommsError, CommsPortError);
  EXPECT_EQ(commsState().StatTcpErrors, 2) << "two refusals";
  EXPECT_EQ(commsState().StatTimeouts, 1);
  EXPECT_EQ(commsState().StatCommands, 0);
  EXPECT_EQ(commsState().TxnCount, 0);
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("127.0.0.1 Port %1 is unavailable").arg(port));
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
  // Listening again, the next exchange connects.
  sim.setRefuseConnections(false);
  sim.listenTcp(port);
  exchange(L1("I000") + kEnq);
  EXPECT_EQ(commsState().CommsError, CommsOk);
}

INSTANTIATE_TEST_SUITE_P(Link, SimLink, ::testing::Values(Transport::Tcp, Transport::Pty),
                         transportName);

// A listener whose accept queue is full: further connects stay pending (no answer at all).
class PendingListener {
public:
  PendingListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_fd, 0);
    socklen_t len = sizeof a;
    ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    // Fill the queue until a connect no longer completes.
    for (int i = 0; i < 8; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
      m_clients.push_back(c);
      pollfd p{c, POLLOUT, 0};
      if (::poll(&p, 1, 200) == 0) {
        pending = true;
        break;
      }
    }
  }
  ~PendingListener() {
    for (int c : m_clients) ::close(c);
    ::close(m_fd);
  }
  quint16 port = 0;
  bool pending = false;

private:
  int m_fd = -1;
  std::vector<int> m_clients;
};

TEST_F(CommsFixture, PendingConnectEndsAtTheLimitWithoutASecondTry) {
  PendingListener peer;
  if (!peer.pending) GTEST_SKIP() << "this system answers every connect";
  tcpDevice(0, peer.port);
  commsState().TcpConnectTimeoutMs = 1000;
  QElapsedTimer t;
  t.start();
  EXPECT_FALSE(OpenDevice(0));
  const qint64 ms = t.elapsed();
  EXPECT_GE(ms, 900);
  EXPECT_LT(ms, 1900) << "one limit, not two";
  EXPECT_EQ(commsState().StatTimeouts, 1);
  EXPECT_EQ(commsState().StatTcpErrors, 0);
  EXPECT_EQ(commsState().CommsError, CommsPortUnavailable);
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("127.0.0.1 Port %1 is unavailable").arg(peer.port));
}

TEST_F(TcpSimLink, AStoredPortOutsideTheRangeOpensNothingAndIsNamed) {
  // Something may listen on the default port: it must not be reached instead.
  QTcpServer fallback;
  const bool listening = fallback.listen(QHostAddress::LocalHost, kDefaultTcpPort);
  for (const qint32 bad : {0, -5, 65536, 70000}) {
    SCOPED_TRACE(bad);
    dialogs.calls.clear();
    CloseDevice(0);
    Devices()[0].TcpPort = bad;
    ApplyDeviceSettings(0);
    EXPECT_FALSE(OpenDevice(0));
    EXPECT_EQ(commsState().CommsError, CommsPortUnavailable);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("127.0.0.1 Port %1 is unavailable").arg(bad)});
    exchange(L1("I000") + kEnq);
    EXPECT_NE(commsState().CommsError, CommsOk);
    EXPECT_NE(linkHost().Winsock1(0).State(), sckConnected);
  }
  pumpFor(50);
  if (listening) EXPECT_FALSE(fallback.hasPendingConnections());
  EXPECT_EQ(sim.tcpConnectionsAccepted(), 0);
  // A port in range works again.
  dialogs.calls.clear();
  Devices()[0].TcpPort = port;
  ApplyDeviceSettings(0);
  exchange(L1("I000") + kEnq);
  EXPECT_EQ(commsState().CommsError, CommsOk) << dialogs.messages().join(L1(" | ")).toStdString();
}

#endif
