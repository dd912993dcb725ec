#pragma once
// Whole-file reads and atomic replacements for the settings store and the INI reader. A fuzz
// target or a test may keep these files in memory instead: then nothing touches the disk, and
// every path is a key of one table.
#include <QByteArray>
#include <QString>
#include <optional>

namespace zerl {

// The whole file; nothing when it cannot be opened or is a folder.
std::optional<QByteArray> ReadWholeFile(const QString &path);
// Replaces the file at once (a crash leaves the old file or the new one, never half of one).
bool ReplaceWholeFile(const QString &path, const QByteArray &bytes);
bool WholeFileExists(const QString &path);
void RemoveWholeFile(const QString &path);
// True while the files above live in memory.
bool WholeFilesInMemory();

// Puts the files above in memory (true) or back on disk (false). Switching empties the table.
void UseMemoryFiles(bool on);

} // namespace zerl
