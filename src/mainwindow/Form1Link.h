#pragma once
// The main window's use of the link layer and of the file transfers, in one place.
#include <QString>

namespace zerl {

void linkCloseDevice(qint16 device);
void linkApplyDeviceSettings(qint16 device);
// Shut-down: the current device's serial port and socket, closed directly, errors ignored.
void linkCloseCurrentPortAndSocket();
// The text of the port field for a device.
QString linkPortText(qint16 device);
void linkResetCounters();

// Whether Read Instrument, Set Instrument, Instrument Info and the data-file drop are built.
bool linkFilesAvailable();
void linkSaveInstrumentToFile();
QString linkChooseDataFile();
void linkSetInstrumentFromFile(const QString &path);
void linkSendConfigurationFile(const QString &path);
void linkShowInstrumentInfo();
void linkHideProgress();

} // namespace zerl

namespace zerl {
// Start-up: the 32 device strings and the current device.
void linkLoadDeviceTable();
// Start-up: "timeout", "TcpConnectTimeout", "RS485-2W" and "ZerlRetries" into the link cells.
void linkReadLinkSettings();
} // namespace zerl
