#include "diagnostics/SnifferDecoder.h"

#include <QTime>

namespace zerl {

namespace {
constexpr ushort kEtx = 3, kEot = 4, kEnq = 5, kAck = 6, kCr = 13, kNak = 21;
const QString kCrText = QStringLiteral("\r");
} // namespace

QString SnifferDecoder::hexByte(QChar c) {
  return QStringLiteral("<%1>").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString SnifferDecoder::timeOfDay(qint64 msecs) {
  // Whole milliseconds throughout: a fraction of a second held as a double would often read
  // one millisecond low.
  const qint64 h = msecs / 3600000, m = msecs / 60000 % 60, s = msecs / 1000 % 60, ms = msecs % 1000;
  return QStringLiteral("%1:%2:%3.%4")
      .arg(h, 2, 10, QLatin1Char('0'))
      .arg(m, 2, 10, QLatin1Char('0'))
      .arg(s, 2, 10, QLatin1Char('0'))
      .arg(ms, 3, 10, QLatin1Char('0'));
}

QString SnifferDecoder::timeStamp() const {
  if (!SnifferTimeStampOn) return QString();
  return timeOfDay(msecsSinceMidnight ? msecsSinceMidnight() : QTime::currentTime().msecsSinceStartOfDay());
}

void SnifferDecoder::setDisplayFlags(const QString &description, const QString &portSettings) {
  SniffCrAsHex = false;
  SniffFrameHex = false;
  if (description.contains(QLatin1String("Sniff630"), Qt::CaseInsensitive)) SniffCrAsHex = true;
  if (portSettings.contains(QLatin1String("3000000"))) {
    SniffCrAsHex = true;
    SniffFrameHex = true;
  }
}

QString SnifferDecoder::decode(QChar c) {
  if (CheckByteNext) {
    CheckByteNext = false;
    return hexByte(c) + timeStamp() + kCrText;
  }
  if (SnifferCount < 32767) ++SnifferCount;
  const ushort b = c.unicode();
  switch (b) {
  case kEtx:
    if (SnifferCount >= 3) {
      CheckByteNext = true;
      return QStringLiteral("<ETX>");
    }
    break;
  case kEnq:
    if (SnifferCount >= 5) {
      CheckByteNext = true;
      return QStringLiteral("<ENQ>");
    }
    break;
  case kEot:
    SnifferCount = 0;
    return kCrText + QStringLiteral("<EOT>");
  case kAck:
    return QStringLiteral("<ACK>") + timeStamp() + kCrText;
  case kNak:
    return QStringLiteral("<NAK>") + timeStamp() + kCrText;
  case kCr:
    if (SnifferCount < 4 || SniffCrAsHex) return hexByte(c);
    return kCrText;
  case 17:
  case 18:
  case 19:
  case 20:
    if (SnifferCount >= 6 && SniffFrameHex) return QStringLiteral("<DC%1>").arg(b - 16);
    return hexByte(c);
  default:
    break;
  }
  const bool printable = (b & 0xFF) >= 32;
  if (printable && !(SnifferCount <= 3 && SniffCrAsHex && SniffFrameHex)) return QString(c);
  return hexByte(c);
}

} // namespace zerl
