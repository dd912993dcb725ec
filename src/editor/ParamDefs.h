#pragma once
// The page loader: a template section and the current entry of its tab become ParamDefs.
#include "editor/EditorState.h"

#include <QString>

namespace zerl {

// Fills ParamDefs for the tab of `section` and its current entry and sets EntryEmpty. False when
// the section cannot be loaded (the template is then marked invalid).
bool LoadParamDefs(const QString &section);
// The limits of Lookup parameter k.
void ResolveLookupLimits(int k, const QString &definition);
// Replaces the current entry of tab `tab` by a line of the template's default values.
void SetDefaultData(int tab);
// Whether a List definition names the value as one of its pairs' values. Such a value is never
// out of range, whatever the limits count.
bool ListOffersValue(const QString &definition, double value);
// The text without its quotes, shortened to maxLength, quoted again; also left in `value`.
QString FitTextToLength(QString &value, int maxLength);

} // namespace zerl
