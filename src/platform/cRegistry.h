#pragma once
// Typed key/value store standing in for the system registry. Values live in the hive file
// "registry.hive" in the settings folder (settingsDir()); a few are computed at read time:
//   HKEY_LOCAL_MACHINE "HARDWARE\DEVICEMAP\SERIALCOMM" (computed only, never from the hive):
//     one value per serial port: the mapped COM ports that are present (name and data
//     "COM<n>") and the detected ports that are not mapped (name and data = the device path);
//     listing it first gives each new port its COM number (SerialPorts.h);
//   HKEY_CURRENT_USER "Control Panel\International" "sList"/"sDecimal": from the numeric locale;
//   HKEY_LOCAL_MACHINE "Software\Microsoft\Windows\CurrentVersion" "ProgramFilesDir": the
//     setting "ProgramFilesDir" of section "Platform" of application "Zerl"; without it, the
//     build tree's "programs" folder for a program run from inside the build tree, else the
//     installed programs folder, relative to the program's own folder.
// Nothing is cached: every call reads the file again, so values another process wrote are seen.
//
// Hive file: UTF-8 text, CR LF. "[ROOT\key\path]" starts a key; "name=type:data" lines hold
// its values, with type one of sz (1), expand_sz (2), binary (3, hex bytes), dword (4, decimal
// or 0x hex), dword_be (5, the four stored bytes in hex, most significant first), multi_sz (7)
// or hex(N) for any other type N. In names and text data "\" escapes: \\ \0 \r \n \t, and \=,
// \[, \; in names. Lines beginning ";" are comments. Key and value names compare without
// regard to case.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zerl {

constexpr quint32 HKEY_CLASSES_ROOT = 0x80000000u;
constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;
constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr quint32 HKEY_USERS = 0x80000003u;
constexpr quint32 HKEY_CURRENT_CONFIG = 0x80000005u;

constexpr qint32 REG_SZ = 1;
constexpr qint32 REG_EXPAND_SZ = 2;
constexpr qint32 REG_BINARY = 3;
constexpr qint32 REG_DWORD = 4;
constexpr qint32 REG_DWORD_BIG_ENDIAN = 5;
constexpr qint32 REG_MULTI_SZ = 7;

// The error number of every failing member.
constexpr int kRegistryError = 26001;

QString registryHivePath();
// Writes several plain text values of one key (created when missing) in one replacement of the
// hive file, so that a reader sees all of them or none. The texts are stored as they are, never
// as expandable strings. False when the hive cannot be written.
bool SetRegistryTexts(quint32 classKey, const QString &sectionKey,
                      const QList<QPair<QString, QString>> &values);
// %NAME% references replaced by the environment variable's value; unknown names stay as they
// are, percent signs included.
QString ExpandEnvironmentStrings(const QString &text);

class cRegistry {
public:
  // Properties, as the callers set them.
  quint32 ClassKey = 0;
  QString SectionKey;
  QString ValueKey; // empty: the key's default value
  qint32 ValueType = 0;
  QVariant Default;

  // Fewer than 3 characters: this computer. Another computer is never reachable here, so it
  // reads as Default, enumerates as empty and refuses writes.
  void setMachine(const QString &name);
  QString Machine() const { return m_machine; }

  // The data of ValueKey: QString (types 1, 2, 7), qint32 (4, 5), QByteArray (others), or
  // Default when the key or value is missing. Sets ValueType on success only.
  QVariant Value();
  // Writes ValueKey by ValueType (see the .cpp). False with lastError set on failure.
  bool setValue(const QVariant &value);
  // Sets the five properties, then reads / writes.
  QVariant ValueEx(quint32 classKey, const QString &sectionKey, const QString &valueKey,
                   qint32 valueType, const QVariant &defaultValue);
  bool setValueEx(quint32 classKey, const QString &sectionKey, const QString &valueKey,
                  qint32 valueType, const QVariant &defaultValue, const QVariant &newValue);

  // Value names of SectionKey in order (0-based list). Always true; a missing key lists none.
  bool EnumerateValues(QStringList &names, qint32 &count);
  // Names of the direct subkeys of SectionKey. False (with lastError) only for another computer.
  bool EnumerateSections(QStringList &names, qint32 &count);

  bool KeyExists();
  bool CreateKey();
  // Fails when the key is missing or still has subkeys.
  bool DeleteKey();
  bool DeleteValue();

  // The failure of the last member called: 0 / empty when it succeeded. The source is the
  // program's name + ".cRegistry".
  int lastErrorNumber() const { return m_errorNumber; }
  const QString &lastErrorText() const { return m_errorText; }
  QString lastErrorSource() const;

private:
  bool otherComputer() const { return !m_machine.isEmpty(); }
  bool fail(const QString &text);
  void clearError();

  QString m_machine;
  int m_errorNumber = 0;
  QString m_errorText;
};

} // namespace zerl
