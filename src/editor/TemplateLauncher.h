#pragma once
// The template program: started with the caller's arguments and awaited; it answers through two
// values of the per-user registry ("fName", the template it chose, and "error").
#include <QString>
#include <QStringList>
#include <functional>

namespace zerl {

// Where the program is installed: the program-files folder + "Tavrick/Patternist 3/...".
QString PatternistProgramPath();

// The arguments of a run for a data file's instrument line: "config=" + the line without its
// four-character head, every double quote with a backslash in front (one argument, whatever
// blanks or quotes the line holds), then
// "language=" + the tag when there is one, then "vswitch=TVK_CFG" in configuration mode.
QStringList PatternistArguments(const QString &instrumentLine, const QString &languageTag,
                                bool configMode);

// Runs the program and waits for it (events are delivered meanwhile). A run with arguments that
// leaves no template is repeated once with "/v" added. False when the program cannot be started.
bool RunPatternist(const QStringList &arguments);
// The program's answers; empty when absent.
QString GetPatternistFileName();
QString GetPatternistError();
// "Template creation error" with the program's text, when it chose no template and said why.
void ReportPatternistResult();

// Seam: how the program is started. Empty (the default) starts it as a process from its argument
// list; tests put a stand-in here that writes the answers itself.
struct TemplateProgramHooks {
  std::function<bool(const QString &program, const QStringList &arguments)> run;
};
TemplateProgramHooks &templateProgramHooks();
void resetTemplateProgramHooks();

} // namespace zerl
