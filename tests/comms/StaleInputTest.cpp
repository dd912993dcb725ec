// Bytes that reach a serial line after its reply was taken (a second copy of a late reply, a
// tail of garbage) must never pass for the reply to the next request.
#include "CommsFixture.h"

#include "platform/Pump.h"

#include <QFile>
#include <QTimer>

using namespace zerl;
using zerl::test::CommsFixture;
using zerl::test::PtyPeer;
using zerl::test::replyFrame;

namespace {
QString L1(const char *s) { return QString::fromLatin1(s); }
}

TEST_F(CommsFixture, BytesLeftOnTheLineNeverAnswerTheNextRequest) {
  struct Case {
    const char *name;
    QByteArray leftOver; // arrives after the first exchange has ended
    bool logged;
  };
  const Case cases[] = {
      {"the first reply once more", replyFrame("a0.0b100.0c2"), false},
      {"garbage", QByteArray("#?!"), false},
      {"a NAK", QByteArray(1, NAK), false},
      {"a reply, with the raw comms log open", replyFrame("a0.0b100.0c2"), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    resetLinkHost();
    resetCommsState();
    commsState().CommsTimeoutMs = 1000;
    commsState().ActiveRetries = 0;
    PtyPeer peer;
    ASSERT_FALSE(peer.path.isEmpty());
    serialDevice(0, 3, peer.path, 1);
    // Answers each request frame with the reply of its command.
    peer.onBytes = [&peer](const QByteArray &chunk) {
      if (chunk.contains("R000")) peer.write(replyFrame("a0.0b100.0c2"));
      else if (chunk.contains("S002")) peer.write(replyFrame("a2b3c4"));
    };
    const QString log = config.path() + QStringLiteral("/comms.log");
    if (c.logged) ASSERT_TRUE(linkHost().openCommsLog(log));

    commsState().CommandText = L1("R000\x05");
    ZerlTransact(0);
    ASSERT_EQ(commsState().CommsError, CommsOk);
    ASSERT_EQ(commsState().ReplyText, L1("a0.0b100.0c2"));

    // Reaches the line after the exchange, before the next one: nothing reads it meanwhile.
    peer.write(c.leftOver);
    SleepMs(50);

    commsState().CommandText = L1("S002\x05");
    ZerlTransact(0);
    EXPECT_EQ(commsState().CommsError, CommsOk);
    EXPECT_EQ(commsState().ReplyText, L1("a2b3c4"));
    EXPECT_EQ(commsState().StatChecksumErrors + commsState().StatNaks, 0);
    if (c.logged) {
      // The log still holds every byte the line delivered, the dropped ones included.
      linkHost().closeCommsLog();
      QFile f(log);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QByteArray all = f.readAll();
      EXPECT_TRUE(all.contains(replyFrame("a0.0b100.0c2") + c.leftOver + "\r\n-==-\r\n"))
          << all.toHex().constData();
    }
  }
}

TEST_F(CommsFixture, TheAnswerToARetryAfterALateReplyIsDropped) {
  PtyPeer peer;
  ASSERT_FALSE(peer.path.isEmpty());
  serialDevice(0, 3, peer.path, 1);
  commsState().CommsTimeoutMs = 1000;
  commsState().ActiveRetries = 2;
  // The first R000 goes unanswered in its time; its reply comes while the second try waits,
  // and the answer to the second try follows 100 ms later. S002 is answered after 500 ms, so
  // that a second copy still on its way would come first.
  int r000 = 0;
  peer.onBytes = [&](const QByteArray &chunk) {
    if (chunk.contains("R000") && ++r000 == 2) {
      peer.write(replyFrame("a0.0b100.0c2"));
      QTimer::singleShot(100, [&peer] { peer.write(replyFrame("a0.0b100.0c2")); });
    } else if (chunk.contains("S002")) {
      QTimer::singleShot(500, [&peer] { peer.write(replyFrame("a2b3c4")); });
    }
  };
  commsState().CommandText = L1("R000\x05");
  ZerlTransact(0);
  ASSERT_EQ(commsState().CommsError, CommsOk);
  EXPECT_EQ(commsState().ReplyText, L1("a0.0b100.0c2"));
  EXPECT_EQ(commsState().StatTimeouts, 1);

  commsState().CommandText = L1("S002\x05");
  ZerlTransact(0);
  EXPECT_EQ(commsState().CommsError, CommsOk);
  EXPECT_EQ(commsState().ReplyText, L1("a2b3c4"));
  EXPECT_EQ(commsState().StatChecksumErrors, 0);
}
