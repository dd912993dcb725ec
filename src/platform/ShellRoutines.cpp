#include "platform/ShellRoutines.h"

#include "platform/Pump.h"
#include "platform/QuitRequest.h"

#include <QDesktopServices>
#include <QProcess>
#include <memory>

namespace zerl {

namespace {

ShellHooks &hooksStorage() {
  static ShellHooks hooks;
  return hooks;
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

} // namespace

ShellHooks &shellHooks() { return hooksStorage(); }
void resetShellHooks() { hooksStorage() = ShellHooks{}; }

CommandLine SplitCommandLine(const QString &commandLine) {
  CommandLine out;
  QStringList words;
  QString word;
  bool inWord = false;
  bool quoted = false;
  for (const QChar c : commandLine) {
    if (!quoted && isBlank(c)) {
      if (inWord) words << word;
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == QLatin1Char('"'))
      quoted = !quoted;
    else
      word += c;
  }
  if (inWord) words << word;
  if (!words.isEmpty()) out.program = words.takeFirst();
  out.arguments = words;
  return out;
}

bool RunAndWait(const QString &commandLine) {
  const CommandLine cl = SplitCommandLine(commandLine);
  return RunAndWait(cl.program, cl.arguments);
}

bool RunAndWait(const QString &program, const QStringList &arguments) {
  if (program.isEmpty()) return false;
  auto process = std::make_unique<QProcess>();
  // Nobody reads the child's output: send it nowhere, so no pipe can fill and stall it.
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->setStandardInputFile(QProcess::nullDevice());
  process->start(program, arguments);
  pumpUntil([&] { return process->state() != QProcess::Starting; }, 10000);
  if (process->state() != QProcess::Running && process->error() == QProcess::FailedToStart)
    return false;
  // Events keep flowing while the child runs, so the caller's windows stay responsive.
  while (process->state() != QProcess::NotRunning) {
    if (QuitRequested()) {
      // This program is ending: it waits no longer. The other program is the user's and goes
      // on (its object is let go, so that nothing kills it).
      (void)process.release();
      return false;
    }
    pumpUntil([&] { return process->state() == QProcess::NotRunning; }, 50);
  }
  return process->error() != QProcess::FailedToStart;
}

bool OpenWebPage(const QString &address) {
  QString target = address;
  if (!target.startsWith(QLatin1String("http"), Qt::CaseInsensitive))
    target = QStringLiteral("http://") + target;
  const QUrl url(target, QUrl::TolerantMode);
  if (shellHooks().openUrl) return shellHooks().openUrl(url);
  return QDesktopServices::openUrl(url);
}

void OpenDeviceManager() {
  if (shellHooks().deviceManager) shellHooks().deviceManager();
}

} // namespace zerl
