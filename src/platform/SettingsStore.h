#pragma once
// The per-user settings store: one INI-style file per application name ("Zerl", "Zerl2", ...)
// in $ZERL_CONFIG_DIR, else $XDG_CONFIG_HOME/zerl-utility (~/.config/zerl-utility).
// Section and key names compare without regard to case; values are kept verbatim; an absent
// key differs from an empty one. Each write takes a lock and replaces the file atomically, and
// every read sees what another process wrote.
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace zerl {

QString settingsDir();
QString settingsFilePath(const QString &appName);

std::optional<QString> FindSetting(const QString &app, const QString &section,
                                   const QString &key);
QString GetSetting(const QString &app, const QString &section, const QString &key,
                   const QString &defaultValue = QString());
bool SaveSetting(const QString &app, const QString &section, const QString &key,
                 const QString &value);
bool DeleteSetting(const QString &app, const QString &section, const QString &key);
// Several changes in one write of the file, in order; a change without a value deletes.
struct SettingChange {
  QString section, key;
  std::optional<QString> value;
};
bool SaveSettings(const QString &app, const QList<SettingChange> &changes);
// Every key of a section with its value, in file order.
QList<QPair<QString, QString>> GetAllSettings(const QString &app, const QString &section);

} // namespace zerl
