#pragma once
// The per-device log files that the data logger and the script tool write (only one of them runs
// at a time), the naming of those files, and the numbered open files behind them.
//
// Files are opened for appending and every write goes to the file at once, unbuffered, so that
// whatever was logged before a crash or a power cut of the program stays whole in the file.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <array>

namespace zerl {

struct LogFileEntry {
  qint16 AtLineStart = -1; // script tool: the next value of the line gets no separator
  qint16 FileOpen = 0;     // logger: this device logs to a file in this run; script: file open
  qint16 FileNumber = 0;   // number of the slot's open file (see OpenLogFileNumber)
  QString DateStamp;       // "_yyyymmdd" of the day the file was opened for, or ""
  QString FilePath;        // script tool: full path of the open file
};

constexpr int kLogFileSlots = 32;

std::array<LogFileEntry, kLogFileSlots> &LogFileTable();
// Empties the table and closes every numbered file (tests, and the end of a run).
void resetLogFileTable();

// ---- Naming --------------------------------------------------------------------------------
struct LogFileName {
  QString base; // LogFileBase
  QString ext;  // LogFileExt, with its dot, or ""
};
// Splits a file title at its last "."; a title without a dot, or shorter than 2 characters,
// has no extension.
LogFileName SplitLogFileTitle(const QString &title);
// "_" + the date as yyyymmdd.
QString LogFileDateStamp(const QDate &date);
// folder / base + dateStamp + ("_" + two-digit device number, when device >= 0) + ext.
// device is the device index (0..31); -1 for one file for all devices.
QString BuildLogFilePath(const QString &folder, const LogFileName &name, const QString &dateStamp,
                         int device);
// The pattern shown to the user: base + "_yyyymmdd" (daily) + "_nn" (per device) + ext;
// an empty base gives "".
QString LogFilePattern(const LogFileName &name, bool daily, bool perDevice);

// ---- Numbered files ------------------------------------------------------------------------
// The lowest number (from 1) not in use.
qint16 FreeLogFileNumber();
// Opens (creating when needed) the file for appending under the number, closing whatever the
// number held before. False with the system's description of the error.
bool OpenLogFileNumber(qint16 number, const QString &path, QString *error = nullptr);
bool LogFileNumberOpen(qint16 number);
// Writes the bytes of the text (byte n = U+00nn) in one write. False when the number is not
// open or the write failed.
bool WriteLogFileText(qint16 number, const QString &text);
void CloseLogFileNumber(qint16 number);
void CloseAllLogFileNumbers();

// A logged text made safe for one line of a file: CR and LF become blanks, so that nothing an
// instrument sends can start extra lines.
QString OneLogLine(const QString &text);

// ---- Choosing the log file -----------------------------------------------------------------
// The log file dialog of the data logger and the script tool: title "Log File", opened in the
// log folder, proposing the file title last chosen (the "Log File" setting), without an
// overwrite question (the file is appended to). A read-only file is refused with a box and the
// dialog asks again. Returns the chosen path, or "" on Cancel.
QString AskForLogFile(const QString &logPath, const QString &storedTitle);

} // namespace zerl
