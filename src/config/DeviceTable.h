#pragma once
// The table of 32 devices and the current device.
#include <QString>
#include <QStringList>
#include <array>

namespace zerl {

// Build constant: the network address every device without network settings of its own gets.
// It is only ever a default shown and stored; nothing of ours listens there.
inline const char *DefaultInstrumentIp = "192.168.1.100";
constexpr int kDeviceCount = 32;
constexpr qint32 kDefaultTcpPort = 10001;

// DefaultInstrumentIp as text (one string that every default record shares).
const QString &DefaultInstrumentIpText();

struct DeviceConfig {
  QString Description;
  qint16 BusId = 1;
  qint16 ComPort = 1;
  qint16 BaudIndex = 3;
  qint16 DataParityIndex = 0;
  qint16 LogFlag = 0;
  bool UseTcp = false;
  QString IpAddress = DefaultInstrumentIpText();
  qint32 TcpPort = kDefaultTcpPort;
};

struct DeviceState {
  std::array<DeviceConfig, kDeviceCount> Devices;
  qint16 CurrentDevice = 0;
  qint16 CurrentComPort = 1;
};

DeviceState &deviceState();
void resetDeviceState();
// Shorthands for the two cells every caller uses.
inline std::array<DeviceConfig, kDeviceCount> &Devices() { return deviceState().Devices; }
inline qint16 &CurrentDevice() { return deviceState().CurrentDevice; }

// --- Line tables -------------------------------------------------------------------------
constexpr int kBaudTableSize = 9;       // indexes 0..8; 8 only while "Baud3M" is true
constexpr int kDataParityTableSize = 5; // indexes 0..4
constexpr qint16 kDefaultBaudIndex = 3; // 9600
// The baud rate of an index; an index outside the table gives the default 9600.
qint32 BaudRateOf(int baudIndex);
// The list texts of the baud table ("1200" .. "3000000") and of the data/parity table
// ("8,None", "7,Even", "7,Odd", "8,Even", "8,Odd"), in index order, for the setup dialog.
QStringList BaudListTexts();
QStringList DataParityListTexts();
// Data bits and parity letter of a data/parity index; any other index reads as 8 and "N".
int DataBitsOf(int dataParityIndex);
QChar ParityLetterOf(int dataParityIndex);

// --- Device strings ----------------------------------------------------------------------
// Settings section of the device strings, "CurrentDevice" and "Baud3M".
inline const char *kStartupSection = "Startup";
// "Device01" .. "Device32" for device numbers 1..32.
QString DeviceKey(int deviceNumber);
// "Device n,1,1,3,0,0,0,<default ip>,10001" for device numbers 1..32.
QString DefaultDeviceString(int deviceNumber);
// The record the default string of a device number gives.
DeviceConfig DefaultDevice(int deviceNumber);
// The stored "Baud3M" truth value (default false).
bool Baud3MAllowed();

// Reads a device string into a record without touching the table. A string of exactly six
// fields, or of nine or more, whose number fields are numbers in range, is well formed;
// anything else is refused with a short reason and leaves `out` unchanged.
bool ReadDeviceFields(const QString &text, bool baud3M, DeviceConfig &out,
                      QString *why = nullptr);
// Fills Devices()[index] from a device string. A malformed string gives that device its
// default record whole (never a half-filled one) and returns false; an index outside 0..31
// changes nothing and returns false.
bool ParseDeviceString(int index, const QString &text, QString *why = nullptr);
// The nine-field string of a record (a "," in the description written as ";").
QString DeviceString(const DeviceConfig &device);

// Start-up: reads the 32 device strings (defaults for absent keys) and "currentDevice"
// (outside 0..31 reads as 0). Returns the keys whose strings were malformed; with report set,
// they are shown once in a single message box.
QStringList LoadDeviceTable(bool report = true);
// The setup dialog's writer: every "," of a description becomes ";" in the table too, then
// the 32 strings and "CurrentDevice" are saved.
void SaveDeviceTable();

} // namespace zerl
