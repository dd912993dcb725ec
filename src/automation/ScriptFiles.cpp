#include "automation/ScriptFiles.h"

#include "platform/InputFiles.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QSaveFile>

namespace zerl {

std::optional<QString> ReadScriptFile(const QString &path, QString *problem) {
  if (problem) problem->clear();
  if (path.isEmpty()) return std::nullopt;
  InputFileCheck check = InputFileCheck::CannotOpen;
  const std::optional<QByteArray> bytes = ReadInputFile(path, &check);
  if (!bytes) {
    if (problem) *problem = InputFileProblem(path, check);
    return std::nullopt;
  }
  const QString raw = QString::fromLatin1(*bytes);
  QString out;
  out.reserve(raw.size() + 64);
  const qsizetype n = raw.size();
  qsizetype start = 0;
  while (start < n) {
    qsizetype i = start;
    while (i < n && raw[i] != QLatin1Char('\r') && raw[i] != QLatin1Char('\n')) ++i;
    out += QStringView(raw).mid(start, i - start);
    out += QStringLiteral("\r\n");
    if (i < n && raw[i] == QLatin1Char('\r') && i + 1 < n && raw[i + 1] == QLatin1Char('\n')) ++i;
    start = i + 1;
  }
  return out;
}

bool WriteScriptFile(const QString &path, const QString &text) {
  if (path.isEmpty()) return false;
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = text.toLatin1();
  if (f.write(bytes) != bytes.size()) {
    f.cancelWriting();
    return false;
  }
  return f.commit();
}

void AutoSaveScript(const QString &text) {
  const QString name =
      GetSetting(QStringLiteral("Zerl"), QStringLiteral("Scripting"), QStringLiteral("AutoSaveName"));
  if (name.isEmpty()) return;
  WriteScriptFile(name, text);
}

} // namespace zerl
