#pragma once
// The user's regional number separators, from the numeric locale (LC_ALL, LC_NUMERIC, LANG at
// start-up; QLocale::setDefault overrides it, which is how tests force a comma locale).
#include <QString>

namespace zerl {

// The decimal symbol of the locale, "." when the locale gives none.
QString regionalDecimalSymbol();
// ";" where the decimal symbol is ",", else ",".
QString regionalListSeparator();

} // namespace zerl
