#include "setup/PortManager.h"

#include "platform/ComMap.h"
#include "platform/SerialPorts.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace zerl {

namespace {
// Two names for one device compare by where their links lead.
QString resolved(const QString &path) {
  const QString c = QFileInfo(path).canonicalFilePath();
  return c.isEmpty() ? QDir::cleanPath(path) : c;
}
} // namespace

QList<SerialPortRecord> DetectedSerialPorts() {
  QList<SerialPortRecord> out;
  for (const FoundSerialPort &p : ScanSerialPorts()) out.append({p.path, p.description});
  return out;
}

QString StableNameOf(const QString &devicePath, const QString &byIdDir) {
  const QString target = resolved(devicePath);
  const QDir dir(byIdDir);
  const QFileInfoList links = dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo &fi : links)
    if (fi.isSymLink() && resolved(fi.absoluteFilePath()) == target) return fi.absoluteFilePath();
  return {};
}

QList<PortManagerRow> PortManagerRows(const QList<SerialPortRecord> &detected,
                                      const QString &byIdDir) {
  QList<SerialPortRecord> sorted = detected;
  std::sort(sorted.begin(), sorted.end(),
            [](const SerialPortRecord &a, const SerialPortRecord &b) { return a.path < b.path; });
  const QMap<int, QString> map = ComPortMap();
  QList<PortManagerRow> rows;
  QList<int> matched;
  for (const SerialPortRecord &rec : sorted) {
    if (std::any_of(rows.cbegin(), rows.cend(),
                    [&](const PortManagerRow &r) { return resolved(r.path) == resolved(rec.path); }))
      continue;
    PortManagerRow row{rec.path, rec.description, StableNameOf(rec.path, byIdDir), 0, true};
    const QString target = resolved(rec.path);
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
      if (resolved(it.value()) != target) continue;
      matched << it.key();
      if (!row.com) row.com = it.key();
    }
    rows.append(row);
  }
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    if (matched.contains(it.key())) continue;
    rows.append({it.value(), QString(), QString(), it.key(), false});
  }
  return rows;
}

void AssignComNumber(const PortManagerRow &row, int com) {
  const QString target = resolved(row.path);
  const QMap<int, QString> map = ComPortMap();
  // The port keeps one number: its earlier ones go.
  for (auto it = map.cbegin(); it != map.cend(); ++it)
    if (it.key() != com && (it.value() == row.path || resolved(it.value()) == target))
      SetComPortDevicePath(it.key(), QString());
  // A port the user took the number from stays without one until the user gives it one.
  const QString name = row.stableName.isEmpty() ? row.path : row.stableName;
  if (com < 1 || com > kMaxComPort) {
    KeepPortUnnumbered(name, true);
    return;
  }
  KeepPortUnnumbered(row.path, false);
  KeepPortUnnumbered(row.stableName, false);
  SetComPortDevicePath(com, name);
}

} // namespace zerl
