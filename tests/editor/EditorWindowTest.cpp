// The editor window offscreen: opening the pending file, pages, boxes, the save question, the
// comments box, Check/Repair and printing, and a picture of the window.
#include "Pictures.h"
#include "EditorWindowFixture.h"

#include "editor/RtfText.h"
#include "editor/frmEdit.h"
#include "mainwindow/MainWindowState.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMimeData>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QUrl>

using namespace zerl;
using namespace zerl::test;

namespace {


} // namespace


TEST_F(EditorWindowTest, OpensThePendingFileAndShowsItsPages) {
  frmEdit &w = openWindow();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Zerl Utility Editor v3.1.27 : recorder.tav"));
  EXPECT_TRUE(appState().PendingDataFile.isEmpty());
  EXPECT_EQ(w.lblConfigInfo()->text(),
            QStringLiteral("Instrument: DL-40, GUI: 1.3, Serial No: 0001234\n"
                           "Template: DL-40 temperature logger"));
  EXPECT_EQ(w.txtDescription()->text(), QStringLiteral("Oven 4 logger"));
  EXPECT_EQ(w.txtComments()->toPlainText(), QStringLiteral("Fixture data for the editor tests"));
  EXPECT_TRUE(w.fraHeader()->isVisible());
  EXPECT_EQ(w.SSTab1()->tabButton(1)->text(), QStringLiteral("Setup && Units"));
  EXPECT_FALSE(w.SSTab1()->tabButton(5)->isVisible()); // the hidden Factory tab

  w.selectTab(2);
  EXPECT_FALSE(w.fraHeader()->isVisible());
  EXPECT_TRUE(w.fraTab()->isVisible());
  EXPECT_EQ(w.Label1(0)->text(), QStringLiteral("Test type"));
  EXPECT_EQ(w.Text1(0)->text(), QStringLiteral("Soak"));
  EXPECT_EQ(w.Text1(7)->text(), QStringLiteral("1: \"Inlet\""));
  EXPECT_TRUE(w.fraCopyData()->isVisible());
  EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("lblOfSize"))->text(), QStringLiteral("(of 6)"));
  zerl::test::savePicture(w, QStringLiteral("frmEdit.png"));

  // The entry box: below 1 shows entry 1, above the count the last entry.
  w.txtCopyFrom()->setText(QStringLiteral("0"));
  EXPECT_EQ(w.txtCopyFrom()->text(), QStringLiteral("1"));
  w.txtCopyFrom()->setText(QStringLiteral("9"));
  EXPECT_EQ(w.txtCopyFrom()->text(), QStringLiteral("6"));
  EXPECT_EQ(w.pageCaption()->text(), QStringLiteral("NO DATA.  Set Default Data to use."));

  w.selectTab(0);
  EXPECT_TRUE(w.fraHeader()->isVisible());
  zerl::test::savePicture(w, QStringLiteral("frmEdit-header.png"));
}

TEST_F(EditorWindowTest, TypedValueIsCheckedWhenTheBoxIsLeft) {
  frmEdit &w = openWindow();
  w.selectTab(1);
  ASSERT_EQ(w.Label1(7)->text(), QStringLiteral("Contrast"));
  w.openValueEditor(7);
  w.Text1(7)->setText(QStringLiteral("150"));
  EXPECT_FALSE(w.leaveBox(7));
  EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Out of range\r\nMin = 0, Max = 15")});
  EXPECT_EQ(w.Text1(7)->text(), QStringLiteral("15"));
  EXPECT_TRUE(w.leaveBox(7));
  EXPECT_TRUE(tab(1).Entries[0].contains(QStringLiteral("k15o")));
  EXPECT_TRUE(editorState().DataChanged);

  // The option list of a Select box, and a pick stored at once.
  w.openValueEditor(0);
  ASSERT_TRUE(w.List1()->isVisible());
  EXPECT_EQ(w.List1()->count(), 3);
  EXPECT_EQ(w.List1()->currentRow(), 0);
  w.pickListRow(2);
  EXPECT_EQ(w.Text1(0)->text(), QStringLiteral("Kelvin"));
  EXPECT_TRUE(tab(1).Entries[0].startsWith(QStringLiteral("S000u2")));

  // Binary digits.
  w.openValueEditor(6);
  EXPECT_TRUE(w.picBinary()->isVisible());
  EXPECT_FALSE(w.List1()->isVisible());
  EXPECT_FALSE(w.lblBinary(4)->isVisible());
  w.toggleBinaryDigit(1);
  EXPECT_EQ(w.Text1(6)->text(), QStringLiteral("1 1 1 0"));
}

TEST_F(EditorWindowTest, ClosingAsksAboutUnsavedChanges) {
  frmEdit &w = openWindow();
  editorState().DataChanged = true;
  dialogs.messageAnswers = {MsgResult::Cancel};
  EXPECT_FALSE(w.close());
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(appState().ChildFormOpen);
  EXPECT_EQ(dialogs.calls.last().buttons, MsgButtons::YesNoCancel);
  dialogs.messageAnswers = {MsgResult::No};
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(appState().ChildFormOpen);
}

TEST_F(EditorWindowTest, CommentStylesSurviveSaveAndOpen) {
  frmEdit &w = openWindow();
  QTextEdit *box = w.txtComments();
  QTextCursor c = box->textCursor();
  c.select(QTextCursor::Document);
  box->setTextCursor(c);
  w.commentsStyle("cmdBold");
  w.commentsStyle("cmdBold");
  EXPECT_FALSE(box->textCursor().charFormat().font().bold());
  editorState().DataChanged = false;
  w.chooseColour = [](const QColor &) { return std::optional<QColor>(); };
  w.commentsStyle("cmdColour");
  EXPECT_FALSE(editorState().DataChanged); // Cancel changes nothing
  w.chooseColour = [](const QColor &) { return std::optional<QColor>(QColor(200, 0, 0)); };
  w.commentsStyle("cmdColour");
  w.commentsStyle("cmdItalics");
  w.commentsStyle("cmdIndent");
  EXPECT_TRUE(editorState().DataChanged);

  const QString out = scratch.path() + QStringLiteral("/styled.tav");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(out));
  w.cmdSave_Click();
  EXPECT_TRUE(readFile(out).contains("\r\n[Comment]={\\rtf1"));
  appState().PendingDataFile = out;
  w.cmdOpen_Click();
  const QTextBlock block = box->document()->begin();
  EXPECT_EQ(block.text(), QStringLiteral("Fixture data for the editor tests"));
  EXPECT_NEAR(block.blockFormat().leftMargin(), 24.0, 0.5);
  const QTextCharFormat f = block.begin().fragment().charFormat();
  EXPECT_TRUE(f.fontItalic());
  EXPECT_EQ(f.foreground().color(), QColor(200, 0, 0));
  EXPECT_FALSE(editorState().DataChanged);
}

TEST_F(EditorWindowTest, CheckRepairShowsItsLogUntilClosed) {
  frmEdit &w = openWindow();
  w.selectTab(1);
  w.cmdRepair_Click();
  EXPECT_TRUE(w.repairLogVisible());
  EXPECT_TRUE(w.txtRepair()->toPlainText().contains(QStringLiteral(" 002: Ramp rate: 20 -> 0")));
  EXPECT_FALSE(w.SSTab1()->isEnabled());
  EXPECT_FALSE(w.button("cmdSave")->isEnabled());
  w.btnRepairExit_Click();
  EXPECT_FALSE(w.repairLogVisible());
  EXPECT_TRUE(w.SSTab1()->isEnabled());
  EXPECT_TRUE(w.button("cmdSave")->isEnabled());
  EXPECT_EQ(editorState().ShownTab, 1);
  EXPECT_TRUE(w.fraTab()->isVisible());
  EXPECT_TRUE(editorState().DataChanged);
}

TEST_F(EditorWindowTest, PrintingGoesToThePrinterOrSaysWhyNot) {
  frmEdit &w = openWindow();
  const QString pdf = scratch.path() + QStringLiteral("/tab.pdf");
  w.makePrinter = [pdf] {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(pdf);
    return p;
  };
  w.selectTab(2);
  w.cmdPrint_Click();
  EXPECT_TRUE(dialogs.calls.isEmpty());
  EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));
  w.makePrinter = [this] {
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setOutputFormat(QPrinter::PdfFormat);
    p->setOutputFileName(scratch.path() + QStringLiteral("/missing/x.pdf"));
    return p;
  };
  w.cmdPrint_Click();
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
}

TEST_F(EditorWindowTest, MainWindowsOpenerBuildsTheEditor) {
  resetMainWindowState();
  WireTools();
  ASSERT_TRUE(bool(mainWindowState().tools.editor));
  QWidget *w = mainWindowState().tools.editor(nullptr);
  EXPECT_NE(qobject_cast<frmEdit *>(w), nullptr);
  delete w;
  resetMainWindowState();
}

TEST_F(EditorWindowTest, ArrowKeysWrapOverTheUsableBoxes) {
  frmEdit &w = openWindow();
  w.activateWindow();
  QApplication::setActiveWindow(&w);
  w.selectTab(1); // eleven parameters, box 3 a heading
  // A box that gets the focus opens its editor (a Select box hands the focus on to its list).
  w.openValueEditor(0);
  w.focusPrevBox();
  EXPECT_EQ(w.currentBox(), 10);
  EXPECT_EQ(w.focusWidget(), w.Text1(10));
  w.focusNextBox();
  EXPECT_EQ(w.currentBox(), 0);
  EXPECT_EQ(w.focusWidget(), w.List1());
  w.openValueEditor(2);
  w.focusNextBox();
  EXPECT_EQ(w.currentBox(), 4); // the heading has no box
}

TEST_F(EditorWindowTest, OneDroppedDataFileIsOpened) {
  frmEdit &w = openWindow();
  const QString copy =
      writeFile(QStringLiteral("Dropped.TAV"), readFile(editorFixture("recorder.tav")));
  auto offer = [&](const QList<QUrl> &urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(w.fraTab(), &enter);
    return enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
  };
  EXPECT_TRUE(offer({QUrl::fromLocalFile(copy)}));
  EXPECT_FALSE(offer({QUrl::fromLocalFile(copy), QUrl::fromLocalFile(copy)}));
  EXPECT_FALSE(offer({QUrl::fromLocalFile(scratch.path() + QStringLiteral("/a.txt"))}));

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(copy)});
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w.SSTab1(), &drop);
  pumpUntil([&] { return w.windowTitle().endsWith(QLatin1String("Dropped.TAV")); }, 3000);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Zerl Utility Editor v3.1.27 : Dropped.TAV"));
  EXPECT_TRUE(appState().PendingDataFile.isEmpty());
}

TEST_F(EditorWindowTest, LabelColourSetting) {
  const QString app = QStringLiteral("Zerl"), section = QStringLiteral("Startup"),
                key = QStringLiteral("Label Colour");
  SaveSetting(app, section, key, QStringLiteral("&H0000FF"));
  {
    frmEdit red;
    EXPECT_EQ(red.Label1(0)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  }
  SaveSetting(app, section, key, QStringLiteral("DEFAULT"));
  frmEdit plain;
  EXPECT_EQ(plain.Label1(0)->palette().color(QPalette::WindowText),
            QLabel().palette().color(QPalette::WindowText));
  EXPECT_EQ(GetSetting(app, section, key), QStringLiteral("DEFAULT")); // written back unchanged
}
