#pragma once
// The editor's outputs besides the data file: the CSV export of every entry and the printout
// of the shown tab.
#include <QByteArray>
#include <QList>
#include <QString>

class QPrinter;

namespace zerl {

// The CSV text: a header line, then one line per non-empty entry of each enabled tab, with a
// fixed column per tag (a..z, A..Z, # $ % &).
QByteArray BuildCsvExport();
// The Export button: the save dialog, then the file. False when nothing was written.
bool ExportCsvFile();

struct PrintLine {
  QString label;
  QString value;
  bool bold = false;
};
// The printout of the shown tab, from ParamDefs as the page last loaded them, or of the header
// page (description, comments in plain text, the information line).
QList<PrintLine> PrintLinesForShownTab(const QString &commentsPlainText);
// Prints the lines on a printer: the labels at the left, values from the width of twenty "M"s.
// False, with the printer's name and the failure in `error`, when printing failed.
bool PrintLines(QPrinter &printer, const QList<PrintLine> &lines, QString *error);

} // namespace zerl
