#include "mainwindow/Form1Link.h"

namespace zerl {

void linkCloseDevice(qint16) {}
void linkApplyDeviceSettings(qint16) {}
void linkCloseCurrentPortAndSocket() {}
QString linkPortText(qint16) { return QString(); }
void linkResetCounters() {}

bool linkFilesAvailable() { return false; }
void linkSaveInstrumentToFile() {}
QString linkChooseDataFile() { return QString(); }
void linkSetInstrumentFromFile(const QString &) {}
void linkSendConfigurationFile(const QString &) {}
void linkShowInstrumentInfo() {}
void linkHideProgress() {}

} // namespace zerl

namespace zerl {
void linkLoadDeviceTable() {}
void linkReadLinkSettings() {}
} // namespace zerl
