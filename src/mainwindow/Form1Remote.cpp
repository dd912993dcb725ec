// The choice of the remote front panel by the instrument's model code.
#include <QComboBox>

#include "common/AppState.h"
#include "common/Utilities.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "mainwindow/Form1.h"
#include "mainwindow/MainWindowState.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"

namespace zerl {

void Form1::mnuRemoteUI_Click() {
  if (deferred([this] { mnuRemoteUI_Click(); })) return;
  const ToolOpeners &t = mainWindowState().tools;
  if (!t.panel62x && !t.panel64x) return;
  AppState &s = appState();
  if (s.StatusMonitorOpen) unloadStatusMonitor();
  s.CommsBusy = true;
  // Cleared on every way out.
  struct Clear {
    ~Clear() { appState().CommsBusy = false; }
  } clear;

  commsState().CommandText = QStringLiteral("I000") + QChar(ENQ);
  qint16 device = CurrentDevice();
  // The exchange pumps events: the window's other bus buttons must not start one beside it.
  DisableControls();
  // The call's own result: a refused call leaves the running exchange's in CommsError.
  const qint32 result = ZerlTransact(device);
  EnableControls();
  if (result != CommsOk) {
    ShowCommsErrorFor(result, false, false);
    return;
  }
  const qint16 cur = CurrentDevice();
  if (cur >= 0 && cur < kDeviceCount && !Devices()[cur].UseTcp) {
    const double baud = ReadLeadingNumber(PortSettingsString(cur));
    if (baud < 9600) {
      MsgBox(QStringLiteral("Please use a higher Baud rate. The remote user interface will not work "
                            "with the current settings."),
             MsgButtons::Ok, MsgIcon::Critical);
      return;
    }
    if (baud < 38400 &&
        MsgBox(QStringLiteral("Please use a higher Baud rate. Current settings will not perform well."),
               MsgButtons::OkCancel, MsgIcon::Exclamation) == MsgResult::Cancel)
      return;
  }
  QString model = StripQuotes(GetTaggedValue(commsState().ReplyText, QLatin1Char('a'), 1));
  if (model.isEmpty()) model = QStringLiteral("Unknown Instrument");
  s.ModelCode = model.mid(1, 2);
  const QString &code = s.ModelCode;
  const ToolOpeners::Factory *panel = nullptr;
  if (code == QLatin1String("61") || code == QLatin1String("62")) panel = &t.panel62x;
  else if (code == QLatin1String("31") || code == QLatin1String("33") || code == QLatin1String("64"))
    panel = &t.panel64x;
  if (panel && *panel) {
    hide();
    RunAwaitedTool(*panel, true);
  } else if (panel) {
    notBuilt(QStringLiteral("The remote user interface of this instrument family"));
  } else {
    MsgBox(QStringLiteral("Sorry but ") + model + QStringLiteral(" does not have\r\nRemote User Interface "
                                                                "support.\r\n\r\nTools -> Instrument "
                                                                "Status Monitor may be helpful."),
           MsgButtons::Ok, MsgIcon::Exclamation);
  }
  // Back to the device in force, as a choice in the list does.
  if (m_cbDevice->currentIndex() != CurrentDevice()) m_cbDevice->setCurrentIndex(CurrentDevice());
  showAgain();
}

} // namespace zerl
