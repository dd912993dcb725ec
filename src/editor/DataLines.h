#pragma once
// Data lines: composing an entry from ParamDefs, the text form of numbers, binary digits.
#include "editor/EditorState.h"

#include <QString>

namespace zerl {

// Rebuilds the entry that ParamDefs were loaded from, when they were loaded for the section's
// tab (nothing in the NO DATA state, nothing when they describe another tab's entry).
void storeData(const QString &section);
// Puts the line head in front of `data` and stores it as the current entry of the section's tab.
void storeZerlCommand(const QString &section, const QString &data);
// The entry that ParamDefs describe was replaced or emptied without them: they are stored
// nowhere until the page is loaded again.
void ForgetLoadedPage();
// The text form of a number in a data line: "." as the point whatever the locale, never an
// exponent (an "E" would read as a tag), whole numbers without a fraction, otherwise one to six
// decimals.
QString FormatDataNumber(float value);
QString FormatDataNumber(double value);
QString FormatDataNumber(const DataValue &value);
// The n lowest bits of a byte, least significant first, "1"/"0" separated by blanks.
QString BitsToText(quint8 value, int n);
// A number in the user's own number format (the repair log, the page).
QString UserNumberText(double value);

} // namespace zerl
