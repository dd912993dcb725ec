#pragma once
// Files the user hands the program to read (data, configuration, settings, INI, script and
// terminal files). Only regular files of a sane size are read: a FIFO or a device would block
// the window in open(), and a file of gigabytes would exhaust memory.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

namespace zerl {

// Far above any file the program reads.
constexpr qint64 kMaxInputFileBytes = 64LL * 1024 * 1024;

enum class InputFileCheck { Ok, CannotOpen, NotRegular, TooLarge };

// Looks at what the path is without blocking on it.
InputFileCheck CheckInputFile(const QString &path);
// The message for a file that is refused (NotRegular, TooLarge): it names the file and, for a
// file too large, the limit. Empty for the other results.
QString InputFileProblem(const QString &path, InputFileCheck check);
// Opens the file for reading in `file` when it passes the check (for reading it piece by piece).
InputFileCheck OpenInputFile(QFile &file, const QString &path);
// The whole file when it is a regular file within the limit; otherwise nothing, with the
// check's result in *check when given.
std::optional<QByteArray> ReadInputFile(const QString &path, InputFileCheck *check = nullptr);

// Files the program writes to where the user chose (captures, logs). A FIFO or a device would
// hold the window in open() until something reads it, so only a regular file is opened; a
// missing one is made. Failed: the path cannot be opened.
enum class OutputFileOpen { Ok, NotRegular, Failed };
// Opens for writing, appended to (`append`) or emptied; `unbuffered` as QIODevice::Unbuffered.
// When it fails, *reason (when given) says why: OutputFileNotRegular() for NotRegular, the
// system's own words for Failed ("No such file or directory"), as a plain QFile open gives them.
OutputFileOpen OpenOutputFile(QFile &file, const QString &path, bool append, bool unbuffered = false,
                              QString *reason = nullptr);
// "Cannot write PATH: it is not a regular file."
QString OutputFileNotRegular(const QString &path);

} // namespace zerl
