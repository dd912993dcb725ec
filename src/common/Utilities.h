#pragma once
// Small shared text, CSV, argument and clock helpers.
#include <QString>

#include "platform/Pump.h" // GetTickMs, ElapsedMs

namespace zerl {

QString GetTaggedValue(const QString &text, QChar tag, int start = 1); // start is 1-based
qint16 CountCommaFields(const QString &text);
QString GetCsvField(const QString &text, int fieldNumber, bool keepQuotes);
// Fields 1 to count at once, each as GetCsvField gives it.
void GetCsvFields(const QString &text, QString *fields, int count, bool keepQuotes);
QString LookupOrderedListLabel(const QString &list, qint16 value);
bool IsLetterOrSymbol(const QString &text);
void LoadCsvSeparators();
QString ReplyToCsv(const QString &text);
QString LocaliseCsvText(const QString &text);
QString GetVersionString();
void SplitArguments(const QString &text); // fills appState().CommandArgs / CommandArgCount
QString StripQuotes(const QString &text);
QString AddQuotes(const QString &text);
QString GetMyDocumentsPath();

} // namespace zerl
