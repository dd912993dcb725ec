#include "diagnostics/SnifferDecoder.h"

#include <QTime>
#include <cmath>

namespace zerl {

namespace {
constexpr ushort kEtx = 3, kEot = 4, kEnq = 5, kAck = 6, kCr = 13, kNak = 21;
const QString kCrText = QStringLiteral("\r");
} // namespace

QString SnifferDecoder::hexByte(QChar c) {
  return QStringLiteral("<%1>").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString SnifferDecoder::timeOfDay(double seconds) {
  const int h = int(std::floor(seconds / 3600.0));
  double rest = seconds - h * 3600.0;
  const int m = int(std::floor(rest / 60.0));
  rest -= m * 60.0;
  const int s = int(std::floor(rest));
  const int ms = int(std::floor(1000.0 * (rest - s)));
  return QStringLiteral("%1:%2:%3.%4")
      .arg(h, 2, 10, QLatin1Char('0'))
      .arg(m, 2, 10, QLatin1Char('0'))
      .arg(s, 2, 10, QLatin1Char('0'))
      .arg(ms, 3, 10, QLatin1Char('0'));
}

QString SnifferDecoder::timeStamp() const {
  if (!SnifferTimeStampOn) return QString();
  double secs;
  if (secondsSinceMidnight) secs = secondsSinceMidnight();
  else secs = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
  return timeOfDay(secs);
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
