// The exchange engine against an instrument line that never stops sending, and a second
// exchange started from inside the wait of a running one.
#include "../comms/CommsFixture.h"

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"

#include "platform/Pump.h"

#include <QElapsedTimer>
#include <QTimer>

using namespace zerl;
using zerlsim::Fault;
using zerlsim::FaultKind;

namespace {

const QString kEnq = QString(QChar::fromLatin1(ENQ));

enum class Transport { Tcp, Pty };

class ExchangeBounds : public zerl::test::CommsFixture,
                       public ::testing::WithParamInterface<Transport> {
protected:
  void SetUp() override {
    CommsFixture::SetUp();
    ASSERT_TRUE(sim.addInstrumentFile(
        QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim")));
    if (GetParam() == Transport::Tcp) {
      const quint16 port = sim.listenTcp(0);
      ASSERT_NE(port, 0);
      tcpDevice(0, port, 1);
    } else {
      const QString path = sim.openPty();
      ASSERT_FALSE(path.isEmpty());
      serialDevice(0, 1, path, 1);
      Devices()[0].BaudIndex = 7; // 115200
    }
    commsState().ActiveRetries = 0;
    commsState().CommsTimeoutMs = 300;
  }
  void TearDown() override {
    CommsFixture::TearDown();
    sim.stop();
  }
  zerlsim::Simulator sim;
};

void PrintTo(Transport t, std::ostream *os) { *os << (t == Transport::Tcp ? "Tcp" : "Pty"); }

std::string transportName(const ::testing::TestParamInfo<Transport> &info) {
  return info.param == Transport::Tcp ? "Tcp" : "Pty";
}

} // namespace

// A request answered by an endless stream: the exchange ends as a time-out with the partial
// text, whether the stream is fast (the length bound ends it) or slow (the time bound does).
// The stream itself is stopped after 12 s, so a wait without bounds shows as a long exchange
// instead of a hung test.
TEST_P(ExchangeBounds, AReplyThatNeverEndsIsCutOffAsATimeOut) {
  struct Case {
    const char *name;
    int chunkChars, intervalMs;
    bool hitsLength;
  };
  const Case cases[] = {
      {"fast stream", 1000, 1, true},
      {"slow stream", 10, 20, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    sim.clearFaults();
    sim.injectFault(Fault(FaultKind::Stream, 1, "I000", -1, c.intervalMs,
                          QByteArray(c.chunkChars, 'x')));
    QTimer stopper;
    stopper.setSingleShot(true);
    QObject::connect(&stopper, &QTimer::timeout, [this] { sim.clearFaults(); });
    stopper.start(12000);
    QElapsedTimer t;
    t.start();
    commsState().CommandText = QStringLiteral("I000") + kEnq;
    const qint32 result = ZerlTransact(0);
    const qint64 ms = t.elapsed();
    stopper.stop();
    sim.clearFaults();

    EXPECT_EQ(result, CommsTimeout);
    EXPECT_EQ(commsState().CommsError, CommsTimeout);
    EXPECT_FALSE(commsState().ReplyText.isEmpty());
    EXPECT_LE(commsState().ReplyText.size(), kMaxReplyChars);
    if (c.hitsLength) EXPECT_EQ(commsState().ReplyText.size(), kMaxReplyChars);
    // Ten time-outs of 300 ms, with a wide margin for a loaded machine.
    EXPECT_LT(ms, 9000);
    EXPECT_EQ(commsState().StatTimeouts, 1);

    commsState().CommsError = CommsTimeout;
    dialogs.calls.clear();
    ShowCommsError(false, false);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().startsWith(QStringLiteral("Comms timed out - partial reply:")));
    commsState().StatTimeouts = 0;

    // Quiet again, the same link answers the next request.
    sim.discardUnread();
    pumpFor(100);
    commsState().CommandText = QStringLiteral("I000") + kEnq;
    EXPECT_EQ(ZerlTransact(0), CommsOk);
    EXPECT_TRUE(commsState().ReplyText.startsWith(QStringLiteral("a\"ZT640\"")))
        << commsState().ReplyText.left(40).toStdString();
  }
}

// A second exchange started inside the wait of a running one is refused with a result of its
// own; the running exchange still ends with its valid reply on its first try, no reconnect.
TEST_P(ExchangeBounds, ARefusedNestedExchangeLeavesTheRunningOneAlone) {
  sim.injectFault(Fault(FaultKind::LateReply, 1, "I000", -1, 250));
  commsState().CommsTimeoutMs = 1000;
  qint32 nestedResult = -1;
  qint16 nestedDevice = kCurrentDeviceArg;
  QString nestedQuery;
  qint16 queryDevice = kCurrentDeviceArg;
  QString frameSeen;
  CurrentDevice() = 0;
  QTimer::singleShot(60, [&] {
    frameSeen = commsState().CommandText;
    commsState().CommandText = QStringLiteral("M000") + kEnq;
    nestedResult = ZerlTransact(nestedDevice);
    nestedQuery = ZerlQuery(QStringLiteral("M001") + kEnq, queryDevice, false);
  });
  commsState().CommandText = QStringLiteral("I000") + kEnq;
  const qint32 result = ZerlTransact(0);

  EXPECT_EQ(nestedResult, CommsPortError);
  EXPECT_EQ(nestedDevice, 0);
  EXPECT_EQ(nestedQuery, QStringLiteral("Error : Port Error"));
  EXPECT_EQ(queryDevice, 0);
  EXPECT_EQ(result, CommsOk);
  EXPECT_EQ(commsState().CommsError, CommsOk);
  EXPECT_TRUE(commsState().ReplyText.startsWith(QStringLiteral("a\"ZT640\"")));
  EXPECT_EQ(commsState().CommandText, frameSeen);
  EXPECT_EQ(commsState().StatRetries, 0);
  EXPECT_EQ(commsState().StatCommands, 1);
  EXPECT_EQ(sim.frames().size(), 1);
  if (GetParam() == Transport::Tcp) EXPECT_EQ(sim.tcpConnectionsAccepted(), 1);
}

INSTANTIATE_TEST_SUITE_P(Transports, ExchangeBounds,
                         ::testing::Values(Transport::Tcp, Transport::Pty), transportName);

#endif
