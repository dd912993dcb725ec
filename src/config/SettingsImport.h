#pragma once
// The settings import: a dropped INI file with device strings, user buttons, the button layout
// and set, the reply time-out and the two-wire flag, put in force at once.
#include <QString>

#include "config/DeviceTable.h"

namespace zerl {

// What the import touches beyond the user buttons and the settings store: the device table,
// the link layer and the main window. LiveImportTarget (main window) is the program's.
class ImportTarget {
public:
  virtual ~ImportTarget() = default;
  // A bus operation is running: the import must not change devices under it.
  virtual bool busy() const { return false; }
  virtual qint16 currentDevice() const = 0;
  virtual DeviceConfig device(qint16 index) const = 0;
  virtual void setDevice(qint16 index, const DeviceConfig &config) = 0;
  virtual void parseDeviceString(qint16 index, const QString &text) = 0;
  virtual void closeDevice(qint16 index) = 0;
  virtual void applyDeviceSettings(qint16 index) = 0;
  virtual void setCommsTimeoutMs(qint32 ms) = 0;
  virtual void setRs485TwoWire(bool on) = 0;
  // The main window: Form_Resize, SetupUserButtons, RefreshDeviceDisplay.
  virtual void relayout() = 0;
  virtual void setupUserButtons() = 0;
  virtual void refreshDeviceDisplay() = 0;
};

// True when two records reach the instrument differently (port, line settings, kind, address).
bool LinkSettingsDiffer(const DeviceConfig &a, const DeviceConfig &b);

// Imports a settings file. A file that cannot be read, or whose section "Zerl" holds no key
// line, is refused with "Invalid file." and changes nothing; so does an import while a bus
// operation runs (without a box: the drop is refused). Returns whether the file was taken.
bool ImportSettingsFile(const QString &fileName, ImportTarget &target);

} // namespace zerl
