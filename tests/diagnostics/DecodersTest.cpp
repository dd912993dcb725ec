// The pure pieces of the diagnostics tools: the sniffer's reading of the bus, the checksum
// calculator's arithmetic and the review window's reformatting.
#include "comms/CommsState.h"
#include "diagnostics/ChecksumCalc.h"
#include "diagnostics/SnifferDecoder.h"
#include "diagnostics/frmRichText.h"

#include <gtest/gtest.h>

using namespace zerl;

namespace {

QString feed(SnifferDecoder &d, const QByteArray &bytes) {
  QString out;
  for (char c : bytes) out += d.decode(QChar::fromLatin1(c));
  return out;
}
QString L1(const char *s) { return QString::fromLatin1(s); }

} // namespace

TEST(Sniffer, FramesRepliesAndControlBytes) {
  struct Case {
    const char *name;
    QByteArray bytes;
    bool crAsHex, frameHex, stamps;
    const char *shown;
  };
  const Case cases[] = {
      {"query with stamp", QByteArray("\x04" "01I000\x05\x7D"), false, false, true,
       "\r<EOT>01I000<ENQ><7D>14:03:27.125\r"},
      {"query, no stamp", QByteArray("\x04" "01I000\x05\x7D"), false, false, false, "\r<EOT>01I000<ENQ><7D>\r"},
      {"both flags: address and letter in hex", QByteArray("\x04" "01I000\x05\x7D"), true, true, false,
       "\r<EOT><30><31><49>000<ENQ><7D>\r"},
      {"reply counts on from the query", QByteArrayLiteral("\x04" "01R000\x05\x00" "a1\x03\x12"), false, false, false,
       "\r<EOT>01R000<ENQ><00>\ra1<ETX><12>\r"},
      {"EOT mid-line starts a new line", QByteArray("abc\x04" "01"), false, false, false, "abc\r<EOT>01"},
      {"check byte equal to ETX is shown, not acted on", QByteArray("\x04" "01S1\x03\x03" "x"), false, false,
       false, "\r<EOT>01S1<ETX><03>\rx"},
      {"check byte equal to EOT and CR", QByteArray("\x04" "01S1\x03\x04\x04" "01AB\x05\x0D"), false, false,
       false, "\r<EOT>01S1<ETX><04>\r\r<EOT>01AB<ENQ><0D>\r"},
      {"early ETX and ENQ are hex", QByteArray("\x04" "0\x03\x05"), false, false, false, "\r<EOT>0<03><05>"},
      {"ACK and NAK end the line", QByteArray("\x06\x15"), false, false, true,
       "<ACK>14:03:27.125\r<NAK>14:03:27.125\r"},
      {"CR among the first three is hex", QByteArray("\x04" "0\r"), false, false, false, "\r<EOT>0<0D>"},
      {"later CR breaks the line", QByteArray("\x04" "01AB\r"), false, false, false, "\r<EOT>01AB\r"},
      {"later CR in hex for Sniff630", QByteArray("\x04" "01AB\r"), true, false, false, "\r<EOT>01AB<0D>"},
      {"DC1 as fourth byte in hex", QByteArray("\x04" "012\x11"), true, true, false,
       "\r<EOT><30><31><32><11>"},
      {"DC1 as sixth byte by name", QByteArray("\x04" "01234\x11"), true, true, false,
       "\r<EOT><30><31><32>34<DC1>"},
      {"DC3 without frame hex", QByteArray("\x04" "01234\x13"), false, false, false, "\r<EOT>01234<13>"},
      {"other control bytes in hex, high bytes shown", QByteArray("\x04" "01\x07\xB0"), false, false, false,
       "\r<EOT>01<07>\xB0"},
  };
  for (const Case &c : cases) {
    SnifferDecoder d;
    d.SniffCrAsHex = c.crAsHex;
    d.SniffFrameHex = c.frameHex;
    d.SnifferTimeStampOn = c.stamps;
    d.msecsSinceMidnight = [] { return qint64((14 * 3600 + 3 * 60 + 27) * 1000 + 125); };
    EXPECT_EQ(feed(d, c.bytes), L1(c.shown)) << c.name;
  }
}

TEST(Sniffer, CountStopsAndFlagsFollowThePort) {
  SnifferDecoder d;
  for (int i = 0; i < 40000; ++i) d.decode(QLatin1Char('x'));
  EXPECT_EQ(d.SnifferCount, 32767);
  d.decode(QChar(4));
  EXPECT_EQ(d.SnifferCount, 0);

  d.setDisplayFlags(QStringLiteral("line sniff630 A"), QStringLiteral("9600,n,8,1"));
  EXPECT_TRUE(d.SniffCrAsHex);
  EXPECT_FALSE(d.SniffFrameHex);
  d.setDisplayFlags(QStringLiteral("bench"), QStringLiteral("3000000,n,8,1"));
  EXPECT_TRUE(d.SniffCrAsHex);
  EXPECT_TRUE(d.SniffFrameHex);
  d.setDisplayFlags(QStringLiteral("bench"), QStringLiteral("9600,e,7,1"));
  EXPECT_FALSE(d.SniffCrAsHex);
  EXPECT_FALSE(d.SniffFrameHex);
}

TEST(Sniffer, TimeStampsShowTheExactMillisecond) {
  EXPECT_EQ(SnifferDecoder::timeOfDay(0), L1("00:00:00.000"));
  EXPECT_EQ(SnifferDecoder::timeOfDay(3723500), L1("01:02:03.500"));
  EXPECT_EQ(SnifferDecoder::timeOfDay(86399999), L1("23:59:59.999"));
  // Every millisecond of a second in the afternoon, through the decoder's own clock.
  SnifferDecoder d;
  d.SnifferTimeStampOn = true;
  const qint64 base = (14 * 3600 + 3 * 60 + 27) * 1000;
  qint64 now = 0;
  d.msecsSinceMidnight = [&] { return now; };
  int wrong = 0;
  for (int ms = 0; ms < 1000; ++ms) {
    now = base + ms;
    d.decode(QChar(4));
    const QString shown = d.decode(QChar(6)); // "<ACK>" + stamp + CR
    if (shown != QStringLiteral("<ACK>14:03:27.%1\r").arg(ms, 3, 10, QLatin1Char('0'))) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ChecksumCalculator, FramesInFourForms) {
  struct Case {
    const char *typed;
    FrameKind kind;
    const char *error;
    quint8 check;
    const char *hex;
  };
  const Case cases[] = {
      {"01F002", FrameKind::Command, "", 0x76, "04 30 31 46 30 30 32 03 76 "},
      {"01F002", FrameKind::Enquiry, "", 0x70, "04 30 31 46 30 30 32 05 70 "},
      {"01F00", FrameKind::Command, "Too few characters", 0, ""},
      {"-1F002", FrameKind::Command, "Invalid device ID", 0, ""},
      {"xyF002", FrameKind::Command, "", 0x76 ^ '0' ^ '1' ^ 'x' ^ 'y', nullptr},
      {"abc", FrameKind::Raw, "", 'a' ^ 'b' ^ 'c', "61 62 63 "},
      {"01S^N<0D>", FrameKind::Enquiry, "", quint8('0' ^ '1' ^ 'S' ^ '1' ^ 13 ^ 5), nullptr},
  };
  for (const Case &c : cases) {
    const ChecksumResult r = CalculateChecksum(L1(c.typed), c.kind);
    EXPECT_EQ(r.error, L1(c.error)) << c.typed;
    if (*c.error) continue;
    EXPECT_EQ(r.check, c.check) << c.typed;
    if (c.hex) EXPECT_EQ(r.hexString, L1(c.hex)) << c.typed;
  }
  const ChecksumResult cmd = CalculateChecksum(L1("01F002"), FrameKind::Command);
  EXPECT_EQ(cmd.checksumText, L1("76 hex,    118 Decimal,     ASCII  'v'"));
  EXPECT_EQ(cmd.readable, L1("<EOT>01F002<ETX>v"));
  EXPECT_EQ(cmd.finalString, L1("\x04" "01F002\x03v"));
  const ChecksumResult raw = CalculateChecksum(L1("abc"), FrameKind::Raw);
  EXPECT_TRUE(raw.finalString.isEmpty());
  EXPECT_TRUE(raw.readable.isEmpty());
  // A check byte below 0x10 keeps its leading zero.
  QString low;
  for (char last = 32; last < 127 && low.isEmpty(); ++last) {
    const QString t = L1("01F00") + QChar::fromLatin1(last);
    if (CalculateChecksum(t, FrameKind::Command).check < 0x10) low = t;
  }
  ASSERT_FALSE(low.isEmpty());
  EXPECT_TRUE(CalculateChecksum(low, FrameKind::Command).checksumText.startsWith(QLatin1Char('0')));
}

TEST(ReviewText, ReformatBreaksBeforeMarkersButNotAfterEtx) {
  struct Case {
    const char *in, *out;
  };
  const Case cases[] = {
      {"a<0D>b", "a\r\n<0D>b"},
      {"a<ETX><0D>b", "a<ETX><0D>b"},
      {"<0A><0C><10><11>", "\r\n<0A>\r\n<0C>\r\n<10>\r\n<11>"},
      {"x<ETX><11>y<11>", "x<ETX><11>y\r\n<11>"},
      {"plain", "plain"},
  };
  for (const Case &c : cases) EXPECT_EQ(ReformatReviewText(L1(c.in)), L1(c.out)) << c.in;
  EXPECT_EQ(ReformatReviewText(ReformatReviewText(L1("a<0D>b"))), L1("a\r\n\r\n<0D>b"));
}
