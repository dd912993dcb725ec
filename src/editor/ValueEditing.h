#pragma once
// The value editors' logic: the option list of Select, List and IdList parameters, picking an
// option, the binary digits, the time picker and the check of a typed value.
#include "editor/EditorState.h"

#include <QList>
#include <QString>

namespace zerl {

struct OptionItem {
  QString text;
  int data = 0; // Select: option number; List: the pair's value; IdList: the entry number
};

// The items of the option list of parameter slot k (empty for other types).
QList<OptionItem> OptionItems(int k);
// The index of the item whose data is the parameter's value; -1 when none.
int SelectedOptionIndex(const QList<OptionItem> &items, const DataValue &value);

// A pick in the option list. False when the value did not change. Otherwise the value is set,
// the page stored and, for a scale selector of the shown tab, the dependent values rescaled.
bool PickListValue(int k, int data);

// Flips digit j of a Bin4/Bin8 parameter; the new value.
int ToggleBinaryDigit(int k, int j);

// The user set the time picker to `seconds`: a time outside the limits is brought to the
// nearer limit (with the critical box naming them). The value that was taken.
qint32 TimePickerChanged(int k, qint32 seconds);

struct ValidateResult {
  bool ok = true;      // the box may be left
  bool checked = true; // false: nothing was checked (the box stays as it is)
  QString text;        // what the box shows now
};
// Checks the text typed into the box of parameter slot k. When the result is ok and checked,
// the shown page has been stored.
ValidateResult ValidateBox(int k, const QString &text);

} // namespace zerl
