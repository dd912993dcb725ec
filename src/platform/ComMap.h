#pragma once
// COM numbers 1..16 map to device paths through the settings: application "Zerl", section
// "ComPorts", key "COM<n>" = "/dev/ttyUSB0". The map is the user's, shared by every instance.
#include <QMap>
#include <QString>

namespace zerl {

constexpr int kMaxComPort = 16;
inline const char *kComMapApp = "Zerl";
inline const char *kComMapSection = "ComPorts";

// The device path of COM n, or an empty text when n is not mapped.
QString ComPortDevicePath(int comNumber);
// Maps COM n to a path; an empty path removes the mapping.
bool SetComPortDevicePath(int comNumber, const QString &path);
// Every mapping, by COM number.
QMap<int, QString> ComPortMap();

} // namespace zerl
