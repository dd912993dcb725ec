#pragma once
// The machine's serial ports as the user sees them: what the system lists, the stable names
// under /dev/serial/by-id, and the COM number each new port gets the first time it is seen,
// as the system the program was first written for gives them.
//
// $ZERL_DEV_DIR, when set, stands in for /dev: its serial-named entries (ttyUSB0, ttyACM1,
// ttyS2, ...) are the system's ports and its serial/by-id folder holds the stable names. Tests
// and demos use it so that they see only the ports they made.
#include <QList>
#include <QSerialPort>
#include <QString>
#include <functional>

namespace zerl {

QString SerialDevDir();  // "/dev", or $ZERL_DEV_DIR
QString SerialByIdDir(); // SerialDevDir() + "/serial/by-id"

struct FoundSerialPort {
  QString path;        // the device node, links resolved: "/dev/ttyUSB0"
  QString stableName;  // its link in the by-id folder, or empty
  QString description; // what the system says the port is, when it says
  bool pseudoTerminal = false;
  // The name the COM map holds for the port: the stable one where there is one, so the number
  // follows the adapter from one USB socket to another.
  QString mapName() const { return stableName.isEmpty() ? path : stableName; }
};

// The ports there are now, each once, sorted by path. Every link of the by-id folder names an
// adapter (the system makes them for real adapters only), whatever node it leads to.
QList<FoundSerialPort> ScanSerialPorts();

// Whether a path, or an open descriptor, is a pseudo-terminal slave: the Unix98 ones and the
// old BSD ones. The kernel gives both 8 data bits without parity whatever is asked, and
// neither is an adapter to number.
bool IsPseudoTerminal(const QString &path);
bool IsPseudoTerminal(qintptr fd);

// Whether a name of the COM map (a path or a stable name) stands for the port.
bool NamesPort(const QString &mapName, const FoundSerialPort &port);

// Gives each port without a COM number the lowest free one of 1..16, stored in the COM map by
// its mapName(). Pseudo-terminals and ports whose number the user took away are left alone,
// and so are all when no number is free. Returns the numbers given, in order.
QList<int> NumberNewSerialPorts(const QList<FoundSerialPort> &ports);
QList<int> NumberNewSerialPorts(); // on ScanSerialPorts()

// A port whose number the user took away in the port window is never numbered again by
// itself; giving it a number by hand lifts that.
void KeepPortUnnumbered(const QString &mapName, bool keep);
QStringList PortsKeptUnnumbered();

// The line under an open failure that names its cause, "<path>: <cause>", from the error the
// open gave and what the path is now.
QString SerialOpenFailureText(const QString &path, QSerialPort::SerialPortError error,
                              const QString &errorString);
inline const char *kCausePermission =
    "permission denied: add your user to the group dialout and log in again";
inline const char *kCauseInUse = "in use by another program";
inline const char *kCauseNotPresent = "not present";

// Seam: whether the user may read and write a device node. Default: the kernel's answer for
// the effective user. An empty function restores the default.
struct SerialPortHooks {
  std::function<bool(const QString &path)> mayOpen;
};
SerialPortHooks &serialPortHooks();
void resetSerialPortHooks();

} // namespace zerl
