// Device strings: every line of the input read as a device string (with and without "Baud3M"),
// written back and read again; then the whole input as the stored settings the device table
// and the link settings are loaded from at start-up.
#include "FuzzSupport.h"

#include "platform/WholeFiles.h"

#include "comms/CommsState.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "platform/SettingsStore.h"

#include <QFile>

using namespace zerl;

namespace {

bool same(const DeviceConfig &a, const DeviceConfig &b) {
  return a.Description == b.Description && a.BusId == b.BusId && a.ComPort == b.ComPort &&
         a.BaudIndex == b.BaudIndex && a.DataParityIndex == b.DataParityIndex &&
         a.LogFlag == b.LogFlag && a.UseTcp == b.UseTcp && a.IpAddress == b.IpAddress &&
         a.TcpPort == b.TcpPort;
}

void checkRecord(const DeviceConfig &d, bool baud3M) {
  FUZZ_CHECK(d.ComPort >= 1 && d.ComPort <= 16);
  if (!baud3M) FUZZ_CHECK(d.BaudIndex <= 7);
  FUZZ_CHECK(!d.Description.contains(QLatin1Char(',')));
  FUZZ_CHECK(!d.IpAddress.contains(QLatin1Char(',')));
  // What the link layer builds from any record it may hold.
  FUZZ_CHECK(BaudRateOf(d.BaudIndex) > 0);
  FUZZ_CHECK(DataBitsOf(d.DataParityIndex) == 7 || DataBitsOf(d.DataParityIndex) == 8);
}

void oneString(const QString &text, int index) {
  for (const bool baud3M : {false, true}) {
    const DeviceConfig before = DefaultDevice(index + 1);
    DeviceConfig d = before;
    QString why;
    if (!ReadDeviceFields(text, baud3M, d, &why)) {
      FUZZ_CHECK(same(d, before)); // refused strings leave the record whole
      FUZZ_CHECK(!why.isEmpty());
      continue;
    }
    checkRecord(d, baud3M);
    // What the setup dialog writes reads back as the same record.
    const QString written = DeviceString(d);
    DeviceConfig again = DefaultDevice(index + 1);
    FUZZ_CHECK(ReadDeviceFields(written, baud3M, again));
    FUZZ_CHECK(same(again, d));
    // The older six-field form of it gives a serial device with the network defaults.
    const QString six = written.section(QLatin1Char(','), 0, 5);
    DeviceConfig old = DefaultDevice(index + 1);
    FUZZ_CHECK(ReadDeviceFields(six, baud3M, old));
    FUZZ_CHECK(!old.UseTcp && old.TcpPort == kDefaultTcpPort &&
               old.IpAddress == QString::fromLatin1(DefaultInstrumentIp));
    FUZZ_CHECK(old.BusId == d.BusId && old.ComPort == d.ComPort && old.LogFlag == d.LogFlag);
  }
  // Into the table: a refused string gives the device its defaults, never half a record.
  if (!ParseDeviceString(index, text)) FUZZ_CHECK(same(Devices()[index], DefaultDevice(index + 1)));
  checkRecord(Devices()[index], Baud3MAllowed());
  (void)PortSettingsString(qint16(index));
  (void)CharTimeMs(qint16(index));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  return 0;
}

namespace {

int oneInput(const uint8_t *data, size_t size) {
  const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
  resetDeviceState();
  resetCommsState();
  RemoveWholeFile(settingsFilePath(QStringLiteral("Zerl")));
  const QList<QByteArray> lines = raw.split('\n');
  for (int i = 0; i < lines.size() && i < 64; ++i)
    oneString(QString::fromLatin1(lines.at(i)), i % kDeviceCount);
  (void)ParseDeviceString(-1, QString::fromLatin1(raw));
  (void)ParseDeviceString(kDeviceCount, QString::fromLatin1(raw));

  // The same bytes as the stored settings of start-up.
  fuzz::writeScratch("config/Zerl.ini", raw);
  fuzz::silentDialogs().clear();
  const bool baud3M = Baud3MAllowed();
  const QStringList bad = LoadDeviceTable(true);
  FUZZ_CHECK(fuzz::silentDialogs().messages == (bad.isEmpty() ? 0 : 1));
  for (int i = 0; i < kDeviceCount; ++i) {
    checkRecord(Devices()[i], baud3M);
    if (bad.contains(DeviceKey(i + 1))) FUZZ_CHECK(same(Devices()[i], DefaultDevice(i + 1)));
  }
  FUZZ_CHECK(CurrentDevice() >= 0 && CurrentDevice() < kDeviceCount);
  LoadLinkSettings();
  (void)GetAllSettings(QStringLiteral("Zerl"), QStringLiteral("Startup"));
  return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  oneInput(data, size);
  fuzz::forgetSettings();
  return 0;
}
