#include "mainwindow/LiveImportTarget.h"

#include "common/AppState.h"
#include "common/MainForm.h"
#include "comms/CommsState.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "mainwindow/frmSetButtons.h"
#include "platform/Dialogs.h"

#include <QWidget>

namespace zerl {

bool LiveImportTarget::busy() const {
  IMainForm *main = appState().MainForm;
  return main && main->BusOperationRunning();
}
qint16 LiveImportTarget::currentDevice() const { return CurrentDevice(); }
DeviceConfig LiveImportTarget::device(qint16 index) const { return Devices()[size_t(index)]; }
void LiveImportTarget::setDevice(qint16 index, const DeviceConfig &config) {
  Devices()[size_t(index)] = config;
}
void LiveImportTarget::parseDeviceString(qint16 index, const QString &text) {
  if (!ParseDeviceString(index, text)) malformed << DeviceKey(index + 1);
}
void LiveImportTarget::closeDevice(qint16 index) { CloseDevice(index); }
void LiveImportTarget::applyDeviceSettings(qint16 index) { ApplyDeviceSettings(index); }
void LiveImportTarget::setCommsTimeoutMs(qint32 ms) { commsState().CommsTimeoutMs = ms; }
void LiveImportTarget::setRs485TwoWire(bool on) { commsState().Rs485TwoWire = on; }
void LiveImportTarget::relayout() {
  if (IMainForm *main = appState().MainForm) main->Form_Resize();
}
void LiveImportTarget::setupUserButtons() {
  IMainForm *main = appState().MainForm;
  if (!main) return;
  main->SetupUserButtons();
  // An open user-button dialog shows the imported definition, so that its next keystroke
  // edits that and not the text it showed before.
  if (QWidget *w = main->widget())
    if (auto *dialog = w->findChild<frmSetButtons *>())
      if (dialog->isVisible()) dialog->fillMeUp();
}
void LiveImportTarget::refreshDeviceDisplay() {
  if (IMainForm *main = appState().MainForm) main->RefreshDeviceDisplay();
}

void ImportSettingsFile(const QString &fileName) {
  LiveImportTarget target;
  ImportSettingsFile(fileName, target);
  // Malformed strings are handled as at start-up: the device gets its defaults, said once.
  if (!target.malformed.isEmpty())
    MsgBox(QStringLiteral("These device settings could not be read and were replaced by "
                          "defaults: %1")
               .arg(target.malformed.join(QStringLiteral(", "))),
           MsgButtons::Ok, MsgIcon::Exclamation);
}

} // namespace zerl
