#pragma once
// Reader of every INI-format file of the program (zerl.ini, templates, the settings import).
#include <QString>
#include <QStringList>
#include <QVector>
#include <variant>

namespace zerl {

// A key is either a name (prefix-matched) or a 1-based ordinal among the section's key lines.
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

  // Read access for tests and diagnostics.
  const QStringList &lines() const { return IniLines; }
  const QString &fileName() const { return IniFileName; }

private:
  int iniFindSection(const QString &name);
  int iniFindKey(const IniKey &key, int firstLine) const;

  QString IniFileName;
  bool IniReadOnly = false;
  QStringList IniLines;
  QVector<int> IniSectionStarts;
  int IniSectionCount = 0;
};

} // namespace zerl
