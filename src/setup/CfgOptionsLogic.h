#pragma once
// The options dialog's number boxes: their keys, defaults and ranges, and how a typed text is
// brought into range.
#include <QString>
#include <array>

namespace zerl {

struct OptionNumberBox {
  const char *control; // objectName of the box
  const char *key;     // key in section "Startup"
  const char *defaultText;
  double lower;
  double upper;
};

// Text1 comms time-out, Text3 TCP connect time-out, Text2 retries, txtLineDelay,
// txtReviewSize.
inline constexpr std::array<OptionNumberBox, 5> kOptionNumberBoxes{{
    {"Text1", "timeout", "1000", 100, 30000},
    {"Text3", "TcpConnectTimeout", "1000", 100, 30000},
    {"Text2", "ZerlRetries", "2", 0, 5},
    {"txtLineDelay", "LineDelayTime", "0", 0, 10000},
    {"txtReviewSize", "reviewBufferSize", "64", 16, 2000},
}};

// The leading number of the text, brought to the nearer bound when outside, in plain number
// form: "250ms" -> "250", "1e3" -> "1000", "abc" -> the lower bound, "12.5" stays.
QString LimitNumberText(const QString &text, double lower, double upper);

inline constexpr const char *kDefaultStatusEnq = "M000";
inline constexpr const char *kDefaultResultEnq = "L001";

} // namespace zerl
