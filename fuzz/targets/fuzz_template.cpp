// An editor template and a data file: the template loaded into the tabs and scale links, the
// data lines placed in their tabs, the scales applied, and every tab's page built from its
// entries, stored back and rebuilt from the template's defaults, in normal and in Check/Repair
// mode.
//
// Input: the template up to the first NUL byte; the rest is the data file. Without a NUL the
// whole input is the template and the data file is the test fixture's.
#include "FuzzSupport.h"

#include "common/DataTab.h"
#include "editor/DataLines.h"
#include "editor/EditorState.h"
#include "editor/ParamDefs.h"
#include "editor/Rescale.h"
#include "editor/TemplateModel.h"

#include <cmath>

using namespace zerl;

namespace {

QByteArray fixtureData;

bool isLetterOrSymbol(QChar c) {
  const ushort u = c.unicode();
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '#' && u <= '*');
}

// Puts a data line into the tab it belongs to, as the editor's Open places it.
void placeDataLine(const QString &line) {
  const QString head = line.left(4);
  bool numbered = false;
  const int n = line.mid(1, 3).toInt(&numbered);
  for (int t = 1; t < editorState().TabCount && t < kDataTabCount; ++t) {
    DataTab &tab = DataTabs()[t];
    if (tab.MenuCode.size() == 1) {
      if (line[0] != tab.MenuCode[0]) continue;
      if (!numbered || n < 1 || n > kMaxEntries) return;
      tab.Entries[n] = line;
      if (tab.Count < n) tab.Count = qint16(n);
      return;
    }
    if (tab.MenuCode == head) {
      tab.Entries[0] = line;
      return;
    }
  }
}

void checkParams() {
  const EditorState &st = editorState();
  FUZZ_CHECK(st.ParamCount >= 0 && st.ParamCount <= kParamSlots);
  for (int k = 0; k < st.ParamCount; ++k) {
    const ParamDef &p = st.ParamDefs[k];
    FUZZ_CHECK(p.ParamType <= TypeNoData);
    FUZZ_CHECK(p.LinkedTab >= 0 && p.LinkedTab <= kDataTabCount);
  }
}

void walkPages(int entriesPerTab) {
  EditorState &st = editorState();
  for (int t = 1; t < st.TabCount && t < kDataTabCount; ++t) {
    DataTab &tab = DataTabs()[t];
    if (tab.Section.isEmpty()) continue;
    FUZZ_CHECK(tab.Count >= 0 && tab.Count <= kMaxEntries);
    const int last = qMin<int>(tab.Count, entriesPerTab);
    for (int e = tab.MenuCode.size() == 1 ? 1 : 0; e <= qMax(0, last); ++e) {
      st.ShownTab = qint16(t);
      tab.Current = qint16(e);
      if (!LoadParamDefs(tab.Section)) {
        FUZZ_CHECK(st.TemplateInvalid);
        return;
      }
      checkParams();
      if (st.EntryEmpty) continue;
      // Stored back from the page: the line keeps its head.
      const QString before = tab.Entries[e];
      storeData(tab.Section);
      const QString &after = tab.Entries[e];
      if (!after.isEmpty()) FUZZ_CHECK(after.left(1) == before.left(1));
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  fuzz::init();
  fixtureData = fuzz::readFile(QStringLiteral(ZERL_SOURCE_DIR "/tests/fixtures/editor/recorder.tav"));
  resetEditorState();
  resetDataTabs();
  return 0;
}

namespace {

void oneInput(const uint8_t *data, size_t size) {
  const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
  const qsizetype nul = raw.indexOf('\0');
  const QByteArray tmpl = nul < 0 ? raw : raw.left(nul);
  const QByteArray file = nul < 0 ? fixtureData : raw.mid(nul + 1);

  // The editor state and the tabs are as reset: at start-up and after every run.
  const QString path = fuzz::writeScratch("template.ini", tmpl);
  EditorState &st = editorState();
  if (!LoadTemplate(path)) {
    FUZZ_CHECK(st.TemplateInvalid);
    return;
  }
  FUZZ_CHECK(st.TabCount >= 0 && st.TabCount <= kDataTabCount);
  FUZZ_CHECK(st.VisibleTabCount >= 0 && st.VisibleTabCount <= kDataTabCount);

  for (const QByteArray &l : file.split('\n')) {
    QString line = QString::fromLatin1(l);
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.isEmpty()) continue;
    if (line[0] == QLatin1Char('I')) st.InstrumentLine = line;
    else if (isLetterOrSymbol(line[0])) placeDataLine(line);
  }
  RefreshAllScales();
  for (const ScaleLink &s : st.ScaleLinks)
    FUZZ_CHECK(s.SelectorTab >= 0 && s.SelectorTab <= kDataTabCount);

  walkPages(4);
  if (st.TemplateInvalid) return;
  // The repair walk collects its notes in the log instead of boxes.
  st.CheckRepairMode = true;
  walkPages(2);
  st.CheckRepairMode = false;

  // A new entry from the template's defaults, on every tab, and its page.
  for (int t = 1; t < st.TabCount && t < kDataTabCount && !st.TemplateInvalid; ++t) {
    DataTab &tab = DataTabs()[t];
    if (tab.Section.isEmpty()) continue;
    tab.Current = qint16(tab.MenuCode.size() == 1 ? 1 : 0);
    SetDefaultData(t);
    st.ShownTab = qint16(t);
    if (LoadParamDefs(tab.Section)) checkParams();
  }
  // The conditions of the input's own words.
  (void)EvalCondition(QString::fromLatin1(file.left(64)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  oneInput(data, size);
  // The run frees what it made (a run that keeps more blocks than it frees makes libFuzzer run
  // it again and look for a leak), and the next one starts from the reset state.
  resetEditorState();
  resetDataTabs();
  fuzz::silentDialogs().clear();
  return 0;
}
