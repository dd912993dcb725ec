// The bus sniffer's decoder: every byte of the wire, one character at a time, with the display
// flags and time stamps the input's first byte chooses.
//
// Input: one control byte, then the bytes of the wire.
//   bit 0  every CR in hex form        bit 1  the frame's first bytes in hex, DC1..DC4 by name
//   bit 2  time stamps on              bits 3-7  where the clock starts, in steps of 23 minutes
#include "FuzzSupport.h"

#include "diagnostics/SnifferDecoder.h"

#include <QRegularExpression>

using namespace zerl;

namespace {

bool isHexByte(QStringView t, qsizetype at) {
  auto hex = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); };
  return at + 4 <= t.size() && t[at] == u'<' && hex(t[at + 1]) && hex(t[at + 2]) && t[at + 3] == u'>';
}

bool isStamp(QStringView t) {
  static const QRegularExpression re(QStringLiteral("^[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9]{3}$"));
  return re.match(t).hasMatch();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const uint8_t control = data[0];
  SnifferDecoder d;
  d.SniffCrAsHex = control & 1;
  d.SniffFrameHex = control & 2;
  d.SnifferTimeStampOn = control & 4;
  // A clock that moves on by 1.3 s at every reading, across midnight and back to 0.
  qint64 clock = qint64(control >> 3) * 23 * 60000;
  d.msecsSinceMidnight = [&clock] {
    clock = (clock + 1300) % 86400000;
    return clock;
  };

  for (size_t i = 1; i < size; ++i) {
    const QChar c = QChar::fromLatin1(char(data[i]));
    const bool checkByte = d.CheckByteNext;
    const qint16 countBefore = d.SnifferCount;
    const QString out = d.decode(c);
    const ushort b = c.unicode();
    FUZZ_CHECK(!out.isEmpty());
    FUZZ_CHECK(d.SnifferCount >= 0 && d.SnifferCount <= 32767);
    if (checkByte) {
      // The check byte in hex form, the stamp, the end of the line; it is never counted.
      FUZZ_CHECK(!d.CheckByteNext && d.SnifferCount == countBefore);
      FUZZ_CHECK(isHexByte(out, 0) && out.endsWith(QLatin1Char('\r')));
      FUZZ_CHECK(out == SnifferDecoder::hexByte(c) + QLatin1Char('\r') ||
                 (d.SnifferTimeStampOn && isStamp(QStringView(out).mid(4, out.size() - 5))));
      continue;
    }
    if (b == 4) {
      FUZZ_CHECK(out == QStringLiteral("\r<EOT>") && d.SnifferCount == 0);
      continue;
    }
    // Nothing but CR reaches the screen as a control character: the rest shows by name or in
    // hex form.
    for (qsizetype k = 0; k < out.size(); ++k) {
      const ushort o = out.at(k).unicode();
      FUZZ_CHECK(o >= 32 || o == 13);
    }
    if (b >= 32) {
      FUZZ_CHECK(out == QString(c) || out == SnifferDecoder::hexByte(c));
    } else if (b == 6 || b == 21) {
      FUZZ_CHECK(out.startsWith(b == 6 ? QLatin1String("<ACK>") : QLatin1String("<NAK>")));
      FUZZ_CHECK(out.endsWith(QLatin1Char('\r')));
      if (d.SnifferTimeStampOn) FUZZ_CHECK(isStamp(QStringView(out).mid(5, out.size() - 6)));
      else FUZZ_CHECK(out.size() == 6);
    } else if (b == 3 || b == 5) {
      FUZZ_CHECK(d.CheckByteNext == (out != SnifferDecoder::hexByte(c)));
    } else if (b == 13) {
      FUZZ_CHECK(out == QStringLiteral("\r") || out == QStringLiteral("<0D>"));
      if (d.SniffCrAsHex) FUZZ_CHECK(out == QStringLiteral("<0D>"));
    } else {
      FUZZ_CHECK(isHexByte(out, 0) || (b >= 17 && b <= 20 && out.startsWith(QLatin1String("<DC"))));
    }
  }

  // The port's flags: a 3 Mbaud line shows both hex forms, "Sniff630" in the name the CR.
  const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
  d.setDisplayFlags(text, text);
  FUZZ_CHECK(d.SniffCrAsHex == (text.contains(QLatin1String("Sniff630"), Qt::CaseInsensitive) ||
                                text.contains(QLatin1String("3000000"))));
  FUZZ_CHECK(d.SniffFrameHex == text.contains(QLatin1String("3000000")));
  return 0;
}
