#include "automation/RecordDownload.h"

#include "automation/LogFileTable.h"
#include "common/AppState.h"
#include "common/Utilities.h"
#include "comms/CommsState.h"
#include "comms/ZerlRoutines.h"
#include "platform/Dialogs.h"
#include "platform/InputFiles.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QFileInfo>

namespace zerl {

namespace {
const char *kSaveFilter = "Data files (*.csv;*.txt) |*.csv;*.txt|All files (*.*)|*.*";
const QString kEnq = QString(QChar(ENQ));
const QString kEtx = QString(QChar(ETX));

QString query(const QString &command) { return ZerlQuery(command, kCurrentDeviceArg, false); }
bool isErr(const QString &reply) { return reply.startsWith(QLatin1String("Err")); }
QString tag(const QString &reply, char t) { return GetTaggedValue(reply, QLatin1Char(t)); }
} // namespace

QString LoggerStatusMessage(const QString &statusReply) {
  const QString b = tag(statusReply, 'b'), c = tag(statusReply, 'c'), d = tag(statusReply, 'd');
  bool bIsNumber = false;
  const double bValue = ReadLeadingNumber(b, &bIsNumber);
  const bool nearly = c == QLatin1String("100.0") && bIsNumber && bValue == 0;
  return QStringLiteral("Datalogger Is ") + (nearly ? QStringLiteral("nearly ") : QString()) + c +
         QStringLiteral("% full\r\nand contains ") + d + QStringLiteral(" records.");
}

bool RecordDownload::QueryLoggerStatus() {
  LoggerReply = query(QStringLiteral("M007") + kEnq);
  if (!isErr(LoggerReply) && LoggerReply.mid(2, 2) != QLatin1String("DL"))
    LoggerReply = QStringLiteral("Error, this instrument does not have a data logger");
  if (isErr(LoggerReply)) {
    MsgBox(LoggerReply, MsgButtons::Ok, MsgIcon::Critical);
    return false;
  }
  return true;
}

bool RecordDownload::IsUnsupportedLogger() {
  if (tag(LoggerReply, 'e') != QLatin1String("2")) return false;
  MsgBox(QStringLiteral("Sorry, this is not supported by the enhanced data logger that is fitted in this instrument."),
         MsgButtons::Ok, MsgIcon::Critical);
  return true;
}

bool RecordDownload::CheckLoggerStandby() {
  const QString first = query(QStringLiteral("M007") + kEnq);
  if (tag(first, 'e') != QLatin1String("3")) return true;
  if (ReadLeadingNumber(tag(first, 'f')) == 1) {
    pumpFor(settleMs);
    const QString second = query(QStringLiteral("M007") + kEnq);
    if (ReadLeadingNumber(tag(second, 'f')) == 1) return true;
  }
  MsgBox(QStringLiteral("The instrument must be at standby."), MsgButtons::Ok, MsgIcon::Exclamation);
  return false;
}

void RecordDownload::ShowLoggerStatus() {
  if (QueryLoggerStatus()) MsgBox(LoggerStatusMessage(LoggerReply), MsgButtons::Ok, MsgIcon::Information);
}

void RecordDownload::EraseLoggerData() {
  if (!QueryLoggerStatus() || IsUnsupportedLogger() || !CheckLoggerStandby()) return;
  if (CautiousMsgBox(QStringLiteral("This will erase all logged data from the instrument.\r\nAre you sure ?"),
                     MsgButtons::YesNo, MsgIcon::Exclamation) != MsgResult::Yes)
    return;
  LoggerReply = query(QStringLiteral("J001") + kEtx);
  if (isErr(LoggerReply)) MsgBox(LoggerReply, MsgButtons::Ok, MsgIcon::Critical);
  else ShowLoggerStatus();
}

void RecordDownload::DownloadLoggerRecords() {
  if (m_downloading) return;
  if (!QueryLoggerStatus() || IsUnsupportedLogger()) return;
  qint32 n = ReadInt32(tag(LoggerReply, 'd'));
  if (n <= 0) {
    MsgBox(QStringLiteral("There is nothing to download"), MsgButtons::Ok, MsgIcon::Exclamation);
    return;
  }
  if (!CheckLoggerStandby()) return;
  StopDownload = false;

  const QString app = appState().SettingsAppName, section = QStringLiteral("Datalog");
  FileDialogRequest r;
  r.title = QStringLiteral("Save As");
  r.filter = QLatin1String(kSaveFilter);
  r.filterIndex = 1;
  r.defaultExt = QStringLiteral("csv");
  r.overwritePrompt = true;
  r.initialDir = GetSetting(app, section, QStringLiteral("Log Path"), GetMyDocumentsPath());
  const FileDialogResult chosen = dialogs().saveFile(r);
  if (!chosen.accepted || chosen.path.isEmpty()) return;
  SaveSetting(app, section, QStringLiteral("Log Path"), QFileInfo(chosen.path).absolutePath());

  QFile file(chosen.path);
  // Unbuffered: every record is in the file as soon as it has arrived. A FIFO or a device is
  // refused rather than waited on.
  QString reason;
  if (OpenOutputFile(file, chosen.path, false, true, &reason) != OutputFileOpen::Ok) {
    MsgBox(reason, MsgButtons::Ok, MsgIcon::Critical);
    return;
  }
  m_downloading = true;
  CommsState &cs = commsState();
  if (setDownloadForm) setDownloadForm(true);
  cs.ActiveRetries = 0;
  if (setProgress) setProgress(n, 0);

  qint32 i = 1;
  bool writeFailed = false;
  for (; i <= n; ++i) {
    // The program is ending: the file keeps the records that have arrived, each line whole.
    if (QuitRequested()) break;
    if (setProgress) setProgress(n, i);
    LoggerReply = query(QStringLiteral("U001") + kEnq);
    if (QuitRequested()) break;
    if (isErr(LoggerReply)) StopDownload = true;
    if (StopDownload) {
      MsgBox(LoggerReply + QStringLiteral("\r\nFailed To Download"), MsgButtons::Ok, MsgIcon::Critical);
      break;
    }
    const QByteArray line = (OneLogLine(LocaliseCsvText(LoggerReply)) + QStringLiteral("\r\n")).toLatin1();
    if (file.write(line) != line.size()) {
      MsgBox(file.errorString(), MsgButtons::Ok, MsgIcon::Critical);
      writeFailed = true;
      break;
    }
    PumpEvents();
    if (i == n) {
      const QString recount = query(QStringLiteral("M008") + kEnq);
      if (isErr(recount)) {
        StopDownload = true;
      } else {
        n = ReadInt32(tag(recount, 'd'));
        if (setProgress) setProgress(n, i);
      }
    }
  }
  file.close();

  if (!writeFailed && !QuitRequested()) {
    query(QStringLiteral("M007") + kEnq);
    pumpFor(settleMs);
    const qint32 stored = ReadInt32(tag(query(QStringLiteral("M007") + kEnq), 'd'));
    // Only when every stored record is in the file: a record stored after the recount would
    // otherwise be erased without ever having been downloaded.
    const qint32 fetched = i - 1;
    if (!StopDownload && fetched >= stored &&
        CautiousMsgBox(QStringLiteral("Download completed sucessfully.\r\nDo you want to delete the data from the instrument now"),
                       MsgButtons::YesNo, MsgIcon::Question) == MsgResult::Yes)
      EraseLoggerData();
  }

  cs.ActiveRetries = cs.ConfiguredRetries;
  m_downloading = false;
  if (setDownloadForm) setDownloadForm(false);
}

} // namespace zerl
