#pragma once
// Process-wide cells shared by the windows and tools. Reached through appState(); tests call
// resetAppState() between cases.
#include <QString>
#include <QStringList>
#include <array>

namespace zerl {

class IMainForm;

// One user command button per set 1..3 (index 0 unused).
struct UserButtonDef {
  std::array<QString, 4> ButtonCaption;
  std::array<QString, 4> ButtonCommand;
  std::array<float, 4> RepeatTime{0, 0, 0, 0}; // seconds, 0 to 60
  std::array<QString, 4> InsertValue;
};

struct AppState {
  // Instance naming.
  QString SettingsAppName = QStringLiteral("Zerl");
  QString InstanceSuffix;

  // CSV separators (LoadCsvSeparators).
  QString CsvListSeparator = QStringLiteral(",");
  QString CsvDecimalSymbol = QStringLiteral(".");

  // Words of the command line or of a script statement: slots 1..10 used, 0 unused.
  std::array<QString, 11> CommandArgs;
  qint16 CommandArgCount = 0;

  // Tool-window hand-over.
  bool ChildFormOpen = false;
  bool RemoteUiOpen = false;
  bool TerminalRestart = false;
  bool StatusMonitorOpen = false;
  bool CommsBusy = false;
  bool StartedForFlash = false;
  bool StartedForDatalog = false;
  bool ConfigMode = false;
  QString PendingDataFile;
  QString ModelCode;
  QString TemplateFile;

  // User command buttons: four buttons (index 0..3) in three sets.
  std::array<UserButtonDef, 4> UserButtons;
  qint16 UserButtonSet = 1;
  qint16 UserButtonIndex = 0;
  qint16 UserButtonMode = 0;
  bool InsertEnterPending = false;

  // The terminal's sniffer adds time stamps (set by the options dialog and the terminal).
  bool SnifferTimeStampOn = false;

  // The main window while it exists (MainForm.h).
  IMainForm *MainForm = nullptr;
};

AppState &appState();
void resetAppState();

} // namespace zerl
