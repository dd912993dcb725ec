// An adapter pulled out in the middle of an exchange, and plugged in again.
#include "CommsFixture.h"
#include "SerialAdapters.h"

#include "platform/Pump.h"

#include <QTimer>

using namespace zerl;
using zerl::test::CommsFixture;
using zerl::test::SerialAdapters;

namespace {
const QString kName = QStringLiteral("usb-Bench_Adapter_A1-if00-port0");
}

TEST_F(CommsFixture, AnAdapterPulledDuringAnExchangeEndsItWithThePortErrorAndComesBack) {
  SerialAdapters adapters(config);
  const QString link = adapters.plug(kName);
  ASSERT_FALSE(link.isEmpty());
  serialDevice(0, 1, link);
  commsState().ActiveRetries = 0;
  commsState().CommsTimeoutMs = 3000; // far longer than the pull takes to be seen

  // The request arrives, and instead of an answer the adapter goes away.
  adapters.adapter(kName)->onBytes = [&](SerialAdapters::Adapter &, const QByteArray &) {
    QTimer::singleShot(0, [&] { adapters.unplug(kName); });
  };
  commsState().CommandText = QStringLiteral("I000\x05");
  ZerlTransact(0);
  EXPECT_EQ(commsState().CommsError, CommsPortError);
  EXPECT_EQ(commsState().StatTimeouts, 0) << "ended by the pull, not by the time-out";
  EXPECT_FALSE(linkHost().MSComm1(1).PortOpen());
  EXPECT_TRUE(dialogs.calls.isEmpty());

  // While it is out, an exchange says so.
  commsState().CommandText = QStringLiteral("I000\x05");
  ZerlTransact(0);
  EXPECT_EQ(commsState().CommsError, CommsPortError);
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("The selected Port COM1 is unavailable.\r") +
                                       link + QStringLiteral(": not present"));

  // Plugged in again (on another node): the next exchange opens it without a restart.
  adapters.plug(kName);
  adapters.adapter(kName)->onBytes = [](SerialAdapters::Adapter &a, const QByteArray &bytes) {
    if (bytes.contains('\x05')) a.write(zerl::test::replyFrame("I000 TRM330"));
  };
  commsState().CommandText = QStringLiteral("I000\x05");
  ZerlTransact(0);
  EXPECT_EQ(commsState().CommsError, CommsOk);
  EXPECT_EQ(commsState().ReplyText, QStringLiteral("I000 TRM330"));
}

// The usual case at the bench: the port stays open after an exchange, the adapter is pulled
// while nothing is being sent, and only then does the user ask for the next exchange. The
// driver hangs the port up; what the program has heard of that by then varies (a read that
// found the end of the line, or nothing yet), so both are tried.
TEST_F(CommsFixture, AnAdapterPulledBetweenExchangesIsNamedAsNotPresentAndComesBack) {
  for (const bool idleFirst : {false, true}) {
    SCOPED_TRACE(idleFirst ? "events pumped after the pull" : "no event since the pull");
    dialogs.calls.clear();
    SerialAdapters adapters(config);
    const QString link = adapters.plug(kName);
    ASSERT_FALSE(link.isEmpty());
    serialDevice(0, 1, link);
    commsState().ActiveRetries = 0;
    auto answer = [](SerialAdapters::Adapter &a, const QByteArray &bytes) {
      if (bytes.contains('\x05')) a.write(zerl::test::replyFrame("I000 TRM330"));
    };
    adapters.adapter(kName)->onBytes = answer;
    commsState().CommandText = QStringLiteral("I000\x05");
    ZerlTransact(0);
    ASSERT_EQ(commsState().CommsError, CommsOk);
    ASSERT_TRUE(linkHost().MSComm1(1).PortOpen());

    adapters.unplug(kName);
    if (idleFirst) pumpUntil([] { return false; }, 300);

    commsState().CommandText = QStringLiteral("I000\x05");
    ZerlTransact(0);
    EXPECT_EQ(commsState().CommsError, CommsPortError);
    ASSERT_EQ(dialogs.calls.size(), 1) << "the user is told why, not only that the port failed";
    EXPECT_EQ(dialogs.calls[0].text, QStringLiteral("The selected Port COM1 is unavailable.\r") +
                                         link + QStringLiteral(": not present"));

    adapters.plug(kName);
    adapters.adapter(kName)->onBytes = answer;
    commsState().CommandText = QStringLiteral("I000\x05");
    ZerlTransact(0);
    EXPECT_EQ(commsState().CommsError, CommsOk)
        << (dialogs.calls.size() > 1 ? dialogs.calls.last().text.toStdString() : std::string());
    CloseDevice(0);
  }
}
