// Every fault the simulated instrument can inject, against one exchange, Read Instrument and Set
// Instrument, on loopback TCP and on a pseudo-terminal: the result code, the counters, the
// tries, the state of the link afterwards, and for Read Instrument a data file that is either
// whole or not written at all.
#include "../comms/CommsFixture.h"

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"

#include "common/DataTab.h"
#include "common/Utilities.h"
#include "common/frmProgress.h"
#include "comms/FileTransfer.h"
#include "comms/Identification.h"
#include "platform/Pump.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <vector>

using namespace zerl;
using zerl::test::DialogCall;
using zerl::test::ScriptedDialogs;
using zerlsim::Fault;
using zerlsim::FaultKind;
using zerlsim::Simulator;

namespace {

enum class Transport { Tcp, Pty };
// Generous: the rows must hold on a loaded machine; every fault is timed against it.
constexpr int kTimeoutMs = 1000;
const char *kNoReplyBox =
    "Comms timed out - no reply.\rCheck communications settings and connections.";

QString L1(const QByteArray &b) { return QString::fromLatin1(b); }
QString query(const char *head) { return QString::fromLatin1(head) + QChar(ENQ); }

// A fault on the commands beginning with `cmd`; count 0 keeps it for every exchange.
Fault on(const char *cmd, FaultKind kind, int count = 1, int value = 0, QByteArray data = {}) {
  return Fault(kind, count, QByteArray(cmd), -1, value, std::move(data));
}

// A listener whose accept queue is full: a further connect is never answered.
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
    for (int i = 0; i < 8 && !pending; ++i) {
      const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
      m_clients.push_back(c);
      pollfd p{c, POLLOUT, 0};
      pending = ::poll(&p, 1, 200) == 0;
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

// How the link is to be broken for a row: faults, or the transport itself.
enum class Link { Up, Refused, NeverAnswers, PortMissing, TwoWire };

class Matrix : public zerl::test::CommsFixture {
protected:
  void SetUp() override {
    CommsFixture::SetUp();
    resetInstrumentState();
    resetDataTabs();
    resetProgressState();
    commsState().CommsTimeoutMs = kTimeoutMs;
    commsState().ActiveRetries = 2;
    instrumentState().ZerlIniPath = QStringLiteral(ZERL_SOURCE_DIR "/data/zerl.ini");
    ASSERT_TRUE(sim.addInstrumentFile(
        QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim")));
    CurrentDevice() = 0;
  }
  void TearDown() override {
    CommsFixture::TearDown();
    resetProgressState();
    resetDataTabs();
    resetInstrumentState();
    sim.stop();
  }

  void attach(Transport t, Link link) {
    transport = t;
    if (t == Transport::Tcp) {
      port = sim.listenTcp(0);
      ASSERT_NE(port, 0);
      tcpDevice(0, port, 1);
    } else {
      const QString path = sim.openPty();
      ASSERT_FALSE(path.isEmpty());
      serialDevice(0, 1, link == Link::PortMissing ? dir.filePath(QStringLiteral("no-such-tty")) : path, 1);
      ptyPath = path;
    }
    switch (link) {
    case Link::Refused: sim.setRefuseConnections(true); break;
    case Link::NeverAnswers:
      pendingPeer = std::make_unique<PendingListener>();
      Devices()[0].TcpPort = pendingPeer->port;
      break;
    case Link::TwoWire: commsState().Rs485TwoWire = true; break;
    default: break;
    }
  }
  // Puts a broken link right again for the checks that follow a row.
  void repair(Link link) {
    sim.clearFaults();
    if (link == Link::Refused) sim.setRefuseConnections(false);
    if (link == Link::NeverAnswers) Devices()[0].TcpPort = port;
    if (link == Link::PortMissing) SetComPortDevicePath(1, ptyPath);
  }
  bool tcp() const { return transport == Transport::Tcp; }
  bool linkOpen() {
    return tcp() ? linkHost().Winsock1(0).State() == sckConnected
                 : linkHost().MSComm1(1).PortOpen();
  }
  // Frames the instrument received whose command begins with `head`.
  int framesOf(const char *head) const {
    int n = 0;
    for (const zerlsim::FrameRecord &f : sim.frames()) n += f.command.startsWith(head);
    return n;
  }
  // Each of these gets its own reply, as the instrument holds it now: nothing of a faulted
  // exchange is left on the line.
  void expectLinkInStep(const char *where) {
    for (const char *cmd : {"R000", "S002", "T008"}) {
      commsState().CommandText = query(cmd);
      ZerlTransact(0);
      EXPECT_EQ(commsState().CommsError, CommsOk) << where << ": " << cmd;
      EXPECT_EQ(commsState().ReplyText.toStdString(), sim.storeEntry(1, cmd).toStdString())
          << where << ": " << cmd;
    }
  }

  Simulator sim;
  Transport transport = Transport::Tcp;
  quint16 port = 0;
  QString ptyPath;
  std::unique_ptr<PendingListener> pendingPeer;
  QTemporaryDir dir;
};

std::string transportName(Transport t) { return t == Transport::Tcp ? "Tcp" : "Pty"; }
void PrintTo(Transport t, std::ostream *os) { *os << transportName(t); }

// --- One exchange ----------------------------------------------------------------------

// What one exchange leaves behind.
struct Outcome {
  qint32 error = CommsOk;
  int tries = 1;     // frames of the command the instrument received
  int naks = 0, timeouts = 0, checksums = 0;
  const char *reply = "a1b2c3";
  bool open = true;  // the link is still open afterwards
  int connects = 1;  // TCP: connections the instrument accepted (-1: not counted)
  const char *box = nullptr; // ShowCommsError's text afterwards (nullptr: not checked)
};

struct ExchangeRow {
  const char *name;
  std::vector<Fault> faults;
  Outcome tcp, pty;
  Link link = Link::Up;
  QString command = query("S001");
  bool tcpOnly = false, ptyOnly = false;
};

const Outcome kGood{};
const Outcome kOneTimeout{CommsOk, 2, 0, 1, 0, "a1b2c3", true, 2, nullptr};
const Outcome kOneTimeoutPty{CommsOk, 2, 0, 1, 0, "a1b2c3", true, -1, nullptr};
const Outcome kOneChecksum{CommsOk, 2, 0, 0, 1, "a1b2c3", true, 1, nullptr};

const char *kPartialNoCheck = "Comms timed out - partial reply, no checksum:\r{ a1b2c3 }";
const char *kPartial = "Comms timed out - partial reply:\r{ a1b2c3 }";
const char *kPartialHalf = "Comms timed out - partial reply:\r{ a1b2 }";
const char *kNakBox = "Instrument rejected the command: \r<EOT>01S001<ENQ>f";
const char *kChecksumBox = "Checksum error on command: \r<EOT>01S001<ENQ>f";
const char *kPortBox = "Communications port problem: Check settings and connections.";

const ExchangeRow kExchangeRows[] = {
    {"Clean", {}, kGood, kGood},
    {"SilenceOnce", {on("S001", FaultKind::Silence)}, kOneTimeout, kOneTimeoutPty},
    {"SilenceAlways", {on("S001", FaultKind::Silence, 0)},
     {CommsTimeout, 3, 0, 3, 0, "", false, 3, kNoReplyBox},
     {CommsTimeout, 3, 0, 3, 0, "", false, -1, nullptr}},
    {"NakTwice", {on("S001", FaultKind::Nak, 2)}, {CommsOk, 3, 2, 0, 0}, {CommsOk, 3, 2, 0, 0}},
    {"NakAlways", {on("S001", FaultKind::Nak, 0)},
     {CommsNak, 3, 3, 0, 0, "\x15", true, 1, kNakBox}, {CommsNak, 3, 3, 0, 0, "\x15", true, -1, kNakBox}},
    {"WrongCheckOnce", {on("S001", FaultKind::WrongCheck)}, kOneChecksum, kOneChecksum},
    {"WrongCheckAlways", {on("S001", FaultKind::WrongCheck, 0)},
     {CommsChecksumError, 3, 0, 0, 3, "a1b2c3", false, 1, kChecksumBox},
     {CommsChecksumError, 3, 0, 0, 3, "a1b2c3", false, -1, kChecksumBox}},
    {"EtxWithoutCheckByte", {on("S001", FaultKind::NoCheck, 0)},
     {CommsTimeout, 3, 0, 3, 0, "a1b2c3", false, 3, kPartialNoCheck},
     {CommsTimeout, 3, 0, 3, 0, "a1b2c3", false, -1, kPartialNoCheck}},
    {"TextWithoutEtx", {on("S001", FaultKind::NoEtx, 0)},
     {CommsTimeout, 3, 0, 3, 0, "a1b2c3", false, 3, kPartial},
     {CommsTimeout, 3, 0, 3, 0, "a1b2c3", false, -1, kPartial}},
    {"EtxWithoutCheckByteOnce", {on("S001", FaultKind::NoCheck)}, kOneTimeout, kOneTimeoutPty},
    {"NulPrefix", {on("S001", FaultKind::LeadingNuls, 1, 3)}, kGood, kGood},
    {"NulThenAck", {on("S001", FaultKind::LeadingNuls)},
     {CommsOk, 1, 0, 0, 0, "\x06"}, {CommsOk, 1, 0, 0, 0, "\x06"}, Link::Up,
     QStringLiteral("S001a1b2c3") + QChar(ETX)},
    // Each character well within the time-out, the whole reply well beyond it.
    {"SpacedCharacters", {on("S001", FaultKind::CharDelay, 1, kTimeoutMs / 4)}, kGood, kGood},
    // The reply to the first try arrives while the second one waits. On TCP the first try's
    // time-out has closed the connection, so the second try gets a reply of its own.
    {"LateReplyInNextTry", {on("S001", FaultKind::LateReply, 1, kTimeoutMs * 3 / 2)},
     kOneTimeout, kOneTimeoutPty},
    {"GarbageAfterReply", {on("S001", FaultKind::Garbage, 1, 0, "#?!")}, kGood, kGood},
    {"EchoOfRequest", {on("S001", FaultKind::EchoRequest)}, kOneChecksum, kOneChecksum},
    {"EchoOfRequestTwoWire", {on("S001", FaultKind::EchoRequest)}, kGood, kGood, Link::TwoWire,
     query("S001"), false, true},
    {"SplitReply", {on("S001", FaultKind::SplitReply, 1, 4)}, kGood, kGood},
    {"ClosedAfterRequestOnce", {on("S001", FaultKind::CloseAfterRequest)}, kOneTimeout, kOneTimeoutPty},
    {"ClosedAfterRequestAlways", {on("S001", FaultKind::CloseAfterRequest, 0)},
     {CommsTimeout, 3, 0, 3, 0, "", false, 3, nullptr}, {CommsTimeout, 3, 0, 3, 0, "", false, -1, nullptr}},
    {"ClosedMidReplyOnce", {on("S001", FaultKind::CloseMidReply)}, kOneTimeout, kOneTimeoutPty},
    {"ClosedMidReplyAlways", {on("S001", FaultKind::CloseMidReply, 0)},
     {CommsTimeout, 3, 0, 3, 0, "a1b2", false, 3, kPartialHalf},
     {CommsTimeout, 3, 0, 3, 0, "a1b2", false, -1, kPartialHalf}},
    // A refused connection is tried twice and counted once, as a time-out.
    {"ConnectionRefused", {}, {CommsPortError, 0, 0, 1, 0, "", false, 0, kPortBox}, {}, Link::Refused,
     query("S001"), true},
    {"ConnectionNeverAnswered", {}, {CommsPortError, 0, 0, 1, 0, "", false, -1, kPortBox}, {},
     Link::NeverAnswers, query("S001"), true},
    {"PortMissing", {}, {}, {CommsPortError, 0, 0, 0, 0, "", false, -1, kPortBox}, Link::PortMissing,
     query("S001"), false, true},
};

void PrintTo(const ExchangeRow &r, std::ostream *os) { *os << r.name; }

class ExchangeMatrix : public Matrix,
                       public ::testing::WithParamInterface<std::tuple<Transport, ExchangeRow>> {};

} // namespace

TEST_P(ExchangeMatrix, ResultCountersTriesAndLinkAfterwards) {
  const auto &[t, row] = GetParam();
  if ((row.tcpOnly && t != Transport::Tcp) || (row.ptyOnly && t != Transport::Pty))
    GTEST_SKIP() << "not a fault of this transport";
  attach(t, row.link);
  if (row.link == Link::NeverAnswers && !pendingPeer->pending)
    GTEST_SKIP() << "this system answers every connect";
  const Outcome &want = t == Transport::Tcp ? row.tcp : row.pty;
  for (const Fault &f : row.faults) sim.injectFault(f);

  commsState().CommandText = row.command;
  QElapsedTimer clock;
  clock.start();
  qint16 device = kCurrentDeviceArg;
  ZerlTransact(device);
  const qint64 ms = clock.elapsed();
  const CommsState &s = commsState();

  EXPECT_EQ(device, 0);
  EXPECT_EQ(s.CommsError, want.error);
  EXPECT_EQ(s.ReplyText.toStdString(), std::string(want.reply));
  ASSERT_TRUE(want.tries == 0 || sim.waitForFrames(want.tries, 10000));
  EXPECT_EQ(framesOf("S001"), want.tries);
  EXPECT_EQ(s.StatNaks, want.naks);
  EXPECT_EQ(s.StatTimeouts, want.timeouts);
  EXPECT_EQ(s.StatChecksumErrors, want.checksums);
  EXPECT_EQ(s.StatParityErrors + s.StatGeneralErrors, 0);
  // Only a refused connect is a socket error (twice: it is tried twice); a peer that closes
  // is none.
  EXPECT_EQ(s.StatTcpErrors, row.link == Link::Refused ? 2 : 0);
  // An exchange that never reached the instrument counts nothing but its connect.
  EXPECT_EQ(s.StatCommands, want.tries > 0 ? 1 : 0);
  EXPECT_EQ(s.StatRetries, want.tries > 0 ? want.tries - 1 : 0);
  EXPECT_EQ(s.TxnCount, want.tries > 0 ? 1 : 0);
  EXPECT_EQ(linkOpen(), want.open);
  if (tcp() && want.connects >= 0) {
    EXPECT_EQ(sim.tcpConnectionsAccepted(), want.connects);
  }
  if (row.link == Link::NeverAnswers) {
    // The pending connect is given up at its limit, not at once.
    EXPECT_GE(ms, 900);
  }
  if (row.link == Link::Up || row.link == Link::TwoWire)
    EXPECT_EQ(dialogs.count(DialogCall::Message), 0) << dialogs.messages().join(" | ").toStdString();
  else
    EXPECT_EQ(dialogs.count(DialogCall::Message), 1) << "the open failure's own box";
  if (want.box) {
    dialogs.calls.clear();
    commsState().ShowErrorPauseMs = 0;
    ShowCommsError(false, false);
    ASSERT_EQ(dialogs.count(DialogCall::Message), 1);
    EXPECT_EQ(dialogs.messages().first().toStdString(), std::string(want.box));
  }

  repair(row.link);
  expectLinkInStep(row.name);
  EXPECT_EQ(sim.pendingFaults(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExchangeMatrix,
    ::testing::Combine(::testing::Values(Transport::Tcp, Transport::Pty), ::testing::ValuesIn(kExchangeRows)),
    [](const ::testing::TestParamInfo<ExchangeMatrix::ParamType> &i) {
      return transportName(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
    });

// --- Read Instrument -------------------------------------------------------------------

namespace {

// The blocks "zerl.ini" lists for the demo instrument, in the order they are read.
const char *const kReadHeads[] = {"C000", "R000", "T001", "T002", "T003", "T004", "T005", "T006",
                                  "T007", "T008", "S001", "S002", "S003"};
const char *kSaveAnyway = "Error(s) occurred. Do you want to save anyway?";

struct ReadRow {
  const char *name;
  std::vector<Fault> faults;
  const char *head;            // the command the fault is on
  int tries;                   // frames of that command
  bool written = true;         // else the old file is left as it was
  QStringList boxes = {};      // the boxes shown, in order (prefixes)
  std::deque<MsgResult> answers = {};
  // The line the file holds for `head` instead of the instrument's ("" for none).
  const char *line = nullptr;
  Link link = Link::Up;
};

QStringList boxes(std::initializer_list<const char *> texts) {
  QStringList out;
  for (const char *t : texts) out << QString::fromLatin1(t);
  return out;
}

const ReadRow kReadRows[] = {
    {"Clean", {}, "R000", 1},
    {"SilenceOnce", {on("R000", FaultKind::Silence)}, "R000", 2},
    {"NakTwice", {on("R000", FaultKind::Nak, 2)}, "R000", 3},
    {"WrongCheckOnce", {on("R000", FaultKind::WrongCheck)}, "R000", 2},
    {"EtxWithoutCheckByteOnce", {on("R000", FaultKind::NoCheck)}, "R000", 2},
    {"TextWithoutEtxOnce", {on("R000", FaultKind::NoEtx)}, "R000", 2},
    {"NulPrefix", {on("T002", FaultKind::LeadingNuls, 1, 2)}, "T002", 1},
    {"SpacedCharacters", {on("T003", FaultKind::CharDelay, 1, kTimeoutMs / 4)}, "T003", 1},
    {"LateReplyInNextTry", {on("T004", FaultKind::LateReply, 1, kTimeoutMs * 3 / 2)}, "T004", 2},
    {"GarbageAfterReply", {on("T005", FaultKind::Garbage, 1, 0, "#?!")}, "T005", 1},
    {"EchoOfRequest", {on("T006", FaultKind::EchoRequest)}, "T006", 2},
    {"SplitReply", {on("T007", FaultKind::SplitReply, 1, 3)}, "T007", 1},
    {"ClosedAfterRequestOnce", {on("S001", FaultKind::CloseAfterRequest)}, "S001", 2},
    {"ClosedMidReplyOnce", {on("S002", FaultKind::CloseMidReply)}, "S002", 2},
    // Failures that stay: the user is asked, and the file is written whole or not at all.
    {"SilenceAlwaysSavedAnyway", {on("R000", FaultKind::Silence, 0)}, "R000", 3, true,
     boxes({kNoReplyBox, kSaveAnyway}), {MsgResult::Ok, MsgResult::Yes}, "R000 Comms Error!"},
    {"NakAlwaysNotSaved", {on("T003", FaultKind::Nak, 0)}, "T003", 3, false,
     boxes({"Instrument rejected the command: \r<EOT>01T003<ENQ>", kSaveAnyway}),
     {MsgResult::Ok, MsgResult::No}},
    {"ClosedMidReplyAlwaysCancelled", {on("T004", FaultKind::CloseMidReply, 0)}, "T004", 3, false,
     boxes({"Comms timed out - partial reply:\r{ a20."}), {MsgResult::Cancel}},
    {"TextWithoutEtxAlwaysSavedAnyway", {on("S003", FaultKind::NoEtx, 0)}, "S003", 3, true,
     boxes({"Comms timed out - partial reply:\r{ a3b4c5 }", kSaveAnyway}),
     {MsgResult::Ok, MsgResult::Yes}, "S003a3b4c5 Comms Error!"},
    // The diagnostic block is asked once and left out quietly.
    {"DiagnosticSilent", {on("D000", FaultKind::Silence, 0)}, "D000", 1, true, {}, {}, ""},
    {"IdentitySilent", {on("I000", FaultKind::Silence, 0)}, "I000", 3, false, boxes({kNoReplyBox})},
    {"ConnectionRefused", {}, "I000", 0, false,
     boxes({"127.0.0.1 Port ", kPortBox}), {}, nullptr, Link::Refused},
    {"ConnectionNeverAnswered", {}, "I000", 0, false,
     boxes({"127.0.0.1 Port ", kPortBox}), {}, nullptr, Link::NeverAnswers},
};

void PrintTo(const ReadRow &r, std::ostream *os) { *os << r.name; }

class ReadMatrix : public Matrix,
                   public ::testing::WithParamInterface<std::tuple<Transport, ReadRow>> {};

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_P(ReadMatrix, FileWholeOrNotWritten) {
  const auto &[t, row] = GetParam();
  if ((row.link == Link::Refused || row.link == Link::NeverAnswers) && t != Transport::Tcp)
    GTEST_SKIP() << "TCP only";
  attach(t, row.link);
  if (row.link == Link::NeverAnswers && !pendingPeer->pending)
    GTEST_SKIP() << "this system answers every connect";

  // What a clean read writes after its date line.
  QStringList want = {QStringLiteral("[Comment]=COM1  ID:01"),
                      QStringLiteral(";Zerl v") + GetVersionString(),
                      QStringLiteral("I000") + L1(sim.storeEntry(1, "I000"))};
  if (want.last() == QLatin1String("I000")) want.last() += L1(QByteArray("a\"ZT640\"b\"2.10\"c4711d1e0t8s3"));
  for (const char *head : kReadHeads) {
    if (row.line && qstrcmp(head, row.head) == 0) {
      if (*row.line) want << QString::fromLatin1(row.line);
      continue;
    }
    want << QString::fromLatin1(head) + L1(sim.storeEntry(1, head));
  }
  if (!(row.line && qstrcmp(row.head, "D000") == 0)) want << QStringLiteral(";D000") + L1(sim.storeEntry(1, "D000"));

  const QString path = dir.filePath(QStringLiteral("read.tav"));
  const QByteArray old = "[Comment]=an older file\r\n";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
  }
  for (const Fault &f : row.faults) sim.injectFault(f);
  dialogs.messageAnswers.assign(row.answers.begin(), row.answers.end());
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
  SaveInstrumentToFile();

  const QStringList shown = dialogs.messages();
  ASSERT_EQ(shown.size(), row.boxes.size()) << shown.join(" | ").toStdString();
  for (int i = 0; i < shown.size(); ++i)
    EXPECT_TRUE(shown[i].startsWith(row.boxes[i])) << shown[i].toStdString();
  EXPECT_EQ(dialogs.count(DialogCall::Save), row.written ? 1 : 0);
  EXPECT_EQ(framesOf(row.head), row.tries);

  const QByteArray bytes = readAll(path);
  if (!row.written) {
    EXPECT_EQ(bytes, old);
  } else {
    QList<QByteArray> got = bytes.split('\n');
    ASSERT_FALSE(got.isEmpty());
    EXPECT_TRUE(got.takeLast().isEmpty()) << "the last line ends in CR LF";
    ASSERT_FALSE(got.isEmpty());
    EXPECT_TRUE(got.takeFirst().startsWith("[Comment]="));
    QStringList lines;
    for (QByteArray &l : got) {
      EXPECT_TRUE(l.endsWith('\r'));
      l.chop(1);
      lines << L1(l);
    }
    EXPECT_EQ(lines.join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
  }
  repair(row.link);
  expectLinkInStep(row.name);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReadMatrix,
    ::testing::Combine(::testing::Values(Transport::Tcp, Transport::Pty), ::testing::ValuesIn(kReadRows)),
    [](const ::testing::TestParamInfo<ReadMatrix::ParamType> &i) {
      return transportName(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
    });

// --- Set Instrument --------------------------------------------------------------------

namespace {

// A data file for the demo instrument whose every line differs from what the instrument holds.
const char *const kSetLines[] = {
    "C000a2b19200c\"Bench 2\"", "R000a1.0b200.0c3", "T001a101b3c\"T1\"", "T002a102b3c\"T2\"",
    "T003a103b3c\"T3\"",        "T004a104b3c\"T4\"", "T005a105b3c\"T5\"", "T006a106b3c\"T6\"",
    "T007a107b3c\"T7\"",        "T008a108b3c\"T8\"", "S001a9b8c7",       "S002a8b7c6",
    "S003a7b6c5"};

enum class Sent { All, AllButHead, UpToHead, Nothing };

struct SetRow {
  const char *name;
  std::vector<Fault> faults;
  const char *head;   // the command the fault is on
  int tries;          // frames of that command
  bool result = true; // SetInstrumentFromFile's result
  QStringList boxes = {};
  std::deque<MsgResult> answers = {};
  // Which lines the instrument holds afterwards. The simulated instrument takes a setting
  // whatever the fault does to its reply; only a value out of its range is refused.
  Sent sent = Sent::All;
  const char *replace = nullptr; // a line of the file replaced by this one
  Link link = Link::Up;
};

const SetRow kSetRows[] = {
    {"Clean", {}, "T003", 1},
    {"SilenceOnce", {on("T003", FaultKind::Silence)}, "T003", 2},
    {"NakOnce", {on("T003", FaultKind::Nak)}, "T003", 2},
    {"NulThenAck", {on("T003", FaultKind::LeadingNuls)}, "T003", 1},
    {"LateReplyInNextTry", {on("T003", FaultKind::LateReply, 1, kTimeoutMs * 3 / 2)}, "T003", 2},
    {"GarbageAfterReply", {on("T003", FaultKind::Garbage, 1, 0, "#?!")}, "T003", 1},
    // The echoed setting holds an ETX: its own check byte, over a text without EOT, is wrong.
    {"EchoOfRequest", {on("T003", FaultKind::EchoRequest)}, "T003", 2},
    {"ClosedAfterRequestOnce", {on("T003", FaultKind::CloseAfterRequest)}, "T003", 2},
    // Half of an ACK is the ACK: the setting is taken and the next one connects again.
    {"ClosedMidReply", {on("T003", FaultKind::CloseMidReply)}, "T003", 1},
    {"SilenceAlways", {on("T003", FaultKind::Silence, 0)}, "T003", 3, false, boxes({kNoReplyBox}),
     {MsgResult::Ok}},
    {"NakAlwaysCancelled", {on("T003", FaultKind::Nak, 0)}, "T003", 3, false,
     boxes({"Instrument rejected the command: \r<EOT>01T003a103b3c\"T3\"<ETX>"}), {MsgResult::Cancel},
     Sent::UpToHead},
    // The instrument refuses a value out of its range and names the field.
    {"ValueRefused", {}, "T003", 3, false,
     boxes({"Instrument rejected the command: \r<EOT>01T003a5000b3c\"T3\"<ETX>"}), {MsgResult::Ok},
     Sent::AllButHead, "T003a5000b3c\"T3\""},
    {"IdentitySilent", {on("I000", FaultKind::Silence, 0)}, "T003", 0, false, boxes({kNoReplyBox}),
     {}, Sent::Nothing},
    {"ConnectionRefused", {}, "T003", 0, false, boxes({"127.0.0.1 Port ", kPortBox}), {},
     Sent::Nothing, nullptr, Link::Refused},
    {"ConnectionNeverAnswered", {}, "T003", 0, false, boxes({"127.0.0.1 Port ", kPortBox}), {},
     Sent::Nothing, nullptr, Link::NeverAnswers},
    // The faults of a text reply, on the identity query that comes first.
    {"IdentityWrongCheckOnce", {on("I000", FaultKind::WrongCheck)}, "I000", 2},
    {"IdentitySpacedCharacters", {on("I000", FaultKind::CharDelay, 1, kTimeoutMs / 10)}, "I000", 1},
    {"IdentitySplitReply", {on("I000", FaultKind::SplitReply, 1, 5)}, "I000", 1},
    {"IdentityWithoutEtxAlways", {on("I000", FaultKind::NoEtx, 0)}, "I000", 3, false,
     boxes({"Comms timed out - partial reply:\r{ a\"ZT640\""}), {}, Sent::Nothing},
};

void PrintTo(const SetRow &r, std::ostream *os) { *os << r.name; }

class SetMatrix : public Matrix,
                  public ::testing::WithParamInterface<std::tuple<Transport, SetRow>> {};

} // namespace

TEST_P(SetMatrix, EveryLineSetOrReported) {
  const auto &[t, row] = GetParam();
  if ((row.link == Link::Refused || row.link == Link::NeverAnswers) && t != Transport::Tcp)
    GTEST_SKIP() << "TCP only";
  attach(t, row.link);
  if (row.link == Link::NeverAnswers && !pendingPeer->pending)
    GTEST_SKIP() << "this system answers every connect";

  QByteArray file = "[Comment]=set\r\nI000a\"ZT640\"b\"2.10\"c4711d1e0t8s3\r\n";
  for (const char *l : kSetLines) {
    const bool replaced = row.replace && QByteArray(l).startsWith(QByteArray(row.replace).left(4));
    file += QByteArray(replaced ? row.replace : l) + "\r\n";
  }
  const QString path = dir.filePath(QStringLiteral("set.tav"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(file);
  }
  QMap<QByteArray, QByteArray> before;
  for (const char *l : kSetLines) before[QByteArray(l, 4)] = sim.storeEntry(1, QByteArray(l, 4));

  for (const Fault &f : row.faults) sim.injectFault(f);
  dialogs.messageAnswers.assign(row.answers.begin(), row.answers.end());
  EXPECT_EQ(SetInstrumentFromFile(path), row.result);

  const QStringList shown = dialogs.messages();
  ASSERT_EQ(shown.size(), row.boxes.size()) << shown.join(" | ").toStdString();
  for (int i = 0; i < shown.size(); ++i)
    EXPECT_TRUE(shown[i].startsWith(row.boxes[i])) << shown[i].toStdString();
  if (row.replace && !shown.isEmpty()) {
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("The value at 'a' is erroneous.")))
        << shown.last().toStdString();
  }
  EXPECT_EQ(framesOf(row.head), row.tries);

  // Each line is set as the file has it, except a refused one and, after a Cancel, the rest.
  bool past = false;
  for (const char *l : kSetLines) {
    const QByteArray head(l, 4);
    const bool isHead = head == row.head;
    const bool unset = row.sent == Sent::Nothing || (isHead && row.sent == Sent::AllButHead) ||
                       (past && row.sent == Sent::UpToHead);
    if (isHead) past = true;
    const QByteArray now = sim.storeEntry(1, head);
    if (unset) EXPECT_EQ(now, before[head]) << head.constData();
    else EXPECT_EQ(now, QByteArray(l).mid(4)) << head.constData();
  }
  repair(row.link);
  expectLinkInStep(row.name);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SetMatrix,
    ::testing::Combine(::testing::Values(Transport::Tcp, Transport::Pty), ::testing::ValuesIn(kSetRows)),
    [](const ::testing::TestParamInfo<SetMatrix::ParamType> &i) {
      return transportName(std::get<0>(i.param)) + "_" + std::get<1>(i.param).name;
    });

#endif // ZERL_HAVE_SIM
