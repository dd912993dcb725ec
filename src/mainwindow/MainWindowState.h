#pragma once
// The main window module's process-wide cells: the monitor list, the window finder's last
// result and the openers of the tool windows. Tests call resetMainWindowState().
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "mainwindow/MMonitors.h"

class QDialog;
class QWidget;

namespace zerl {

// How the main window reaches the tool windows. Each tool's issue fills its slot in WireTools()
// (ToolWiring.cpp); a slot left empty keeps its button or menu item disabled. A factory builds
// the window without showing it; the main window places, shows and, for awaited tools, waits
// for it and deletes it afterwards.
struct ToolOpeners {
  using Factory = std::function<QWidget *(QWidget *mainWindow)>;
  // Awaited: the main window hides itself until the tool clears ChildFormOpen (RemoteUiOpen
  // for the front panels; the record download until it is hidden).
  Factory editor, dataLogger, scriptTool, sendMulti, recordDownload, panel62x, panel64x;
  // Modeless beside the main window.
  Factory stats, checksumCalc, statusMonitor, userButtonDialog;
  // Modal, owned by the main window; the factory also refreshes the dialog's device details.
  std::function<QDialog *(QWidget *mainWindow)> setupDialog;
  // The comms terminal launcher; mode 1 is Flash Update, 2 the terminal.
  std::function<void(int mode)> runCommsTerminal;
  // The settings import of a dropped ".ini" file.
  std::function<void(const QString &path)> importSettingsFile;
};

struct MainWindowState {
  ToolOpeners tools;

  std::vector<std::unique_ptr<CMonitor>> monitorList;
  bool monitorListBuilt = false;

  QString FinderTitle;
  bool FinderExact = false;
  qint16 FinderCount = 0;
  WinRect TwinWindowRect;
};

MainWindowState &mainWindowState();
void resetMainWindowState();

// Fills the tool openers of the tools that are built.
void WireTools();

} // namespace zerl
