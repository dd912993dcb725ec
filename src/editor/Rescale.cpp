#include "editor/Rescale.h"

#include "common/Utilities.h"
#include "editor/DataLines.h"
#include "editor/ParamDefs.h"
#include "editor/TemplateModel.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"

#include <vector>

namespace zerl {

namespace {

struct ScaleEntry {
  double min = 0, max = 0, offset = 0;
  bool noScale = false;
};

// Entry r + 1 of a scale section; a missing one reads as empty fields.
ScaleEntry scaleEntry(const QString &section, int r) {
  ScaleEntry e;
  const TemplateDefinition &d = TemplateEntry(section, r + 1);
  e.min = ReadLeadingNumber(d.field(1));
  e.max = ReadLeadingNumber(d.field(2));
  const QString &third = d.Fields[2];
  e.noScale = third == QLatin1String("noScale");
  e.offset = ReadLeadingNumber(third);
  return e;
}

qint16 selectorValue(const ScaleLink &link) {
  return ReadWholeNumber(EntryTagValue(CurrentEntryOf(link.SelectorTab), link.SelectorTag))
      .value_or(0);
}

} // namespace

void RescaleValues() {
  EditorState &st = editorState();
  const DataTab *shown = TabAt(st.ShownTab);
  if (!shown || st.TemplateInvalid) return;
  const bool oneEntry = shown->Count != 0; // a multi-entry tab converts its current entry only

  std::vector<int> visit;
  if (oneEntry)
    visit.push_back(st.ShownTab);
  else
    for (int t = 1; t < st.TabCount && t < kDataTabCount; ++t)
      visit.push_back(t);

  for (const int t : visit) {
    DataTab &tab = DataTabs()[t];
    const int first = oneEntry ? tab.Current : (tab.Count > 0 ? 1 : 0);
    const int last = oneEntry ? tab.Current : (tab.Count > 0 ? tab.Count : 0);
    if (first < 0 || last > kMaxEntries) continue;
    bool loaded = oneEntry; // the shown tab's ParamDefs are in place
    QList<TemplateDefinition> defs;

    for (ScaleLink &link : st.ScaleLinks) {
      if (!link.inUse() || !link.UsedByTab[t]) continue;
      // Entries of a multi-entry selector tab each carry their own scale: converting all of a
      // tab's entries by the one entry on show would rescale entries whose selector never moved.
      if (!oneEntry) {
        const DataTab *selectorTab = TabAt(link.SelectorTab);
        if (selectorTab && selectorTab->Count != 0) continue;
      }
      const qint16 newScale = selectorValue(link);
      if (newScale == link.AppliedScale) continue;

      const ScaleEntry from = scaleEntry(link.ScaleSection, link.AppliedScale);
      const ScaleEntry to = scaleEntry(link.ScaleSection, newScale);
      double oldMin = from.min, oldMax = from.max, oldOffset = from.offset;
      double newMin = to.min, newMax = to.max, newOffset = to.offset;
      if (from.noScale || to.noScale) {
        newMin = oldMin;
        newMax = oldMax;
      }
      if (oldMax == 0) oldMax = 1;
      if (newMax == 0) newMax = 1;
      if (oldOffset == 0 && oldMin >= 0 && oldMax >= 0) oldOffset = oldMin;
      if (newOffset == 0 && newMin >= 0 && newMax >= 0) newOffset = newMin;

      const bool progress = last - first >= 50;
      if (progress) {
        st.view().rescaleProgressShown(first, last + 1, first);
        PumpEvents();
      } else {
        st.view().rescaleProgressHidden();
      }

      if (!loaded) {
        if (!LoadParamDefs(tab.Section)) return;
        loaded = true;
      }
      if (defs.isEmpty()) defs = SectionDefinitions(tab.Section);

      for (int j = first; j <= last; ++j) {
        if (progress) st.view().rescaleProgressStep(j + 1);
        QString &line = tab.Entries[j];
        if (line.isEmpty()) continue;
        for (int k = 0; k < st.ParamCount && k < defs.size(); ++k) {
          ParamDef &p = st.ParamDefs[k];
          if (p.ParamType != TypeScale || defs[k].field(5) != link.ScaleSection) continue;
          const QString value = EntryTagValue(line, p.ParamTag);
          if (value.isEmpty()) continue;
          // An old entry whose maximum equals its offset spans nothing: there is no conversion,
          // so the value stays as it is.
          if (oldMax == oldOffset) continue;
          double x = ReadLeadingNumber(value);
          x = (x - oldOffset) / (oldMax - oldOffset) * (newMax - newOffset) + newOffset;
          if (x < newMin) x = newMin;
          if (x > newMax) x = newMax;
          const QString text = FormatDataNumber(x);
          ReplaceEntryTagValue(line, p.ParamTag, text);
          if (j == tab.Current) p.ParamValue = DataValue::text(text);
          st.DataChanged = true;
        }
      }
    }
  }

  for (ScaleLink &link : st.ScaleLinks) {
    if (!link.inUse()) continue;
    if (!CurrentEntryOf(link.SelectorTab).isEmpty()) link.AppliedScale = selectorValue(link);
  }
  st.view().rescaleProgressHidden();
}

QString SecondsToTime(qint32 seconds, bool setPicker) {
  const qint64 s = seconds;
  qint64 hours = s / 3600;
  if (s % 3600 < 0) --hours; // rounded down
  const qint64 rest = s - hours * 3600;
  const qint64 minutes = rest / 60, secs = rest % 60;
  auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  if (setPicker) {
    // The picker holds the times of one day; a longer time shows as the day's last second and
    // the value stays as it is until the user changes the picker.
    EditorState &st = editorState();
    if (s >= 86400) {
      st.PickerHours = 23, st.PickerMinutes = 59, st.PickerSeconds = 59;
    } else if (s < 0) {
      st.PickerHours = 0, st.PickerMinutes = 0, st.PickerSeconds = 0;
    } else {
      st.PickerHours = int(hours), st.PickerMinutes = int(minutes), st.PickerSeconds = int(secs);
    }
    st.view().timePickerSet(st.PickerHours, st.PickerMinutes, st.PickerSeconds);
  }
  return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(secs);
}

qint32 TimeToSeconds() {
  const EditorState &st = editorState();
  return st.PickerHours * 3600 + st.PickerMinutes * 60 + st.PickerSeconds;
}

} // namespace zerl
