#include "config/DeviceTable.h"

#include "common/AppState.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/SettingsStore.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zerl {

namespace {

DeviceState makeDefaultState() {
  DeviceState s;
  for (int i = 0; i < kDeviceCount; ++i) s.Devices[i] = DefaultDevice(i + 1);
  return s;
}

DeviceState &storage() {
  static DeviceState s = makeDefaultState();
  return s;
}

constexpr qint32 kBaudRates[kBaudTableSize] = {1200,  2400,  4800,   9600,   19200,
                                               38400, 57600, 115200, 3000000};

QString app() { return appState().SettingsAppName; }
QString section() { return QString::fromLatin1(kStartupSection); }

bool isBlank(char16_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isAsciiDigit(char16_t c) { return c >= '0' && c <= '9'; }

// A whole field that is a decimal number (sign, fraction and exponent allowed, blanks around):
// blanks* [+-]? (digits [.] digits* | . digits) ([eE] [+-]? digits)? blanks*, where blanks are
// space, tab, LF, VT, FF and CR, and digits are 0-9 only.
bool isNumberField(QStringView field) {
  const qsizetype n = field.size();
  const QChar *f = field.data();
  auto at = [&](qsizetype k) { return k < n ? f[k].unicode() : char16_t(0); };
  qsizetype i = 0;
  while (i < n && isBlank(f[i].unicode())) ++i;
  if (at(i) == '+' || at(i) == '-') ++i;
  qsizetype digits = 0;
  while (i < n && isAsciiDigit(f[i].unicode())) ++i, ++digits;
  if (at(i) == '.') {
    ++i;
    while (i < n && isAsciiDigit(f[i].unicode())) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (at(i) == 'e' || at(i) == 'E') {
    ++i;
    if (at(i) == '+' || at(i) == '-') ++i;
    if (!isAsciiDigit(at(i))) return false;
    while (i < n && isAsciiDigit(f[i].unicode())) ++i;
  }
  while (i < n && isBlank(f[i].unicode())) ++i;
  return i == n;
}

template <typename T> bool readWhole(QStringView field, T &out) {
  if (!isNumberField(field)) return false;
  const double r = std::nearbyint(ReadLeadingNumber(field));
  if (r < double(std::numeric_limits<T>::min()) || r > double(std::numeric_limits<T>::max()))
    return false;
  out = static_cast<T>(r);
  return true;
}

} // namespace

const QString &DefaultInstrumentIpText() {
  static const QString ip = QString::fromLatin1(DefaultInstrumentIp);
  return ip;
}

DeviceState &deviceState() { return storage(); }
void resetDeviceState() {
  static const DeviceState defaults = makeDefaultState(); // copies share its strings
  storage() = defaults;
}

qint32 BaudRateOf(int baudIndex) {
  if (baudIndex < 0 || baudIndex >= kBaudTableSize) return kBaudRates[kDefaultBaudIndex];
  return kBaudRates[baudIndex];
}

QStringList BaudListTexts() {
  QStringList out;
  for (qint32 b : kBaudRates) out << QString::number(b);
  return out;
}

QStringList DataParityListTexts() {
  return {QStringLiteral("8,None"), QStringLiteral("7,Even"), QStringLiteral("7,Odd"),
          QStringLiteral("8,Even"), QStringLiteral("8,Odd")};
}

int DataBitsOf(int dataParityIndex) {
  return (dataParityIndex == 1 || dataParityIndex == 2) ? 7 : 8;
}

QChar ParityLetterOf(int dataParityIndex) {
  switch (dataParityIndex) {
  case 1:
  case 3:
    return QLatin1Char('E');
  case 2:
  case 4:
    return QLatin1Char('O');
  default:
    return QLatin1Char('N');
  }
}

namespace {

// Appends a whole number as QString::number writes it, without a string of its own.
void appendNumber(QString &out, int n) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out += QLatin1String(digits, end - digits);
}

} // namespace

QString DeviceKey(int deviceNumber) {
  // Two digits at least ("Device01").
  QString key;
  key.reserve(12);
  key += QLatin1String(deviceNumber >= 0 && deviceNumber < 10 ? "Device0" : "Device");
  appendNumber(key, deviceNumber);
  return key;
}

QString DefaultDeviceString(int deviceNumber) {
  QString s;
  s.reserve(48);
  s += QLatin1String("Device ");
  appendNumber(s, deviceNumber);
  s += QLatin1String(",1,1,3,0,0,0,");
  s += QLatin1String(DefaultInstrumentIp);
  s += QLatin1Char(',');
  appendNumber(s, kDefaultTcpPort);
  return s;
}

DeviceConfig DefaultDevice(int deviceNumber) {
  DeviceConfig d;
  d.Description.reserve(12);
  d.Description += QLatin1String("Device ");
  appendNumber(d.Description, deviceNumber);
  return d;
}

namespace {

bool baud3MFrom(const std::optional<QString> &stored) {
  return ReadTruth(stored.value_or(QStringLiteral("0")));
}

// A device string into the table; a refused one leaves the device at its defaults.
bool parseInto(int index, const QString &text, bool baud3M, QString *why) {
  DeviceConfig d = DefaultDevice(index + 1);
  const bool ok = ReadDeviceFields(text, baud3M, d, why);
  // A refused string leaves d at the device's defaults: the record is never half filled.
  Devices()[index] = d;
  return ok;
}

} // namespace

bool Baud3MAllowed() {
  return baud3MFrom(FindSetting(app(), section(), QStringLiteral("Baud3M")));
}

bool ReadDeviceFields(const QString &text, bool baud3M, DeviceConfig &out, QString *why) {
  const QList<QStringView> f = QStringView(text).split(QLatin1Char(','));
  auto refuse = [&](const QString &reason) {
    if (why) *why = reason;
    return false;
  };
  if (f.size() < 6) return refuse(QStringLiteral("fewer than six fields"));
  if (f.size() == 7 || f.size() == 8) return refuse(QStringLiteral("seven or eight fields"));

  DeviceConfig d = out;
  d.Description = f[0].toString();
  qint16 *numbers[] = {&d.BusId, &d.ComPort, &d.BaudIndex, &d.DataParityIndex, &d.LogFlag};
  for (int i = 0; i < 5; ++i) {
    if (!readWhole(f[i + 1], *numbers[i])) {
      static const QString notNumber[] = {
          QStringLiteral("field 2 is not a number"), QStringLiteral("field 3 is not a number"),
          QStringLiteral("field 4 is not a number"), QStringLiteral("field 5 is not a number"),
          QStringLiteral("field 6 is not a number")};
      return refuse(notNumber[i]);
    }
  }
  if (d.ComPort < 1 || d.ComPort > 16) d.ComPort = 1;
  if (d.BaudIndex >= 8 && !baud3M) d.BaudIndex = 7;
  if (f.size() >= 9) {
    if (!readWhole(f[8], d.TcpPort)) return refuse(QStringLiteral("field 9 is not a number"));
    d.UseTcp = ReadTruth(f[6].toString());
    d.IpAddress = f[7].toString();
  } else {
    d.UseTcp = false;
    d.IpAddress = DefaultInstrumentIpText();
    d.TcpPort = kDefaultTcpPort;
  }
  out = d;
  return true;
}

bool ParseDeviceString(int index, const QString &text, QString *why) {
  if (index < 0 || index >= kDeviceCount) {
    if (why) *why = QStringLiteral("no such device");
    return false;
  }
  return parseInto(index, text, Baud3MAllowed(), why);
}

QString DeviceString(const DeviceConfig &d) {
  QString desc = d.Description;
  desc.replace(QLatin1Char(','), QLatin1Char(';'));
  // In one pass: a "%1" in the description or the address is text, not a place for the next
  // field.
  return QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9")
      .arg(desc, QString::number(d.BusId), QString::number(d.ComPort),
           QString::number(d.BaudIndex), QString::number(d.DataParityIndex),
           QString::number(d.LogFlag), d.UseTcp ? QStringLiteral("True") : QStringLiteral("False"),
           d.IpAddress, QString::number(d.TcpPort));
}

QStringList LoadDeviceTable(bool report) {
  // The section is read once; its keys are found as FindSetting finds them (the first of the
  // name, in any case).
  const QList<QPair<QString, QString>> stored = GetAllSettings(app(), section());
  auto find = [&stored](const QString &key) -> std::optional<QString> {
    for (const auto &kv : stored)
      if (kv.first.compare(key, Qt::CaseInsensitive) == 0) return kv.second;
    return std::nullopt;
  };
  const bool baud3M = baud3MFrom(find(QStringLiteral("Baud3M")));
  QStringList bad;
  for (int n = 1; n <= kDeviceCount; ++n) {
    const QString key = DeviceKey(n);
    const std::optional<QString> text = find(key);
    QString why;
    if (!parseInto(n - 1, text ? *text : DefaultDeviceString(n), baud3M, &why)) {
      qWarning("Device setting %s not read (%s); defaults used", qPrintable(key),
               qPrintable(why));
      bad << key;
    }
  }
  const qint16 cur = ReadInt16(find(QStringLiteral("currentDevice")).value_or(QStringLiteral("0")));
  CurrentDevice() = (cur >= 0 && cur < kDeviceCount) ? cur : 0;
  if (report && !bad.isEmpty()) {
    MsgBox(QStringLiteral("These device settings could not be read and were replaced by "
                          "defaults: %1")
               .arg(bad.join(QStringLiteral(", "))),
           MsgButtons::Ok, MsgIcon::Exclamation);
  }
  return bad;
}

void SaveDeviceTable() {
  for (int i = 0; i < kDeviceCount; ++i) {
    DeviceConfig &d = Devices()[i];
    d.Description.replace(QLatin1Char(','), QLatin1Char(';'));
    SaveSetting(app(), section(), DeviceKey(i + 1), DeviceString(d));
  }
  SaveSetting(app(), section(), QStringLiteral("CurrentDevice"),
              QString::number(CurrentDevice()));
}

} // namespace zerl
