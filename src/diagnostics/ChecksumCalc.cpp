#include "diagnostics/ChecksumCalc.h"

#include "comms/ZerlRoutines.h"
#include "platform/Numbers.h"

namespace zerl {

ChecksumResult CalculateChecksum(const QString &typed, FrameKind kind) {
  ChecksumResult r;
  if (kind != FrameKind::Raw) {
    const double id = ReadLeadingNumber(typed.left(2));
    if (id < 0 || id > 99) {
      r.error = QStringLiteral("Invalid device ID");
      return r;
    }
    if (typed.size() < 6) {
      r.error = QStringLiteral("Too few characters");
      return r;
    }
  }
  // The same reading of the typed notation as the engine's callers use, insert value "1".
  const QString command = CommandFromText(typed, QStringLiteral("1"));
  quint8 c = 0;
  for (QChar ch : command) c ^= quint8(ch.unicode() & 0xFF);
  if (kind == FrameKind::Command) c ^= 3;
  else if (kind == FrameKind::Enquiry) c ^= 5;
  r.check = c;
  const QString hex = QStringLiteral("%1").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
  r.checksumText = hex + QStringLiteral(" hex,    ") + QString::number(c) +
                   QStringLiteral(" Decimal,     ASCII  '") + QChar::fromLatin1(char(c)) +
                   QLatin1Char('\'');
  QString frame;
  if (kind == FrameKind::Raw) {
    frame = command;
  } else {
    frame = QChar::fromLatin1(EOT) + command +
            QChar::fromLatin1(kind == FrameKind::Command ? ETX : ENQ) + QChar::fromLatin1(char(c));
    r.finalString = frame;
    r.readable = ToDisplayNotation(frame);
  }
  for (QChar ch : frame)
    r.hexString += QStringLiteral("%1 ").arg(uint(ch.unicode() & 0xFF), 2, 16, QLatin1Char('0')).toUpper();
  return r;
}

} // namespace zerl
