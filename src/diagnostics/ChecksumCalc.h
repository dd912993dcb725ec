#pragma once
// The checksum calculator's arithmetic: the check byte and the frame the exchange engine would
// send for a typed command or enquiry, in the four forms the window shows.
#include <QString>

namespace zerl {

enum class FrameKind { Command = 0, Enquiry = 1, Raw = 2 };

struct ChecksumResult {
  // Empty when the input was taken; else the message to show ("Invalid device ID", ...).
  QString error;
  quint8 check = 0;
  QString checksumText; // Text2
  QString finalString;  // Text3 (empty for Raw)
  QString readable;     // Text4 (empty for Raw)
  QString hexString;    // Text5
};

ChecksumResult CalculateChecksum(const QString &typed, FrameKind kind);

} // namespace zerl
