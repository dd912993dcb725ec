// The editor window with real files: every edit reaches the entry it was made in, no entry is
// rebuilt through another tab's or page's parameters, and no Save writes a file from a template
// that was not loaded for it.
#include "EditorWindowFixture.h"

#include "platform/SettingsStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

using namespace zerl;
using namespace zerl::test;

namespace {

const QStringList kRecorderLines{"I000a\"DL-40\"b2.10c4v\"1.3\"s1234",
                                 "S000u0a-10b90g1i1m5k7o\"Lab 2\"p1q50",
                                 "F000k1c0",
                                 "T001t0n\"Warm up\"l-20h120d600s25r5c1w3",
                                 "T002t1n\"Ramp\"l0h100d3600s80r20c2w0",
                                 "T003t2n\"Hold\"l10h90d1200s50r1c1w255",
                                 "C001n\"Inlet\"y0f50q0j1",
                                 "C002n\"Outlet\"y1f3q1j2z7"};

} // namespace

class EditsKeptTest : public EditorWindowTest {};

// An aborted walk keeps what it fixed and stored, and nothing else changes: the entry on show
// when the walk stopped is not rebuilt from the parameters of the tab checked before it.
TEST_F(EditsKeptTest, CheckRepairAbortedAtATabBoundaryRewritesNothing) {
  const struct {
    int shownTab, abortTab;
  } cases[] = {{2, 2}, {0, 3}, {3, 3}, {1, 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "shown " << c.shownTab << ", abort at " << c.abortTab);
    frmEdit &w = openWindow();
    w.selectTab(c.shownTab);
    closeCheckingAt(c.abortTab);
    w.cmdRepair_Click();
    ASSERT_TRUE(w.repairLogVisible());
    EXPECT_TRUE(w.txtRepair()->toPlainText().endsWith(QStringLiteral("Aborted before completion!")));
    w.btnRepairExit_Click();
    EXPECT_EQ(editorState().ShownTab, c.shownTab);
    EXPECT_EQ(tab(2).Entries[1], QStringLiteral("T001t0n\"Warm up\"l-20h120d600s25r5c1w3"));
    EXPECT_EQ(tab(3).Entries[1], QStringLiteral("C001n\"Inlet\"y0f50q0j1"));
    EXPECT_EQ(tab(3).Entries[2], QStringLiteral("C002n\"Outlet\"y1f3q1j2z7"));
    EXPECT_EQ(tab(1).Entries[0], QStringLiteral("S000u0a-10b90g1i1m5k7o\"Lab 2\"p1q50"));

    const QString out = scratch.path() + QStringLiteral("/aborted.tav");
    saveTo(out);
    QStringList expected = kRecorderLines;
    if (c.abortTab > 2) expected[4] = QStringLiteral("T002t1n\"Ramp\"l0h100d3600s80r0c2w0");
    EXPECT_EQ(dataLinesOf(readFile(out)), expected);
    editorState().DataChanged = false;
    window->close();
    window.reset();
  }
}

// Aborted inside a tab, on an empty entry after a filled one: the empty entry stays empty.
TEST_F(EditsKeptTest, CheckRepairAbortedAfterAnEmptyEntryLeavesItEmpty) {
  frmEdit &w = openWindow();
  closeCheckingAt(2, 4); // entries 4 to 6 of Test Data are empty
  w.cmdRepair_Click();
  w.btnRepairExit_Click();
  for (int e = 4; e <= 6; ++e)
    EXPECT_TRUE(tab(2).Entries[e].isEmpty()) << e;
  EXPECT_EQ(tab(2).Entries[3], QStringLiteral("T003t2n\"Hold\"l10h90d1200s50r1c1w255"));
}

// After one good file, an Open that ends without a template leaves nothing to save: Save says so
// and writes nothing. What was read before the template failed stays shown.
TEST_F(EditsKeptTest, FailedSecondOpenLeavesNoTemplateToSaveWith) {
  enum Failure { NoInstrumentLine, ProgramDoesNotStart, NoTemplateChosen, FileMissing };
  const struct {
    Failure failure;
    const char *message; // the one box the Open shows
    bool headerKept;     // description and comments read before the failure
  } cases[] = {
      {NoInstrumentLine, "Incompatible data file.", true},
      {ProgramDoesNotStart, "Could not launch the patternist", true},
      {NoTemplateChosen, nullptr, true},
      {FileMissing, "Invalid File Name", false},
  };
  const QByteArray firstBytes = readFile(editorFixture("recorder.tav"));
  for (const auto &c : cases) {
    SCOPED_TRACE(int(c.failure));
    programStarts = true;
    templatePath = editorFixture("recorder.ini");
    frmEdit &w = openWindow();
    w.selectTab(2);
    QStringList lines{"[Description]=Second file", "[Comment]=Second comment"};
    if (c.failure != NoInstrumentLine) lines << "I000a\"DL-40\"b2.10";
    lines << "T001t1n\"Other\"l0h10d60s5r1c1w0";
    QString second = writeFile(QStringLiteral("second.tav"), crlfLines(lines));
    const QByteArray secondBytes = readFile(second);
    if (c.failure == FileMissing) second += QStringLiteral(".gone");
    if (c.failure == ProgramDoesNotStart) programStarts = false;
    if (c.failure == NoTemplateChosen) templatePath.clear();

    appState().PendingDataFile = second;
    w.cmdOpen_Click();
    EXPECT_EQ(dialogs.messages(),
              c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{});
    EXPECT_TRUE(editorState().TemplateInvalid);
    EXPECT_FALSE(w.SSTab1()->tabButton(2)->isEnabled());
    EXPECT_TRUE(w.windowTitle().endsWith(QFileInfo(second).fileName()));
    if (c.headerKept) {
      EXPECT_EQ(w.txtDescription()->text(), QStringLiteral("Second file"));
      EXPECT_EQ(w.txtComments()->toPlainText(), QStringLiteral("Second comment"));
    } else {
      EXPECT_TRUE(w.txtDescription()->text().isEmpty());
    }

    dialogs.calls.clear();
    w.cmdSave_Click();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("No data to save")});
    EXPECT_EQ(dialogs.count(DialogCall::Save), 0);
    w.cmdExport_Click();
    w.cmdRepair_Click();
    EXPECT_EQ(dialogs.count(DialogCall::Save), 0);
    EXPECT_FALSE(w.repairLogVisible());
    if (c.failure != FileMissing) EXPECT_EQ(readFile(second), secondBytes);
    EXPECT_EQ(readFile(editorFixture("recorder.tav")), firstBytes);

    // A good Open afterwards is whole again.
    programStarts = true;
    templatePath = editorFixture("recorder.ini");
    appState().PendingDataFile = editorFixture("recorder.tav");
    w.cmdOpen_Click();
    EXPECT_FALSE(editorState().TemplateInvalid);
    EXPECT_EQ(w.txtDescription()->text(), QStringLiteral("Oven 4 logger"));
    window->close();
    window.reset();
  }
}
