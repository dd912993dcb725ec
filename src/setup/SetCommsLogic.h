#pragma once
// What the device setup dialog decides, apart from its widgets: the checks of the row boxes,
// the port lists, the row colours and the watch of the system's serial-port list.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace zerl {

inline const char *kSetupCaption = "Zerl Utility Setup";
inline const char *kPortChangeTip =
    "Last serial port plugged in (green) or pulled out (red); double-click to open the list "
    "of serial ports and their COM numbers";
inline const char *kPortChangeName = "Serial port change: double-click opens the port list";
inline const char *kInvalidPortText = "Invalid port entry\rOnly COM1 to COM16 are allowed.";

// The ID box after leaving it: the last two digits of the leading number, "5" -> "05",
// "123" -> "23", "x" -> "00". A sign is dropped, so no address ever reads "-5".
QString IdBoxText(const QString &typed);
// The two-digit text shown for a stored bus ID.
QString IdText(qint16 busId);

// The TCP-port box after leaving it: 1 to 65535, anything else 10001.
qint32 TcpPortFromBox(const QString &typed);
// Five digits, "00080".
QString TcpPortBoxText(qint32 port);

// The port box after leaving an edited one: "com5", "7" and "COM12" give the COM number;
// anything outside 1 to 16 gives nothing (the box is refused).
std::optional<qint16> PortFromBox(const QString &typed);
// The COM number of a picked list entry ("COM12" -> 12).
qint16 PortFromListEntry(const QString &entry);

// A "," in an address would split the stored device string, so it becomes ".".
QString CleanIpText(const QString &typed);

// The system's serial-port names ("COM3", ...) as listed under the serial-port key of the
// registry, in upper case. A source for tests replaces it.
using PortNameSource = std::function<QStringList()>;
QStringList SystemSerialPortNames();

// A row's port list: its own "COM<n>" and every system port COM1..COM16, each once, sorted
// as text (COM1, COM10, COM2, ...).
QStringList PortListEntries(qint16 comPort, const QStringList &systemPorts);

// Row colours. Fields of the row's inactive kind (serial or TCP) are yellow; in the current
// row the description, the ID and the active fields are blue and bold; the rest black.
enum class RowField { Description, Id, Port, Baud, Parity, Ip, TcpPort };
struct FieldLook {
  quint32 bgr = 0;
  bool bold = false;
  bool operator==(const FieldLook &o) const { return bgr == o.bgr && bold == o.bold; }
};
constexpr quint32 kBgrBlack = 0x000000, kBgrBlue = 0xFF0000, kBgrYellow = 0x00FFFF,
                  kBgrGreen = 0x00C000, kBgrRed = 0x0000FF;
FieldLook RowFieldLook(RowField field, bool tcpRow, bool currentRow);

// The 100 ms watch of the serial-port list. The first poll only records what is there.
class PortWatch {
public:
  struct Change {
    int port = 0;
    bool added = false;
    bool operator==(const Change &o) const { return port == o.port && added == o.added; }
  };
  // Takes the names now listed; returns the change to show, if any: the highest port that
  // appeared, else the highest that vanished.
  std::optional<Change> poll(const QStringList &portNames);
  bool firstPoll() const { return m_firstPoll; }
  bool present(int n) const { return n >= 1 && n <= 255 && m_present[size_t(n)]; }

private:
  bool m_firstPoll = true;
  std::array<bool, 256> m_present{};
};

} // namespace zerl
