#pragma once
// What the tools and the settings import may ask of the main window, without linking to it.
// The main window registers itself in appState().MainForm while it exists.
#include <QtGlobal>

class QWidget;

namespace zerl {

class IMainForm {
public:
  virtual ~IMainForm() = default;
  virtual QWidget *widget() = 0;
  // The layout rule, e.g. after UserButtonMode changed.
  virtual void Form_Resize() = 0;
  // Rebuilds the device list and the port field from Devices and CurrentDevice.
  virtual void RefreshDeviceDisplay() = 0;
  virtual void ShowPortSettings(qint16 device) = 0;
  // Around every operation that talks to the bus; they nest.
  virtual void DisableControls() = 0;
  virtual void EnableControls() = 0;
  // True while a bus operation started from the main window runs.
  virtual bool BusOperationRunning() const = 0;
  // The user buttons' captions for the set in use (after the settings import).
  virtual void SetupUserButtons() {}
};

} // namespace zerl
