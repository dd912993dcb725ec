#pragma once
// The template model: loading a template INI into the tabs and scale links, finding tabs,
// refreshing applied scales and evaluating condition lists.
#include "editor/EditorState.h"

#include <QString>
#include <array>
#include <optional>
#include <utility>

namespace zerl {

// The value of a tag in a data line (or the instrument line), searched after its four-character
// head: a quoted text with its quotes, or the characters up to the next tag character; empty
// when absent or when the tag is not one character.
QString EntryTagValue(const QString &line, const QString &tag);
// The fields of one data line found in one pass, for reading many of its tags; the same values
// as EntryTagValue.
class LineTags {
public:
  explicit LineTags(const QString &line);
  QString value(const QString &tag) const;

private:
  QString m_line;
  std::array<std::pair<int, int>, 128> m_spans; // start, length; start -1 when absent
};
// Replaces the value of the tag's field (as EntryTagValue finds it); false when absent.
bool ReplaceEntryTagValue(QString &line, const QString &tag, const QString &value);
// A whole number as 16-bit integer: blanks around it allowed, a fraction rounded half to even.
// Empty when the text is not a number or does not fit.
std::optional<qint16> ReadWholeNumber(const QString &text);
// A decimal number with "." (its leading number, 0 when none) in single precision.
float ReadSingle(const QString &text);

// Placement of the strip for n visible tabs.
TabStripLayout TabStripLayoutFor(int visibleTabs);
// Whether a template that asks for version `required` may be used by program version `program`
// (both "major.minor", compared as decimal numbers).
bool TemplateVersionAccepted(const QString &required, const QString &program);
// The program's own version as "major.minor".
QString ProgramMajorMinor();

// Reads of the loaded template (TemplateIni), each made once per template.
// The keys of a section in file order.
const QList<TemplateDefinition> &SectionDefinitions(const QString &section);
int TemplateKeyCount(const QString &section);
// The value of a key named by text (the first key line that begins with it); empty when none.
QString TemplateValue(const QString &section, const QString &key);
// Entry `ordinal` (from 1) of a section; an empty definition when there is none.
const TemplateDefinition &TemplateEntry(const QString &section, int ordinal);
// Drops what was read of the previous template.
void ForgetTemplateReads();

// Loads the template and builds the tabs; false when the template is unusable (TemplateInvalid).
bool LoadTemplate(const QString &path);
void ResetTabStrip();
// The first tab whose section is exactly `section`; TabCount (with the template error box) when
// there is none.
qint16 FindTabIndex(const QString &section);
// The tab at an index, or nullptr past the template's tabs.
DataTab *TabAt(int index);
// The current entry of a tab; empty past the template's tabs.
QString CurrentEntryOf(int index);
void RefreshAllScales();
void RefreshTabScales();
bool EvalCondition(const QString &list);

} // namespace zerl
