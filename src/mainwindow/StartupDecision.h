#pragma once
// What the command-line words ask of a start-up, decided without any window so that it can be
// tested on its own. Form1 acts on the result.
#include <QString>
#include <array>

namespace zerl {

enum class StartupAction {
  ShowMain,     // no acting word: the main window shows itself
  FlashUpdate,  // "flash"
  DataLogger,   // "datalog"
  ScriptTool,   // "script"
  ScriptFile,   // a word containing ".tavs": the script tool opens PendingDataFile
  EditorFile,   // another word containing ".tav": the editor opens PendingDataFile
  ConfigEditor, // "tvkcfg" without an acting word: the editor in configuration mode
};

struct StartupDecision {
  // The words as the tools see them: slots 0..argCount lower-cased.
  std::array<QString, 11> args;
  qint16 argCount = 0;
  QString settingsAppName = QStringLiteral("Zerl");
  QString instanceSuffix;
  bool configMode = false;
  StartupAction action = StartupAction::ShowMain;
  // The file named by the acting ".tav" word, quotes removed. It keeps the case the user typed:
  // file names are case-sensitive here, so only the comparisons use the lower-cased word.
  QString pendingDataFile;
  int actingSlot = -1; // the slot of the acting word, -1 when none acted
};

// words: the command line split into slots 1..count (slot 0 unused), in their original case.
StartupDecision DecideStartup(const std::array<QString, 11> &words, qint16 count);

} // namespace zerl
