// The settings import: any file dropped on the main window, read into the device table, the
// user buttons, the layout and the link settings. A refused file changes nothing; a taken one
// leaves every cell in its range and the store holding what was put in force.
#include "FuzzSupport.h"

#include "platform/WholeFiles.h"

#include "common/AppState.h"
#include "config/DeviceTable.h"
#include "config/SettingsImport.h"
#include "platform/SettingsStore.h"

#include <QFile>

using namespace zerl;

namespace {

class Target : public ImportTarget {
public:
  qint16 current = 0;
  qint32 timeoutMs = 1000;
  bool twoWire = false;
  int timeoutSets = 0, twoWireSets = 0, closes = 0, applies = 0, relayouts = 0, setups = 0,
      refreshes = 0;
  qint16 currentDevice() const override { return current; }
  DeviceConfig device(qint16 index) const override { return Devices()[index]; }
  void setDevice(qint16 index, const DeviceConfig &config) override { Devices()[index] = config; }
  void parseDeviceString(qint16 index, const QString &text) override {
    FUZZ_CHECK(index >= 0 && index < kDeviceCount && !text.isEmpty());
    ParseDeviceString(index, text);
  }
  void closeDevice(qint16 index) override {
    FUZZ_CHECK(index == current);
    ++closes;
  }
  void applyDeviceSettings(qint16 index) override {
    FUZZ_CHECK(index == current);
    ++applies;
  }
  void setCommsTimeoutMs(qint32 ms) override {
    timeoutMs = ms;
    ++timeoutSets;
  }
  void setRs485TwoWire(bool on) override {
    twoWire = on;
    ++twoWireSets;
  }
  void relayout() override { ++relayouts; }
  void setupUserButtons() override { ++setups; }
  void refreshDeviceDisplay() override { ++refreshes; }
};

bool sameButtons(const AppState &a, const AppState &b) {
  for (size_t i = 0; i < 4; ++i) {
    const UserButtonDef &x = a.UserButtons[i], &y = b.UserButtons[i];
    if (x.ButtonCaption != y.ButtonCaption || x.ButtonCommand != y.ButtonCommand ||
        x.RepeatTime != y.RepeatTime || x.InsertValue != y.InsertValue)
      return false;
  }
  return a.UserButtonSet == b.UserButtonSet && a.UserButtonMode == b.UserButtonMode;
}

bool sameDevices(const std::array<DeviceConfig, kDeviceCount> &a) {
  for (int i = 0; i < kDeviceCount; ++i) {
    const DeviceConfig &x = a[i], &y = Devices()[i];
    if (x.Description != y.Description || x.BusId != y.BusId || x.ComPort != y.ComPort ||
        x.BaudIndex != y.BaudIndex || x.DataParityIndex != y.DataParityIndex ||
        x.LogFlag != y.LogFlag || x.UseTcp != y.UseTcp || x.IpAddress != y.IpAddress ||
        x.TcpPort != y.TcpPort)
      return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  return 0;
}

namespace {

int oneInput(const uint8_t *data, size_t size) {
  resetAppState();
  resetDeviceState();
  const QString store = settingsFilePath(QStringLiteral("Zerl"));
  RemoveWholeFile(store);
  const QString path = fuzz::writeScratch("import.ini", data, size);

  Target target;
  target.current = qint16(size % kDeviceCount);
  const AppState before = appState();
  const auto devicesBefore = Devices();
  fuzz::silentDialogs().clear();
  const bool taken = ImportSettingsFile(path, target);
  const AppState &after = appState();

  if (!taken) {
    FUZZ_CHECK(fuzz::silentDialogs().messages == 1);
    FUZZ_CHECK(fuzz::silentDialogs().lastText == QStringLiteral("Invalid file."));
    FUZZ_CHECK(sameButtons(before, after) && sameDevices(devicesBefore));
    FUZZ_CHECK(target.timeoutSets + target.twoWireSets + target.applies + target.relayouts == 0);
    FUZZ_CHECK(!WholeFileExists(store));
    return 0;
  }
  FUZZ_CHECK(fuzz::silentDialogs().messages == 0);
  FUZZ_CHECK(target.relayouts == 1 && target.setups == 1 && target.applies == 1 &&
             target.refreshes == 1);
  FUZZ_CHECK(target.closes <= 1);
  FUZZ_CHECK(after.UserButtonMode >= 0 && after.UserButtonMode <= 2);
  FUZZ_CHECK(after.UserButtonSet >= 1 && after.UserButtonSet <= 3);
  for (const UserButtonDef &b : after.UserButtons)
    for (size_t s = 1; s <= 3; ++s) FUZZ_CHECK(b.RepeatTime[s] >= 0.0f && b.RepeatTime[s] <= 60.0f);
  for (const DeviceConfig &d : Devices()) FUZZ_CHECK(d.ComPort >= 1 && d.ComPort <= 16);

  // What was put in force is what the store holds, in plain decimal.
  FUZZ_CHECK(target.timeoutSets <= 1 && target.twoWireSets <= 1);
  if (target.timeoutSets) {
    FUZZ_CHECK(target.timeoutMs >= 100 && target.timeoutMs <= 32767);
    FUZZ_CHECK(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"),
                          QStringLiteral("timeout")) == QString::number(target.timeoutMs));
  }
  if (target.twoWireSets)
    FUZZ_CHECK(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"),
                          QStringLiteral("RS485-2W")) ==
               (target.twoWire ? QStringLiteral("1") : QStringLiteral("0")));
  if (!target.timeoutSets && !target.twoWireSets) FUZZ_CHECK(!WholeFileExists(store));
  return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  oneInput(data, size);
  fuzz::forgetSettings();
  return 0;
}
