#pragma once
// The bus sniffer's reading of a serial Zerl bus, one received character at a time: frames start
// on a new line with "<EOT>", their end is named, the check byte is shown in hex form and ends
// the line, ACK and NAK are named, other control bytes show in hex form.
#include <QString>
#include <functional>

namespace zerl {

class SnifferDecoder {
public:
  // Bytes shown since the last EOT (check bytes not counted); stops at 32767.
  qint16 SnifferCount = 0;
  bool CheckByteNext = false;
  bool SniffCrAsHex = false;  // every CR in hex form
  bool SniffFrameHex = false; // the first three bytes after EOT in hex, DC1..DC4 by name
  bool SnifferTimeStampOn = false;

  // The time of day for the stamps, as milliseconds since midnight (tests fix it).
  std::function<qint64()> msecsSinceMidnight;

  // What one character adds to the display.
  QString decode(QChar c);

  // The flags for a port just opened: the device's description and the port's settings text.
  void setDisplayFlags(const QString &description, const QString &portSettings);

  static QString hexByte(QChar c); // "<0D>"
  // "hh:mm:ss.mmm" of a time given as milliseconds since midnight.
  static QString timeOfDay(qint64 msecs);

private:
  QString timeStamp() const;
};

} // namespace zerl
