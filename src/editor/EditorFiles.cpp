#include "editor/EditorFiles.h"

#include "common/AppState.h"
#include "common/DataTab.h"
#include "common/Utilities.h"
#include "comms/DataFiles.h"
#include "editor/DataLines.h"
#include "editor/EditorState.h"
#include "editor/ParamDefs.h"
#include "editor/TemplateLauncher.h"
#include "editor/TemplateModel.h"
#include "platform/InputFiles.h"
#include "platform/AnsiText.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace zerl {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kStartup = QStringLiteral("Startup");
const QString kDescriptionHead = QStringLiteral("[Description]=");
const QString kCommentHead = QStringLiteral("[Comment]=");
constexpr quint32 kRepairOrange = 0x80C0FF;

QString setting(const char *key, const QString &fallback) {
  return GetSetting(appState().SettingsAppName, kStartup, QString::fromLatin1(key), fallback);
}
void saveSetting(const char *key, const QString &value) {
  SaveSetting(appState().SettingsAppName, kStartup, QString::fromLatin1(key), value);
}
QString dataPath() { return setting("Data Path", GetMyDocumentsPath()); }

bool isTabsDiagnosticCode(const QString &code) {
  for (const TemplateDefinition &d : SectionDefinitions(QStringLiteral("Tabs")))
    if (d.field(2) == QLatin1String("Diagnostic") && d.field(1) == code) return true;
  return false;
}

// A data line goes to the first tab it fits; false when none does.
bool placeDataLine(const QString &line, bool fromDiagnosticComment) {
  const QString head = line.left(4);
  const int tabs = std::min<int>(editorState().TabCount, kDataTabCount);
  for (int t = 1; t < tabs; ++t) {
    DataTab &tab = DataTabs()[t];
    if (tab.MenuCode.size() == 1) {
      if (line[0] != tab.MenuCode[0]) continue;
      // The entries hold 1..999: a head whose number is not one of them has no place.
      bool found = false;
      const double n = ReadLeadingNumber(line.mid(1, 3), &found);
      const QString digits = line.mid(1, 3);
      if (!found || digits.size() != 3 || n != std::trunc(n) || n < 1 || n > kMaxEntries)
        return false;
      tab.Entries[int(n)] = line;
      if (tab.Count < n) tab.Count = qint16(n);
      return true;
    }
    if (tab.MenuCode.size() > 1 && tab.MenuCode == head) {
      tab.Entries[0] = line;
      tab.IsDiagnostic = fromDiagnosticComment;
      return true;
    }
  }
  return false;
}

// The instrument line: quotes the name, runs the template program and loads its template.
// False when the reading must end.
bool takeInstrumentLine(const QString &line) {
  EditorState &st = editorState();
  QString l = line;
  if (!GetTaggedValue(l, QLatin1Char('a'), 1).startsWith(QLatin1Char('"'))) {
    l.replace(QLatin1Char('a'), QStringLiteral("a\""));
    l.replace(QLatin1Char('b'), QStringLiteral("\"b"));
  }
  st.InstrumentLine = l;
  const QStringList args = PatternistArguments(l, st.LanguageTag, appState().ConfigMode);
  st.InfoLine = QStringLiteral("Creating Template...");
  st.view().infoLineChanged();
  st.view().setWorking(true);
  const bool ok = RunPatternist(args);
  st.view().setWorking(false);
  st.InfoLine.clear(); // no template is being created any more, whatever the outcome
  st.view().infoLineChanged();
  if (!ok) {
    MsgBox(QStringLiteral("Could not launch the patternist"), MsgButtons::Ok, MsgIcon::Critical);
    return false;
  }
  ReportPatternistResult();
  appState().TemplateFile = GetPatternistFileName();
  if (appState().TemplateFile.isEmpty()) return false;
  LoadTemplate(appState().TemplateFile);
  return true;
}

// Every entry of every tab slot emptied.
void clearEntries() {
  for (int t = 1; t < kDataTabCount; ++t)
    for (QString &e : DataTabs()[t].Entries)
      e.clear();
}

void writeLine(QByteArray &out, const QString &line) {
  out += TextToAnsi(line);
  out += "\r\n";
}

} // namespace

QString LanguageTagFor(const QString &setting) {
  static const char *tags[] = {"L_E", "L_F", "L_G", "L_I", "L_S", "L_P", "L_C"};
  bool found = false;
  const double v = ReadLeadingNumber(setting, &found);
  if (!found) return QString();
  const int n = ToInt16(v);
  if (n < 1 || n > 7) return QString();
  return QString::fromLatin1(tags[n - 1]);
}

QString EditorCaption(const QString &path) {
  QString caption = QStringLiteral("Zerl Utility Editor v") + GetVersionString();
  if (!path.isEmpty()) {
    // The name after the last folder separator, whichever kind the path uses.
    const qsizetype cut =
        std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    caption += QStringLiteral(" : ") + path.mid(cut + 1);
  }
  return caption;
}

void SetEditorCaption(const QString &path) {
  editorState().Caption = EditorCaption(path);
  editorState().view().captionChanged();
}

QString CompleteInstrumentLine(QString &line) {
  const QString templateLine = TemplateValue(QStringLiteral("Zerl"), QStringLiteral("Version"));
  if (line.isEmpty()) {
    line = templateLine;
    return line;
  }
  auto complete = [&](char from, char to) {
    for (char c = from; c <= to; ++c) {
      const QChar tag = QLatin1Char(c);
      if (!GetTaggedValue(line, tag, 1).isEmpty()) continue;
      const QString v = GetTaggedValue(templateLine, tag, 1);
      if (!v.isEmpty()) line += tag + v;
    }
  };
  complete('A', 'Z');
  complete('a', 'z');
  return line;
}

void KeepCommentLine(const QString &line) {
  auto &kept = editorState().CommentLines;
  if (line == QLatin1String("CLR")) {
    for (QString &s : kept)
      s.clear();
    return;
  }
  for (int i = 1; i <= kCommentSlots; ++i)
    if (kept[i].isEmpty()) {
      kept[i] = line;
      return;
    }
}

void ClearAllData() {
  EditorState &st = editorState();
  st.EntryEmpty = true;
  ForgetLoadedPage();
  st.RepairLog.clear();
  st.view().repairLogShown(false, 0);
  st.Description.clear();
  st.CommentsRtf.clear();
  st.view().headerTextsChanged();
  st.InstrumentLine.clear();
  for (int t = 1; t < kDataTabCount; ++t) {
    DataTab &tab = DataTabs()[t];
    const int last = std::clamp<int>(tab.Count, 0, kMaxEntries);
    for (int e = 0; e <= last; ++e)
      tab.Entries[e].clear();
  }
}

QString BuildInfoLine() {
  const EditorState &st = editorState();
  const QString &line = st.InstrumentLine;
  QString info = QStringLiteral("Instrument: ");
  const QString name = EntryTagValue(line, QStringLiteral("a"));
  if (!name.isEmpty()) info += name.mid(1, name.size() - 2);
  const QString guiTag = TemplateValue(QStringLiteral("General"), QStringLiteral("GUIver"));
  if (!guiTag.isEmpty()) {
    const QString v = EntryTagValue(line, guiTag);
    if (!v.isEmpty()) info += QStringLiteral(", GUI: ") + StripQuotes(v);
  }
  const QString serialTag = TemplateValue(QStringLiteral("General"), QStringLiteral("SerialNo"));
  if (!serialTag.isEmpty()) {
    const QString v = EntryTagValue(line, serialTag);
    if (!v.isEmpty() && v != QLatin1String("0"))
      info += QStringLiteral(", Serial No: ") +
              QStringLiteral("%1").arg(qint64(ToInt32(ReadLeadingNumber(StripQuotes(v)))), 7, 10,
                                       QLatin1Char('0'));
  }
  info += QLatin1Char('\r') + QStringLiteral("Template: ") +
          TemplateValue(QStringLiteral("Zerl"), QStringLiteral("Description"));
  return info;
}

void StoreShownPage() {
  const EditorState &st = editorState();
  if (st.ShownTab <= 0 || st.TemplateInvalid) return;
  if (const DataTab *tab = TabAt(st.ShownTab)) storeData(tab->Section);
}

std::optional<MsgResult> AskSaveChanges(int mode) {
  if (!editorState().DataChanged) return std::nullopt;
  const MsgButtons buttons = (mode == 2 || mode == 3) ? MsgButtons::YesNo : MsgButtons::YesNoCancel;
  const MsgResult r =
      MsgBox(QStringLiteral("Do you want to save your changes first?"), buttons, MsgIcon::Question);
  if (r == MsgResult::Yes) {
    bool failed = false;
    SaveDataFile(&failed);
    // The user asked for the edits to be kept and the file could not take them: the operation
    // that asked does not go on to drop them.
    if (failed && buttons == MsgButtons::YesNoCancel) return MsgResult::Cancel;
  }
  return r;
}

void OpenDataFile() {
  const auto answer = AskSaveChanges(1);
  if (answer && *answer == MsgResult::Cancel) return;
  AppState &app = appState();
  QString path;
  if (!app.PendingDataFile.isEmpty()) {
    path = app.PendingDataFile;
    app.PendingDataFile.clear();
    saveSetting("Data Path", QDir::currentPath());
  } else {
    FileDialogRequest r;
    r.title = QStringLiteral("Select Data File");
    r.filter =
        QStringLiteral("Data files (*.tav)|*.tav|Old data files (*.txt)|*.txt|All files (*.*)|*.*");
    r.filterIndex = ReadInt16(setting("DefaultFileType", QStringLiteral("1")));
    r.initialDir = dataPath();
    r.overwritePrompt = false;
    const FileDialogResult res = dialogs().openFile(r);
    // The filter in force when the dialog closed, whether a file was chosen or not.
    saveSetting("DefaultFileType", QString::number(res.filterIndex));
    if (!res.accepted || res.path.isEmpty()) return;
    path = res.path;
    saveSetting("Data Path", QFileInfo(path).absolutePath());
  }
  OpenDataFileAt(path);
}

void OpenDataFileAt(const QString &path) {
  EditorState &st = editorState();
  st.DataFilePath = path;
  SetEditorCaption(path);
  ClearAllData();
  st.view().copyBoxesReset();
  ResetTabStrip();
  KeepCommentLine(QStringLiteral("CLR"));
  // The template of the file before is not this file's: until the instrument line has brought
  // one, there is nothing to save, export or check.
  st.TemplateInvalid = true;
  st.view().templateLoaded();
  // Nor does the information line describe the file before any more.
  st.InfoLine.clear();
  st.view().infoLineChanged();

  InputFileCheck check = InputFileCheck::CannotOpen;
  const std::optional<QByteArray> bytes = ReadInputFile(path, &check);
  if (!bytes) {
    const QString why = InputFileProblem(path, check);
    MsgBox(why.isEmpty() ? QStringLiteral("Invalid File Name") : why, MsgButtons::Ok,
           MsgIcon::Critical);
    return;
  }
  const QStringList lines = SplitFileLines(*bytes);


  QString description, comments;
  bool haveInstrument = false;
  // The data lines and ";" lines in file order, placed once the file's own template is loaded.
  QStringList linesRead;
  bool templateForFile = false;
  auto placeLine = [&](QString line) {
    bool fromDiagnostic = false;
    if (line.startsWith(QLatin1Char(';'))) {
      if (!(appState().ConfigMode && isTabsDiagnosticCode(line.mid(1, 4)))) return;
      line.remove(0, 1);
      fromDiagnostic = true;
      if (line.isEmpty() || !IsLetterOrSymbol(line.left(1))) return;
    }
    if (!placeDataLine(line, fromDiagnostic))
      st.RepairLog += QStringLiteral("Unsupported data in file:") + line.left(4) + kCrLf;
  };
  // What was read stays shown, also when the reading ends early.
  auto showHeaderTexts = [&] {
    st.Description = description;
    st.CommentsRtf = comments;
    st.view().headerTextsUnlocked();
    st.view().headerTextsChanged();
  };
  for (const QString &raw : lines) {
    // Shown as the text its bytes stand for; the file is written back in the same bytes.
    QString line = ByteCharsToText(raw);
    if (line.startsWith(kDescriptionHead)) {
      description = line.mid(kDescriptionHead.size());
      continue;
    }
    if (line.startsWith(kCommentHead)) {
      comments += line.mid(kCommentHead.size()) + kCrLf;
      continue;
    }
    if (line.startsWith(QLatin1Char(';'))) {
      KeepCommentLine(line);
      linesRead << line;
      if (templateForFile) placeLine(line);
      continue;
    }
    if (line.isEmpty()) continue;
    if (line[0] == QLatin1Char('I')) {
      haveInstrument = true;
      if (!takeInstrumentLine(line)) {
        showHeaderTexts();
        return;
      }
      // Every data line read so far goes to this template's tabs, not to those of the template
      // that was loaded when it was read.
      templateForFile = !st.TemplateInvalid;
      if (templateForFile) {
        clearEntries();
        st.RepairLog.clear();
        for (const QString &l : linesRead)
          placeLine(l);
      }
      continue;
    }
    if (!IsLetterOrSymbol(line.left(1))) continue;
    linesRead << line;
    if (templateForFile) placeLine(line);
  }

  showHeaderTexts();
  if (!haveInstrument) {
    MsgBox(QStringLiteral("Incompatible data file."), MsgButtons::Ok, MsgIcon::Critical);
    return;
  }
  if (!st.RepairLog.isEmpty()) st.view().repairLogShown(true, kRepairOrange);
  st.InfoLine = BuildInfoLine();
  st.view().infoLineChanged();
  RefreshAllScales();
  PumpEvents();
  st.DataChanged = false;
}

void NewDataFile() {
  EditorState &st = editorState();
  StoreShownPage();
  const auto answer = AskSaveChanges(1);
  if (answer && *answer == MsgResult::Cancel) return;
  st.view().setWorking(true);
  const bool ok = RunPatternist(QStringList());
  st.view().setWorking(false);
  if (!ok) {
    MsgBox(QStringLiteral("Could not launch the patternist"), MsgButtons::Ok, MsgIcon::Critical);
    return;
  }
  ReportPatternistResult();
  appState().TemplateFile = GetPatternistFileName();
  if (appState().TemplateFile.isEmpty()) return;
  SetEditorCaption(QString());
  ClearAllData();
  LoadTemplate(appState().TemplateFile);
  if (st.TemplateInvalid) {
    st.DataChanged = false;
  } else {
    st.InstrumentLine = TemplateValue(QStringLiteral("Zerl"), QStringLiteral("Version"));
    st.view().copyBoxesReset();
    for (int t = 0; t < st.TabCount && t < kDataTabCount; ++t)
      if (st.Tabs[t].Enabled) SetDefaultData(t);
    RefreshAllScales();
    st.view().headerTextsUnlocked();
    st.InfoLine = TemplateValue(QStringLiteral("Zerl"), QStringLiteral("Description"));
    st.view().infoLineChanged();
    KeepCommentLine(QStringLiteral("CLR"));
  }
  st.view().showHeaderTab();
}

QByteArray BuildEditorFile() {
  EditorState &st = editorState();
  QByteArray out;
  writeLine(out, QStringLiteral(";Zerl Editor v") + GetVersionString());
  // One line each: a line break inside would start a line of another kind.
  QString description = st.Description;
  description.replace(QLatin1Char('\r'), QLatin1Char(' '))
      .replace(QLatin1Char('\n'), QLatin1Char(' '));
  writeLine(out, kDescriptionHead + description);
  QString rtf = st.CommentsRtf;
  rtf.replace(kCrLf, QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  for (const QString &piece : rtf.split(QLatin1Char('\n')))
    writeLine(out, kCommentHead + piece);
  CompleteInstrumentLine(st.InstrumentLine);
  writeLine(out, st.InstrumentLine);
  for (int i = 1; i <= kCommentLinesSaved; ++i)
    if (!st.CommentLines[i].isEmpty()) writeLine(out, st.CommentLines[i]);
  for (int t = 1; t < kDataTabCount; ++t) {
    const DataTab &tab = DataTabs()[t];
    if (tab.Count == 0 && !tab.IsDiagnostic && tab.Entries[0].size() > 4)
      writeLine(out, tab.Entries[0]);
  }
  for (int t = 1; t < kDataTabCount; ++t) {
    const DataTab &tab = DataTabs()[t];
    for (int e = 1; e <= tab.Count && e <= kMaxEntries; ++e)
      if (tab.Entries[e].size() > 4) writeLine(out, tab.Entries[e]);
  }
  return out;
}

bool WriteDataFile(const QString &path, QString *error) {
  const QByteArray bytes = BuildEditorFile();
  // Written beside the old file and put in its place only when complete.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    if (error) *error = f.errorString();
    return false;
  }
  return true;
}

bool SaveDataFile(bool *writeFailed) {
  EditorState &st = editorState();
  if (writeFailed) *writeFailed = false;
  if (st.TemplateInvalid) {
    MsgBox(QStringLiteral("No data to save"), MsgButtons::Ok, MsgIcon::Exclamation);
    return false;
  }
  StoreShownPage();
  st.view().collectHeaderTexts();
  FileDialogRequest r;
  r.title = QStringLiteral("Save Data File");
  r.filter = QStringLiteral("Data files (*.tav;*.txt) |*.tav;*.txt");
  r.initialDir = dataPath();
  r.fileName = st.DataFilePath;
  r.overwritePrompt = true;
  const FileDialogResult res = dialogs().saveFile(r);
  if (!res.accepted || res.path.isEmpty()) return false;
  st.DataFilePath = res.path;
  saveSetting("Data Path", QFileInfo(res.path).absolutePath());
  SetEditorCaption(res.path);
  QString error;
  if (!WriteDataFile(res.path, &error)) {
    if (writeFailed) *writeFailed = true;
    MsgBox(QStringLiteral("Could not save ") + res.path + kCrLf + error, MsgButtons::Ok,
           MsgIcon::Critical);
    return false;
  }
  st.DataChanged = false;
  return true;
}

bool AcceptsDroppedFiles(const QStringList &paths) {
  return paths.size() == 1 && paths.first().toLower().endsWith(QLatin1String(".tav"));
}

} // namespace zerl
