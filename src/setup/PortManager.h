#pragma once
// Giving serial ports their COM numbers: the ports the system has, with the stable
// /dev/serial/by-id name where there is one, and the COM map of the settings.
#include <QList>
#include <QString>

#include "platform/SerialPorts.h"

namespace zerl {

struct SerialPortRecord {
  QString path;        // "/dev/ttyUSB0"
  QString description; // what the system says the port is
};

struct PortManagerRow {
  QString path;
  QString description;
  QString stableName; // a by-id link to the port, or empty
  int com = 0;        // 0: no COM number
  bool present = true; // false: only the COM map names it
};

// The serial ports there are now (see SerialPorts.h).
QList<SerialPortRecord> DetectedSerialPorts();
// The link in byIdDir that leads to devicePath, or an empty text.
QString StableNameOf(const QString &devicePath, const QString &byIdDir = SerialByIdDir());
// One row a detected port, sorted by path, then one a mapped path that no detected port is;
// each with the COM number the map gives it.
QList<PortManagerRow> PortManagerRows(const QList<SerialPortRecord> &detected,
                                      const QString &byIdDir = SerialByIdDir());
// Gives the row's port COM number com (0: none). The map holds the stable name when there is
// one, so the number stays with the adapter; a number that another port had moves here.
// Taking the number away (0) also keeps the port from being numbered again by itself.
void AssignComNumber(const PortManagerRow &row, int com);

} // namespace zerl
