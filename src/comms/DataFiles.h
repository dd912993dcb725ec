#pragma once
// The data file (".tav", older ".txt") and configuration file (".tavc") formats as the bus side
// reads and writes them.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "common/DataTab.h"

namespace zerl {

constexpr int kFirstFileSlot = 1;
constexpr int kLastFileSlot = 25;

// Lines of a file in the 8-bit character set (byte n is U+00nn). CR LF, LF and CR alone each
// end a line; an end of file right after a line end adds no empty line.
QStringList SplitFileLines(const QByteArray &bytes);

// True when text holds a character below blank: such a text cannot stand as one line.
bool HasControlChars(const QString &text);

// Index of the identity line (the first line beginning "I000a" longer than 9 characters), or -1.
int FindIdentityLine(const QStringList &lines);

// Groups the data lines from index `from` on into slots 1..25 of tabs, by first character in
// the order of first appearance; other lines are passed over, a 26th character is dropped.
// The slots are reset first. False, with error set, when one character has more than 999 lines.
bool GroupDataLines(const QStringList &lines, int from, DataTabArray &tabs, QString *error);

// The setting commands of a configuration file: every line that is not empty and does not begin
// with ";" or "[", unchanged (a leading blank is kept).
QStringList ConfigFileCommands(const QStringList &lines);

// The trailer that marks an entry whose query failed when the instrument was read.
inline const char *kCommsErrorMark = " Comms Error!";
// A line the sender must not send: a refusal (ends in NAK) or an entry read with a comms error.
bool IsFailedEntryLine(const QString &line);
// The number of lines of slots 1..25 that carry the error mark.
int CountCommsErrorLines(const DataTabArray &tabs);

// What the instrument reader writes before the entries.
struct InstrumentFileHeader {
  QString dateTime; // the system's short date, two blanks, the system's time
  qint16 comPort = 1;
  qint16 busId = 1;
  QString version;  // "3.1.27"
  QString identity; // "I000" + the identity reply
};

// The date and time text of the first comment line, in the system's formats.
QString InstrumentFileDateTime(const QDateTime &when);

// The whole data file: header lines, then for each slot 1..25 its entries 1..Count up to the
// first empty one. Every line ends in CR LF.
QByteArray BuildInstrumentFile(const InstrumentFileHeader &header, const DataTabArray &tabs);

} // namespace zerl
