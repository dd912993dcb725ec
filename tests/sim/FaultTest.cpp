// Every fault, on TCP and on the pseudo-terminal, seen by a raw client.
#include "SimClients.h"
#include "Simulator.h"

#include <functional>
#include <gtest/gtest.h>

using namespace zerlsim;
using namespace simtest;

namespace {

enum class Transport { Tcp, Pty };

struct FaultCase {
  const char *name;
  Fault fault;
  QByteArray command = QByteArray("S001") + ENQ;
  int exchanges = 1;
  // What the client must see for exchange `n`, given the good reply and the request frame.
  std::function<QByteArray(int n, const QByteArray &good, const QByteArray &frame)> expect;
  bool lastByteDiffers = false; // the reply is `expect` except for a different last byte
  bool closesTcp = false;
  int minMs = 0;      // the last byte comes no earlier
  int minReadsTcp = 1;
  int idleMs = 200;
};

QByteArray same(int, const QByteArray &good, const QByteArray &) { return good; }

const FaultCase kCases[] = {
    {"Silence", {FaultKind::Silence}, QByteArray("S001") + ENQ, 1,
     [](int, const QByteArray &, const QByteArray &) { return QByteArray(); }},
    {"NakTwiceThenGood", {FaultKind::Nak, 2}, QByteArray("S001") + ENQ, 3,
     [](int n, const QByteArray &good, const QByteArray &) { return n < 2 ? QByteArray(1, NAK) : good; }},
    {"WrongCheckByte", {FaultKind::WrongCheck}, QByteArray("S001") + ENQ, 1, same, true},
    {"EtxWithoutCheckByte", {FaultKind::NoCheck}, QByteArray("S001") + ENQ, 1,
     [](int, const QByteArray &good, const QByteArray &) { return good.chopped(1); }},
    {"TextWithoutEtx", {FaultKind::NoEtx}, QByteArray("S001") + ENQ, 1,
     [](int, const QByteArray &good, const QByteArray &) { return good.chopped(2); }},
    {"LeadingNuls", {FaultKind::LeadingNuls, 1, {}, -1, 2}, QByteArray("S001") + ENQ, 1,
     [](int, const QByteArray &good, const QByteArray &) { return QByteArray(2, NUL) + good; }},
    {"NulThenAck", {FaultKind::LeadingNuls}, QByteArray("S001a1b2c3") + ETX, 1,
     [](int, const QByteArray &, const QByteArray &) { return QByteArray(1, NUL) + ACK; }},
    {"CharactersSpaced", {FaultKind::CharDelay, 1, {}, -1, 40}, QByteArray("S001") + ENQ, 1, same,
     false, false, 8 * 40 * 8 / 10, 5},
    {"LateReply", {FaultKind::LateReply, 1, {}, -1, 400}, QByteArray("S001") + ENQ, 1, same, false,
     false, 400 * 8 / 10, 1, 700},
    {"GarbageAfterReply", {FaultKind::Garbage, 1, {}, -1, 0, "X\x7FZ"}, QByteArray("S001") + ENQ, 1,
     [](int, const QByteArray &good, const QByteArray &) { return good + "X\x7FZ"; }},
    {"EchoOfRequest", {FaultKind::EchoRequest}, QByteArray("S001") + ENQ, 1,
     [](int, const QByteArray &good, const QByteArray &frame) { return frame + good; }},
    {"SplitReply", {FaultKind::SplitReply, 1, {}, -1, 3}, QByteArray("S001") + ENQ, 1, same, false,
     false, 30, 2},
    {"CloseAfterRequest", {FaultKind::CloseAfterRequest}, QByteArray("S001") + ENQ, 1,
     [](int, const QByteArray &, const QByteArray &) { return QByteArray(); }, false, true},
    {"CloseMidReply", {FaultKind::CloseMidReply}, QByteArray("S001") + ENQ, 1,
     [](int, const QByteArray &good, const QByteArray &) { return good.left(good.size() / 2); },
     false, true},
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }
void PrintTo(Transport t, std::ostream *os) { *os << (t == Transport::Tcp ? "TCP" : "pty"); }

class Faults : public ::testing::TestWithParam<std::tuple<Transport, FaultCase>> {};

} // namespace

TEST_P(Faults, ProduceExactlyWhatTheySay) {
  const auto &[transport, k] = GetParam();
  Simulator sim;
  ASSERT_TRUE(sim.addInstrumentFile(QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim")));
  std::unique_ptr<RawClient> client;
  if (transport == Transport::Tcp) {
    const quint16 port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
    auto tcp = std::make_unique<TcpClient>(port);
    ASSERT_TRUE(tcp->connected());
    client = std::move(tcp);
  } else {
    const QString path = sim.openPty();
    ASSERT_FALSE(path.isEmpty());
    auto pty = std::make_unique<PtyClient>(path);
    ASSERT_TRUE(pty->ok());
    client = std::move(pty);
  }
  const QByteArray frame = requestFrame(1, k.command);
  const QByteArray good = k.command.endsWith(ENQ) ? textReply("a1b2c3") : QByteArray(1, ACK);
  sim.injectFault(k.fault);
  for (int n = 0; n < k.exchanges; ++n) {
    ASSERT_TRUE(client->send(frame));
    const Received r = client->collect(k.idleMs, 5000);
    const QByteArray want = k.expect(n, good, frame);
    if (k.lastByteDiffers) {
      ASSERT_EQ(r.data.size(), want.size());
      EXPECT_EQ(r.data.chopped(1), want.chopped(1));
      EXPECT_NE(r.data.back(), want.back());
    } else {
      EXPECT_EQ(r.data, want) << "exchange " << n;
    }
    if (!want.isEmpty()) {
      EXPECT_GE(r.lastMs, k.minMs);
    }
    if (client->isTcp()) {
      EXPECT_EQ(r.closed, k.closesTcp);
      EXPECT_GE(r.reads, want.isEmpty() ? 0 : k.minReadsTcp);
    }
  }
  EXPECT_EQ(sim.pendingFaults(), 0);
  if (!k.closesTcp) {
    // Back to good answers once the fault is spent.
    ASSERT_TRUE(client->send(frame));
    EXPECT_EQ(client->collect(200, 3000).data, good);
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, Faults, ::testing::Combine(::testing::Values(Transport::Tcp, Transport::Pty), ::testing::ValuesIn(kCases)),
    [](const ::testing::TestParamInfo<Faults::ParamType> &i) {
      return std::string(std::get<0>(i.param) == Transport::Tcp ? "Tcp_" : "Pty_") + std::get<1>(i.param).name;
    });
