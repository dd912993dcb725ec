/*
 * Loads a template section together with the current entry of its tab into the shared ParamDefs,
 * which the page and the rescaling then read. LoadParamDefs first looks for fields the template
 * does not know, then gives each slot its type, limits and value, and finally applies the skip
 * conditions. In repair mode it also moves faulty values to permitted ones and adds lines to
 * RepairLog, but it does not store the corrected line itself. SetDefaultData works the other way,
 * building a line from the template's defaults and storing it.
 */
#include "editor/ParamDefs.h"

#include "common/Utilities.h"
#include "editor/DataLines.h"
#include "editor/TemplateModel.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"

#include <cmath>
#include <vector>

namespace zerl {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString field(const QString &definition, int n) { return GetCsvField(definition, n, false); }

// " 000:": the entry number of a repair-log line.
QString entryMask(int entry) { return QStringLiteral(" %1:").arg(entry, 3, 10, QLatin1Char('0')); }

// A field as the data-line check sees it: a tag character, then a run of digits and points,
// then a double-quoted text, the last two each optional (the tag's "value" is both together).
struct DataField {
  // tag and value are offsets into the scanned text, and length counts the characters of the
  // value, quotes included.
  int tag, value, length;
};

// For A12.5B"x y" the result is A with 12.5 and B with "x y". Letters inside a closed quoted text
// are stepped over, so they are not taken for tags.
std::vector<DataField> dataFields(const QString &data) {
  std::vector<DataField> fields;
  const int n = int(data.size());
  int p = 0;
  while (p < n) {
    const ushort c = data[p].unicode();
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '#' && c <= '*'))) {
      ++p;
      continue;
    }
    int j = p + 1;
    while (j < n &&
           ((data[j].unicode() >= '0' && data[j].unicode() <= '9') || data[j] == QLatin1Char('.')))
      ++j;
    if (j < n && data[j] == QLatin1Char('"')) {
      // Without a closing quote the value ends before the opening one, and the scan goes on with
      // the characters behind it.
      const int close = int(data.indexOf(QLatin1Char('"'), j + 1));
      if (close >= 0) j = close + 1;
    }
    fields.push_back({p, p + 1, j - p - 1});
    p = j;
  }
  return fields;
}

// The [Skip2] and [Skip3] lists of a section's keys, looked up once per template.
const TemplateSectionReads &conditionsOf(const QString &section) {
  const QList<TemplateDefinition> &defs = SectionDefinitions(section);
  TemplateSectionReads &r = editorState().TemplateReads[section];
  // One element is appended per key, empty ones included, so index k of both lists matches
  // definition k. The flag keeps a second call from appending them all again.
  if (!r.HaveConditions) {
    for (const TemplateDefinition &d : defs) {
      const QString key = section + QLatin1Char('_') + d.Name;
      r.Skip2 << TemplateValue(QStringLiteral("Skip2"), key);
      r.Skip3 << TemplateValue(QStringLiteral("Skip3"), key);
    }
    r.HaveConditions = true;
  }
  return r;
}

QString logText(const DataValue &v) { return v.IsText ? v.Text : UserNumberText(v.Number); }

// Field 3 names a tab and field 4 a tag; the number stored there picks the row of the scale
// section in field 5 that supplies limits and units.
void applyScaleLimits(ParamDef &p, const TemplateDefinition &d) {
  const QString scaleSection = d.field(5);
  QString sv = EntryTagValue(CurrentEntryOf(FindTabIndex(d.field(3))), d.field(4));
  if (sv.isEmpty()) sv = QStringLiteral("0");
  int s = ReadWholeNumber(sv).value_or(0);
  // Selectors count from 0 and TemplateEntry from 1, so a 2 reads entry 3. A negative or too large
  // selector falls back to the first row.
  if (s < 0 || s >= TemplateKeyCount(scaleSection)) s = 0;
  const TemplateDefinition &entry = TemplateEntry(scaleSection, s + 1);
  // The message does not stop the load: the limits are then read from the empty entry.
  if (entry.Definition.isEmpty())
    MsgBox(QStringLiteral("Error in template file: ") + scaleSection + QLatin1Char(' ') +
           d.Definition);
  p.ParamMin = ReadSingle(entry.field(1));
  p.ParamMax = ReadSingle(entry.field(2));
  p.ParamUnits = entry.Name;
  // A row named by a single digit marks a decimal scale: its name is then not shown as units, and
  // values take the decimals of the maximum.
  p.IsDecimalScale = entry.Name.size() == 1 && entry.Name[0] >= QLatin1Char('0') &&
                     entry.Name[0] <= QLatin1Char('9');
}

} // namespace

void ResolveLookupLimits(int k, const QString &definition) {
  if (k < 0 || k >= kParamSlots) return;
  ParamDef &p = editorState().ParamDefs[k];
  const QString lookupSection = field(definition, 5);
  // An absent, unreadable or out-of-range selector takes the first row, as a Scale does.
  int r = ReadWholeNumber(EntryTagValue(CurrentEntryOf(FindTabIndex(field(definition, 3))),
                                        field(definition, 4)))
              .value_or(0);
  if (r < 0 || r >= TemplateKeyCount(lookupSection)) r = 0;
  const TemplateDefinition &row = TemplateEntry(lookupSection, r + 1);
  // The row holds no limits itself. It names a tab and two tags, and the minimum and maximum are
  // the values of those tags in that tab's current entry.
  const QString entry = CurrentEntryOf(FindTabIndex(row.field(1)));
  p.ParamMin = ReadSingle(EntryTagValue(entry, row.field(2)));
  p.ParamMax = ReadSingle(EntryTagValue(entry, row.field(3)));
  // From here on the parameter is handled as an Enter with these limits.
  p.ParamType = TypeEnter;
}

bool LoadParamDefs(const QString &section) {
  EditorState &st = editorState();
  if (st.TemplateInvalid) return false;
  // All slots are cleared, not just those of this section, because the code below only ever
  // switches these flags on.
  for (ParamDef &p : st.ParamDefs) {
    p.IsDisabled = false;
    p.IsMissing = false;
  }

  const qint16 t = FindTabIndex(section);
  const DataTab *tab = TabAt(t);
  const QString caption = tab ? st.Tabs[t].Caption : QString();
  const QString line = CurrentEntryOf(t);
  const int current = tab ? tab->Current : 0;
  const QList<TemplateDefinition> &defs = SectionDefinitions(section);
  // Keys beyond the fixed number of slots are not loaded.
  const int n = std::min<int>(int(defs.size()), kParamSlots);
  st.ParamSection = section;
  st.ParamCount = qint16(n);
  // Tab and entry record what ParamDefs now hold; SetDefaultData compares them to tell whether the
  // loaded page has become stale.
  st.ParamTab = tab ? t : qint16(-1);
  st.ParamEntry = qint16(current);
  QString log;

  if (line.isEmpty()) {
    st.EntryEmpty = true;
  } else {
    st.EntryEmpty = false;
    // The first four characters are not parameter fields; if they were scanned too, a letter among
    // them would be taken for a tag.
    const QString data = line.mid(4);
    const std::array<bool, 128> &known = editorState().TemplateReads[section].KeyTags;
    for (const DataField &f : dataFields(data)) {
      if (known[data[f.tag].unicode()]) continue; // tag characters are all below 128
      const QString tag = data.mid(f.tag, 1);
      // A tag listed with a value in the section's Optional list is accepted without a message and
      // without marking the data as changed.
      if (!TemplateValue(QStringLiteral("Optional ") + section, tag).isEmpty()) continue;
      st.DataChanged = true;
      const QString value = data.mid(f.value, f.length);
      if (!st.CheckRepairMode)
        MsgBox(
            QStringLiteral("Note: ") + caption + QStringLiteral(" menu parameter ") + tag +
                QStringLiteral(" with value ") + value +
                QStringLiteral(
                    " is in the data file but is unused by this template and will be discarded."),
            MsgButtons::Ok, MsgIcon::Exclamation);
      else
        log += entryMask(current) + QStringLiteral(" Tag ") + tag + QStringLiteral(" with value ") +
               value + QStringLiteral(" Discarded") + kCrLf;
    }
  }

  RefreshTabScales();

  const LineTags values(line);
  const bool testData = section == QLatin1String("Test Data");
  QString testType, skipList, large;
  if (testData && !st.EntryEmpty) {
    testType =
        EntryTagValue(line, TemplateValue(QStringLiteral("General"), QStringLiteral("TestType")));
    // Without a test type there is no key to look up (an empty name would match any key).
    if (!testType.isEmpty()) skipList = TemplateValue(QStringLiteral("Skip"), testType);
    large = TemplateValue(QStringLiteral("General"), QStringLiteral("LargeItems"));
    // Field 1 is a tag and field 2 its tab. Only a value of exactly 0 there switches the larger
    // limits off; an absent value leaves them on.
    if (!large.isEmpty() && EntryTagValue(CurrentEntryOf(FindTabIndex(field(large, 2))),
                                          field(large, 1)) == QLatin1String("0"))
      large.clear();
  }

  for (int k = 0; k < n; ++k) {
    ParamDef &p = st.ParamDefs[k];
    const TemplateDefinition &d = defs[k];
    const QString &definition = d.Definition;
    p.ParamTag = d.Name;
    p.ParamLabel = d.field(1);
    const QString &tag = p.ParamTag;
    if (testData) {
      // An empty test entry has no type to choose a skip list by, so all of its parameters are
      // disabled.
      if (st.EntryEmpty) {
        p.IsDisabled = true;
      } else {
        if (!testType.isEmpty()) {
          const QString label =
              TemplateValue(QStringLiteral("Label"), tag + QLatin1Char('_') + testType);
          if (!label.isEmpty()) p.ParamLabel = label;
        }
        if (skipList.contains(tag)) p.IsDisabled = true;
      }
    }

    // The branches below set these only for some types, so without the reset a slot would keep
    // units or a link from the section loaded before.
    p.ParamUnits.clear();
    p.IsDecimalScale = false;
    p.LinkedTab = 0;
    p.IdTag.clear();
    const QString &word = d.Fields[1];
    if (word == QLatin1String("Enter")) {
      p.ParamMin = ReadSingle(d.field(3));
      p.ParamMax = ReadSingle(d.field(4));
      // The search starts at index 2 and so passes over a one-character first field and its comma.
      // A parameter found there has its limits multiplied by ten: 0.5 to 100 becomes 5 to 1000.
      if (!large.isEmpty() && large.indexOf(tag, 2) >= 0) {
        p.ParamMin *= 10;
        p.ParamMax *= 10;
      }
      const QString linked = d.field(5);
      if (!linked.isEmpty()) {
        p.LinkedTab = FindTabIndex(linked);
        p.IdTag = d.field(6);
      }
      // An Enter that names both a tab and an ID tag is shown as an ID list but keeps its own
      // limits, unlike IdList below, whose maximum is the entry count of the linked tab.
      p.ParamType = p.IdTag.isEmpty() ? TypeEnter : TypeIdList;
    } else if (word == QLatin1String("Lookup")) {
      ResolveLookupLimits(k, definition);
    } else if (word == QLatin1String("IdList")) {
      p.ParamType = TypeIdList;
      p.LinkedTab = FindTabIndex(d.field(3));
      p.IdTag = d.field(4);
      p.ParamMin = 1;
      const DataTab *linked = TabAt(p.LinkedTab);
      p.ParamMax = linked ? linked->Count : 0;
    } else if (word == QLatin1String("Select")) {
      p.ParamType = TypeSelect;
      p.ParamMin = 0;
      // Label and type word take two fields and the values count from 0, so five fields give three
      // choices and a maximum of 2.
      p.ParamMax = CountCommaFields(definition) - 3;
    } else if (word == QLatin1String("List")) {
      p.ParamType = TypeList;
      p.ParamMin = 0;
      // After label and type come pairs, so 8 fields give 3. An odd count ends on a half, which
      // the default rounding mode takes to the even neighbour: 7 fields give 2.
      p.ParamMax = float(std::nearbyint((CountCommaFields(definition) - 2) / 2.0));
    } else if (word == QLatin1String("Bin4")) {
      p.ParamType = TypeBin4;
      p.ParamMin = 0;
      p.ParamMax = 15;
    } else if (word == QLatin1String("Bin8")) {
      p.ParamType = TypeBin8;
      p.ParamMin = 0;
      p.ParamMax = 255;
    } else if (word == QLatin1String("STime")) {
      p.ParamType = TypeSTime;
      p.ParamMin = ReadSingle(d.field(3));
      p.ParamMax = ReadSingle(d.field(4));
    } else if (word == QLatin1String("Text")) {
      p.ParamType = TypeText;
      p.ParamMin = 0;
      p.ParamMax = ReadSingle(d.field(3));
    } else if (word == QLatin1String("Scale")) {
      p.ParamType = TypeScale;
      applyScaleLimits(p, d);
    } else if (word == QLatin1String("NoData")) {
      p.ParamType = TypeNoData;
      p.ParamMin = 0;
      p.ParamMax = 0;
    } else {
      // The page cannot be built; the template is marked unusable rather than ending the
      // program, so the data in memory stay as they are.
      MsgBox(QStringLiteral("Error in template file: unknown data type: \r") + definition);
      // The slots before k are already overwritten and ParamCount is set, so after a false result
      // ParamDefs must not be used as a loaded page.
      st.TemplateInvalid = true;
      st.EntryEmpty = true;
      return false;
    }

    QString v = values.value(tag);
    // Absent from a line that has data: the template default takes its place and the data count as
    // changed. An empty entry is left out, or each of its parameters would be reported.
    if (v.isEmpty() && p.ParamType != TypeNoData && !st.EntryEmpty) {
      p.IsMissing = true;
      if (st.ShowAllErrors && !st.CheckRepairMode) {
        const MsgResult r = MsgBox(
            caption + QStringLiteral(" note:") + kCrLf + kCrLf + QLatin1Char('"') + p.ParamLabel +
                QStringLiteral("\" parameter '") + tag +
                QStringLiteral("' was not found in the data file - a default value has been set.") +
                kCrLf + kCrLf + QStringLiteral("Show all errors?"),
            MsgButtons::YesNo, MsgIcon::Exclamation);
        // Answering No silences this question for the remaining parameters and for later loads
        // while the flag stays off; the defaults are still set.
        st.ShowAllErrors = r == MsgResult::Yes;
      }
      v = TemplateValue(QStringLiteral("Default ") + section, tag);
      st.DataChanged = true;
    }
    p.ParamValue =
        v.startsWith(QLatin1Char('"')) ? DataValue::text(v) : DataValue::number(ReadSingle(v));

    // An entry without data has nothing to fix: its zeros are no values of the file's.
    if (st.CheckRepairMode && p.ParamType != TypeNoData && !st.EntryEmpty) {
      // Taken before any repair, since the branches below replace ParamValue while still testing
      // the old value.
      const QString valueText = p.ParamValue.lineText();
      const bool quoted = p.ParamValue.isQuoted();
      const double value = p.ParamValue.numeric();
      // A missing value counts as faulty even when its default is within limits. It then passes
      // the branches below unchanged and is only logged, as No Data followed by the default.
      bool faulty = p.IsMissing;
      if (p.ParamType == TypeText)
        faulty = faulty || valueText.size() > double(p.ParamMax) + 2;
      else
        faulty = faulty || quoted ||
                 ((float(value) > p.ParamMax || float(value) < p.ParamMin) &&
                  !(p.ParamType == TypeList && ListOffersValue(definition, value)));
      if (faulty) {
        QString entry = current > 0 ? entryMask(current) : QString();
        const QString shown = p.IsMissing ? QStringLiteral("No Data") : logText(p.ParamValue);
        // Choices go to the minimum, 0, because the limit nearest to a wrong choice would be no
        // better a guess.
        if (p.ParamType == TypeSelect || p.ParamType == TypeList) {
          p.ParamValue = DataValue::number(p.ParamMin);
        } else if (p.ParamType == TypeText) {
          if (valueText.size() > double(p.ParamMax) + 2) {
            QString fitted = valueText;
            p.ParamValue = DataValue::text(FitTextToLength(fitted, ToInt32(std::trunc(double(p.ParamMax)))));
          }
        } else if (quoted || float(value) > p.ParamMax) {
          p.ParamValue = DataValue::number(p.ParamMax);
        } else if (float(value) < p.ParamMin) {
          p.ParamValue = DataValue::number(p.ParamMin);
        }
        log += entry + QLatin1Char(' ') + p.ParamLabel + QStringLiteral(": ") + shown +
               QStringLiteral(" -> ") + logText(p.ParamValue) + kCrLf;
        st.DataChanged = true;
      }
    }
  }

  const TemplateSectionReads &conditions = conditionsOf(section);
  for (int k = 0; k < n; ++k) {
    ParamDef &p = st.ParamDefs[k];
    // Conditions can only disable. A parameter already disabled by the test type stays so,
    // whatever they yield.
    for (const QString &list : {conditions.Skip2[k], conditions.Skip3[k]})
      if (!list.isEmpty() && EvalCondition(list)) p.IsDisabled = true;
  }

  // Reached only by a complete load; lines gathered before an unknown type word are dropped.
  if (st.CheckRepairMode) st.RepairLog += log;
  return true;
}

void SetDefaultData(int tabIndex) {
  EditorState &st = editorState();
  DataTab *tab = TabAt(tabIndex);
  if (!tab) return;
  const QString section = tab->Section;
  const QString id = TemplateValue(QStringLiteral("ID text"), section);
  const QString defaults = QStringLiteral("Default ") + section;
  QString data;
  // The line is made of each tag followed directly by its default; keys without a default are left
  // out.
  for (const TemplateDefinition &d : SectionDefinitions(section)) {
    QString value = TemplateValue(defaults, d.Name);
    // Numbered only when the default really is a quoted text; anything else stands as written.
    if (d.Name == id && value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
        value.endsWith(QLatin1Char('"'))) {
      // The entry number goes inside the closing quote: "Item" in entry 3 becomes "Item 3".
      value.chop(1);
      value += QLatin1Char(' ') + QString::number(tab->Current) + QLatin1Char('"');
    }
    if (!value.isEmpty()) data += d.Name + value;
  }
  storeZerlCommand(section, data);
  // If ParamDefs hold this very entry, they still carry the values from before the replacement.
  if (st.ParamTab == tabIndex && st.ParamEntry == tab->Current) ForgetLoadedPage();
  st.DataChanged = true;
}

bool ListOffersValue(const QString &definition, double value) {
  const QStringList tokens = definition.split(QLatin1Char(','), Qt::SkipEmptyParts);
  // In Mode,List,Off,0,High,20 the values sit at indexes 3 and 5, so 0 and 20 are offered. Empty
  // fields are dropped before the counting.
  for (int i = 3; i < tokens.size(); i += 2) {
    bool found = false;
    const double v = ReadLeadingNumber(tokens[i], &found);
    // Without the found check a token that has no number could pass for an offered value.
    if (found && v == value) return true;
  }
  return false;
}

QString FitTextToLength(QString &value, int maxLength) {
  // With the limit at least 0, a text that exceeds it has at least one character, which the look
  // at the last character below relies on.
  maxLength = std::max(0, maxLength);
  QString t = StripQuotes(value);
  // Inner double quotes become apostrophes, because one left inside would end the text early when
  // the line is read again.
  t.replace(QLatin1Char('"'), QLatin1Char('\''));
  // Dropping the blank after a full stop is tried first, and only on a text that is too long, as
  // it may save cutting at all.
  if (t.size() > maxLength) t.replace(QStringLiteral(". "), QStringLiteral("."));
  if (t.size() > maxLength) {
    const QChar last = t[t.size() - 1];
    // A text ending in a digit loses its beginning instead, so a number at the end survives: cut
    // to 5, Sample 12 becomes le 12, while Sample becomes Sampl.
    t = (last >= QLatin1Char('0') && last <= QLatin1Char('9')) ? t.right(maxLength)
                                                               : t.left(maxLength);
  }
  value = AddQuotes(t);
  return value;
}

} // namespace zerl
