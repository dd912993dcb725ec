#pragma once
// The table of 32 devices and the current device.
#include <QString>
#include <array>

namespace zerl {

// Build constant: the network address every device without network settings of its own gets.
// It is only ever a default shown and stored; nothing of ours listens there.
inline const char *DefaultInstrumentIp = "192.168.1.100";
constexpr int kDeviceCount = 32;
constexpr qint32 kDefaultTcpPort = 10001;

struct DeviceConfig {
  QString Description;
  qint16 BusId = 1;
  qint16 ComPort = 1;
  qint16 BaudIndex = 3;
  qint16 DataParityIndex = 0;
  qint16 LogFlag = 0;
  bool UseTcp = false;
  QString IpAddress = QString::fromLatin1(DefaultInstrumentIp);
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

} // namespace zerl
