#include "editor/TemplateLauncher.h"

#include "platform/Dialogs.h"
#include "platform/ShellRoutines.h"
#include "platform/WaitCursor.h"
#include "platform/cRegistry.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>

namespace zerl {

namespace {

const char *kAnswerKey = "Software\\Tavrick\\Patternist3";

QString answer(const char *name) {
  cRegistry reg;
  return reg
      .ValueEx(HKEY_CURRENT_USER, QString::fromLatin1(kAnswerKey), QString::fromLatin1(name),
               REG_SZ, QString())
      .toString();
}

bool runOnce(const QString &program, const QStringList &arguments) {
  const TemplateProgramHooks &h = templateProgramHooks();
  if (h.run) return h.run(program, arguments);
  return RunAndWait(program, arguments);
}

} // namespace

TemplateProgramHooks &templateProgramHooks() {
  static TemplateProgramHooks hooks;
  return hooks;
}

void resetTemplateProgramHooks() { templateProgramHooks() = TemplateProgramHooks{}; }

QString PatternistProgramPath() {
  cRegistry reg;
  const QString folder = reg.ValueEx(HKEY_LOCAL_MACHINE,
                                     QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion"),
                                     QStringLiteral("ProgramFilesDir"), REG_SZ, QString())
                             .toString();
  return QDir::cleanPath(folder + QStringLiteral("/Tavrick/Patternist 3/Patternist3.exe"));
}

QStringList PatternistArguments(const QString &instrumentLine, const QString &languageTag,
                                bool configMode) {
  // One argument per item: the instrument line comes from a file, so its blanks and quotes must
  // not be able to split it into further arguments. Its double quotes go with a backslash in
  // front, as the template program reads them (a backslash of the line that stands before a
  // quote then still reaches it).
  QString identity = instrumentLine.mid(4);
  identity.replace(QLatin1String("\""), QLatin1String("\\\""));
  QStringList args{QStringLiteral("config=") + identity};
  if (!languageTag.isEmpty()) args << QStringLiteral("language=") + languageTag;
  if (configMode) args << QStringLiteral("vswitch=TVK_CFG");
  return args;
}

bool RunPatternist(const QStringList &arguments) {
  WaitCursor hourglass;
  const QString program = PatternistProgramPath();
  bool ok = runOnce(program, arguments);
  if (ok && !arguments.isEmpty() && GetPatternistFileName().isEmpty())
    ok = runOnce(program, QStringList(arguments) << QStringLiteral("/v"));
  return ok;
}

QString GetPatternistFileName() { return answer("fName"); }

QString GetPatternistError() { return answer("error"); }

void ReportPatternistResult() {
  if (!GetPatternistFileName().isEmpty()) return;
  const QString error = GetPatternistError();
  if (error.isEmpty()) return;
  MsgBox(QStringLiteral("Template creation error\r\n") + error, MsgButtons::Ok, MsgIcon::Critical);
}

} // namespace zerl
