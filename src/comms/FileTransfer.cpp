#include "comms/FileTransfer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>

#include "comms/CommsState.h"
#include "comms/DataFiles.h"
#include "comms/Identification.h"
#include "comms/ZerlRoutines.h"
#include "common/AppState.h"
#include "common/DataTab.h"
#include "common/Utilities.h"
#include "common/frmProgress.h"
#include "config/DeviceTable.h"
#include "config/clsIni.h"
#include "platform/AnsiText.h"
#include "platform/Dialogs.h"
#include "platform/InputFiles.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

namespace zerl {

namespace {

const QString kStartup = QStringLiteral("Startup");
const QString kDataPath = QStringLiteral("Data Path");
const QString kDefaultFileType = QStringLiteral("DefaultFileType");
constexpr int kCancelPressed = 2; // ShowCommsError's Cancel

QString app() { return appState().SettingsAppName; }

QString dataPath() { return GetSetting(app(), kStartup, kDataPath, GetMyDocumentsPath()); }

// Settings writes are locked and atomic, so a value that is already stored is not written again.
void storeSetting(const QString &key, const QString &value) {
  if (FindSetting(app(), kStartup, key) != value) SaveSetting(app(), kStartup, key, value);
}

void resetFileSlots(DataTabArray &tabs) {
  for (int s = kFirstFileSlot; s <= kLastFileSlot; ++s) tabs[s].reset();
}

// What was received for a failed entry, as it can stand in one line: the NAK of a refusal is
// kept (the sender recognises it), other control characters of a partial reply are dropped.
QString receivedForLine(const QString &reply) {
  QString out;
  for (QChar c : reply)
    if (c.unicode() >= 32 || c.unicode() == NAK) out += c;
  return out;
}

// The file to send, whole. A file that cannot be read shows why, with " sending data!"; one
// that is no regular file or far too large is named with the reason.
bool readFileToSend(const QString &path, QByteArray &bytes, MsgIcon icon) {
  InputFileCheck check = InputFileCheck::CannotOpen;
  std::optional<QByteArray> read = ReadInputFile(path, &check);
  if (read) {
    bytes = std::move(*read);
    return true;
  }
  QString text = InputFileProblem(path, check);
  if (text.isEmpty()) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    text = file.errorString() + QStringLiteral(" sending data!");
  }
  MsgBox(text, MsgButtons::Ok, icon);
  return false;
}

// A line holding a character that frames or answers on the bus (EOT, ENQ, ETX, ACK, NAK): sent
// as it is, it could address another instrument on a shared line. Such lines are not sent.
bool holdsBusControl(const QString &line) {
  for (QChar c : line) {
    const ushort u = c.unicode();
    if (u == EOT || u == ENQ || u == ETX || u == ACK || u == NAK) return true;
  }
  return false;
}

// The closing note that names the lines left out for their bus control characters.
QString busControlNote(const QStringList &lines) {
  constexpr int kNamed = 10;
  QString text = QString::number(lines.size()) +
                 QStringLiteral(" line(s) of the file hold bus control characters and were not sent:");
  for (int i = 0; i < lines.size() && i < kNamed; ++i)
    text += QStringLiteral("\r") + ToDisplayNotation(lines.at(i));
  if (lines.size() > kNamed)
    text += QStringLiteral("\r(and %1 more)").arg(lines.size() - kNamed);
  return text;
}

// The block command with entry j in place of its digits, for blocks of several entries.
QString entryCommand(const QString &command, int j) {
  return command.left(1) + ZeroPadNumber(j, 3) + command.mid(4);
}

} // namespace

void SaveInstrumentToFile(QWidget *mainWindow) {
  clsIni ini;
  if (!LoadZerlIni(ini)) return;
  IdentifyInstrument();
  InstrumentState &s = instrumentState();
  if (s.InstrumentIdentity.isEmpty() || s.InstrumentSection.isEmpty()) return;
  if (ini.iniGetNumKeys(s.InstrumentSection) == 0) {
    MsgBox(QStringLiteral("Unknown instrument ") + s.InstrumentModel + QStringLiteral(" in ZERL.INI"),
           MsgButtons::Ok, MsgIcon::Critical);
    s.InstrumentSection.clear();
    return;
  }

  // Lay out the blocks: the "DataN" keys in order, then the tests and the sequences.
  DataTabArray &tabs = DataTabs();
  resetFileSlots(tabs);
  std::array<bool, kDataTabCount> diagnostic{};
  QStringList notes = s.CountNotes;
  int slot = kFirstFileSlot;
  for (; slot <= kLastFileSlot; ++slot) {
    // Byte for byte as the file holds it: the block's command goes to the instrument and its
    // conditions compare with the instrument's reply.
    const QString def = TextToByteChars(
        ini.iniGetKeyValue(s.InstrumentSection, QStringLiteral("Data") + QString::number(slot)));
    if (def.isEmpty()) break;
    const BlockDefinition b = ParseBlockDefinition(def, s.InstrumentIdentity);
    if (!b.countNote.isEmpty()) notes << b.countNote;
    if (!b.leftOut) {
      tabs[slot].Count = qint16(b.count);
      tabs[slot].MenuCode = b.command;
    }
    tabs[slot].IsOptional = b.optional;
    diagnostic[slot] = b.diagnostic;
  }
  auto addCountBlock = [&](qint16 count, const char *command, const char *what) {
    if (count <= 0) return;
    if (slot > kLastFileSlot) {
      notes << QStringLiteral("ZERL.INI lists 25 data blocks: the ") + QString::fromLatin1(what) +
                   QStringLiteral(" are not read.");
      return;
    }
    tabs[slot].MenuCode = QString::fromLatin1(command);
    tabs[slot].Count = count;
    ++slot;
  };
  addCountBlock(s.InstrumentTests, "B001", "tests");
  addCountBlock(s.InstrumentSequences, "C001", "sequences");
  int total = 0;
  for (int t = kFirstFileSlot; t <= kLastFileSlot; ++t) total += tabs[t].Count;
  if (!notes.isEmpty()) MsgBox(notes.join(QStringLiteral("\r\n")), MsgButtons::Ok, MsgIcon::Exclamation);

  WindowProgress progress(QStringLiteral("Reading"), mainWindow);
  progress.begin(total);

  CommsState &c = commsState();
  const qint16 retries = c.ActiveRetries;
  const quint32 start = GetTickMs();
  bool errors = false;
  for (int t = kFirstFileSlot; t <= kLastFileSlot; ++t) {
    DataTab &tab = tabs[t];
    const bool quiet = diagnostic[t] || tab.IsOptional;
    for (int j = 1; j <= tab.Count; ++j) {
      tab.Entries[j].clear();
      if (tab.Count > 1) tab.MenuCode = entryCommand(tab.MenuCode, j);
      c.CommandText = tab.MenuCode + QChar(ENQ);
      if (quiet) c.ActiveRetries = 0;
      qint16 device = kCurrentDeviceArg;
      // The call's own result: a refused call leaves the running exchange's in CommsError.
      const qint32 result = ZerlTransact(device);
      if (quiet) c.ActiveRetries = retries;
      // The program is ending: nothing is asked and nothing is written.
      if (result == CommsCancelled) {
        HideProgressWindow();
        return;
      }
      // A reply with control characters would become extra lines of the file, which a later
      // Set Instrument would send as commands: it counts as a failed entry.
      const bool badText = result == CommsOk && HasControlChars(c.ReplyText);
      if (result == CommsOk && !badText) {
        tab.Entries[j] = (diagnostic[t] ? QStringLiteral(";") : QString()) + tab.MenuCode +
                         c.ReplyText;
      } else if (!quiet) {
        tab.Entries[j] = tab.MenuCode + receivedForLine(c.ReplyText) +
                         QString::fromLatin1(kCommsErrorMark);
        int answer;
        if (badText) {
          answer = MsgBox(QStringLiteral("The reply to ") + tab.MenuCode +
                              QStringLiteral(" holds control characters and cannot be stored."),
                          MsgButtons::OkCancel, MsgIcon::Critical) == MsgResult::Cancel
                       ? kCancelPressed
                       : 1;
        } else {
          answer = ShowCommsErrorFor(result, false, true);
        }
        if (answer == kCancelPressed) {
          HideProgressWindow();
          return;
        }
        errors = true;
      }
      if (!progress.isShown()) return; // closed by the user: nothing is written
      progress.step();
    }
  }
  c.FileTransferMs = ElapsedMs(qint32(start));
  HideProgressWindow();
  PumpEvents();

  if (errors && MsgBox(QStringLiteral("Error(s) occurred. Do you want to save anyway?"),
                       MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::No)
    return;

  FileDialogRequest req;
  req.title = QStringLiteral("Save As");
  req.initialDir = dataPath();
  req.filter = QString::fromLatin1(kSaveDataFilter);
  req.filterIndex = 1;
  req.defaultExt = QStringLiteral("tav");
  req.overwritePrompt = true;
  const FileDialogResult chosen = dialogs().saveFile(req);
  if (!chosen.accepted || chosen.path.isEmpty()) return;

  // Written beside the target and renamed over it at the end, so a failure leaves the old file
  // as it was and never half a file.
  QSaveFile file(chosen.path);
  if (!file.open(QIODevice::WriteOnly)) {
    MsgBox(file.errorString(), MsgButtons::Ok);
    return;
  }
  storeSetting(kDataPath, QFileInfo(chosen.path).absolutePath());

  const DeviceConfig &dev = Devices()[qBound<int>(0, CurrentDevice(), kDeviceCount - 1)];
  InstrumentFileHeader h;
  h.dateTime = InstrumentFileDateTime(QDateTime::currentDateTime());
  h.comPort = dev.ComPort;
  h.busId = dev.BusId;
  h.version = GetVersionString();
  h.identity = s.InstrumentIdentity;
  const QByteArray bytes = BuildInstrumentFile(h, tabs);
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    const QString why = file.errorString();
    file.cancelWriting();
    MsgBox(why, MsgButtons::Ok);
  }
}

QString ChooseDataFile() {
  FileDialogRequest req;
  req.title = QStringLiteral("Open File");
  req.initialDir = dataPath();
  req.filter = QString::fromLatin1(kOpenDataFilter);
  req.filterIndex = qMax<int>(1, ReadInt16(GetSetting(app(), kStartup, kDefaultFileType,
                                                      QStringLiteral("1"))));
  req.defaultExt = QStringLiteral("tav");
  req.overwritePrompt = false;
  const FileDialogResult chosen = dialogs().openFile(req);
  if (!chosen.accepted || chosen.path.isEmpty()) return QString();
  storeSetting(kDefaultFileType, QString::number(chosen.filterIndex));
  storeSetting(kDataPath, QFileInfo(chosen.path).absolutePath());
  return chosen.path;
}

bool SetInstrumentFromFile(const QString &path, QWidget *mainWindow) {
  DataTabArray &tabs = DataTabs();
  resetFileSlots(tabs);
  InstrumentState &s = instrumentState();
  s.InstrumentIdentity.clear();

  QByteArray bytes;
  if (!readFileToSend(path, bytes, MsgIcon::None)) return false;
  const QStringList lines = SplitFileLines(bytes);
  const int idLine = FindIdentityLine(lines);
  if (idLine < 0) {
    MsgBox(QStringLiteral("Invalid Data File"), MsgButtons::Ok, MsgIcon::None);
    return false;
  }
  s.InstrumentIdentity = lines.at(idLine);
  ParseInstrumentIdentity();
  const QString fileModel = s.InstrumentModel;
  std::array<QString, 6> fileOptions;
  for (int i = 1; i <= 5; ++i)
    fileOptions[i] =
        s.InstrumentOptions[i].isEmpty() ? QStringLiteral("Unknown") : s.InstrumentOptions[i];

  QString groupError;
  if (!GroupDataLines(lines, idLine + 1, tabs, &groupError)) {
    MsgBox(groupError + QStringLiteral(" sending data!"), MsgButtons::Ok);
    return false;
  }

  CommsState &c = commsState();
  const quint32 start = GetTickMs();
  auto finish = [&](bool result) {
    c.FileTransferMs = ElapsedMs(qint32(start));
    return result;
  };
  IdentifyInstrument();
  if (s.InstrumentIdentity.isEmpty()) return false;

  // Made for an instrument like this one?
  QString text = QStringLiteral("Version mismatch - the data may not be compatible.\r\n\r\n");
  bool differs = false;
  if (s.InstrumentModel.mid(1, 6).toUpper() != fileModel.mid(1, 6).toUpper()) {
    differs = true;
    text += QStringLiteral("Instrument: ") + s.InstrumentModel + QStringLiteral("  ---  File: ") +
            fileModel + QStringLiteral("\r\n");
  }
  for (int i = 1; i <= 5; ++i) {
    const QString mine =
        s.InstrumentOptions[i].isEmpty() ? QStringLiteral("Unknown") : s.InstrumentOptions[i];
    if (mine == fileOptions[i]) continue;
    differs = true;
    text += QStringLiteral("Instrument: ") + mine + QStringLiteral("  ---  File: ") +
            fileOptions[i] + QStringLiteral("\r\n");
  }
  if (differs) {
    text += QStringLiteral("\r\nClick OK to continue anyway, or Cancel to abort.\r\n");
    if (CautiousMsgBox(text, MsgButtons::OkCancel, MsgIcon::Exclamation) == MsgResult::Cancel)
      return false;
  }

  // Cut the test and sequence blocks to what the instrument has. A Cancel in any of the boxes
  // cancels the send.
  bool cancelled = false;
  auto cut = [&](DataTab &tab, qint16 have, const char *what) {
    if (have <= 0 || tab.Count <= have) return;
    const QString box = QStringLiteral("File contains too many ") + QString::fromLatin1(what) +
                        QStringLiteral(".\rInstrument: ") + QString::number(have) +
                        QStringLiteral("  ---  File: ") + QString::number(tab.Count);
    if (CautiousMsgBox(box, MsgButtons::OkCancel, MsgIcon::Exclamation) == MsgResult::Cancel)
      cancelled = true;
    for (int j = have + 1; j <= tab.Count; ++j) tab.Entries[j].clear();
    tab.Count = have;
  };
  int total = 0;
  for (int t = kFirstFileSlot; t <= kLastFileSlot; ++t) {
    DataTab &tab = tabs[t];
    if (tab.MenuCode == QLatin1String("B") || tab.MenuCode == QLatin1String("b"))
      cut(tab, s.InstrumentTests, "Tests");
    else if (tab.MenuCode == QLatin1String("C") || tab.MenuCode == QLatin1String("c"))
      cut(tab, s.InstrumentSequences, "Sequences");
    total += tab.Count;
  }
  if (cancelled) return finish(false);

  // The multi-instrument sender's bar while its window is shown, else the progress window.
  QProgressBar *senderBar = progressState().SenderBar.data();
  BarProgress barProgress(senderBar);
  WindowProgress windowProgress(QStringLiteral("Setting"), mainWindow);
  ProgressSink &progress = (senderBar && senderBar->window()->isVisible())
                               ? static_cast<ProgressSink &>(barProgress)
                               : static_cast<ProgressSink &>(windowProgress);
  progress.begin(total);

  bool failed = false;
  int notSent = 0;
  QStringList controlLines;
  for (int t = kFirstFileSlot; t <= kLastFileSlot; ++t) {
    const DataTab &tab = tabs[t];
    for (int j = 1; j <= tab.Count; ++j) {
      const QString line = tab.Entries[j];
      if (line.endsWith(QChar(NAK)) && !holdsBusControl(line.chopped(1))) {
        // a refusal recorded when the instrument was read: passed over
      } else if (line.endsWith(QLatin1String(kCommsErrorMark))) {
        // an entry that could not be read holds no setting: never sent back
        ++notSent;
      } else if (holdsBusControl(line)) {
        controlLines << line;
      } else {
        c.CommandText = line + QChar(ETX);
        qint16 device = kCurrentDeviceArg;
        const qint32 result = ZerlTransact(device);
        if (result != CommsOk) {
          if (ShowCommsErrorFor(result, true, true) == kCancelPressed) return finish(false);
          failed = true;
        }
      }
      if (!progress.isShown()) return finish(false);
      progress.step();
    }
  }
  finish(true);
  QStringList notes;
  if (notSent > 0)
    notes << QString::number(notSent) +
                 QStringLiteral(" line(s) of the file were read with comms errors and were not sent.");
  if (!controlLines.isEmpty()) notes << busControlNote(controlLines);
  if (!notes.isEmpty()) {
    MsgBox(notes.join(QStringLiteral("\r\r")), MsgButtons::Ok, MsgIcon::Exclamation);
    failed = true;
  }
  return !failed;
}

void SendConfigurationFile(const QString &path) {
  AppState &a = appState();
  a.CommsBusy = true;
  QByteArray bytes;
  if (!readFileToSend(path, bytes, MsgIcon::Critical)) {
    a.CommsBusy = false;
    return;
  }
  CommsState &c = commsState();
  bool failed = false;
  QStringList controlLines;
  for (const QString &command : ConfigFileCommands(SplitFileLines(bytes))) {
    if (holdsBusControl(command)) {
      controlLines << command;
      failed = true;
      continue;
    }
    c.CommandText = command + QChar(ETX);
    qint16 device = kCurrentDeviceArg;
    const qint32 result = ZerlTransact(device);
    if (result != CommsOk) {
      failed = true;
      if (ShowCommsErrorFor(result, false, true) == kCancelPressed) break;
    }
  }
  a.CommsBusy = false;
  if (failed)
    MsgBox(QStringLiteral("Failed to send - errors occurred") +
               (controlLines.isEmpty() ? QString() : QStringLiteral("\r\r") + busControlNote(controlLines)),
           MsgButtons::Ok, MsgIcon::Critical);
  else
    MsgBox(QStringLiteral("Sent Successfully"), MsgButtons::Ok, MsgIcon::Information);
}

} // namespace zerl
