#include "setup/SetCommsLogic.h"

#include "platform/Numbers.h"
#include "platform/cRegistry.h"

#include <QVariant>
#include <cstdlib>

namespace zerl {

QString IdText(qint16 busId) {
  const int v = std::abs(int(busId)) % 100;
  return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString IdBoxText(const QString &typed) { return IdText(ReadInt16(typed)); }

qint32 TcpPortFromBox(const QString &typed) {
  const double v = ReadLeadingNumber(typed);
  if (v <= 0 || v > 65535) return 10001;
  const qint32 p = ToInt32(v);
  return p < 1 ? 10001 : p; // 0.4 rounds to 0
}

QString TcpPortBoxText(qint32 port) {
  return QStringLiteral("%1").arg(port, 5, 10, QLatin1Char('0'));
}

std::optional<qint16> PortFromBox(const QString &typed) {
  QString t = typed.toUpper();
  if (t.startsWith(QLatin1String("COM"))) t = t.mid(3);
  const qint16 n = ReadInt16(t);
  if (n < 1 || n > 16) return std::nullopt;
  return n;
}

qint16 PortFromListEntry(const QString &entry) { return ReadInt16(entry.mid(3)); }

QString CleanIpText(const QString &typed) {
  QString t = typed;
  t.replace(QLatin1Char(','), QLatin1Char('.'));
  return t;
}

QStringList SystemSerialPortNames() {
  cRegistry reg;
  reg.ClassKey = HKEY_LOCAL_MACHINE;
  reg.SectionKey = QStringLiteral("HARDWARE\\DEVICEMAP\\SERIALCOMM");
  QStringList names;
  qint32 count = 0;
  reg.EnumerateValues(names, count);
  QStringList out;
  for (const QString &name : names) {
    reg.ValueKey = name;
    reg.ValueType = REG_SZ;
    const QVariant v = reg.Value();
    if (v.typeId() == QMetaType::QString) out << v.toString().toUpper();
  }
  return out;
}

static int comNumberOf(const QString &upperName, bool *isCom) {
  *isCom = upperName.startsWith(QLatin1String("COM"));
  return *isCom ? ReadInt16(upperName.mid(3)) : 0;
}

QStringList PortListEntries(qint16 comPort, const QStringList &systemPorts) {
  const QString own = QStringLiteral("COM%1").arg(comPort);
  QStringList out{own};
  for (const QString &name : systemPorts) {
    const QString u = name.toUpper();
    bool isCom = false;
    const int n = comNumberOf(u, &isCom);
    // Only what a row can hold: a picked "COM0" or "COM20" would be no usable port.
    if (!isCom || n < 1 || n > 16 || u == own || out.contains(u)) continue;
    out << u;
  }
  std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  return out;
}

FieldLook RowFieldLook(RowField field, bool tcpRow, bool currentRow) {
  const bool serialField =
      field == RowField::Port || field == RowField::Baud || field == RowField::Parity;
  const bool tcpField = field == RowField::Ip || field == RowField::TcpPort;
  if ((serialField && tcpRow) || (tcpField && !tcpRow)) return {kBgrYellow, false};
  return currentRow ? FieldLook{kBgrBlue, true} : FieldLook{kBgrBlack, false};
}

std::optional<PortWatch::Change> PortWatch::poll(const QStringList &portNames) {
  std::array<bool, 256> before{};
  if (!m_firstPoll) before = m_present;
  m_present.fill(false);
  for (const QString &name : portNames) {
    bool isCom = false;
    const int n = comNumberOf(name.toUpper(), &isCom);
    if (!isCom || n < 1 || n > 255) continue; // outside what the watch keeps
    m_present[size_t(n)] = true;
  }
  int added = 0, removed = 0;
  for (int n = 1; n <= 255; ++n) {
    if (m_present[size_t(n)] && !before[size_t(n)]) added = n;
    if (!m_present[size_t(n)] && before[size_t(n)]) removed = n;
  }
  const bool first = m_firstPoll;
  m_firstPoll = false;
  if (first) return std::nullopt;
  if (added) return Change{added, true};
  if (removed) return Change{removed, false};
  return std::nullopt;
}

} // namespace zerl
