#include "config/SettingsImport.h"

#include "common/AppState.h"
#include "common/Utilities.h"
#include "config/clsIni.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/SettingsStore.h"

#include <cmath>
#include <limits>

namespace zerl {

namespace {
const QString kStartup = QStringLiteral("Startup");

QString twoDigits(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }
} // namespace

bool LinkSettingsDiffer(const DeviceConfig &a, const DeviceConfig &b) {
  return a.ComPort != b.ComPort || a.BaudIndex != b.BaudIndex ||
         a.DataParityIndex != b.DataParityIndex || a.UseTcp != b.UseTcp ||
         a.IpAddress != b.IpAddress || a.TcpPort != b.TcpPort;
}

bool ImportSettingsFile(const QString &fileName, ImportTarget &target) {
  if (target.busy()) return false;
  clsIni ini;
  if (!ini.iniLoad(fileName, true) || ini.iniGetNumKeys(QStringLiteral("Zerl")) < 1) {
    MsgBox(QStringLiteral("Invalid file."), MsgButtons::Ok, MsgIcon::Critical);
    return false;
  }
  const QString app = appState().SettingsAppName;

  // Devices. The current device is closed under its old settings before a record that reaches
  // it differently replaces them; otherwise its old port would stay open and locked.
  const qint16 current = target.currentDevice();
  for (int n = 1; n <= kDeviceCount; ++n) {
    const QString text = ini.iniGetKeyValue(kStartup, QStringLiteral("Device") + twoDigits(n), QString());
    if (text.isEmpty()) continue;
    const qint16 index = qint16(n - 1);
    if (index != current) {
      target.parseDeviceString(index, text);
      continue;
    }
    const DeviceConfig before = target.device(index);
    target.parseDeviceString(index, text);
    const DeviceConfig after = target.device(index);
    if (LinkSettingsDiffer(before, after)) {
      target.setDevice(index, before);
      target.closeDevice(index);
      target.setDevice(index, after);
    }
  }

  // User buttons: field s of each value is set s; a key that is empty or missing leaves all
  // three sets of that kind as they were.
  AppState &st = appState();
  for (int b = 1; b <= 4; ++b) {
    UserButtonDef &def = st.UserButtons[size_t(b - 1)];
    const QString num = QString::number(b);
    const QString captions = ini.iniGetKeyValue(kStartup, QStringLiteral("UserButton") + num, QString());
    const QString commands = ini.iniGetKeyValue(kStartup, QStringLiteral("UserCommand") + num, QString());
    const QString repeats = ini.iniGetKeyValue(kStartup, QStringLiteral("Repeat") + num, QString());
    const QString inserts = ini.iniGetKeyValue(kStartup, QStringLiteral("Insert") + num, QString());
    for (int s = 1; s <= 3; ++s) {
      const size_t i = size_t(s);
      if (!captions.isEmpty()) def.ButtonCaption[i] = GetCsvField(captions, s, false);
      // Commands go to the instrument byte for byte, as the file holds them.
      if (!commands.isEmpty())
        def.ButtonCommand[i] = TextToByteChars(GetCsvField(commands, s, false));
      if (!inserts.isEmpty()) def.InsertValue[i] = TextToByteChars(GetCsvField(inserts, s, false));
      if (!repeats.isEmpty()) {
        const double t = ReadLeadingNumber(GetCsvField(repeats, s, false));
        // A time outside 0..60 s is ignored like the other out-of-range values: the repeat
        // period must stay a usable timer interval.
        if (t >= 0.0 && t <= 60.0) def.RepeatTime[i] = float(t);
      }
    }
  }

  const QString option = ini.iniGetKeyValue(kStartup, QStringLiteral("btnOption"), QString());
  if (!option.isEmpty()) {
    const qint16 v = ReadInt16(option);
    if (v >= 0 && v <= 2) st.UserButtonMode = v;
  }
  const QString set = ini.iniGetKeyValue(kStartup, QStringLiteral("ButtonSet"), QString());
  if (!set.isEmpty()) {
    const qint16 v = ReadInt16(set);
    if (v >= 1 && v <= 3) st.UserButtonSet = v;
  }
  const QString timeout = ini.iniGetKeyValue(kStartup, QStringLiteral("timeout"), QString());
  if (!timeout.isEmpty()) {
    // The reply time-out is a 16-bit cell: a value beyond it is ignored rather than cut.
    const double v = ReadLeadingNumber(timeout);
    if (v >= 100.0 && v <= double(std::numeric_limits<qint16>::max())) {
      const qint32 ms = ToInt32(v);
      target.setCommsTimeoutMs(ms);
      SaveSetting(app, kStartup, QStringLiteral("timeout"), QString::number(ms));
    }
  }
  const QString twoWire = ini.iniGetKeyValue(kStartup, QStringLiteral("RS485-2W"), QString());
  if (!twoWire.isEmpty()) {
    const qint16 v = ReadInt16(twoWire);
    if (v == 0 || v == 1) {
      target.setRs485TwoWire(v == 1);
      SaveSetting(app, kStartup, QStringLiteral("RS485-2W"), v == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    }
  }

  target.relayout();
  target.setupUserButtons();
  target.applyDeviceSettings(target.currentDevice());
  target.refreshDeviceDisplay();
  return true;
}

} // namespace zerl
