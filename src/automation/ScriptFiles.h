#pragma once
// Reading and writing script files. Scripts are bytes (Latin-1 characters in the text); a file
// is replaced whole, through a temporary file, so a failed write never leaves half a script.
#include <QString>
#include <optional>

namespace zerl {

// The lines of a script file, each followed by CR LF (lines end at CR LF, CR or LF); empty
// when the file cannot be read. A file refused for what it is (no regular file, far too large)
// leaves the reason in *problem.
std::optional<QString> ReadScriptFile(const QString &path, QString *problem = nullptr);
// Writes exactly `text`; false (and the old file kept) on any error.
bool WriteScriptFile(const QString &path, const QString &text);
// Writes the text to the file named by "AutoSaveName" (application "Zerl", section
// "Scripting"); any error, an empty name included, is ignored.
void AutoSaveScript(const QString &text);

} // namespace zerl
