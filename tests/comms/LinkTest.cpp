#include "CommsFixture.h"

#include "platform/modProcessPriority.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace zerl;
using zerl::test::CommsFixture;

namespace {
QString L1(const char *s, int n = -1) { return QString::fromLatin1(s, n); }
void feed(const QByteArray &bytes) {
  for (char c : bytes) ProcessRxChar(QChar::fromLatin1(c));
}
void clearReceive() {
  CommsState &s = commsState();
  s.ReplyText.clear();
  s.RxComplete = s.RxAwaitChecksum = s.RxLineMode = s.RxRawMode = false;
  s.RxChecksum = 0;
  s.CommsError = CommsOk;
}
} // namespace

TEST(Addresses, FormatAddressAndZeroPadTables) {
  const struct {
    qint16 id;
    const char *address;
  } ids[] = {{1, "01"}, {5, "05"}, {12, "12"}, {0, "00"}, {105, "05"}, {123, "23"},
             {100, "00"}, {99, "99"}, {32767, "67"}, {-5, "-5"}, {-123, "23"}};
  for (const auto &c : ids) EXPECT_EQ(FormatAddress(c.id), L1(c.address)) << c.id;

  const struct {
    qint32 value;
    int digits;
    const char *text;
  } pads[] = {{5, 3, "005"}, {1234, 3, "234"}, {0, 3, "000"}, {7, 1, "7"}, {42, 2, "42"},
              {-5, 3, "005"}, {12, 0, ""}, {99999, 6, "099999"}};
  for (const auto &c : pads)
    EXPECT_EQ(ZeroPadNumber(c.value, c.digits), L1(c.text)) << c.value << "/" << c.digits;
}

TEST_F(CommsFixture, PortSettingsAndCharacterTimeTable) {
  const struct {
    qint16 baud, dataParity;
    const char *settings;
    float charMs;
  } cases[] = {
      {3, 0, "9600,N,8,1", 10000.0f / 9600},   {7, 1, "115200,E,7,1", 10000.0f / 115200},
      {3, 3, "9600,E,8,1", 11000.0f / 9600},   {0, 2, "1200,O,7,1", 10000.0f / 1200},
      {4, 4, "19200,O,8,1", 11000.0f / 19200}, {8, 0, "3000000,N,8,1", 10000.0f / 3000000},
      // Outside the tables: the defaults, never a read past the end.
      {9, 7, "9600,N,8,1", 10000.0f / 9600},   {-1, -1, "9600,N,8,1", 10000.0f / 9600},
  };
  for (const auto &c : cases) {
    Devices()[3].BaudIndex = c.baud;
    Devices()[3].DataParityIndex = c.dataParity;
    EXPECT_EQ(PortSettingsString(3), L1(c.settings)) << c.settings;
    EXPECT_FLOAT_EQ(CharTimeMs(3), c.charMs) << c.settings;
  }
  EXPECT_EQ(PortSettingsString(40), L1("9600,N,8,1"));
}

TEST_F(CommsFixture, FramedReceiveTable) {
  const struct {
    const char *name;
    QByteArray bytes;
    bool complete;
    qint32 error;
    QString reply;
    bool awaitChecksum;
  } cases[] = {
      {"ack", "\x06", true, CommsOk, L1("\x06"), false},
      {"nak", "\x15", true, CommsNak, L1("\x15"), false},
      {"nul then ack", QByteArray("\x00\x06", 2), true, CommsOk, L1("\x06"), false},
      {"nul alone waits", QByteArray("\x00", 1), false, CommsOk, QString(QChar(0)), false},
      {"reply", test::replyFrame("I000abc"), true, CommsOk, L1("I000abc"), true},
      {"nul then reply", QByteArray(1, '\0') + test::replyFrame("X1"), true, CommsOk, L1("X1"), true},
      {"wrong check byte", QByteArray("I000abc\x03\x01"), true, CommsChecksumError, L1("I000abc"), true},
      {"no check byte yet", QByteArray("I000abc\x03"), false, CommsOk, L1("I000abc"), true},
      {"text only", QByteArray("I000"), false, CommsOk, L1("I000"), false},
      // Characters after the end are not taken into the reply.
      {"after the end", test::replyFrame("OK") + "zz", true, CommsOk, L1("OK"), true},
      {"after ack", QByteArray("\x06zz"), true, CommsOk, L1("\x06"), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    CommsState &s = commsState();
    clearReceive();
    feed(c.bytes);
    EXPECT_EQ(s.RxComplete, c.complete);
    EXPECT_EQ(s.CommsError, c.error);
    EXPECT_EQ(s.ReplyText, c.reply);
    EXPECT_EQ(s.RxAwaitChecksum, c.awaitChecksum);
  }
}

TEST_F(CommsFixture, LineAndRawModes) {
  CommsState &s = commsState();
  s.RxLineMode = true;
  feed("ab\r");
  EXPECT_FALSE(s.RxComplete);
  EXPECT_EQ(s.ReplyText, L1("ab\r")); // the CR is stored as the third character
  s.ReplyText.clear();
  feed("\nab\x1a" "cd\n");
  EXPECT_TRUE(s.RxComplete) << "LF after four characters completes";
  EXPECT_EQ(s.ReplyText, L1("abcd")); // LF and SUB never stored
  s.ReplyText.clear();
  s.RxComplete = false;
  feed("abcd\r");
  EXPECT_TRUE(s.RxComplete);
  EXPECT_EQ(s.ReplyText, L1("abcd"));
  s.RxLineMode = false;

  s.RxRawMode = true;
  s.ReplyText.clear();
  s.RxComplete = false;
  feed(QByteArray("\x06\x15\x03\x00\r\n", 6));
  EXPECT_FALSE(s.RxComplete);
  EXPECT_EQ(s.ReplyText, QString::fromLatin1("\x06\x15\x03\x00\r\n", 6));
}

TEST_F(CommsFixture, CharactersOutsideAWaitNeverStartTheReplyTimer) {
  QTimer &t = linkHost().CommsTimer();
  ASSERT_FALSE(t.isActive());
  feed("late reply\x03x");
  commsState().RxRawMode = true;
  feed("more");
  EXPECT_FALSE(t.isActive());
  clearReceive();
  pumpFor(50);
  EXPECT_EQ(commsState().CommsError, CommsOk);

  // Inside a wait each character restarts it.
  t.setInterval(120);
  t.start();
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 4; ++i) {
    pumpFor(60);
    feed("a");
  }
  EXPECT_FALSE(commsState().RxComplete) << "time-out counts from the last character";
  EXPECT_TRUE(pumpUntil([] { return commsState().RxComplete; }, 2000));
  EXPECT_EQ(commsState().CommsError, CommsTimeout);
  EXPECT_GE(clock.elapsed(), 300);
  t.stop();
}

TEST_F(CommsFixture, ErrorBoxTexts) {
  CommsState &s = commsState();
  s.CommandText = L1("\x04" "01I000\x05" "}");
  const QString frame = L1("<EOT>01I000<ENQ>}");
  const struct {
    qint32 code;
    QString reply;
    bool awaitChecksum;
    QString text;
  } cases[] = {
      {CommsNak, {}, false, L1("Instrument rejected the command: \r") + frame},
      {CommsTimeout, {}, false,
       L1("Comms timed out - no reply.\rCheck communications settings and connections.")},
      {CommsTimeout, L1("I0\x01"), false, L1("Comms timed out - partial reply:\r{ I0<^A> }")},
      {CommsTimeout, L1("I000x"), true, L1("Comms timed out - partial reply, no checksum:\r{ I000x }")},
      // A reply cut at the reply bound: the box shows its start, so it still fits on a screen.
      {CommsTimeout, QString(4096, QLatin1Char('7')), false,
       L1("Comms timed out - partial reply:\r{ ") + QString(4096, QLatin1Char('7')) + L1(" }")},
      {CommsTimeout, QString(kMaxReplyChars, QLatin1Char('7')), false,
       L1("Comms timed out - partial reply:\r{ ") + QString(4096, QLatin1Char('7')) + L1(" ... }")},
      {CommsChecksumError, {}, false, L1("Checksum error on command: \r") + frame},
      {CommsParityError, {}, false, L1("Parity error on command: \r") + frame},
      {CommsGeneralError, {}, false, L1("Communications Error: Check settings and connections.")},
      {CommsPortError, {}, false, L1("Communications port problem: Check settings and connections.")},
  };
  for (const auto &c : cases) {
    dialogs.calls.clear();
    s.CommsError = c.code;
    s.ReplyText = c.reply;
    s.RxAwaitChecksum = c.awaitChecksum;
    EXPECT_EQ(ShowCommsError(false, false), 1);
    ASSERT_EQ(dialogs.calls.size(), 1) << c.code;
    EXPECT_EQ(dialogs.calls[0].text, c.text);
    EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
    EXPECT_EQ(dialogs.calls[0].buttons, MsgButtons::Ok);
  }
  // OK/Cancel on request, and Cancel answered as 2.
  dialogs.calls.clear();
  dialogs.messageAnswers.push_back(MsgResult::Cancel);
  s.CommsError = CommsChecksumError;
  EXPECT_EQ(ShowCommsError(false, true), 2);
  EXPECT_EQ(dialogs.calls[0].buttons, MsgButtons::OkCancel);
  // The open failure has shown its own box.
  dialogs.calls.clear();
  s.CommsError = CommsPortUnavailable;
  EXPECT_EQ(ShowCommsError(true, true), 0);
  s.CommsError = CommsOk;
  EXPECT_EQ(ShowCommsError(true, true), 0);
  EXPECT_TRUE(dialogs.calls.isEmpty());

  const struct {
    qint32 code;
    const char *word;
  } words[] = {{1, "NAK"}, {2, "Time out"}, {3, "Checksum"}, {4, "Parity"}, {5, "Unknown"},
               {6, "Unknown"}, {7, "Port Error"}, {12, "Unknown"}};
  for (const auto &w : words) EXPECT_EQ(CommsErrorWord(w.code), L1(w.word));
}

TEST_F(CommsFixture, ResetsTouchTheirOwnCellsOnly) {
  CommsState &s = commsState();
  s.StatCommands = s.StatNaks = s.StatTimeouts = s.StatChecksumErrors = s.StatParityErrors =
      s.StatGeneralErrors = s.StatRetries = s.StatTcpErrors = 3;
  s.TxnLastMs = s.TxnTotalMs = s.TxnCount = s.TxnAverageMs = s.TxnMinMs = s.TxnMaxMs =
      s.FileTransferMs = s.TcpLocalPort = 5;
  ResetCommsCounters();
  EXPECT_EQ(s.StatCommands + s.StatNaks + s.StatTimeouts + s.StatChecksumErrors +
                s.StatParityErrors + s.StatGeneralErrors + s.StatRetries + s.StatTcpErrors,
            0);
  EXPECT_EQ(s.TxnCount, 5);
  ResetTransactionStats();
  EXPECT_EQ(s.TxnLastMs + s.TxnTotalMs + s.TxnCount + s.TxnAverageMs + s.TxnMaxMs + s.FileTransferMs, 0);
  EXPECT_EQ(s.TxnMinMs, 99999);
  EXPECT_EQ(s.TcpLocalPort, 5);
}

TEST(ProcessPriority, BestEffortNeverFails) {
  // Above normal where the system allows it, else the class stays normal; never a failure.
  const qint32 raised = SetProcessPriority(0, 0, kAboveNormalPriorityClass);
  EXPECT_EQ(raised, test::mayRunAboveNormal() ? kAboveNormalPriorityClass : kNormalPriorityClass);
  EXPECT_EQ(SetProcessPriority(0, 0, kNormalPriorityClass), kNormalPriorityClass);
}

TEST_F(CommsFixture, LinkSettingsFromTheStore) {
  resetCommsState();
  LoadLinkSettings();
  EXPECT_EQ(commsState().CommsTimeoutMs, 1000);
  EXPECT_EQ(commsState().TcpConnectTimeoutMs, 1000);
  EXPECT_EQ(commsState().ActiveRetries, 2);
  EXPECT_FALSE(commsState().Rs485TwoWire);
  // What is stored is what the link uses.
  for (const auto &[key, value] : {std::pair{"timeout", "2500"}, {"TcpConnectTimeout", "400"},
                                   {"RS485-2W", "1"}, {"ZerlRetries", "4"}})
    ASSERT_TRUE(SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QLatin1String(key), QLatin1String(value)));
  resetCommsState();
  LoadLinkSettings();
  EXPECT_EQ(commsState().CommsTimeoutMs, 2500);
  EXPECT_EQ(commsState().TcpConnectTimeoutMs, 400);
  EXPECT_EQ(commsState().ConfiguredRetries, 4);
  EXPECT_EQ(commsState().ActiveRetries, 4);
  EXPECT_TRUE(commsState().Rs485TwoWire);
}
