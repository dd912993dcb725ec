#include "automation/LogFileTable.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <map>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/InputFiles.h"

namespace zerl {

namespace {
struct LogFiles {
  std::array<LogFileEntry, kLogFileSlots> table;
  std::map<qint16, std::unique_ptr<QFile>> open;
};
LogFiles &logFiles() {
  static LogFiles files;
  return files;
}
} // namespace

std::array<LogFileEntry, kLogFileSlots> &LogFileTable() { return logFiles().table; }

void resetLogFileTable() {
  CloseAllLogFileNumbers();
  logFiles().table = {};
}

LogFileName SplitLogFileTitle(const QString &title) {
  const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
  if (title.size() < 2 || dot < 0) return {title, QString()};
  return {title.left(dot), title.mid(dot)};
}

QString LogFileDateStamp(const QDate &date) {
  return QLatin1Char('_') + date.toString(QStringLiteral("yyyyMMdd"));
}

QString BuildLogFilePath(const QString &folder, const LogFileName &name, const QString &dateStamp,
                         int device) {
  QString title = name.base + dateStamp;
  if (device >= 0) title += QStringLiteral("_%1").arg(device + 1, 2, 10, QLatin1Char('0'));
  title += name.ext;
  if (folder.isEmpty()) return title;
  return QDir(folder).filePath(title);
}

QString LogFilePattern(const LogFileName &name, bool daily, bool perDevice) {
  if (name.base.isEmpty()) return QString();
  return name.base + (daily ? QStringLiteral("_yyyymmdd") : QString()) +
         (perDevice ? QStringLiteral("_nn") : QString()) + name.ext;
}

qint16 FreeLogFileNumber() {
  const auto &open = logFiles().open;
  qint16 n = 1;
  while (open.count(n)) ++n;
  return n;
}

bool OpenLogFileNumber(qint16 number, const QString &path, QString *error) {
  CloseLogFileNumber(number);
  auto f = std::make_unique<QFile>(path);
  // Unbuffered: each write reaches the file at once, whole lines in one call. A FIFO or a
  // device is refused rather than waited on.
  QString reason;
  if (OpenOutputFile(*f, path, true, true, &reason) != OutputFileOpen::Ok) {
    if (error) *error = reason;
    return false;
  }
  logFiles().open[number] = std::move(f);
  return true;
}

bool LogFileNumberOpen(qint16 number) { return logFiles().open.count(number) > 0; }

bool WriteLogFileText(qint16 number, const QString &text) {
  auto &open = logFiles().open;
  const auto it = open.find(number);
  if (it == open.end()) return false;
  const QByteArray bytes = text.toLatin1();
  return it->second->write(bytes) == bytes.size();
}

void CloseLogFileNumber(qint16 number) { logFiles().open.erase(number); }

void CloseAllLogFileNumbers() { logFiles().open.clear(); }

QString OneLogLine(const QString &text) {
  QString out = text;
  for (QChar &c : out)
    if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
  return out;
}

QString AskForLogFile(const QString &logPath, const QString &storedTitle) {
  FileDialogRequest r;
  r.title = QStringLiteral("Log File");
  r.initialDir = logPath;
  r.fileName = storedTitle;
  r.filter = QStringLiteral("Data files (*.csv;*.txt) |*.csv;*.txt|All files (*.*)|*.*");
  r.filterIndex = 1;
  r.defaultExt = QStringLiteral("csv");
  r.overwritePrompt = false;
  for (;;) {
    const FileDialogResult a = dialogs().saveFile(r);
    if (!a.accepted || a.path.isEmpty()) return QString();
    const QFileInfo info(a.path);
    // Read-only: not writable for this user, or no write permission for anyone (which the
    // superuser would otherwise write through).
    const bool readOnly =
        !info.isWritable() ||
        !(info.permissions() & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther));
    if (!info.exists() || !readOnly) return a.path;
    // Nothing could be appended to it: the choice is refused and the dialog comes back.
    MsgBox(QStringLiteral("The file ") + QDir::toNativeSeparators(a.path) +
               QStringLiteral(" is read-only.\r\nChoose another log file."),
           MsgButtons::Ok, MsgIcon::Exclamation);
    r.initialDir = info.absolutePath();
    r.fileName = info.fileName();
  }
}

} // namespace zerl
