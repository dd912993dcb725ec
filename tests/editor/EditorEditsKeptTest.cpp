// The editor window with real files: every edit reaches the entry it was made in, no entry is
// rebuilt through another tab's or page's parameters, and no Save writes a file from a template
// that was not loaded for it.
#include "EditorWindowFixture.h"

#include "platform/SettingsStore.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QTimeEdit>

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
    EXPECT_EQ(w.lblConfigInfo()->text(), QString()); // no instrument, no template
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
    if (c.failure != FileMissing) {
      EXPECT_EQ(readFile(second), secondBytes);
    }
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

namespace {

// A template whose one data tab has 29 parameters (two pages), and a file for it.
QStringList longTemplate() {
  QStringList t{"[General]", "[Zerl]", "Version=I000a\"LX\"", "Description=Long",
                "[Tabs]",    "Header=H000,Yes,Header,,0",      "Long=L000,Yes,Long,,0",
                "[Header]",  "[Long]"};
  for (int i = 0; i < 29; ++i)
    t << QStringLiteral("%1=P%2,Enter,0,100").arg(QLatin1Char(i < 26 ? 'a' + i : 'A' + i - 26)).arg(i + 1);
  return t;
}
QString longLine() {
  QString line = QStringLiteral("L000");
  for (int i = 0; i < 29; ++i)
    line += QLatin1Char(i < 26 ? 'a' + i : 'A' + i - 26) + QString::number(i);
  return line;
}

} // namespace

// Export while the second page is shown: the page stays the one shown, so the box the user
// types in next is the parameter that changes.
TEST_F(EditsKeptTest, ExportKeepsTheShownPage) {
  TempTemplate tpl(longTemplate());
  templatePath = tpl.path();
  frmEdit &w = openWindow(
      writeFile(QStringLiteral("long.tav"), crlfLines({"I000a\"LX\"", longLine()})));
  w.selectTab(1);
  w.cmdPage_Click();
  ASSERT_EQ(w.pageCaption()->text(), QStringLiteral("Page 2 of 2"));
  ASSERT_EQ(w.Label1(0)->text(), QStringLiteral("P29"));
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(scratch.path() + QStringLiteral("/l.csv")));
  w.cmdExport_Click();
  EXPECT_EQ(w.Label1(0)->text(), QStringLiteral("P29"));
  w.openValueEditor(0);
  w.Text1(0)->setText(QStringLiteral("77"));
  EXPECT_TRUE(w.leaveBox(0));
  QString expected = longLine();
  expected.replace(QStringLiteral("C28"), QStringLiteral("C77"));
  EXPECT_EQ(tab(1).Entries[0], expected);
  EXPECT_EQ(w.pageCaption()->text(), QStringLiteral("Page 2 of 2"));
}

// The binary digits: leaving the box stores them, so Export, Delete Data on entry 1 and a
// redraw all see the change.
TEST_F(EditsKeptTest, BinaryDigitsAreStoredWhenTheirBoxIsLeft) {
  frmEdit &w = openWindow();
  w.selectTab(1);
  ASSERT_EQ(w.Label1(6)->text(), QStringLiteral("Relay outputs"));
  w.openValueEditor(6);
  w.toggleBinaryDigit(1); // 5 -> 7
  w.leaveBox(6);
  EXPECT_EQ(tab(1).Entries[0], QStringLiteral("S000u0a-10b90g1i1m7k7o\"Lab 2\"p1q50"));
  w.chkShowTags_Click(); // a redraw from the entry
  EXPECT_EQ(w.Text1(6)->text(), QStringLiteral("1 1 1 0"));

  w.selectTab(2); // Test Data, entry 1
  ASSERT_EQ(w.Label1(8)->text(), QStringLiteral("Event flags"));
  w.openValueEditor(8);
  w.toggleBinaryDigit(2); // 3 -> 7
  w.leaveBox(8);
  EXPECT_EQ(tab(2).Entries[1], QStringLiteral("T001t0n\"Warm up\"l-20h120d600s25r5c1w7"));
  dialogs.messageAnswers = {MsgResult::Yes};
  w.cmdDeleteData_Click(); // entry 1 is kept
  EXPECT_EQ(w.Text1(8)->text(), QStringLiteral("1 1 1 0 0 0 0 0"));
  EXPECT_EQ(tab(2).Entries[1], QStringLiteral("T001t0n\"Warm up\"l-20h120d600s25r5c1w7"));
  const QString csv = scratch.path() + QStringLiteral("/b.csv");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(csv));
  w.cmdExport_Click();
  EXPECT_TRUE(readFile(csv).contains("\r\n\"Setup & Units\",0,-10,90,,,,,1,,1,,7,,7,,\"Lab 2\",1,50,,,,0\r\n"))
      << readFile(csv).constData();
  EXPECT_TRUE(readFile(csv).contains(
      "\r\n\"Test Data\",1,,,1,600,,,,120,,,,-20,,\"Warm up\",,,,5,25,0,,,7\r\n"));
}

// Check/Repair stores the shown page before its walk, whatever the answer to its save
// question: edits of the binary digits and of the time picker that no store reached yet stay.
TEST_F(EditsKeptTest, CheckRepairKeepsUnstoredPopupEdits) {
  const struct {
    const char *what;
    int tabIndex, box;
    QString expected;
  } cases[] = {
      {"digits", 1, 6, QStringLiteral("S000u0a-10b90g1i1m7k7o\"Lab 2\"p1q50")},
      {"picker", 2, 4, QStringLiteral("T001t0n\"Warm up\"l-20h120d1200s25r5c1w3")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    frmEdit &w = openWindow();
    w.selectTab(c.tabIndex);
    w.openValueEditor(c.box);
    if (c.tabIndex == 1)
      w.toggleBinaryDigit(1);
    else
      w.setPickerTime(0, 20, 0);
    ASSERT_TRUE(editorState().DataChanged);
    dialogs.messageAnswers = {MsgResult::No};
    w.cmdRepair_Click();
    EXPECT_EQ(dialogs.messages().first(), QStringLiteral("Do you want to save your changes first?"));
    w.btnRepairExit_Click();
    EXPECT_EQ(DataTabs()[c.tabIndex].Entries[c.tabIndex == 1 ? 0 : 1], c.expected);
    EXPECT_TRUE(editorState().DataChanged);
    editorState().DataChanged = false;
    window->close();
    window.reset();
  }
}

// The open dialog's filter in force when it closes is kept, also when it was cancelled.
TEST_F(EditsKeptTest, CancelledOpenDialogKeepsItsFilter) {
  frmEdit &w = openWindow();
  const QString app = QStringLiteral("Zerl"), startup = QStringLiteral("Startup");
  dialogs.fileAnswers.push_back(FileDialogResult{false, QString(), 2});
  w.cmdOpen_Click();
  EXPECT_EQ(GetSetting(app, startup, QStringLiteral("DefaultFileType")), QStringLiteral("2"));
  EXPECT_EQ(dialogs.calls.last().request.filterIndex, 1);
  dialogs.fileAnswers.push_back(FileDialogResult{false, QString(), 3});
  w.cmdOpen_Click();
  EXPECT_EQ(dialogs.calls.last().request.filterIndex, 2);
  EXPECT_EQ(GetSetting(app, startup, QStringLiteral("DefaultFileType")), QStringLiteral("3"));
  EXPECT_EQ(w.txtDescription()->text(), QStringLiteral("Oven 4 logger")); // nothing else changed
}

// Bytes 0x80..0x9F of the system's character set are shown as the characters they stand for
// (the euro, curly quotes, dashes) in the comments, the template's labels and the file's texts,
// and every byte of the file is written back as it was.
TEST_F(EditsKeptTest, WindowsCharactersAreShownAndWrittenBackAsTheyWere) {
  const QByteArray tplBytes = QByteArrayLiteral(
      "[General]\r\n[Zerl]\r\nVersion=I000a\"LX\"\r\nDescription=Long\r\n"
      "[Tabs]\r\nHeader=H000,Yes,Header,,0\r\nPrices=P000,Yes,Prices \x80,,0\r\n"
      "[Header]\r\n[Prices]\r\nn=Name \x93q\x94,Text,12\r\nu=Unit,Select,\x80,\x9f,\x81\r\n"
      "[Default Prices]\r\nn=\"\x96\"\r\n");
  templatePath = writeFile(QStringLiteral("prices.ini"), tplBytes);
  const QByteArray file = QByteArrayLiteral(
      ";Zerl Editor v3.1.27\r\n"
      "[Description]=Oven \x96 4 \x81\x8d\r\n"
      "[Comment]={\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\r\n"
      "[Comment]={\\colortbl ;}\r\n"
      "[Comment]=\\pard\\f0\\fs20\\b0\\i0\\ulnone\\strike0\\cf0 \\'80 5 \\'93ok\\'94 \\'96 caf\\'e9\\par\r\n"
      "[Comment]=}\r\n"
      "[Comment]=\r\n"
      "I000a\"LX\"\r\n"
      ";Zerl Editor v3.1.27\r\n" // the first line, kept behind the instrument line
      "P000n\"\x93Warm\x94\"u1\r\n");
  QByteArray input = file;
  input.replace("I000a\"LX\"\r\n;Zerl Editor v3.1.27\r\n", "I000a\"LX\"\r\n");
  frmEdit &w = openWindow(writeFile(QStringLiteral("prices.tav"), input));
  EXPECT_EQ(w.txtDescription()->text(),
            QStringLiteral("Oven \u2013 4 ") + QChar(0x81) + QChar(0x8d)); // unassigned: as Latin-1
  EXPECT_EQ(w.txtComments()->toPlainText(),
            QStringLiteral("\u20ac 5 \u201cok\u201d \u2013 caf\u00e9"));
  EXPECT_EQ(w.SSTab1()->tabButton(1)->text(), QStringLiteral("Prices \u20ac"));
  w.selectTab(1);
  EXPECT_EQ(w.Label1(0)->text(), QStringLiteral("Name \u201cq\u201d"));
  EXPECT_EQ(w.Text1(0)->text(), QStringLiteral("\"\u201cWarm\u201d\""));
  EXPECT_EQ(w.Text1(1)->text(), QStringLiteral("\u0178"));

  const QString out = scratch.path() + QStringLiteral("/prices-saved.tav");
  editorState().DataChanged = true;
  saveTo(out);
  EXPECT_EQ(QString::fromLatin1(readFile(out)), QString::fromLatin1(file));

  // An edit of the comments writes the characters back as the code page's bytes.
  QTextCursor cur = w.txtComments()->textCursor();
  cur.movePosition(QTextCursor::End);
  cur.insertText(QStringLiteral(" \u2014\u2122"));
  saveTo(out);
  EXPECT_TRUE(readFile(out).contains("caf\\'e9 \\'97\\'99\\par")) << readFile(out).constData();
  w.selectTab(1);
  w.openValueEditor(0);
  w.Text1(0)->setText(QStringLiteral("\u20ac\u0153"));
  w.leaveBox(0);
  saveTo(out);
  EXPECT_TRUE(readFile(out).contains("\r\nP000n\"\x80\x9c\"u1\r\n"));
  // A character the set has no byte for: the box shows the "?" that the file gets.
  w.openValueEditor(0);
  w.Text1(0)->setText(QStringLiteral("\u03a9 5\u20ac"));
  w.leaveBox(0);
  EXPECT_EQ(w.Text1(0)->text(), QStringLiteral("\"? 5\u20ac\""));
  saveTo(out);
  EXPECT_TRUE(readFile(out).contains("\r\nP000n\"? 5\x80\"u1\r\n"));
}

// A button's shortcut presses it while the focus is still in the value box: the typed value is
// checked and stored first, as leaving the box would; a value out of its limits keeps the user
// in the box and the button does nothing.
TEST_F(EditsKeptTest, ButtonShortcutsTakeTheValueTypedInTheFocusedBox) {
  enum Button { Save, Export, Repair, New, Page, Copy };
  const struct {
    Button button;
    const char *name;
  } cases[] = {{Save, "Save"}, {Export, "Export"}, {Repair, "Check/Repair"},
               {New, "New"},   {Page, "PAGE"},     {Copy, "Copy To"}};
  const QString out = scratch.path() + QStringLiteral("/typed.tav");
  const QString csv = scratch.path() + QStringLiteral("/typed.csv");
  {
    // Out of its limits: the box says so, keeps the user, and the button does nothing.
    frmEdit &w = openWindow();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.selectTab(2);
    w.Text1(2)->setFocus();
    w.Text1(2)->setText(QStringLiteral("9999"));
    dialogs.fileAnswers.push_back(ScriptedDialogs::accept(out));
    w.cmdSave_Click();
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("Out of range\r\nMin = -500, Max = 1500")});
    EXPECT_EQ(dialogs.count(DialogCall::Save), 0);
    EXPECT_EQ(w.Text1(2)->text(), QStringLiteral("1500"));
    dialogs.fileAnswers.clear();
    editorState().DataChanged = false;
    window->close();
    window.reset();
  }
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    frmEdit &w = openWindow();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    w.selectTab(2); // Test Data, entry 1; box 2 is its low limit, -500 to 1500
    ASSERT_EQ(w.Label1(2)->text(), QStringLiteral("Low limit"));
    w.Text1(2)->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), w.Text1(2));
    w.Text1(2)->setText(QStringLiteral("-33"));
    const QString stored = QStringLiteral("T001t0n\"Warm up\"l-33h120d600s25r5c1w3");
    switch (c.button) {
    case Save:
      saveTo(out);
      EXPECT_TRUE(readFile(out).contains(stored.toLatin1()));
      break;
    case Export:
      dialogs.fileAnswers.push_back(ScriptedDialogs::accept(csv));
      w.cmdExport_Click();
      EXPECT_TRUE(readFile(csv).contains(",-33,,\"Warm up\""));
      break;
    case Repair:
      dialogs.messageAnswers = {MsgResult::No};
      w.cmdRepair_Click();
      w.btnRepairExit_Click();
      break;
    case New:
      dialogs.messageAnswers = {MsgResult::Cancel};
      w.cmdNew_Click();
      EXPECT_EQ(dialogs.messages(),
                QStringList{QStringLiteral("Do you want to save your changes first?")});
      break;
    case Page:
      w.cmdPage_Click(); // no second page: the click only stores
      break;
    case Copy:
      w.txtCopyTo()->setText(QStringLiteral("2"));
      dialogs.messageAnswers = {MsgResult::Yes};
      w.cmdCopy_Click();
      EXPECT_EQ(tab(2).Entries[2], QStringLiteral("T002t0n\"*arm up\"l-33h120d600s25r5c1w3"));
      break;
    }
    EXPECT_EQ(tab(2).Entries[1], stored);
    EXPECT_EQ(editorState().DataChanged, c.button != Save);
    dialogs.fileAnswers.clear();
    editorState().DataChanged = false;
    window->close();
    window.reset();
  }
}

// Copy To onto the entry on show draws the page again, so the copy's marked ID text is what the
// next store keeps.
TEST_F(EditsKeptTest, CopyOntoTheShownEntryRedrawsIt) {
  frmEdit &w = openWindow();
  w.selectTab(2);
  w.txtCopyTo()->setText(QStringLiteral("1"));
  dialogs.messageAnswers = {MsgResult::Yes};
  w.cmdCopy_Click();
  EXPECT_EQ(w.Text1(1)->text(), QStringLiteral("\"*arm up\""));
  w.openValueEditor(2);
  w.Text1(2)->setText(QStringLiteral("-7"));
  w.leaveBox(2);
  EXPECT_EQ(tab(2).Entries[1], QStringLiteral("T001t0n\"*arm up\"l-7h120d600s25r5c1w3"));
}

// Closing the window while the walk runs stops the walk, ends the run and closes the window the
// ordinary way; no entry changes on the way.
TEST_F(EditsKeptTest, ClosingTheWindowDuringTheWalk) {
  frmEdit &w = openWindow();
  w.selectTab(3);
  auto *timer = new QTimer(&w);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [this, timer] {
    if (!editorState().CheckRepairMode || editorState().ShownTab != 2) return;
    timer->stop();
    window->close();
  });
  timer->start();
  w.cmdRepair_Click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.txtRepair()->isVisibleTo(&w)); // no log left over a closed window
  EXPECT_FALSE(appState().ChildFormOpen);
  EXPECT_FALSE(editorState().CheckRepairMode);
  EXPECT_EQ(tab(3).Entries[1], QStringLiteral("C001n\"Inlet\"y0f50q0j1"));
  EXPECT_EQ(tab(2).Entries[1], QStringLiteral("T001t0n\"Warm up\"l-20h120d600s25r5c1w3"));
  EXPECT_TRUE(dialogs.messages().isEmpty()); // nothing was changed, so nothing is asked
}

// A file dropped while Check/Repair runs is not opened into the run.
TEST_F(EditsKeptTest, NoOpenDuringCheckRepair) {
  frmEdit &w = openWindow();
  const QString other =
      writeFile(QStringLiteral("other.tav"), readFile(editorFixture("recorder.tav")));
  w.cmdRepair_Click();
  w.dropFile(other);
  EXPECT_TRUE(w.windowTitle().endsWith(QLatin1String("recorder.tav")));
  EXPECT_TRUE(editorState().CheckRepairMode);
  w.btnRepairExit_Click();
  EXPECT_FALSE(editorState().CheckRepairMode);
}

// Data lines before the instrument line belong to the template that line brings, not to the
// template of the file opened before.
TEST_F(EditsKeptTest, LinesBeforeTheInstrumentLineGoToTheFilesTemplate) {
  frmEdit &w = openWindow();
  QFile in(editorFixture("recorder.ini"));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QString text = QString::fromLatin1(in.readAll());
  text.replace(QStringLiteral("Test Data=T,Yes"), QStringLiteral("Test Data=C,Yes"));
  text.replace(QStringLiteral("Channels=C,Yes"), QStringLiteral("Channels=K,Yes"));
  templatePath = writeFile(QStringLiteral("swapped.ini"), text.toLatin1());
  const QString file = writeFile(
      QStringLiteral("early.tav"),
      crlfLines({"C001t0n\"Warm up\"l-20h120d600s25r5c1w3", "K001n\"Inlet\"y0f50q0j1",
                 "I000a\"DL-40\"b2.10c4v\"1.3\"s1234", "K002n\"Outlet\"y1f3q1j2"}));
  appState().PendingDataFile = file;
  w.cmdOpen_Click();
  EXPECT_TRUE(editorState().RepairLog.isEmpty()) << editorState().RepairLog.toStdString();
  EXPECT_EQ(tab(2).Entries[1], QStringLiteral("C001t0n\"Warm up\"l-20h120d600s25r5c1w3"));
  EXPECT_EQ(tab(3).Entries[1], QStringLiteral("K001n\"Inlet\"y0f50q0j1"));
  w.selectTab(3);
  w.selectTab(2);
  w.selectTab(0);
  const QString out = scratch.path() + QStringLiteral("/early-saved.tav");
  editorState().DataChanged = true;
  saveTo(out);
  EXPECT_EQ(dataLinesOf(readFile(out)),
            (QStringList{"I000a\"DL-40\"b2.10c4v\"1.3\"s1234",
                         "C001t0n\"Warm up\"l-20h120d600s25r5c1w3", "K001n\"Inlet\"y0f50q0j1",
                         "K002n\"Outlet\"y1f3q1j2"}));
}

// The rescaling pumps events with another tab's parameters loaded: the window takes no clicks
// until it has finished.
TEST_F(EditsKeptTest, RescalingTakesNoClicks) {
  QFile in(editorFixture("recorder.ini"));
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  QString text = QString::fromLatin1(in.readAll());
  text.replace(QStringLiteral("MaxTest=6"), QStringLiteral("MaxTest=60"));
  templatePath = writeFile(QStringLiteral("sixty.ini"), text.toLatin1());
  frmEdit &w = openWindow();
  w.selectTab(1);
  bool sawBar = false, stripEnabledMeanwhile = false, saveEnabledMeanwhile = false;
  auto *timer = new QTimer(&w);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [&] {
    if (!w.findChild<QWidget *>(QStringLiteral("ProgressBar1"))->isVisible()) return;
    sawBar = true;
    stripEnabledMeanwhile = stripEnabledMeanwhile || w.SSTab1()->isEnabled();
    saveEnabledMeanwhile = saveEnabledMeanwhile || w.button("cmdSave")->isEnabled();
  });
  timer->start();
  w.openValueEditor(0); // the temperature units
  w.pickListRow(2);     // Kelvin: every Test Data entry is converted
  timer->stop();
  ASSERT_TRUE(sawBar);
  EXPECT_FALSE(stripEnabledMeanwhile);
  EXPECT_FALSE(saveEnabledMeanwhile);
  EXPECT_TRUE(w.SSTab1()->isEnabled());
  EXPECT_TRUE(w.button("cmdSave")->isEnabled());
  EXPECT_TRUE(tab(2).Entries[1].contains(QStringLiteral("s298.15")));
}

// The entry on show before the walk is drawn again after its tab was walked; an empty one has no
// values to fix, so the log reports none for it.
TEST_F(EditsKeptTest, CheckRepairReportsNoFixesForAnEmptyEntry) {
  frmEdit &w = openWindow();
  w.selectTab(2);
  w.txtCopyFrom()->setText(QStringLiteral("4"));
  ASSERT_EQ(w.pageCaption()->text(), QStringLiteral("NO DATA.  Set Default Data to use."));
  w.cmdRepair_Click();
  EXPECT_FALSE(w.txtRepair()->toPlainText().contains(QStringLiteral(" 004:")))
      << w.txtRepair()->toPlainText().toStdString();
  w.btnRepairExit_Click();
  EXPECT_TRUE(tab(2).Entries[4].isEmpty());
}

// Yes to the save question, and the file cannot be written: the close or New that asked does
// not go on to drop the edits. (A cancelled save dialog still lets it go on: the user chose.)
TEST_F(EditsKeptTest, AFailedSaveAtTheQuestionKeepsTheEdits) {
  frmEdit &w = openWindow();
  w.selectTab(1);
  w.openValueEditor(7);
  w.Text1(7)->setText(QStringLiteral("12"));
  w.leaveBox(7);
  ASSERT_TRUE(editorState().DataChanged);
  // The longest name a folder takes: the file's temporary twin cannot be made beside it.
  const QString kept = writeFile(QString(255, QLatin1Char('k')), "old\r\n");
  const QString edited = QStringLiteral("S000u0a-10b90g1i1m5k12o\"Lab 2\"p1q50");

  dialogs.messageAnswers = {MsgResult::Yes};
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(kept));
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(appState().ChildFormOpen);
  EXPECT_TRUE(dialogs.messages().last().startsWith(QStringLiteral("Could not save ")));

  dialogs.messageAnswers = {MsgResult::Yes};
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(kept));
  const int runs = int(programRuns.size());
  w.cmdNew_Click();
  EXPECT_EQ(programRuns.size(), runs); // New went no further
  EXPECT_EQ(tab(1).Entries[0], edited);
  EXPECT_TRUE(editorState().DataChanged);
  EXPECT_EQ(readFile(kept), QByteArray("old\r\n"));

  // A cancelled save dialog: the user chose not to save, and New goes ahead.
  dialogs.messageAnswers = {MsgResult::Yes};
  dialogs.fileAnswers.push_back(FileDialogResult{});
  w.cmdNew_Click();
  EXPECT_EQ(programRuns.size(), runs + 1);
}

// No Open runs while New waits for the template program: the dropped file's name would be kept
// for New's data, and the next Save would write them over it.
TEST_F(EditsKeptTest, NoOpenWhileNewWaitsForTheTemplateProgram) {
  frmEdit &w = openWindow();
  const QString other =
      writeFile(QStringLiteral("other.tav"), readFile(editorFixture("recorder.tav")));
  templateProgramHooks().run = [&](const QString &, const QStringList &args) {
    programRuns.append(args);
    w.dropFile(other); // the user drops a file on the window meanwhile
    setTemplateAnswer("fName", templatePath);
    setTemplateAnswer("error", QString());
    return true;
  };
  w.cmdNew_Click();
  EXPECT_EQ(programRuns.size(), 2); // the Open of the window's start, and New's
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Zerl Utility Editor v3.1.27"));
  EXPECT_EQ(editorState().DataFilePath, editorFixture("recorder.tav"));
  EXPECT_EQ(tab(1).Entries[0], QStringLiteral("S000u0a-10b90g0i1m0k8o\"Unnamed\"p1q50"));
}

// While New waits for the template program the window takes no input: an edit made meanwhile
// would be cleared by New without a question. Afterwards the window takes input again.
TEST_F(EditsKeptTest, NothingCanBeEditedWhileNewWaitsForTheTemplateProgram) {
  const auto plainRun = templateProgramHooks().run;
  for (const int shownTab : {1, 0}) {
    SCOPED_TRACE(shownTab);
    templateProgramHooks().run = plainRun;
    frmEdit &w = openWindow();
    w.selectTab(shownTab);
    QStringList editableMeanwhile;
    templateProgramHooks().run = [&](const QString &, const QStringList &args) {
      programRuns.append(args);
      for (int i = 0; i < 28; ++i)
        if (w.Text1(i)->isVisible() && w.Text1(i)->isEnabled())
          editableMeanwhile << w.Label1(i)->text();
      for (QWidget *box : std::initializer_list<QWidget *>{w.txtDescription(), w.txtComments(),
                                                           w.txtCopyFrom(), w.List1()})
        if (box->isVisible() && box->isEnabled()) editableMeanwhile << box->objectName();
      setTemplateAnswer("fName", templatePath);
      setTemplateAnswer("error", QString());
      return true;
    };
    w.cmdNew_Click();
    EXPECT_EQ(editableMeanwhile, QStringList{});
    EXPECT_TRUE(w.txtDescription()->isEnabled());
    w.selectTab(1);
    EXPECT_TRUE(w.Text1(7)->isEnabled());
    EXPECT_EQ(tab(1).Entries[0], QStringLiteral("S000u0a-10b90g0i1m0k8o\"Unnamed\"p1q50"));
    templateProgramHooks().run = plainRun;
    editorState().DataChanged = false;
    window->close();
    window.reset();
  }
}

// The digit row and the time picker lie over their box and may stay open while the page is drawn
// for another entry or the entry gets its defaults: they show what the box now holds, so the
// click the user makes changes that value; over a box that is disabled in the new entry they
// close.
TEST_F(EditsKeptTest, OpenEditorsShowTheValueOfTheirBox) {
  const struct {
    const char *what;
    int tabIndex, box;
    const char *action; // "entry N" or "defaults"
    bool stillOpen;
    QString afterClick; // the entry after one more minute on the picker or digit 0 toggled
  } cases[] = {
      {"picker, next entry", 2, 4, "entry 2", true,
       QStringLiteral("T002t1n\"Ramp\"l0h100d3660s80r20c2w0")},
      {"picker, entry where it is disabled", 2, 4, "entry 3", false,
       QStringLiteral("T003t2n\"Hold\"l10h90d1200s50r1c1w255")},
      {"digits, defaults", 1, 6, "defaults", true,
       QStringLiteral("S000u0a-10b90g0i1m1k8o\"Unnamed\"p1q50")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    frmEdit &w = openWindow();
    w.selectTab(c.tabIndex);
    w.openValueEditor(c.box);
    const bool picker = c.tabIndex == 2;
    QWidget *editor = picker ? static_cast<QWidget *>(w.DTPicker1()) : w.picBinary();
    ASSERT_TRUE(editor->isVisible());
    const QString action = QString::fromLatin1(c.action);
    if (action.startsWith(QLatin1String("entry"))) {
      w.txtCopyFrom()->setText(action.mid(6));
    } else {
      dialogs.messageAnswers = {MsgResult::Yes};
      w.cmdDefData_Click();
    }
    EXPECT_EQ(editor->isVisible(), c.stillOpen);
    if (c.stillOpen) {
      if (picker) {
        const QTime t = w.DTPicker1()->time().addSecs(60);
        EXPECT_EQ(w.DTPicker1()->time().toString(QStringLiteral("HH:mm:ss")),
                  w.Text1(c.box)->text());
        w.setPickerTime(t.hour(), t.minute(), t.second());
      } else {
        QStringList shown;
        for (int j = 0; j < 4; ++j)
          shown << w.lblBinary(j)->text();
        EXPECT_EQ(shown.join(QLatin1Char(' ')), w.Text1(c.box)->text());
        w.toggleBinaryDigit(0);
      }
    }
    w.selectTab(0); // the page is stored
    const DataTab &t = tab(c.tabIndex);
    EXPECT_EQ(t.Entries[c.tabIndex == 1 ? 0 : t.Current], c.afterClick);
    editorState().DataChanged = false;
    window->close();
    window.reset();
  }
}
