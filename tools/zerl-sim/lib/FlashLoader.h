#pragma once
// The instrument's flash loader as far as the program probes it: "<" at 115200 baud wakes it,
// CR at 19200 baud makes it show its banner. The line transfer of a flash file goes here too.
#include <QByteArray>

namespace zerlsim {

struct LineSettings;

class FlashLoader {
public:
  static QByteArray banner();
  // One received byte; returns what the loader sends back.
  QByteArray feed(char c, const LineSettings &line);

private:
  bool m_woken = false;
};

} // namespace zerlsim
