#pragma once
// Text control channel of the command-line simulator (stdin or a script file).
#include <QString>
#include <QStringList>

namespace zerlsim {

class Simulator;

struct ControlResult {
  QStringList lines; // output, the last line "OK" or "ERROR ..."
  bool quit = false;
  int sleepMs = 0; // the caller waits this long before the next command
};

ControlResult runControlCommand(Simulator &sim, const QString &line);
QString controlHelp();

} // namespace zerlsim
