#pragma once
// How the program reads numbers and truth values typed into boxes or kept as settings:
// the leading number of the text, "." as the decimal point, never the locale.
#include <QString>

namespace zerl {

// Leading blanks skipped, optional sign, digits with an optional "." and exponent, up to the
// first other character. A text without a number reads 0. *found tells whether a number was
// there at all.
double ReadLeadingNumber(const QString &text, bool *found = nullptr);
double ReadLeadingNumber(QStringView text, bool *found = nullptr);
// Conversion to whole numbers: halves round to the even neighbour, out-of-range values clamp.
qint16 ToInt16(double v);
qint32 ToInt32(double v);
inline qint16 ReadInt16(const QString &t) { return ToInt16(ReadLeadingNumber(t)); }
inline qint32 ReadInt32(const QString &t) { return ToInt32(ReadLeadingNumber(t)); }
// "True"/"False" in any case, or a number, non-zero being true; anything else is fallback.
bool ReadTruth(const QString &text, bool fallback = false);
// Number text with "." whatever the locale, without exponent and without trailing zeros.
QString NumberText(double v, int maxDecimals = 6);

} // namespace zerl
