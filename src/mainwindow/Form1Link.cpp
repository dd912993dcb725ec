#include "mainwindow/Form1Link.h"

#include "common/AppState.h"
#include "common/MainForm.h"
#include "common/frmProgress.h"
#include "comms/FileTransfer.h"
#include "comms/Identification.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"

namespace zerl {

namespace {
QWidget *mainWidget() { return appState().MainForm ? appState().MainForm->widget() : nullptr; }
} // namespace

void linkCloseDevice(qint16 device) { CloseDevice(device); }
void linkApplyDeviceSettings(qint16 device) { ApplyDeviceSettings(device); }

void linkCloseCurrentPortAndSocket() {
  // Directly and quietly: the program is ending.
  LinkHost &host = linkHost();
  MSComm &port = host.MSComm1(deviceState().CurrentComPort);
  if (port.PortOpen()) port.setPortOpen(false);
  const qint16 cur = CurrentDevice();
  if (cur >= 0 && cur < kDeviceCount) {
    Winsock &sock = host.Winsock1(cur);
    if (sock.State() != sckClosed) sock.Close();
  }
}

QString linkPortText(qint16 device) {
  if (device < 0 || device >= kDeviceCount) return QString();
  const DeviceConfig &d = Devices()[device];
  if (d.UseTcp) return d.IpAddress + QLatin1Char(':') + QString::number(d.TcpPort);
  const qint16 com = deviceState().CurrentComPort;
  QString text = QStringLiteral("Com") + QString::number(com) + QLatin1Char(':') +
                 linkHost().MSComm1(com).Settings().toUpper();
  if (commsState().Rs485TwoWire) text += QStringLiteral(" 2W");
  return text;
}

void linkResetCounters() {
  ResetCommsCounters();
  ResetTransactionStats();
}

void linkLoadDeviceTable() { LoadDeviceTable(true); }
void linkReadLinkSettings() { LoadLinkSettings(); }

bool linkFilesAvailable() { return true; }
void linkSaveInstrumentToFile() { SaveInstrumentToFile(mainWidget()); }
QString linkChooseDataFile() { return ChooseDataFile(); }
void linkSetInstrumentFromFile(const QString &path) { SetInstrumentFromFile(path, mainWidget()); }
void linkSendConfigurationFile(const QString &path) { SendConfigurationFile(path); }
void linkShowInstrumentInfo() { ShowInstrumentInfo(); }
void linkHideProgress() { HideProgressWindow(); }

} // namespace zerl
