#include "platform/SerialPorts.h"

#include "platform/ComMap.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zerl {

namespace {

const char *kUnnumberedSection = "ComPortsUnnumbered";

QString resolved(const QString &path) {
  const QString c = QFileInfo(path).canonicalFilePath();
  return c.isEmpty() ? QDir::cleanPath(path) : c;
}

// Unix98 pseudo-terminal slaves have majors 136..143, the old BSD ones major 3.
bool isPseudoTerminalNode(const struct stat &st) {
  if (!S_ISCHR(st.st_mode)) return false;
  const unsigned maj = major(st.st_rdev);
  return maj == 3 || (maj >= 136 && maj <= 143);
}

struct Listed {
  QString path;
  QString description;
};

// The system's own list takes milliseconds to build, and the setup dialog reads it every
// 100 ms; one scan serves the next half second.
QList<Listed> systemPorts() {
  struct Scan {
    bool done = false;
    quint32 at = 0;
    QList<Listed> ports;
  };
  static Scan last;
  if (!last.done || ElapsedMs(qint32(last.at)) >= 500) {
    last.ports.clear();
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
      QString d = info.description();
      if (!info.manufacturer().isEmpty() && !d.contains(info.manufacturer()))
        d = d.isEmpty() ? info.manufacturer()
                        : d + QStringLiteral(" (") + info.manufacturer() + QLatin1Char(')');
      last.ports.append({info.systemLocation(), d});
    }
    last.at = GetTickMs();
    last.done = true;
  }
  return last.ports;
}

// The serial-named entries of a folder standing in for /dev.
QList<Listed> portsIn(const QString &devDir) {
  static const QRegularExpression serialName(QStringLiteral("^(tty[A-Za-z]+[0-9]+|rfcomm[0-9]+)$"));
  QList<Listed> out;
  const QFileInfoList entries =
      QDir(devDir).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo &fi : entries)
    if (serialName.match(fi.fileName()).hasMatch()) out.append({fi.absoluteFilePath(), {}});
  return out;
}

int freeNumber(const QMap<int, QString> &map) {
  for (int n = 1; n <= kMaxComPort; ++n)
    if (!map.contains(n)) return n;
  return 0;
}

} // namespace

QString SerialDevDir() {
  const QString dir = qEnvironmentVariable("ZERL_DEV_DIR");
  return dir.isEmpty() ? QStringLiteral("/dev") : dir;
}

QString SerialByIdDir() { return SerialDevDir() + QStringLiteral("/serial/by-id"); }

QList<FoundSerialPort> ScanSerialPorts() {
  const bool standIn =
      qEnvironmentVariableIsSet("ZERL_DEV_DIR") && !qEnvironmentVariable("ZERL_DEV_DIR").isEmpty();
  QList<FoundSerialPort> out;
  auto find = [&out](const QString &path) -> FoundSerialPort * {
    for (FoundSerialPort &p : out)
      if (p.path == path) return &p;
    return nullptr;
  };
  for (const Listed &l : standIn ? portsIn(SerialDevDir()) : systemPorts()) {
    const QString path = resolved(l.path);
    if (!QFileInfo::exists(path) || find(path)) continue;
    FoundSerialPort p;
    p.path = path;
    p.description = l.description;
    p.pseudoTerminal = IsPseudoTerminal(path);
    out.append(p);
  }
  const QFileInfoList links =
      QDir(SerialByIdDir())
          .entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo &fi : links) {
    if (!fi.isSymLink() || !fi.exists()) continue; // a link left behind by an unplugged adapter
    const QString path = resolved(fi.absoluteFilePath());
    FoundSerialPort *p = find(path);
    if (!p) {
      out.append(FoundSerialPort{path, {}, {}, false});
      p = &out.last();
    }
    if (p->stableName.isEmpty()) p->stableName = fi.absoluteFilePath();
    p->pseudoTerminal = false; // an adapter, whatever node stands for it
  }
  std::sort(out.begin(), out.end(),
            [](const FoundSerialPort &a, const FoundSerialPort &b) { return a.path < b.path; });
  return out;
}

bool IsPseudoTerminal(const QString &path) {
  if (path.startsWith(QLatin1String("/dev/pts/"))) return true;
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 && isPseudoTerminalNode(st);
}

bool IsPseudoTerminal(qintptr fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(int(fd), &st) == 0 && isPseudoTerminalNode(st);
}

bool NamesPort(const QString &mapName, const FoundSerialPort &port) {
  if (mapName.isEmpty()) return false;
  if (mapName == port.path || (!port.stableName.isEmpty() && mapName == port.stableName))
    return true;
  return QFileInfo::exists(mapName) && resolved(mapName) == port.path;
}

QList<int> NumberNewSerialPorts(const QList<FoundSerialPort> &ports) {
  QList<int> given;
  QStringList kept;
  bool keptRead = false;
  QMap<int, QString> map = ComPortMap();
  auto numbered = [&](const FoundSerialPort &port) {
    return std::any_of(map.cbegin(), map.cend(), [&](const QString &n) { return NamesPort(n, port); });
  };
  for (const FoundSerialPort &port : ports) {
    if (port.pseudoTerminal || numbered(port)) continue;
    // Read again before numbering: another running copy may have numbered it meanwhile.
    map = ComPortMap();
    if (numbered(port)) continue;
    if (!keptRead) {
      kept = PortsKeptUnnumbered();
      keptRead = true;
    }
    if (std::any_of(kept.cbegin(), kept.cend(),
                    [&](const QString &n) { return NamesPort(n, port); }))
      continue;
    const int n = freeNumber(map);
    if (!n) break;
    if (SetComPortDevicePath(n, port.mapName())) given << n;
  }
  return given;
}

QList<int> NumberNewSerialPorts() { return NumberNewSerialPorts(ScanSerialPorts()); }

QStringList PortsKeptUnnumbered() {
  QStringList out;
  for (const auto &kv :
       GetAllSettings(QString::fromLatin1(kComMapApp), QString::fromLatin1(kUnnumberedSection)))
    if (!kv.second.isEmpty()) out << kv.second;
  return out;
}

void KeepPortUnnumbered(const QString &mapName, bool keep) {
  if (mapName.isEmpty()) return;
  const QString app = QString::fromLatin1(kComMapApp);
  const QString section = QString::fromLatin1(kUnnumberedSection);
  const auto all = GetAllSettings(app, section);
  QStringList keys;
  bool listed = false;
  for (const auto &kv : all) {
    keys << kv.first.toLower();
    if (kv.second != mapName) continue;
    if (keep)
      listed = true;
    else
      DeleteSetting(app, section, kv.first);
  }
  if (!keep || listed) return;
  int i = 1;
  while (keys.contains(QStringLiteral("port%1").arg(i)))
    ++i;
  SaveSetting(app, section, QStringLiteral("Port%1").arg(i), mapName);
}

QString SerialOpenFailureText(const QString &path, QSerialPort::SerialPortError error,
                              const QString &errorString) {
  QString cause;
  const QByteArray native = QFile::encodeName(path);
  struct stat st {};
  if (::stat(native.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
    cause = QString::fromLatin1(kCauseNotPresent); // a link left behind counts as gone too
  } else if (error == QSerialPort::DeviceNotFoundError) {
    cause = QString::fromLatin1(kCauseNotPresent);
  } else if (!(serialPortHooks().mayOpen
                   ? serialPortHooks().mayOpen(path)
                   : ::euidaccess(native.constData(), R_OK | W_OK) == 0 || errno != EACCES)) {
    cause = QString::fromLatin1(kCausePermission);
  } else if (error == QSerialPort::PermissionError || error == QSerialPort::OpenError) {
    // The node may be used: what refused it is a lock or exclusive use by someone else.
    cause = QString::fromLatin1(kCauseInUse);
  } else {
    cause = errorString.isEmpty() ? QStringLiteral("cannot be opened") : errorString.toLower();
  }
  return path + QStringLiteral(": ") + cause;
}

SerialPortHooks &serialPortHooks() {
  static SerialPortHooks hooks;
  return hooks;
}

void resetSerialPortHooks() { serialPortHooks() = SerialPortHooks{}; }

} // namespace zerl
