#include "SimClients.h"
#include "Simulator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <gtest/gtest.h>

using namespace zerlsim;
using namespace simtest;

namespace {

const QString kInstruments = QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/");
const QByteArray kIdentity = "a\"ZT640\"b\"2.10\"c4711d1e0t8s3";

QByteArray enq(const QByteArray &c) { return c + ENQ; }
QByteArray etx(const QByteArray &c) { return c + ETX; }

class Bus : public ::testing::Test {
protected:
  void SetUp() override {
    QString error;
    ASSERT_TRUE(sim.addInstrumentFile(kInstruments + "demo.zsim", -1, &error)) << error.toStdString();
    ASSERT_TRUE(sim.addInstrumentFile(kInstruments + "demo2.zsim", -1, &error)) << error.toStdString();
    port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
  }
  Simulator sim;
  quint16 port = 0;
};

} // namespace

TEST_F(Bus, WorkedExampleFrameIsRecognisedAndAnswered) {
  const QByteArray frame = bytes({0x04, 0x30, 0x31, 0x49, 0x30, 0x30, 0x30, 0x05, 0x7D});
  EXPECT_EQ(requestFrame(1, enq("I000")), frame);

  TcpClient c(port);
  ASSERT_TRUE(c.send(frame));
  const Received r = c.collect();
  // Reply text, ETX, and the XOR of the text through ETX (worked out by hand: 0x4D).
  EXPECT_EQ(r.data, kIdentity + ETX + char(0x4D));

  const QList<FrameRecord> rec = sim.frames();
  ASSERT_EQ(rec.size(), 1);
  EXPECT_EQ(rec[0].bytes, frame);
  EXPECT_EQ(rec[0].address, "01");
  EXPECT_EQ(rec[0].command, enq("I000"));
  EXPECT_TRUE(rec[0].checkOk);
  EXPECT_FALSE(rec[0].line.known);
  EXPECT_TRUE(rec[0].transport.startsWith("tcp:"));
}

TEST_F(Bus, AnswersEachCommandFamily) {
  sim.withInstrument(1, [](Instrument &i) { i.rules.append({"R", 'b', 0, 500}); });
  struct Case {
    const char *what;
    QByteArray command;
    QByteArray reply;
  } cases[] = {
      {"identity", enq("I000"), textReply(kIdentity)},
      {"store entry", enq("T003"), textReply("a17.5b3c\"Test 3\"")},
      {"single entry", enq("D000"), textReply("a123b45")},
      {"unknown head", enq("X999"), QByteArray(1, NAK)},
      {"query with data", enq("T003a"), QByteArray(1, NAK)},
      {"setting in range", etx("T002a99.5b1c\"New\""), QByteArray(1, ACK)},
      {"stored setting read back", enq("T002"), textReply("a99.5b1c\"New\"")},
      {"setting out of range", etx("R000a0.0b900.0c2"), QByteArray(1, NAK)},
      {"offending tag", enq("M002"), textReply("b")},
      {"refused setting not stored", enq("R000"), textReply("a0.0b100.0c2")},
      {"non-numeric value refused", etx("T001axyzb3"), QByteArray(1, NAK)},
      {"tag of the last refusal", enq("M002"), textReply("a")},
      {"other setting", etx("K12 free text"), QByteArray(1, ACK)},
      {"head outside the store", etx("T009a1b2"), QByteArray(1, ACK)},
  };
  TcpClient c(port);
  for (const Case &k : cases) {
    ASSERT_TRUE(c.send(requestFrame(1, k.command)));
    EXPECT_EQ(c.collect(150).data, k.reply) << k.what;
  }
  EXPECT_EQ(sim.otherSettings(1), (QList<QByteArray>{"K12 free text", "T009a1b2"}));
  EXPECT_EQ(sim.storeEntry(1, "T002"), "a99.5b1c\"New\"");
  EXPECT_EQ(sim.storeEntry(2, "T002"), "a25.0b3c\"Test 2\"") << "the other instrument is untouched";
}

TEST_F(Bus, DamagedOrForeignFramesAreNotAnswered) {
  QByteArray bad = requestFrame(1, enq("I000"));
  bad.back() = char(bad.back() ^ 1);
  TcpClient c(port);
  struct Case {
    const char *what;
    QByteArray bytes;
  } cases[] = {
      {"wrong check byte", bad},
      {"address of no instrument", requestFrame(7, enq("I000"))},
      {"bytes without EOT", requestFrame(1, enq("I000")).mid(1)},
  };
  for (const Case &k : cases) {
    ASSERT_TRUE(c.send(k.bytes));
    EXPECT_EQ(c.collect(200).data, QByteArray()) << k.what;
  }
  const QList<FrameRecord> rec = sim.frames();
  ASSERT_EQ(rec.size(), 2);
  EXPECT_FALSE(rec[0].checkOk);
  EXPECT_TRUE(rec[1].checkOk);
  EXPECT_EQ(rec[1].address, "07");
}

TEST_F(Bus, UnknownQueryCanBeSilentAndIdentityLegacy) {
  sim.withInstrument(1, [](Instrument &i) {
    i.silentUnknown = true;
    i.legacyIdentity = true;
  });
  TcpClient c(port);
  ASSERT_TRUE(c.send(requestFrame(1, enq("X999"))));
  EXPECT_EQ(c.collect(200).data, QByteArray());

  ASSERT_TRUE(c.send(requestFrame(1, enq("I000"))));
  QByteArray r = c.collect().data;
  ASSERT_TRUE(r.endsWith(ETX + QByteArray(1, xorOf(r.left(r.size() - 1)))));
  r.chop(2);
  EXPECT_EQ(r, "aZT640  b\"2.10\"c4711d1e0t8s3 ");
  // The program turns the older form back into the quoted one: with the tenth character not
  // "b" the model is characters 2 to 8, and the last character is dropped.
  ASSERT_GT(r.size(), 12);
  const int n = r.at(9) == 'b' ? 10 : 9;
  const QByteArray rewritten = "a\"" + r.mid(1, n - 2) + "\"" + r.mid(n - 1, r.size() - n);
  EXPECT_EQ(rewritten, "a\"ZT640  \"b\"2.10\"c4711d1e0t8s3");
}

TEST_F(Bus, SeveralBusIdsOnOneLineAnswerApart) {
  const QString pty = sim.openPty();
  ASSERT_FALSE(pty.isEmpty());
  PtyClient line(pty);
  ASSERT_TRUE(line.ok());
  struct Case {
    int id;
    QByteArray reply;
  } cases[] = {
      {1, textReply(kIdentity)},
      {2, textReply("a\"ZT640\"b\"2.10\"c4712d1e0t8s3")},
      {3, {}},
      {102, textReply("a\"ZT640\"b\"2.10\"c4712d1e0t8s3")}, // only the last two digits address
      {1, textReply(kIdentity)},
  };
  for (const Case &k : cases) {
    // Line noise before EOT is ignored.
    ASSERT_TRUE(line.send("\x15zz" + requestFrame(k.id, enq("I000"))));
    EXPECT_EQ(line.collect(200).data, k.reply) << "bus ID " << k.id;
  }
  // A frame for ID 2 arriving in pieces, with ID 1's frame right behind it.
  const QByteArray two = requestFrame(2, enq("S003"));
  ASSERT_TRUE(line.send(two.left(3)));
  ASSERT_TRUE(line.send(two.mid(3) + requestFrame(1, enq("S003"))));
  EXPECT_EQ(line.collect(200).data, textReply("a3b4c5") + textReply("a3b4c5"));
  EXPECT_EQ(sim.frames().size(), 7);
}

TEST_F(Bus, PtyRecordsLineSpeedAndSurvivesReopen) {
  const QString pty = sim.openPty();
  {
    PtyClient line(pty, 19200);
    ASSERT_TRUE(line.ok());
    ASSERT_TRUE(line.send(requestFrame(1, enq("C000"))));
    EXPECT_EQ(line.collect().data, textReply("a1b9600c\"Bench 1\""));
  }
  {
    PtyClient line(pty, 115200);
    ASSERT_TRUE(line.ok());
    EXPECT_EQ(sim.lineSettings(pty).text(), "115200,N,8,1");
    ASSERT_TRUE(line.send(requestFrame(1, enq("C000"))));
    EXPECT_EQ(line.collect().data, textReply("a1b9600c\"Bench 1\"")) << "answers after a reopen";
  }
  const QList<FrameRecord> rec = sim.frames();
  ASSERT_EQ(rec.size(), 2);
  // An instrument set to one speed does not understand another.
  sim.withInstrument(1, [](Instrument &i) { i.lineBaud = 9600; });
  for (int baud : {19200, 9600}) {
    PtyClient line(pty, baud);
    ASSERT_TRUE(line.send(requestFrame(1, enq("C000"))));
    EXPECT_EQ(line.collect(200).data, baud == 9600 ? textReply("a1b9600c\"Bench 1\"") : QByteArray()) << baud;
  }
  EXPECT_EQ(rec[0].line.baud, 19200);
  EXPECT_EQ(rec[1].line.baud, 115200);
  EXPECT_TRUE(rec[1].line.known);
  EXPECT_EQ(rec[1].transport, "pty:" + pty);
}

TEST_F(Bus, RepliesToAClosedPtyWaitUnlessDiscarded) {
  const QString pty = sim.openPty();
  const QByteArray frame = requestFrame(1, enq("S001"));
  for (bool discard : {false, true}) {
    {
      PtyClient line(pty);
      ASSERT_TRUE(line.send(frame));
    }
    ASSERT_TRUE(sim.waitForFrames(discard ? 2 : 1, 3000));
    QThread::msleep(100);
    if (discard) sim.discardUnread(pty);
    PtyClient again(pty);
    EXPECT_EQ(again.collect(200).data, discard ? QByteArray() : textReply("a1b2c3")) << discard;
  }
}

TEST_F(Bus, ThrottledReplyTakesItsWireTime) {
  const QString pty = sim.openPty();
  sim.setThrottle(true, 11); // as for 8 data bits with parity
  PtyClient line(pty, 1200);
  ASSERT_TRUE(line.ok());
  const QByteArray reply = textReply(kIdentity);
  QElapsedTimer t;
  t.start();
  const QByteArray request = requestFrame(1, enq("I000"));
  ASSERT_TRUE(line.send(request));
  const Received r = line.collect(300, 5000);
  EXPECT_EQ(r.data, reply);
  const double wireMs = reply.size() * 11 * 1000.0 / 1200; // about 284 ms
  // The request crosses the line first (about 83 ms), then the first reply character.
  EXPECT_GE(r.firstMs + 0.0, (request.size() + 1) * 11 * 1000.0 / 1200 * 0.8);
  EXPECT_GE(t.elapsed() - 300, wireMs * 0.8);
  EXPECT_GT(r.reads, 3) << "bytes come one by one";
}

TEST_F(Bus, FlashLoaderProbe) {
  const QString pty = sim.openPty();
  auto probe = [&] {
    {
      PtyClient fast(pty, 115200);
      fast.send("<");
      fast.collect(50, 50);
    }
    PtyClient slow(pty, 19200);
    slow.send("\r");
    return slow.collect(200).data;
  };
  EXPECT_EQ(probe(), QByteArray()) << "not in loader mode: no answer to a stray CR";
  sim.setLoaderMode(true);
  EXPECT_TRUE(probe().contains("Flash Loader"));
  {
    Simulator other;
    other.addInstrumentFile(kInstruments + "demo.zsim");
    const QString p2 = other.openPty();
    other.setLoaderMode(true);
    PtyClient wrongSpeed(p2, 9600);
    wrongSpeed.send("<");
    wrongSpeed.collect(50, 50);
    wrongSpeed.send("\r");
    EXPECT_EQ(wrongSpeed.collect(200).data, QByteArray()) << "the wake-up counts at 115200 only";
  }
  PtyClient line(pty);
  line.send(requestFrame(1, enq("I000")));
  EXPECT_EQ(line.collect(200).data, QByteArray()) << "the loader does not speak the bus protocol";
}

TEST_F(Bus, RawTextAndEcho) {
  const QString pty = sim.openPty();
  PtyClient line(pty);
  TcpClient tcp(port);
  ASSERT_TRUE(tcp.connected());
  for (int i = 0; i < 100 && sim.tcpConnections() == 0; ++i) QThread::msleep(10);
  ASSERT_EQ(sim.tcpConnections(), 1);
  sim.sendRaw("READY 1\r\nMEAS 12.5\n");
  EXPECT_EQ(line.collect().data, "READY 1\r\nMEAS 12.5\n");
  EXPECT_EQ(tcp.collect().data, "READY 1\r\nMEAS 12.5\n");

  sim.setEcho(true);
  ASSERT_TRUE(line.send("hello\r"));
  EXPECT_EQ(line.collect().data, "hello\r");
  ASSERT_TRUE(line.send(requestFrame(1, enq("S001"))));
  EXPECT_EQ(line.collect().data, requestFrame(1, enq("S001")) + textReply("a1b2c3"));
  EXPECT_EQ(sim.received(), "hello\r" + requestFrame(1, enq("S001")));
}

TEST_F(Bus, RefusedAndSilentConnections) {
  sim.setRefuseConnections(true);
  {
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_FALSE(s.waitForConnected(2000));
    EXPECT_EQ(s.error(), QAbstractSocket::ConnectionRefusedError);
  }
  sim.setRefuseConnections(false);
  sim.setMute(true);
  TcpClient c(port);
  ASSERT_TRUE(c.connected()) << "listening again on the same port";
  ASSERT_TRUE(c.send(requestFrame(1, enq("I000"))));
  const Received r = c.collect(300);
  EXPECT_EQ(r.data, QByteArray());
  EXPECT_FALSE(r.closed);
  EXPECT_EQ(sim.frames().size(), 1) << "heard, not answered";
  sim.setMute(false);
  ASSERT_TRUE(c.send(requestFrame(1, enq("I000"))));
  EXPECT_EQ(c.collect().data, textReply(kIdentity));

  sim.dropConnections();
  EXPECT_TRUE(c.collect(300).closed);
  EXPECT_EQ(sim.tcpConnections(), 0);
  EXPECT_EQ(sim.tcpConnectionsAccepted(), 1);
}

TEST_F(Bus, FaultsByCountCommandAndInstrument) {
  TcpClient c(port);
  auto ask = [&](int id, const QByteArray &cmd) {
    c.send(requestFrame(id, enq(cmd)));
    return c.collect(150).data;
  };
  const QByteArray nak(1, NAK);
  sim.injectFault({FaultKind::Nak, 2});
  EXPECT_EQ(ask(1, "S001"), nak);
  EXPECT_EQ(ask(2, "S001"), nak);
  EXPECT_EQ(ask(1, "S001"), textReply("a1b2c3")) << "NAK twice, then good";

  sim.injectFault({FaultKind::Nak, 0, "T002"});
  sim.injectFault({FaultKind::Silence, 1, {}, 2});
  EXPECT_EQ(ask(1, "T001"), textReply("a12.5b3c\"Test 1\""));
  EXPECT_EQ(ask(1, "T002"), nak);
  EXPECT_EQ(ask(2, "S001"), QByteArray()) << "silence for bus ID 2 only";
  EXPECT_EQ(ask(2, "T002"), nak);
  EXPECT_EQ(ask(1, "T002"), nak) << "count 0 lasts until cleared";
  EXPECT_EQ(sim.pendingFaults(), 1);
  sim.clearFaults();
  EXPECT_EQ(ask(1, "T002"), textReply("a15.0b3c\"Test 2\""));
}

TEST_F(Bus, LateReplyLandsInTheNextTry) {
  TcpClient c(port);
  sim.injectFault({FaultKind::LateReply, 1, {}, -1, 400});
  const QByteArray frame = requestFrame(1, enq("S002"));
  ASSERT_TRUE(c.send(frame));
  EXPECT_EQ(c.collect(150, 150).data, QByteArray()) << "the first try times out";
  ASSERT_TRUE(c.send(frame)); // the retry
  const Received r = c.collect(500, 3000);
  EXPECT_EQ(r.data, textReply("a2b3c4") + textReply("a2b3c4")) << "late reply first, then the retry's";
}

TEST(InstrumentFile, LoadsDescriptionsAndDataFiles) {
  QString error;
  auto demo = Instrument::load(kInstruments + "demo.zsim", &error);
  ASSERT_TRUE(demo) << error.toStdString();
  EXPECT_EQ(demo->busId, 1);
  EXPECT_EQ(demo->identity, kIdentity);
  QList<QByteArray> heads = {"C000", "R000"};
  for (int i = 1; i <= 8; ++i) heads << "T00" + QByteArray::number(i);
  heads << "S001" << "S002" << "S003" << "D000";
  for (int i = 1; i <= 8; ++i) heads << "B00" + QByteArray::number(i);
  heads << "C001" << "C002" << "C003";
  EXPECT_EQ(demo->heads, heads);
  EXPECT_EQ(demo->storeLines().first(), "C000a1b9600c\"Bench 1\"");

  auto tav = Instrument::load(kInstruments + "demo2.tav", &error);
  ASSERT_TRUE(tav) << error.toStdString();
  EXPECT_EQ(tav->store.value("R000"), "a0.0b110.0c2");
}

TEST(InstrumentFile, ReportsBadDescriptions) {
  struct Case {
    const char *content;
    const char *message;
  } cases[] = {
      {"identity = a\"X\"\nfoo = 1\n", "unknown key foo"},
      {"store = missing.tav\n", "missing.tav"},
      {"identity = a\"X\"\nrule = T a 0\n", "rule HEAD TAG MIN MAX"},
      {"identity = a\"X\"\nbus-id = one\n", "bus-id is not a number"},
      {"bus-id = 3\n", "no identity"},
      {"identity = a\"X\"\nentry = nohead\n", "entry needs a head"},
      {"identity = a\"X\"\nbaud = fast\n", "baud is not a number"},
      {"identity = a\"X\"\nresult-every = 0 x\n", "result-every N TEXT"},
      {"identity = a\"X\"\nresult-every = 3\n", "result-every N TEXT"},
  };
  for (const Case &k : cases) {
    const QString path = QDir::temp().filePath(QStringLiteral("zerl-sim-bad.zsim"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(k.content);
    f.close();
    QString error;
    EXPECT_FALSE(Instrument::load(path, &error));
    EXPECT_TRUE(error.contains(QLatin1String(k.message))) << error.toStdString();
    QFile::remove(path);
  }
}

TEST(InstrumentFile, LoggerKeysMakeResultsAndARecordStore) {
  QString error;
  auto inst = Instrument::load(kInstruments + "demo-zt670.zsim", &error);
  ASSERT_TRUE(inst) << error.toStdString();
  auto ask = [&](const char *text, char terminator = ENQ) {
    Request r;
    r.text = text;
    r.terminator = terminator;
    const Reply a = inst->answer(r);
    return a.kind == Reply::Kind::Nak ? QByteArray("NAK") : a.text;
  };
  // Every third status query leaves a numbered result until it is read and acknowledged.
  EXPECT_EQ(ask("M000"), QByteArray("r4.2s1"));
  EXPECT_EQ(ask("M001"), QByteArray("r4.2s1"));
  EXPECT_EQ(ask("M000"), QByteArray("r4.2s1d1"));
  EXPECT_EQ(ask("L001"), QByteArray("n1r4.2t-18.5"));
  EXPECT_EQ(ask("L000"), QByteArray("a0"));
  EXPECT_EQ(ask("M000"), QByteArray("r4.2s1"));
  ask("M000");
  ask("M000");
  EXPECT_EQ(ask("L001"), QByteArray("n2r4.2t-18.5"));

  EXPECT_EQ(ask("M007"), QByteArray("a0DLb1c3.5d5e1f1"));
  EXPECT_EQ(ask("U001"), QByteArray("1,2026-12-31 08:00,4.1,-18.2"));
}
