#pragma once
// The editor's data files: open (with the template program choosing the template), new from a
// template, save, the unsaved-changes question, the instrument line and the kept comment lines.
#include "platform/Dialogs.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace zerl {

constexpr int kCommentSlots = 15;
constexpr int kCommentLinesSaved = 10;

// The setting "EditLanguage": 1..7 give "L_E" .. "L_C", anything else no tag.
QString LanguageTagFor(const QString &setting);
// "Zerl Utility Editor v" + version, then " : " + the file's name when there is a path.
QString EditorCaption(const QString &path);
void SetEditorCaption(const QString &path);

// Appends the tags of the template's [Zerl] "Version" line that the line lacks (A to Z, then a
// to z); an empty line becomes the template line. The result is also left in `line`.
QString CompleteInstrumentLine(QString &line);
// Keeps a ";" line in the first free slot; "CLR" empties them all.
void KeepCommentLine(const QString &line);
// Empties the data: entries, instrument line, description, comments and the repair log.
void ClearAllData();
// The information line after Open.
QString BuildInfoLine();

// Stores the shown data tab's page into its entry.
void StoreShownPage();

// The save question when data changed; nothing (no question) when they did not. mode 2 and 3
// (the session ends) offer only Yes and No. Yes saves first; when that save cannot write the
// file the answer becomes Cancel (except at a session's end), so the edits are not dropped.
std::optional<MsgResult> AskSaveChanges(int mode);

// Open: the pending file, or the file chosen in the open dialog.
void OpenDataFile();
// Reads a data file into the editor (the template program is run for its instrument line).
void OpenDataFileAt(const QString &path);
void NewDataFile();
// False when nothing was written (no template, dialog cancelled, write failed). writeFailed,
// when given, tells a file that could not be written from a save the user did not go through.
bool SaveDataFile(bool *writeFailed = nullptr);
// Writes the data file to a path; the old file stays whole when writing fails. The completed
// instrument line replaces InstrumentLine.
bool WriteDataFile(const QString &path, QString *error);
// The file's bytes, in the editor's order of lines.
QByteArray BuildEditorFile();

// The drop rule: one file whose name ends in ".tav" (any case).
bool AcceptsDroppedFiles(const QStringList &paths);

} // namespace zerl
