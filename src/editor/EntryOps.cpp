#include "editor/EntryOps.h"

#include "common/frmProgress.h"
#include "editor/DataLines.h"
#include "editor/EditorFiles.h"
#include "editor/EditorState.h"
#include "editor/PageView.h"
#include "editor/ParamDefs.h"
#include "editor/Rescale.h"
#include "editor/TemplateModel.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"

namespace zerl {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString plainCaption(int t) {
  return QString(editorState().Tabs[t].Caption).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

bool askSure(const QString &text, const QString &title) {
  return CautiousMsgBox(text, MsgButtons::YesNo, MsgIcon::Question, title) == MsgResult::Yes;
}

} // namespace

bool BeginCheckRepair() {
  EditorState &st = editorState();
  // The walk loads every page: what the shown one holds is stored first, whatever the answer.
  StoreShownPage();
  const bool before = st.DataChanged;
  if (st.DataChanged) {
    const MsgResult r = MsgBox(QStringLiteral("Do you want to save your changes first?"),
                               MsgButtons::YesNo, MsgIcon::Question);
    if (r == MsgResult::Yes)
      SaveDataFile();
    else
      st.DataChanged = false;
  }
  return before;
}

CheckRepairOutcome WalkCheckRepair(ProgressSink &progress, void (*showTab)(int, void *),
                                   void *context) {
  EditorState &st = editorState();
  CheckRepairOutcome out;
  st.CheckRepairMode = true;
  st.RepairLog = QStringLiteral("REPAIR LOG") + kCrLf + kCrLf;
  const int tabs = std::min<int>(st.TabCount, kDataTabCount);
  int total = 0;
  for (int t = 1; t < tabs; ++t)
    if (st.Tabs[t].Enabled) total += std::max<int>(DataTabs()[t].Count, 1);
  progress.begin(total);

  for (int t = 1; t < tabs && !out.aborted; ++t) {
    if (!st.Tabs[t].Enabled) continue;
    DataTab &tab = DataTabs()[t];
    st.PageOffset = 0;
    st.ShownTab = qint16(t);
    if (showTab) showTab(t, context);
    PumpEvents();
    st.RepairLog += plainCaption(t) + kCrLf;
    const qint16 remembered = tab.Current;
    const int first = tab.Count > 0 ? 1 : 0;
    const int last = tab.Count > 0 ? std::min<int>(tab.Count, kMaxEntries) : 0;
    for (int e = first; e <= last; ++e) {
      // Closed by the user, or the program is ending.
      if (!progress.isShown() || QuitRequested()) {
        out.aborted = true;
        break;
      }
      progress.step();
      tab.Current = qint16(e);
      if (tab.Entries[e].isEmpty()) continue;
      BuildPage(0);
      PumpEvents();
      if (st.TemplateInvalid) break; // the loader refused the page; nothing more to check
      if (st.DataChanged) {
        storeData(tab.Section);
        out.stored = true;
      }
    }
    if (out.aborted) break;
    tab.Current = remembered;
    BuildPage(0);
  }
  if (out.aborted) st.RepairLog += kCrLf + QStringLiteral("Aborted before completion!");
  out.logColour = (out.stored || out.aborted) ? kRepairLogOrange : kRepairLogGreen;
  return out;
}

void EndCheckRepair(bool changedBefore) {
  EditorState &st = editorState();
  st.CheckRepairMode = false;
  st.DataChanged = st.DataChanged || changedBefore;
}

bool CopyEntryTo(int from, int to) {
  EditorState &st = editorState();
  StoreShownPage();
  DataTab *tab = TabAt(st.ShownTab);
  if (!tab || from < 1 || to < 1 || from > kMaxEntries || to > kMaxEntries) return false;
  if (tab->Entries[from].isEmpty()) return false;
  if (!tab->Entries[to].isEmpty() &&
      !askSure(QStringLiteral("Overwrite Data") + kCrLf + QStringLiteral("ARE YOU SURE?"),
               QString()))
    return false;
  QString line = tab->Entries[from];
  line.replace(1, 3, QStringLiteral("%1").arg(to, 3, 10, QLatin1Char('0')));
  const QString id = TemplateValue(QStringLiteral("ID text"), tab->Section);
  if (!id.isEmpty()) {
    QString v = EntryTagValue(line, id);
    if (v.size() > 3) {
      v[1] = QLatin1Char('*');
      ReplaceEntryTagValue(line, id, v);
    }
  }
  tab->Entries[to] = line;
  if (st.ParamTab == st.ShownTab && st.ParamEntry == to) ForgetLoadedPage();
  st.DataChanged = true;
  return true;
}

bool ApplyDefaultData() {
  EditorState &st = editorState();
  DataTab *tab = TabAt(st.ShownTab);
  if (!tab || st.ShownTab == 0) return false;
  if (!st.EntryEmpty && !askSure(QStringLiteral("ARE YOU SURE?"),
                                 QStringLiteral("Set ") + st.Tabs[st.ShownTab].Caption +
                                     QStringLiteral(" to Default Values")))
    return false;
  st.DataChanged = true;
  SetDefaultData(st.ShownTab);
  if (tab->Count == 0) {
    for (const ScaleLink &link : st.ScaleLinks) {
      if (!link.inUse()) break;
      if (link.SelectorTab == st.ShownTab) {
        RescaleValues();
        break;
      }
    }
  } else {
    RefreshTabScales();
  }
  return true;
}

bool DeleteEntryData() {
  EditorState &st = editorState();
  DataTab *tab = TabAt(st.ShownTab);
  if (!tab || st.ShownTab == 0) return false;
  // Entry 1 is kept and drawn again: what the page holds reaches it first.
  StoreShownPage();
  if (!askSure(QStringLiteral("ARE YOU SURE?"),
               QStringLiteral("Delete ") + st.Tabs[st.ShownTab].Caption + QStringLiteral(" Data")))
    return false;
  if (tab->Count > 1 && tab->Current > 1 && tab->Current <= kMaxEntries) {
    tab->Entries[tab->Current].clear();
    if (st.ParamTab == st.ShownTab && st.ParamEntry == tab->Current) ForgetLoadedPage();
  }
  st.DataChanged = true;
  return true;
}

} // namespace zerl
