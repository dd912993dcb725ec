#pragma once
// The settings import as the program runs it: the real device table, link layer and main window.
#include "config/SettingsImport.h"

namespace zerl {

class LiveImportTarget : public ImportTarget {
public:
  bool busy() const override;
  qint16 currentDevice() const override;
  DeviceConfig device(qint16 index) const override;
  void setDevice(qint16 index, const DeviceConfig &config) override;
  void parseDeviceString(qint16 index, const QString &text) override;
  void closeDevice(qint16 index) override;
  void applyDeviceSettings(qint16 index) override;
  void setCommsTimeoutMs(qint32 ms) override;
  void setRs485TwoWire(bool on) override;
  void relayout() override;
  void setupUserButtons() override;
  void refreshDeviceDisplay() override;

  // Keys of malformed device strings met during the import.
  QStringList malformed;
};

// The drop handler's entry: imports the file into the running program.
void ImportSettingsFile(const QString &fileName);

} // namespace zerl
