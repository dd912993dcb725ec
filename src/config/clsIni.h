#pragma once
// Reader of every INI-format file of the program (zerl.ini, templates, the settings import).
// Lookups may add to the lines held in memory (a missing section, a default value); nothing is
// written to the file unless iniSave is called on an object loaded for writing.
#include <QString>
#include <QStringList>
#include <QVector>
#include <variant>

namespace zerl {

// A key is either a name (prefix-matched, with case) or a 1-based ordinal among the section's
// key lines. Pass an ordinal as qint16: any other number is not accepted as a key.
using IniKey = std::variant<QString, qint16>;

class clsIni {
public:
  bool iniLoad(const QString &fileName, bool readOnly);
  void iniSave();
  int iniNumSections() const { return IniSectionCount; }
  void iniSetKeyValue(const QString &section, const IniKey &key, const QString &value);
  QString iniGetKeyValue(const QString &section, const IniKey &key,
                         const QString &defaultValue = QString());
  QString iniGetKeyName(const QString &section, int keyNumber);
  int iniGetNumKeys(const QString &section);
  // The key lines of a section, in the order the key numbers 1, 2, ... count them (the section
  // is added when missing, as every lookup does).
  QStringList iniGetKeyLines(const QString &section);

  // Read access for tests and diagnostics.
  const QStringList &lines() const { return IniLines; }
  int iniLineCount() const { return int(IniLines.size()); }
  const QString &fileName() const { return IniFileName; }
  bool readOnly() const { return IniReadOnly; }

  // A key-start character: A-Z, a-z, 0-9 or one of # $ % & ' ( ) *.
  static bool iniIsKeyStart(QChar c);

private:
  int iniFindSection(const QString &name);
  int iniFindKey(const IniKey &key, int firstLine) const;
  bool isHeader(int line) const;

  QString IniFileName;
  bool IniReadOnly = false;
  QStringList IniLines;
  QVector<int> IniSectionStarts;
  int IniSectionCount = 0;
  // The name last looked up and its section's number: lookups come in runs on one section.
  // Sections are only ever added at the end, so the first match of a name stays the first.
  QString IniLastSection;
  int IniLastSectionIndex = -1;
};

} // namespace zerl
