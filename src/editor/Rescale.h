#pragma once
// Converting Scale values after a selector change, and STime values to and from hh:mm:ss.
#include <QString>

namespace zerl {

// Converts the values that follow a changed selector (the caller stored the selector first).
void RescaleValues();
// hh:mm:ss, each part at least two digits; with setPicker the time picker is set as well.
QString SecondsToTime(qint32 seconds, bool setPicker);
// The picker's time in seconds.
qint32 TimeToSeconds();

} // namespace zerl
