#include "platform/cRegistry.h"

#include "platform/Pump.h"

#include "platform/ComMap.h"
#include "platform/SerialPorts.h"
#include "platform/Regional.h"
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcessEnvironment>
#include <QSaveFile>
#include <QSerialPortInfo>
#include <QSet>
#include <QtEndian>
#include <optional>

namespace zerl {

namespace {

struct HiveValue {
  QString name;
  qint32 type = REG_SZ;
  QString text;     // types 1, 2, 7
  QByteArray bytes; // every other type; 4 little-endian, 5 big-endian, as stored
};

struct HiveKey {
  quint32 root = 0;
  QString path; // normalised: no empty parts
  QList<HiveValue> values;
};

using Hive = QList<HiveKey>;

const struct {
  quint32 key;
  const char *name;
} kRoots[] = {
    {HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
    {HKEY_USERS, "HKEY_USERS"},
    {0x80000004u, "HKEY_PERFORMANCE_DATA"},
    {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"},
    {0x80000006u, "HKEY_DYN_DATA"},
};

const char *rootName(quint32 key) {
  for (const auto &r : kRoots)
    if (r.key == key) return r.name;
  return nullptr;
}

std::optional<quint32> rootFromName(const QString &name) {
  for (const auto &r : kRoots)
    if (name.compare(QLatin1String(r.name), Qt::CaseInsensitive) == 0) return r.key;
  return std::nullopt;
}

QString normalisePath(const QString &path) {
  return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

bool samePath(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The part of `path` directly below `parent`, or empty when path is not below it.
QString childBelow(const QString &path, const QString &parent) {
  if (parent.isEmpty()) return path.section(QLatin1Char('\\'), 0, 0);
  if (path.size() <= parent.size() + 1 || path.at(parent.size()) != QLatin1Char('\\') ||
      !samePath(path.left(parent.size()), parent))
    return {};
  return path.mid(parent.size() + 1).section(QLatin1Char('\\'), 0, 0);
}

// --- escaping -------------------------------------------------------------------------------

QString escape(const QString &s, bool name) {
  QString out;
  out.reserve(s.size());
  for (const QChar c : s) {
    switch (c.unicode()) {
    case '\\':
      out += QLatin1String("\\\\");
      break;
    case 0:
      out += QLatin1String("\\0");
      break;
    case '\r':
      out += QLatin1String("\\r");
      break;
    case '\n':
      out += QLatin1String("\\n");
      break;
    case '\t':
      out += QLatin1String("\\t");
      break;
    case '=':
    case '[':
    case ';':
      if (name) out += QLatin1Char('\\');
      out += c;
      break;
    default:
      out += c;
    }
  }
  return out;
}

// Decodes from `pos`; stops at an unescaped `stop` (when given) and leaves pos on it.
QString unescape(const QString &s, int &pos, QChar stop = QChar()) {
  QString out;
  while (pos < s.size()) {
    const QChar c = s.at(pos);
    if (!stop.isNull() && c == stop) break;
    ++pos;
    if (c != QLatin1Char('\\') || pos >= s.size()) {
      out += c;
      continue;
    }
    const QChar e = s.at(pos++);
    switch (e.unicode()) {
    case '0':
      out += QChar(0);
      break;
    case 'r':
      out += QLatin1Char('\r');
      break;
    case 'n':
      out += QLatin1Char('\n');
      break;
    case 't':
      out += QLatin1Char('\t');
      break;
    default:
      out += e;
    }
  }
  return out;
}

// --- file -----------------------------------------------------------------------------------

std::optional<HiveValue> parseValue(const QString &line) {
  HiveValue v;
  int pos = 0;
  v.name = unescape(line, pos, QLatin1Char('='));
  if (pos >= line.size()) return std::nullopt;
  const QString rest = line.mid(pos + 1);
  const int colon = int(rest.indexOf(QLatin1Char(':')));
  if (colon < 0) return std::nullopt;
  const QString tag = rest.left(colon).trimmed().toLower();
  const QString data = rest.mid(colon + 1);
  auto text = [&] {
    int p = 0;
    return unescape(data, p);
  };
  auto hex = [&] {
    QString digits = data;
    digits.remove(QLatin1Char(' '));
    digits.remove(QLatin1Char(','));
    return QByteArray::fromHex(digits.toLatin1());
  };
  if (tag == QLatin1String("sz")) {
    v.type = REG_SZ;
    v.text = text();
  } else if (tag == QLatin1String("expand_sz")) {
    v.type = REG_EXPAND_SZ;
    v.text = text();
  } else if (tag == QLatin1String("multi_sz")) {
    v.type = REG_MULTI_SZ;
    v.text = text();
  } else if (tag == QLatin1String("binary")) {
    v.type = REG_BINARY;
    v.bytes = hex();
  } else if (tag == QLatin1String("dword")) {
    bool ok = false;
    const QString d = data.trimmed();
    const qint64 n = d.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                         ? d.mid(2).toLongLong(&ok, 16)
                         : d.toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    v.type = REG_DWORD;
    v.bytes.resize(4);
    qToLittleEndian(quint32(n), v.bytes.data());
  } else if (tag == QLatin1String("dword_be")) {
    v.type = REG_DWORD_BIG_ENDIAN;
    v.bytes = hex();
  } else if (tag.startsWith(QLatin1String("hex(")) && tag.endsWith(QLatin1Char(')'))) {
    bool ok = false;
    v.type = tag.mid(4, tag.size() - 5).toInt(&ok);
    if (!ok) return std::nullopt;
    v.bytes = hex();
  } else {
    return std::nullopt;
  }
  return v;
}

QString formatValue(const HiveValue &v) {
  QString data;
  switch (v.type) {
  case REG_SZ:
    data = QStringLiteral("sz:") + escape(v.text, false);
    break;
  case REG_EXPAND_SZ:
    data = QStringLiteral("expand_sz:") + escape(v.text, false);
    break;
  case REG_MULTI_SZ:
    data = QStringLiteral("multi_sz:") + escape(v.text, false);
    break;
  case REG_BINARY:
    data = QStringLiteral("binary:") + QString::fromLatin1(v.bytes.toHex());
    break;
  case REG_DWORD:
    data =
        QStringLiteral("dword:") + QString::number(qFromLittleEndian<quint32>(v.bytes.constData()));
    break;
  case REG_DWORD_BIG_ENDIAN:
    data = QStringLiteral("dword_be:") + QString::fromLatin1(v.bytes.toHex());
    break;
  default:
    data = QStringLiteral("hex(%1):").arg(v.type) + QString::fromLatin1(v.bytes.toHex());
  }
  return escape(v.name, true) + QLatin1Char('=') + data;
}

Hive readHive() {
  Hive hive;
  QFile f(registryHivePath());
  if (!f.open(QIODevice::ReadOnly)) return hive;
  QByteArray all = f.readAll();
  all.replace("\r\n", "\n");
  all.replace('\r', '\n');
  HiveKey *cur = nullptr;
  for (const QByteArray &raw : all.split('\n')) {
    const QString line = QString::fromUtf8(raw);
    if (line.isEmpty() || line.startsWith(QLatin1Char(';'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      const int close = int(line.lastIndexOf(QLatin1Char(']')));
      const QString full = close > 0 ? line.mid(1, close - 1) : line.mid(1);
      const auto root = rootFromName(full.section(QLatin1Char('\\'), 0, 0));
      cur = nullptr;
      if (!root) continue; // a root we do not know: its values are ignored
      hive.append(HiveKey{*root, normalisePath(full.section(QLatin1Char('\\'), 1)), {}});
      cur = &hive.last();
      continue;
    }
    if (!cur) continue;
    if (auto v = parseValue(line)) cur->values.append(*v);
  }
  return hive;
}

QByteArray formatHive(const Hive &hive) {
  QByteArray out;
  for (const HiveKey &k : hive) {
    QString header = QString::fromLatin1(rootName(k.root));
    if (!k.path.isEmpty()) header += QLatin1Char('\\') + k.path;
    out += '[' + header.toUtf8() + "]\r\n";
    for (const HiveValue &v : k.values)
      out += formatValue(v).toUtf8() + "\r\n";
    out += "\r\n";
  }
  return out;
}

// Read-modify-write under the hive's lock; the file is replaced atomically.
template <typename Fn> bool modifyHive(Fn &&change) {
  const QString path = registryHivePath();
  QDir().mkpath(QFileInfo(path).absolutePath());
  QLockFile lock(path + QStringLiteral(".lock"));
  lock.setStaleLockTime(10000);
  if (!lock.tryLock(5000)) return false;
  Hive hive = readHive();
  if (!change(hive)) return false;
  QSaveFile out(path);
  if (!out.open(QIODevice::WriteOnly)) return false;
  out.write(formatHive(hive));
  return out.commit();
}

HiveKey *findKey(Hive &hive, quint32 root, const QString &path) {
  for (HiveKey &k : hive)
    if (k.root == root && samePath(k.path, path)) return &k;
  return nullptr;
}

int findValue(const QList<HiveValue> &values, const QString &name) {
  for (int i = 0; i < values.size(); ++i)
    if (values.at(i).name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// --- values computed at read time -----------------------------------------------------------

const char *kSerialComm = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
const char *kInternational = "Control Panel\\International";
const char *kCurrentVersion = "Software\\Microsoft\\Windows\\CurrentVersion";

HiveValue textValue(const QString &name, const QString &text) {
  HiveValue v;
  v.name = name;
  v.type = REG_SZ;
  v.text = text;
  return v;
}

// The keys below which values are computed, for KeyExists and EnumerateSections.
QList<QPair<quint32, QString>> computedKeys() {
  return {{HKEY_LOCAL_MACHINE, QString::fromLatin1(kSerialComm)},
          {HKEY_CURRENT_USER, QString::fromLatin1(kInternational)},
          {HKEY_LOCAL_MACHINE, QString::fromLatin1(kCurrentVersion)}};
}

bool isSerialComm(quint32 root, const QString &path) {
  return root == HKEY_LOCAL_MACHINE && samePath(path, QString::fromLatin1(kSerialComm));
}

// One serial-port value without scanning for ports (a scan takes milliseconds and the setup
// dialog reads every port of the list on each poll). The names are those EnumerateValues gave.
std::optional<HiveValue> serialPortValue(const QString &name) {
  const QMap<int, QString> mapped = ComPortMap();
  for (auto it = mapped.cbegin(); it != mapped.cend(); ++it) {
    const QString com = QStringLiteral("COM%1").arg(it.key());
    if (com.compare(name, Qt::CaseInsensitive) == 0 && QFileInfo::exists(it.value()))
      return textValue(com, com);
  }
  if (name.startsWith(QLatin1Char('/')) && !mapped.values().contains(name) &&
      QFileInfo::exists(name))
    return textValue(name, name);
  return std::nullopt;
}

// The program-files folder unless the settings name one: the build tree's for a program run
// from inside the build tree, else the installed one, relative to the program's own folder.
QString defaultProgramFilesDir() {
  const QString appDir = QCoreApplication::applicationDirPath();
#if defined(ZERL_BUILD_TREE) && defined(ZERL_BUILD_PROGRAM_FILES)
  const QString app = QFileInfo(appDir).canonicalFilePath();
  const QString tree = QFileInfo(QStringLiteral(ZERL_BUILD_TREE)).canonicalFilePath();
  if (!tree.isEmpty() && !app.isEmpty() && (app == tree || app.startsWith(tree + QLatin1Char('/'))))
    return QStringLiteral(ZERL_BUILD_PROGRAM_FILES);
#endif
#ifdef ZERL_INSTALLED_PROGRAM_FILES
  if (!appDir.isEmpty())
    return QDir::cleanPath(appDir + QLatin1Char('/') + QStringLiteral(ZERL_INSTALLED_PROGRAM_FILES));
#endif
  return QStringLiteral("/opt");
}

std::optional<QList<HiveValue>> computedValues(quint32 root, const QString &path) {
  if (isSerialComm(root, path)) {
    QList<HiveValue> out;
    // A port seen for the first time gets its COM number now, as a plugged adapter does on
    // the system this list stands for.
    const QList<FoundSerialPort> found = ScanSerialPorts();
    NumberNewSerialPorts(found);
    const QMap<int, QString> mapped = ComPortMap();
    QSet<QString> mappedPaths;
    for (auto it = mapped.cbegin(); it != mapped.cend(); ++it) {
      mappedPaths.insert(QFileInfo(it.value()).canonicalFilePath());
      mappedPaths.insert(it.value());
      // A mapped adapter that is unplugged is no port of the machine: it leaves the list, and
      // comes back when it is plugged in again.
      if (!QFileInfo::exists(it.value())) continue;
      const QString com = QStringLiteral("COM%1").arg(it.key());
      out.append(textValue(com, com));
    }
    QStringList detected;
    for (const FoundSerialPort &port : found)
      if (!mappedPaths.contains(port.path) && !mappedPaths.contains(port.stableName))
        detected << port.path;
    detected.sort();
    detected.removeDuplicates();
    for (const QString &dev : detected)
      out.append(textValue(dev, dev));
    return out;
  }
  if (root == HKEY_CURRENT_USER && samePath(path, QString::fromLatin1(kInternational)))
    return QList<HiveValue>{textValue(QStringLiteral("sList"), regionalListSeparator()),
                            textValue(QStringLiteral("sDecimal"), regionalDecimalSymbol())};
  if (root == HKEY_LOCAL_MACHINE && samePath(path, QString::fromLatin1(kCurrentVersion)))
    return QList<HiveValue>{
        textValue(QStringLiteral("ProgramFilesDir"),
                  GetSetting(QStringLiteral("Zerl"), QStringLiteral("Platform"),
                             QStringLiteral("ProgramFilesDir"), defaultProgramFilesDir()))};
  return std::nullopt;
}

// The values of a key: computed ones first, then the hive's that they do not shadow.
// Empty optional: the key does not exist.
std::optional<QList<HiveValue>> valuesOf(quint32 root, const QString &path) {
  auto computed = computedValues(root, path);
  if (isSerialComm(root, path)) return computed; // the port list is the machine's alone
  Hive hive = readHive();
  const HiveKey *stored = findKey(hive, root, path);
  if (!stored && !computed) return std::nullopt;
  QList<HiveValue> out = computed.value_or(QList<HiveValue>{});
  if (stored)
    for (const HiveValue &v : stored->values)
      if (findValue(out, v.name) < 0) out.append(v);
  return out;
}

bool keyExists(const Hive &hive, quint32 root, const QString &path) {
  if (!rootName(root)) return false;
  if (path.isEmpty()) return true;
  auto isOrBelow = [&](quint32 r, const QString &p) {
    return r == root && (samePath(p, path) || !childBelow(p, path).isEmpty());
  };
  for (const HiveKey &k : hive)
    if (isOrBelow(k.root, k.path)) return true;
  for (const auto &c : computedKeys())
    if (isOrBelow(c.first, c.second)) return true;
  return false;
}

QString signedText(quint32 key) { return QString::number(qint32(key)); }

} // namespace

QString registryHivePath() { return settingsDir() + QStringLiteral("/registry.hive"); }

bool SetRegistryTexts(quint32 classKey, const QString &sectionKey,
                      const QList<QPair<QString, QString>> &values) {
  if (!rootName(classKey)) return false;
  const QString path = normalisePath(sectionKey);
  return modifyHive([&](Hive &hive) {
    HiveKey *k = findKey(hive, classKey, path);
    if (!k) {
      hive.append(HiveKey{classKey, path, {}});
      k = &hive.last();
    }
    for (const auto &[name, text] : values) {
      HiveValue v = textValue(name, text);
      const int i = findValue(k->values, name);
      if (i >= 0) {
        v.name = k->values.at(i).name;
        k->values[i] = v;
      } else {
        k->values.append(v);
      }
    }
    return true;
  });
}

QString ExpandEnvironmentStrings(const QString &text) {
  QString out;
  int i = 0;
  const int n = int(text.size());
  while (i < n) {
    const QChar c = text.at(i);
    const int close = c == QLatin1Char('%') ? int(text.indexOf(QLatin1Char('%'), i + 1)) : -1;
    if (close < 0) {
      out += c;
      ++i;
      continue;
    }
    const QString name = text.mid(i + 1, close - i - 1);
    std::optional<QString> value;
    if (!name.isEmpty()) {
      if (qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) {
        value = qEnvironmentVariable(name.toLocal8Bit().constData());
      } else {
        // The names compare without case where these values come from.
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString &k : env.keys())
          if (k.compare(name, Qt::CaseInsensitive) == 0) {
            value = env.value(k);
            break;
          }
      }
    }
    if (value) {
      out += *value;
      i = close + 1;
    } else if (name.isEmpty()) {
      out += c; // "%%": the second one may open a reference
      ++i;
    } else {
      out += text.mid(i, close - i + 1);
      i = close + 1;
    }
  }
  return out;
}

void cRegistry::setMachine(const QString &name) {
  if (name.size() < 3) {
    m_machine.clear();
    return;
  }
  m_machine = name.startsWith(QLatin1String("\\\\")) ? name : QStringLiteral("\\\\") + name;
}

QString cRegistry::lastErrorSource() const {
  QString app = QCoreApplication::applicationName();
  if (app.isEmpty()) app = QStringLiteral("zerl-utility");
  return app + QStringLiteral(".cRegistry");
}

void cRegistry::clearError() {
  m_errorNumber = 0;
  m_errorText.clear();
}

bool cRegistry::fail(const QString &text) {
  m_errorNumber = kRegistryError;
  m_errorText = text;
  return false;
}

QVariant cRegistry::Value() {
  clearError();
  if (otherComputer()) return Default;
  const QString path = normalisePath(SectionKey);
  HiveValue v;
  if (isSerialComm(ClassKey, path)) {
    const auto port = serialPortValue(ValueKey);
    if (!port) return Default;
    v = *port;
  } else {
    const auto values = valuesOf(ClassKey, path);
    if (!values) return Default;
    const int i = findValue(*values, ValueKey);
    if (i < 0) return Default;
    v = values->at(i);
  }
  ValueType = v.type;
  switch (v.type) {
  case REG_SZ:
  case REG_MULTI_SZ:
    return v.text;
  case REG_EXPAND_SZ:
    return ExpandEnvironmentStrings(v.text);
  case REG_DWORD:
  case REG_DWORD_BIG_ENDIAN: {
    QByteArray b = v.bytes.left(4);
    b.append(QByteArray(4 - b.size(), '\0'));
    return v.type == REG_DWORD ? qFromLittleEndian<qint32>(b.constData())
                               : qFromBigEndian<qint32>(b.constData());
  }
  default:
    return v.bytes;
  }
}

bool cRegistry::setValue(const QVariant &value) {
  clearError();
  const QString failText = QStringLiteral("Failed to set registry value Key: '") +
                           signedText(ClassKey) + QStringLiteral("',Section: '") + SectionKey +
                           QStringLiteral("',Key: '") + ValueKey + QStringLiteral("' to value: '") +
                           value.toString() + QLatin1Char('\'');
  if (otherComputer() || !rootName(ClassKey)) return fail(failText);
  HiveValue v;
  v.name = ValueKey;
  switch (ValueType) {
  case REG_BINARY:
    v.type = REG_BINARY;
    v.bytes = value.toByteArray();
    break;
  case REG_DWORD:
  case REG_DWORD_BIG_ENDIAN: {
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    if (!ok || n < INT32_MIN || n > UINT32_MAX) return fail(failText);
    v.type = ValueType;
    v.bytes.resize(4);
    if (ValueType == REG_DWORD)
      qToLittleEndian(quint32(n), v.bytes.data());
    else
      qToBigEndian(quint32(n), v.bytes.data());
    break;
  }
  case REG_MULTI_SZ:
    v.type = REG_MULTI_SZ;
    v.text = value.toString();
    break;
  default: {
    // Text that holds a %...% reference is stored as expandable.
    v.text = value.toString();
    const qsizetype first = v.text.indexOf(QLatin1Char('%'));
    const qsizetype last = v.text.lastIndexOf(QLatin1Char('%'));
    v.type = first >= 0 && last - first >= 2 ? REG_EXPAND_SZ : REG_SZ;
  }
  }
  const quint32 root = ClassKey;
  const QString path = normalisePath(SectionKey);
  const bool ok = modifyHive([&](Hive &hive) {
    HiveKey *k = findKey(hive, root, path);
    if (!k) {
      hive.append(HiveKey{root, path, {}});
      k = &hive.last();
    }
    const int i = findValue(k->values, v.name);
    if (i >= 0) {
      v.name = k->values.at(i).name; // keep the stored spelling
      k->values[i] = v;
    } else {
      k->values.append(v);
    }
    return true;
  });
  return ok ? true : fail(failText);
}

QVariant cRegistry::ValueEx(quint32 classKey, const QString &sectionKey, const QString &valueKey,
                            qint32 valueType, const QVariant &defaultValue) {
  ClassKey = classKey;
  SectionKey = sectionKey;
  ValueKey = valueKey;
  ValueType = valueType;
  Default = defaultValue;
  return Value();
}

bool cRegistry::setValueEx(quint32 classKey, const QString &sectionKey, const QString &valueKey,
                           qint32 valueType, const QVariant &defaultValue,
                           const QVariant &newValue) {
  ClassKey = classKey;
  SectionKey = sectionKey;
  ValueKey = valueKey;
  ValueType = valueType;
  Default = defaultValue;
  const bool stringType = valueType != REG_BINARY && valueType != REG_DWORD &&
                          valueType != REG_DWORD_BIG_ENDIAN && valueType != REG_MULTI_SZ;
  if (stringType && newValue.typeId() == QMetaType::QString && newValue.toString().isEmpty())
    return setValue(Default);
  return setValue(newValue);
}

bool cRegistry::EnumerateValues(QStringList &names, qint32 &count) {
  clearError();
  names.clear();
  count = 0;
  if (otherComputer()) return true;
  if (const auto values = valuesOf(ClassKey, normalisePath(SectionKey)))
    for (const HiveValue &v : *values)
      names << v.name;
  count = qint32(names.size());
  return true;
}

bool cRegistry::EnumerateSections(QStringList &names, qint32 &count) {
  clearError();
  names.clear();
  count = 0;
  if (otherComputer()) return fail(QStringLiteral("The network path was not found: ") + m_machine);
  const QString path = normalisePath(SectionKey);
  auto add = [&](quint32 root, const QString &p) {
    if (root != ClassKey) return;
    const QString child = childBelow(p, path);
    if (child.isEmpty()) return;
    for (const QString &n : names)
      if (samePath(n, child)) return;
    names << child;
  };
  for (const HiveKey &k : readHive())
    add(k.root, k.path);
  for (const auto &c : computedKeys())
    add(c.first, c.second);
  std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) < 0;
  });
  count = qint32(names.size());
  return true;
}

bool cRegistry::KeyExists() {
  clearError();
  if (otherComputer()) return false;
  return keyExists(readHive(), ClassKey, normalisePath(SectionKey));
}

bool cRegistry::CreateKey() {
  clearError();
  const QString failText = QStringLiteral("Failed to create registry Key: '") + SectionKey;
  if (otherComputer() || !rootName(ClassKey)) return fail(failText);
  const quint32 root = ClassKey;
  const QString path = normalisePath(SectionKey);
  bool written = true;
  const bool ok = modifyHive([&](Hive &hive) {
    if (keyExists(hive, root, path)) {
      written = false;
      return false; // there already: nothing to write
    }
    hive.append(HiveKey{root, path, {}});
    return true;
  });
  return ok || !written ? true : fail(failText);
}

bool cRegistry::DeleteKey() {
  clearError();
  const QString failText = QStringLiteral("Failed to delete registry Key: '") +
                           signedText(ClassKey) + QStringLiteral("',Section: '") + SectionKey;
  if (otherComputer()) return fail(failText);
  const quint32 root = ClassKey;
  const QString path = normalisePath(SectionKey);
  if (path.isEmpty()) return fail(failText);
  const bool ok = modifyHive([&](Hive &hive) {
    int at = -1;
    for (int i = 0; i < hive.size(); ++i) {
      if (hive.at(i).root != root) continue;
      if (samePath(hive.at(i).path, path))
        at = i;
      else if (!childBelow(hive.at(i).path, path).isEmpty())
        return false; // has subkeys
    }
    if (at < 0) return false;
    hive.removeAt(at);
    return true;
  });
  return ok ? true : fail(failText);
}

bool cRegistry::DeleteValue() {
  clearError();
  const QString keyText = signedText(ClassKey) + QStringLiteral("',Section: '") + SectionKey;
  const QString openFail =
      QStringLiteral("Failed to open key '") + keyText + QStringLiteral("' for delete access");
  const QString deleteFail = QStringLiteral("Failed to delete registry Key: '") + keyText +
                             QStringLiteral("',Key: '") + ValueKey;
  if (otherComputer()) return fail(openFail);
  const quint32 root = ClassKey;
  const QString path = normalisePath(SectionKey);
  const QString name = ValueKey;
  bool opened = true;
  const bool ok = modifyHive([&](Hive &hive) {
    if (!keyExists(hive, root, path)) {
      opened = false;
      return false;
    }
    HiveKey *k = findKey(hive, root, path);
    const int i = k ? findValue(k->values, name) : -1;
    if (i < 0) return false;
    k->values.removeAt(i);
    return true;
  });
  if (ok) return true;
  return fail(opened ? deleteFail : openFail);
}

} // namespace zerl
