#pragma once
// Hands work to the operating system: run a program and wait for it, open a web page, open the
// device manager. Programs are always started from an argument list, never through a shell.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace zerl {

struct CommandLine {
  QString program;
  QStringList arguments;
};
// The first word names the program (in double quotes when it holds blanks); the rest splits at
// blanks and tabs outside double quotes, the quotes themselves dropped. Backslashes are plain.
CommandLine SplitCommandLine(const QString &commandLine);

// Starts the program and waits, delivering events every 50 ms, until it has ended. Its output
// is discarded and its input is closed. False at once when it cannot be started. The exit code
// is not looked at.
bool RunAndWait(const QString &commandLine);
// The same for a program and its arguments as they are: each argument reaches the program as
// one word, whatever blanks or quotes it holds.
bool RunAndWait(const QString &program, const QStringList &arguments);

// Puts "http://" in front of an address that does not begin with "http" (in any case) and asks
// the desktop to open it. True when the desktop accepted it.
bool OpenWebPage(const QString &address);

// Opens whatever stands for the device manager; does nothing until a window installs itself.
void OpenDeviceManager();

// Seams: the program leaves them empty (the desktop opens web pages); tests and the setup
// dialog install their own. An empty function restores the default.
struct ShellHooks {
  std::function<bool(const QUrl &)> openUrl;
  std::function<void()> deviceManager;
};
ShellHooks &shellHooks();
void resetShellHooks();

} // namespace zerl
