#pragma once
// What the parameter page shows for the shown tab's current entry: per box its label, text,
// tooltip, colour and state, the page caption and the button column. The window draws it.
#include "editor/EditorState.h"

#include <QString>
#include <array>

namespace zerl {

constexpr int kPageBoxes = 28;
constexpr int kBoxesPerColumn = 14;

// Back colours of the value boxes (0x00BBGGRR).
constexpr quint32 kBoxNormal = 0xFCE1CA;
constexpr quint32 kBoxMissing = 0x80C0FF;
constexpr quint32 kBoxOutOfRange = 0x0000FF;
constexpr quint32 kBoxFocus = 0x80FF80;
constexpr quint32 kPopupYellow = 0x00FFFF;

struct PageBox {
  bool exists = false;
  int slot = 0;
  QString label;
  bool labelEnabled = true;
  bool labelVisible = false;
  bool heading = false; // a NoData parameter: bold label at the box column, no box
  QString tooltip;
  QString text;
  quint32 backColour = kBoxNormal;
  bool enabled = true;
  bool visible = false;
};

struct PageModel {
  int paramCount = 0;
  std::array<PageBox, kPageBoxes> boxes;
  bool menuTagVisible = false;
  QString menuTag;
  bool pageButtonVisible = false;
  bool defDataVisible = false;
  bool deleteDataVisible = false;
  int buttonLeft = 0; // twips, in the page frame
  QString caption;
  bool copyEnabled = false;
};

// Loads the shown tab's parameters (the page loader) and works out the page. defaultButtonLeft
// is the home position of the button column.
PageModel BuildPage(int defaultButtonLeft);

// "0." and one "0" per decimal of the value's text in the user's number format; empty when the
// text has no "." (so also for every value where the decimal separator is a comma).
QString DecimalsMask(double value);
// A value in the user's number format with the decimals a mask asks for; the general format
// for an empty mask.
QString FormatWithMask(double value, const QString &mask);
// The text of a parameter's value box (outside the NO DATA state).
QString BoxText(const ParamDef &p, const QString &definition);
// The tooltip of a parameter's value box.
QString BoxTooltip(const ParamDef &p);
// Whether a value lies outside its parameter's limits (a Text by its length with its quotes).
bool ValueOutOfRange(const ParamDef &p, const QString &definition);
// An entry number padded with as many zeros as the maximum has digits.
QString PaddedEntryNumber(int value, double maximum);
// The ID text of entry `entry` of a tab (quotes included); empty for an empty entry.
QString LinkedIdText(int tab, int entry, const QString &idTag);

} // namespace zerl
