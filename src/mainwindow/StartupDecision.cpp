#include "mainwindow/StartupDecision.h"

namespace zerl {

StartupDecision DecideStartup(const std::array<QString, 11> &words, qint16 count) {
  StartupDecision d;
  const int last = qBound(0, int(count), 10);
  d.argCount = qint16(last);
  for (int i = 0; i <= last; ++i) {
    d.args[i] = words[i].toLower();
    // The last instance word wins.
    if (d.args[i] == QLatin1String("2") || d.args[i] == QLatin1String("3") ||
        d.args[i] == QLatin1String("4")) {
      d.settingsAppName = QStringLiteral("Zerl") + d.args[i];
      d.instanceSuffix = QStringLiteral(" (") + d.args[i] + QLatin1Char(')');
    }
  }

  // The first acting word ends the scan; "tvkcfg" only sets the mode and the scan goes on.
  for (int i = 0; i <= last; ++i) {
    const QString &w = d.args[i];
    if (w == QLatin1String("tvkcfg")) {
      d.configMode = true;
      continue;
    }
    if (w == QLatin1String("flash")) d.action = StartupAction::FlashUpdate;
    else if (w == QLatin1String("datalog")) d.action = StartupAction::DataLogger;
    else if (w == QLatin1String("script")) d.action = StartupAction::ScriptTool;
    else if (w.contains(QLatin1String(".tav"))) {
      QString file = words[i];
      if (file.startsWith(QLatin1Char('"'))) file = file.size() >= 2 ? file.mid(1, file.size() - 2) : QString();
      d.pendingDataFile = file;
      d.action = w.contains(QLatin1String(".tavs")) ? StartupAction::ScriptFile
                                                    : StartupAction::EditorFile;
    } else {
      continue;
    }
    d.actingSlot = i;
    return d;
  }
  if (d.configMode) d.action = StartupAction::ConfigEditor;
  return d;
}

} // namespace zerl
