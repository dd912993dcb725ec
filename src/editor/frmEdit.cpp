#include "editor/frmEdit.h"

#include "common/AppState.h"
#include "common/MainForm.h"
#include "common/Utilities.h"
#include "common/frmProgress.h"
#include "editor/DataLines.h"
#include "editor/EditorFiles.h"
#include "editor/EditorOutput.h"
#include "editor/EntryOps.h"
#include "editor/ParamDefs.h"
#include "editor/Rescale.h"
#include "editor/RtfText.h"
#include "editor/TemplateModel.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/SettingsStore.h"
#include "platform/Help.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDragEnterEvent>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace zerl {

namespace {

constexpr int kWindowWidthTw = 14160, kWindowHeightTw = 8400;
constexpr int kStripLeftTw = 360, kStripWidthTw = 13560, kTabRowTw = 360;
constexpr int kPageWidthTw = 13110, kPageHeightTw = 6510;
constexpr int kListWidthTw = 2640, kListHeightTw = 2700;

void place(QWidget *w, int left, int top, int width, int height) {
  w->setGeometry(twipsRectToPx(left, top, width, height));
}

void setBack(QWidget *w, quint32 bgr) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, colorFromBgr(bgr));
  p.setColor(QPalette::Window, colorFromBgr(bgr));
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

void setTextColour(QWidget *w, const QColor &c) {
  QPalette p = w->palette();
  p.setColor(QPalette::WindowText, c);
  p.setColor(QPalette::Text, c);
  w->setPalette(p);
}

QPushButton *makeButton(QWidget *parent, const char *name, const char *caption,
                        const char *tooltip = nullptr) {
  auto *b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QLatin1String(name));
  if (tooltip) b->setToolTip(QString::fromLatin1(tooltip));
  return b;
}

int twX(const QWidget *w) { return pxToTwips(w->x()); }

// The progress window of a Check/Repair run, centred over the editor.
class CheckingProgress final : public ProgressSink {
public:
  explicit CheckingProgress(QWidget *editor) : m_editor(editor) {}
  void begin(int maximum) override {
    frmProgress &p = ProgressWindow();
    p.start(QStringLiteral("Checking"), maximum);
    const QRect g = m_editor->frameGeometry();
    p.move(g.left() + (g.width() - p.frameGeometry().width()) / 2, g.top() + g.height() / 2);
    p.show();
    p.raise();
    m_value = 0;
  }
  bool isShown() const override {
    return progressState().Window && progressState().Window->isVisible();
  }
  void step() override {
    if (progressState().Window) progressState().Window->ProgressBar1->setValue(++m_value);
  }

private:
  QWidget *m_editor;
  int m_value = 0;
};

} // namespace

// ---- Tab strip ----

EditorTabStrip::EditorTabStrip(QWidget *parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SSTab1"));
  setFocusPolicy(Qt::StrongFocus);
  setAcceptDrops(true);
  for (int i = 0; i < kDataTabCount; ++i) {
    auto *b = new QPushButton(this);
    b->setObjectName(QStringLiteral("tab%1").arg(i));
    b->setCheckable(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->hide();
    connect(b, &QPushButton::clicked, this, [this, i] { emit tabClicked(i); });
    m_buttons[size_t(i)] = b;
  }
}

QPushButton *EditorTabStrip::tabButton(int index) const {
  return index >= 0 && index < kDataTabCount ? m_buttons[size_t(index)] : nullptr;
}

int EditorTabStrip::rowHeightPx() const { return twipsToPx(kTabRowTw); }

void EditorTabStrip::rebuild() {
  const EditorState &st = editorState();
  const int perRow = std::max(1, st.StripLayout.TabsPerRow);
  const int width = this->width();
  int slot = 0;
  for (int i = 0; i < kDataTabCount; ++i) {
    QPushButton *b = m_buttons[size_t(i)];
    const TabView &t = st.Tabs[size_t(i)];
    const bool shown = i < st.TabCount && t.Visible;
    b->setText(t.Caption);
    b->setVisible(shown);
    b->setEnabled(t.Enabled);
    if (!shown) continue;
    const int row = slot / perRow, col = slot % perRow;
    const int w = width / perRow;
    b->setGeometry(col * w, row * rowHeightPx(), w, rowHeightPx());
    ++slot;
  }
  setCurrent(st.ShownTab);
}

void EditorTabStrip::setCurrent(int index) {
  for (int i = 0; i < kDataTabCount; ++i)
    m_buttons[size_t(i)]->setChecked(i == index);
}

void EditorTabStrip::focusInEvent(QFocusEvent *e) {
  QWidget::focusInEvent(e);
  emit gotFocus();
}

// ---- The window ----

frmEdit::frmEdit(QWidget *mainWindow) : QWidget(nullptr), m_main(mainWindow) {
  SetHelpContext(this, kHelpContext);
  setObjectName(QStringLiteral("frmEdit"));
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  resetEditorState();
  EditorState &st = editorState();
  st.View = this;
  m_labelColour = new QColor();

  // Start.
  st.LanguageTag = LanguageTagFor(GetSetting(appState().SettingsAppName, QStringLiteral("Startup"),
                                             QStringLiteral("EditLanguage"), QStringLiteral("0")));
  st.CheckRepairMode = false;
  st.DataFilePath.clear();
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  build();
  if (m_main) move(m_main->pos());

  const QString colourText = GetSetting(appState().SettingsAppName, QStringLiteral("Startup"),
                                        QStringLiteral("Label Colour"), QStringLiteral("&HC00000"));
  SaveSetting(appState().SettingsAppName, QStringLiteral("Startup"), QStringLiteral("Label Colour"),
              colourText);
  if (colourText.compare(QLatin1String("default"), Qt::CaseInsensitive) != 0) {
    // A text that is no colour at all keeps the window's own colours.
    constexpr quint32 kNone = 0xFFFFFFFFu;
    const quint32 bgr = parseBgrText(colourText, kNone);
    if (bgr != kNone) {
      *m_labelColour = colorFromBgr(bgr);
      for (QWidget *w :
           std::initializer_list<QWidget *>{m_lblHeader, m_lblComment, m_txtDescription})
        setTextColour(w, *m_labelColour);
      for (QLabel *l : m_label1)
        setTextColour(l, *m_labelColour);
    }
  }

  ResetTabStrip();
  st.TemplateInvalid = true;
  st.EntryEmpty = true;
  st.ShowAllErrors = true;
  st.DataChanged = false;
  templateLoaded();
  m_defaultButtonLeft = twX(m_cmdDefData);
  m_defaultListTop = pxToTwips(m_list1->y());
  QGuiApplication::restoreOverrideCursor();

  m_timer1 = new QTimer(this);
  m_timer1->setObjectName(QStringLiteral("Timer1"));
  m_timer1->setInterval(250);
  connect(m_timer1, &QTimer::timeout, this, &frmEdit::timerTick);
  m_timer1->start();
  SetEditorCaption(QString());
}

frmEdit::~frmEdit() {
  if (editorState().View == this) editorState().View = nullptr;
  delete m_labelColour;
}

QPushButton *frmEdit::button(const char *name) const {
  return findChild<QPushButton *>(QLatin1String(name));
}

void frmEdit::build() {
  setFixedSize(twipsToPx(kWindowWidthTw), twipsToPx(kWindowHeightTw));
  struct Top {
    const char *name, *caption, *tooltip;
    void (frmEdit::*slot)();
  };
  const Top tops[] = {
      {"cmdNew", "&New", "Create a new data file", &frmEdit::cmdNew_Click},
      {"cmdOpen", "&Open", "Load an existing data file", &frmEdit::cmdOpen_Click},
      {"cmdSave", "&Save", "Save the current data to disk", &frmEdit::cmdSave_Click},
      {"cmdExport", "   &Export", "Export as CSV", &frmEdit::cmdExport_Click},
      {"cmdPrint", "&Print", "Print data for the current tab", &frmEdit::cmdPrint_Click},
      {"cmdRepair", "&Check/ Repair", "Validate all settings", &frmEdit::cmdRepair_Click},
      {"cmdHelp", "&Help", "Help for the Zerl Utility Editor", nullptr},
      {"cmdExit", "E&xit", "Exit the editor", nullptr},
  };
  int x = 360;
  for (const Top &t : tops) {
    QPushButton *b = makeButton(this, t.name, t.caption, t.tooltip);
    place(b, x, 120, 1400, 540);
    x += 1460;
    if (t.slot) connect(b, &QPushButton::clicked, this, t.slot);
    m_topButtons.push_back(b);
  }
  connect(button("cmdHelp"), &QPushButton::clicked, this, [this] {
    if (openHelp) openHelp(kHelpContext);
  });
  connect(button("cmdExit"), &QPushButton::clicked, this, [this] { close(); });

  m_chkShowTags = new QCheckBox(this);
  m_chkShowTags->setObjectName(QStringLiteral("chkShowTags"));
  place(m_chkShowTags, 12200, 180, 300, 300);
  connect(m_chkShowTags, &QCheckBox::clicked, this, &frmEdit::chkShowTags_Click);
  m_lblShowTags = new QLabel(QStringLiteral("Show Tags"), this);
  m_lblShowTags->setObjectName(QStringLiteral("lblShowTags"));
  place(m_lblShowTags, 12520, 200, 1200, 300);

  m_lblScaling = new QLabel(QStringLiteral("Rescaling"), this);
  m_lblScaling->setObjectName(QStringLiteral("lblScaling"));
  place(m_lblScaling, 12200, 480, 900, 240);
  m_lblScaling->hide();
  m_progress = new QProgressBar(this);
  m_progress->setObjectName(QStringLiteral("ProgressBar1"));
  m_progress->setTextVisible(false);
  place(m_progress, 13000, 500, 1000, 200);
  m_progress->hide();

  m_strip = new EditorTabStrip(this);
  m_strip->installEventFilter(this);
  connect(m_strip, &EditorTabStrip::tabClicked, this, &frmEdit::selectTab);
  connect(m_strip, &EditorTabStrip::gotFocus, this, [this] {
    hidePopups();
    setBoxColour(m_currentBox, kBoxNormal);
    LayoutCopyFrame();
  });

  buildHeaderPage();
  buildParameterPage();

  m_txtRepair = new QTextEdit(this);
  m_txtRepair->setObjectName(QStringLiteral("txtRepair"));
  m_txtRepair->setReadOnly(true);
  m_txtRepair->hide();
  m_btnRepairExit = makeButton(this, "btnRepairExit", "X");
  m_btnRepairExit->hide();
  connect(m_btnRepairExit, &QPushButton::clicked, this, &frmEdit::btnRepairExit_Click);
  placeByLayout();
}

void frmEdit::buildHeaderPage() {
  m_fraHeader = new QFrame(this);
  m_fraHeader->setObjectName(QStringLiteral("fraHeader"));
  m_lblHeader = new QLabel(QStringLiteral("Description:"), m_fraHeader);
  m_lblHeader->setObjectName(QStringLiteral("lblHeader"));
  m_lblHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  place(m_lblHeader, 120, 420, 1800, 360);
  m_txtDescription = new QLineEdit(m_fraHeader);
  m_txtDescription->setObjectName(QStringLiteral("txtDescription"));
  place(m_txtDescription, 2040, 420, 6735, 360);
  m_txtDescription->setReadOnly(true);
  m_txtDescription->installEventFilter(this);
  connect(m_txtDescription, &QLineEdit::textChanged, this, &frmEdit::descriptionChanged);

  m_lblComment = new QLabel(QStringLiteral("Comments:"), m_fraHeader);
  m_lblComment->setObjectName(QStringLiteral("LblComment"));
  place(m_lblComment, 120, 960, 1800, 300);
  m_txtComments = new QTextEdit(m_fraHeader);
  m_txtComments->setObjectName(QStringLiteral("txtComments"));
  m_txtComments->setAcceptRichText(false);
  m_txtComments->document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
  place(m_txtComments, 2040, 960, 6735, 3015);
  m_txtComments->setReadOnly(true);
  m_txtComments->installEventFilter(this);
  connect(m_txtComments, &QTextEdit::textChanged, this, &frmEdit::commentsChanged);

  m_fraRichCtrls = new QFrame(m_fraHeader);
  m_fraRichCtrls->setObjectName(QStringLiteral("fraRichCtrls"));
  place(m_fraRichCtrls, 960, 1320, 780, 1300);
  struct Tool {
    const char *name, *text, *tooltip;
  };
  const Tool tools[] = {{"cmdFont", "F", "Change Font"},
                        {"cmdColour", "C", "Change Colour"},
                        {"cmdBold", "B", "Bold"},
                        {"cmdItalics", "I", "Italics"},
                        {"cmdUnderline", "U", "Underline"},
                        {"cmdStrikeThru", "S", "Strike Through"},
                        {"cmdHangIndent", "H", "Hanging Indent"},
                        {"cmdIndent", ">", "Indent"}};
  for (int i = 0; i < 8; ++i) {
    QPushButton *b = makeButton(m_fraRichCtrls, tools[i].name, tools[i].text, tools[i].tooltip);
    place(b, (i % 2) * 380, (i / 2) * 320, 360, 315);
    b->setFocusPolicy(Qt::NoFocus);
    const char *name = tools[i].name;
    connect(b, &QPushButton::clicked, this, [this, name] { commentsStyle(name); });
  }

  m_lblConfigInfo = new QLabel(m_fraHeader);
  m_lblConfigInfo->setObjectName(QStringLiteral("lblConfigInfo"));
  place(m_lblConfigInfo, 2040, 4100, 9000, 700);
  m_lblConfigInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void frmEdit::buildParameterPage() {
  m_fraTab = new QFrame(this);
  m_fraTab->setObjectName(QStringLiteral("fraTab"));
  m_fraTab->setFrameShape(QFrame::Box);
  m_fraTab->setAcceptDrops(true);
  m_fraTab->installEventFilter(this);
  m_pageCaption = new QLabel(m_fraTab);
  m_pageCaption->setObjectName(QStringLiteral("fraTabCaption"));
  QFont bold = m_pageCaption->font();
  bold.setBold(true);
  m_pageCaption->setFont(bold);
  setTextColour(m_pageCaption, Qt::red);
  place(m_pageCaption, 2625, 0, 7000, 300);

  const QFont arial(QStringLiteral("Arial"), 10);
  for (int i = 0; i < kPageBoxes; ++i) {
    const int col = i / kBoxesPerColumn, row = i % kBoxesPerColumn;
    auto *l = new QLabel(m_fraTab);
    l->setObjectName(QStringLiteral("Label1_%1").arg(i));
    l->setFont(arial);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(l, col ? 5200 : 120, 420 + row * 420 - 60, 2400, 360);
    l->installEventFilter(this);
    l->hide();
    m_label1[size_t(i)] = l;
    auto *t = new QLineEdit(m_fraTab);
    t->setObjectName(QStringLiteral("Text1_%1").arg(i));
    t->setFont(arial);
    place(t, col ? 7715 : 2625, 360 + row * 420, 2400, 360);
    setBack(t, kBoxNormal);
    t->installEventFilter(this);
    t->hide();
    m_text1[size_t(i)] = t;
  }
  m_lblMenuTag = new QLabel(m_fraTab);
  m_lblMenuTag->setObjectName(QStringLiteral("lblMenuTag"));
  place(m_lblMenuTag, 120, 195, 2400, 240);
  m_lblMenuTag->hide();

  m_cmdDefData = makeButton(m_fraTab, "cmdDefData", "&Set Default Data");
  place(m_cmdDefData, 10700, 360, 1800, 480);
  m_cmdDefData->installEventFilter(this);
  connect(m_cmdDefData, &QPushButton::clicked, this, &frmEdit::cmdDefData_Click);
  m_cmdDeleteData = makeButton(m_fraTab, "cmdDeleteData", "&Delete Data");
  place(m_cmdDeleteData, 10700, 960, 1800, 480);
  connect(m_cmdDeleteData, &QPushButton::clicked, this, &frmEdit::cmdDeleteData_Click);

  m_fraCopyData = new QFrame(m_fraTab);
  m_fraCopyData->setObjectName(QStringLiteral("fraCopyData"));
  m_fraCopyData->setFrameShape(QFrame::Box);
  place(m_fraCopyData, 10700, 1620, 1800, 2655);
  auto *label3 = new QLabel(QStringLiteral("Current"), m_fraCopyData);
  label3->setObjectName(QStringLiteral("Label3"));
  place(label3, 120, 120, 1500, 280);
  auto makeEntryBox = [this](const char *name, int top, const char *upName, const char *downName) {
    auto *box = new QLineEdit(QStringLiteral("1"), m_fraCopyData);
    box->setObjectName(QLatin1String(name));
    box->setAlignment(Qt::AlignCenter);
    setBack(box, kBoxNormal);
    place(box, 120, top, 1000, 360);
    box->installEventFilter(this);
    auto *up = makeButton(m_fraCopyData, upName, "+");
    place(up, 1180, top, 480, 180);
    auto *down = makeButton(m_fraCopyData, downName, "-");
    place(down, 1180, top + 180, 480, 180);
    auto step = [box](int d) { box->setText(QString::number(ReadInt32(box->text()) + d)); };
    connect(up, &QPushButton::clicked, this, [step] { step(1); });
    connect(down, &QPushButton::clicked, this, [step] { step(-1); });
    return box;
  };
  m_txtCopyFrom = makeEntryBox("txtCopyFrom", 420, "cmdUpDn1_0", "cmdUpDn1_1");
  connect(m_txtCopyFrom, &QLineEdit::textChanged, this, &frmEdit::SetCurrentEntry);
  m_lblOfSize = new QLabel(m_fraCopyData);
  m_lblOfSize->setObjectName(QStringLiteral("lblOfSize"));
  place(m_lblOfSize, 120, 840, 1500, 280);
  m_cmdCopy = makeButton(m_fraCopyData, "cmdCopy", "Copy To");
  place(m_cmdCopy, 120, 1300, 1540, 420);
  connect(m_cmdCopy, &QPushButton::clicked, this, &frmEdit::cmdCopy_Click);
  m_txtCopyTo = makeEntryBox("txtCopyTo", 1860, "cmdUpDn2_0", "cmdUpDn2_1");
  connect(m_txtCopyTo, &QLineEdit::textChanged, this, &frmEdit::copyToChanged);
  m_fraCopyData->hide();

  m_cmdPage = makeButton(m_fraTab, "cmdPage", "< PA&GE >");
  QFont pageFont = m_cmdPage->font();
  pageFont.setBold(true);
  m_cmdPage->setFont(pageFont);
  setTextColour(m_cmdPage, Qt::red);
  QPalette pp = m_cmdPage->palette();
  pp.setColor(QPalette::ButtonText, Qt::red);
  m_cmdPage->setPalette(pp);
  place(m_cmdPage, 10700, 4500, 1800, 480);
  connect(m_cmdPage, &QPushButton::clicked, this, &frmEdit::cmdPage_Click);
  m_cmdPage->hide();

  m_list1 = new QListWidget(m_fraTab);
  m_list1->setObjectName(QStringLiteral("List1"));
  m_list1->setFont(arial);
  setBack(m_list1, kPopupYellow);
  place(m_list1, 10700 - (kListWidthTw - 1800) / 2, 1620, kListWidthTw, kListHeightTw);
  m_list1->installEventFilter(this);
  m_list1->hide();
  connect(m_list1, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!m_fillingList) pickListRow(row);
  });

  m_picBinary = new QFrame(m_fraTab);
  m_picBinary->setObjectName(QStringLiteral("picBinary"));
  setBack(m_picBinary, kPopupYellow);
  place(m_picBinary, 0, 0, 2400, 360);
  for (int j = 0; j < 8; ++j) {
    auto *d = new QLabel(QStringLiteral("0"), m_picBinary);
    d->setObjectName(QStringLiteral("lblBinary_%1").arg(j));
    d->setAlignment(Qt::AlignCenter);
    d->setFont(arial);
    place(d, 60 + j * 285, 30, 270, 300);
    d->installEventFilter(this);
    m_lblBinary[size_t(j)] = d;
  }
  m_picBinary->hide();

  m_picker = new QTimeEdit(m_fraTab);
  m_picker->setObjectName(QStringLiteral("DTPicker1"));
  m_picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  setBack(m_picker, kPopupYellow);
  place(m_picker, 0, 0, 2400, 375);
  m_picker->hide();
  connect(m_picker, &QTimeEdit::timeChanged, this, [this](const QTime &t) {
    if (!m_settingPicker) setPickerTime(t.hour(), t.minute(), t.second());
  });
}

void frmEdit::placeByLayout() {
  const TabStripLayout &l = editorState().StripLayout;
  place(m_strip, kStripLeftTw, l.StripTop, kStripWidthTw, l.StripHeight);
  place(m_fraHeader, l.PageLeft, l.StripTop + l.HeaderTop, kPageWidthTw, kPageHeightTw);
  place(m_fraTab, l.PageLeft, l.PageTop, kPageWidthTw, kPageHeightTw);
  m_fraHeader->raise();
  m_fraTab->raise();
  // The repair log covers the right part of the window, from the top of the strip.
  place(m_txtRepair, 5200, l.StripTop, kStripLeftTw + kStripWidthTw - 5200,
        int(l.StripHeight * 0.95));
  place(m_btnRepairExit, kStripLeftTw + kStripWidthTw - 60 - 480, l.StripTop + 80, 480, 270);
  m_txtRepair->raise();
  m_btnRepairExit->raise();
  m_strip->rebuild();
}

// ---- Model notifications ----

void frmEdit::tabStripReset(int previousTab) {
  m_strip->rebuild();
  if (previousTab != 0) SwitchTab(previousTab);
  m_fraTab->hide();
  m_fraHeader->show();
}

void frmEdit::templateLoaded() {
  const bool usable = !editorState().TemplateInvalid;
  placeByLayout();
  m_txtDescription->setEnabled(usable);
  m_txtComments->setEnabled(usable);
  m_fraRichCtrls->setEnabled(usable);
  if (isVisible()) m_strip->setFocus();
}

void frmEdit::rescaleProgressShown(int minimum, int maximum, int value) {
  // The conversion pumps events with the parameters of another tab loaded: no click may switch
  // the page or start another operation meanwhile.
  if (!m_rescaleShown) setWorking(true);
  m_rescaleShown = true;
  m_progress->setRange(minimum, maximum);
  m_progress->setValue(value);
  m_progress->show();
  m_lblScaling->show();
}
void frmEdit::rescaleProgressStep(int value) { m_progress->setValue(value); }
void frmEdit::rescaleProgressHidden() {
  m_progress->hide();
  m_lblScaling->hide();
  if (m_rescaleShown) setWorking(false);
  m_rescaleShown = false;
}

void frmEdit::timePickerSet(int hours, int minutes, int seconds) {
  m_settingPicker = true;
  m_picker->setTime(QTime(hours, minutes, seconds));
  m_settingPicker = false;
}

void frmEdit::infoLineChanged() {
  m_lblConfigInfo->setText(
      QString(editorState().InfoLine).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void frmEdit::captionChanged() { setWindowTitle(editorState().Caption); }

void frmEdit::headerTextsChanged() {
  const EditorState &st = editorState();
  const bool changed = st.DataChanged;
  m_txtDescription->setText(st.Description);
  RtfToDocument(st.CommentsRtf, *m_txtComments->document());
  m_focusDescription = m_txtDescription->text();
  m_focusCommentsRtf = DocumentToRtf(*m_txtComments->document());
  editorState().DataChanged = changed; // the program's own filling is no change of the user's
}

void frmEdit::headerTextsUnlocked() {
  m_txtDescription->setReadOnly(false);
  m_txtComments->setReadOnly(false);
}

void frmEdit::collectHeaderTexts() {
  EditorState &st = editorState();
  st.Description = m_txtDescription->text();
  st.CommentsRtf = DocumentToRtf(*m_txtComments->document());
}

void frmEdit::repairLogShown(bool shown, quint32 backColour) {
  if (!shown) {
    m_txtRepair->hide();
    m_btnRepairExit->hide();
    m_txtRepair->clear();
    return;
  }
  m_txtRepair->setPlainText(
      QString(editorState().RepairLog).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  setBack(m_txtRepair, backColour);
  m_txtRepair->show();
  m_btnRepairExit->show();
  m_btnRepairExit->setEnabled(true);
  m_txtRepair->raise();
  m_btnRepairExit->raise();
}

void frmEdit::setWorking(bool working) {
  // While the template program or a conversion runs the window takes no input at all, the page
  // and the header texts included: New would clear an edit made meanwhile without asking, and a
  // conversion has another tab's parameters loaded.
  if (working == m_working) return;
  if (working) {
    m_focusBeforeWork = QApplication::focusWidget();
    m_working = true; // the box losing the focus now was checked before the wait began
  }
  const bool pageOn = !working && !m_repairRun;
  m_fraTab->setEnabled(pageOn);
  m_fraHeader->setEnabled(!working);
  m_chkShowTags->setEnabled(pageOn);
  m_lblShowTags->setEnabled(pageOn);
  // The strip before the buttons: the focus leaving a disabled button must not land on it (its
  // getting the focus closes the open editors).
  m_strip->setEnabled(!working);
  setAllButtonsEnabled(!working);
  if (working) return;
  m_working = false;
  // A value box is not given the focus back: its getting the focus opens its editor.
  QWidget *back = m_focusBeforeWork;
  m_focusBeforeWork = nullptr;
  const bool valueBox = std::find(m_text1.begin(), m_text1.end(), back) != m_text1.end();
  if (back && !valueBox && back->isVisible() && back->isEnabled()) back->setFocus();
}

void frmEdit::copyBoxesReset() {
  m_settingCopy = true;
  m_txtCopyFrom->setEnabled(false);
  m_txtCopyTo->setEnabled(false);
  m_txtCopyFrom->setText(QStringLiteral("1"));
  m_txtCopyTo->setText(QStringLiteral("1"));
  m_settingCopy = false;
}

void frmEdit::showHeaderTab() {
  EditorState &st = editorState();
  const int previous = st.ShownTab;
  st.ShownTab = 0;
  m_strip->setCurrent(0);
  SwitchTab(previous);
}

// ---- Pages ----

void frmEdit::setBoxColour(int box, quint32 bgr) {
  if (box >= 0 && box < kPageBoxes) setBack(m_text1[size_t(box)], bgr);
}

void frmEdit::ShowPage() {
  EditorState &st = editorState();
  m_page = BuildPage(m_defaultButtonLeft);
  const bool repair = st.CheckRepairMode;
  m_lblMenuTag->setVisible(m_page.menuTagVisible && !repair);
  m_lblMenuTag->setText(m_page.menuTag);
  m_cmdPage->setVisible(m_page.pageButtonVisible);
  m_cmdDefData->setVisible(m_page.defDataVisible);
  m_cmdDeleteData->setVisible(m_page.deleteDataVisible);
  if (!repair) {
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_cmdDefData, m_cmdDeleteData, m_fraCopyData})
      w->move(twipsToPx(m_page.buttonLeft), w->y());
    m_cmdPage->move(twipsToPx(m_page.buttonLeft), m_cmdPage->y());
  }
  QFont plain(QStringLiteral("Arial"), 10), heading = plain;
  heading.setBold(true);
  for (int i = 0; i < kPageBoxes; ++i) {
    const PageBox &b = m_page.boxes[size_t(i)];
    QLabel *l = m_label1[size_t(i)];
    QLineEdit *t = m_text1[size_t(i)];
    const int col = i / kBoxesPerColumn, row = i % kBoxesPerColumn;
    l->setText(b.label);
    l->setEnabled(b.labelEnabled);
    if (b.heading) {
      l->setFont(heading);
      l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      place(l, col ? 7715 : 2625, 420 + row * 420 - 60, 2400, 360);
    } else {
      l->setFont(plain);
      l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      place(l, col ? 5200 : 120, 420 + row * 420 - 60, 2400, 360);
    }
    l->setVisible(b.exists && b.labelVisible);
    t->setToolTip(b.tooltip);
    setBack(t, b.backColour);
    t->setEnabled(b.enabled);
    t->setText(b.text);
    t->setCursorPosition(0);
    t->setVisible(b.visible);
  }
  if (!repair) {
    m_pageCaption->setText(m_page.caption);
    m_cmdCopy->setEnabled(m_page.copyEnabled);
  } else {
    m_pageCaption->clear();
  }
  if (m_list1->isVisible()) setBoxColour(m_currentBox, kBoxFocus);
  refreshOpenEditor();
}

// The digit row and the time picker lie over their box and may stay open while the page is drawn
// for another entry or the entry is replaced (defaults, deletion). They show the value of the box
// they cover, so that a click changes what the user sees; over a box that cannot be edited any
// more (the parameter is disabled in this entry) they close.
void frmEdit::refreshOpenEditor() {
  const bool digits = m_picBinary->isVisible(), picker = m_picker->isVisible();
  if (!digits && !picker) return;
  const EditorState &st = editorState();
  const int k = st.PageOffset + m_currentBox;
  const QLineEdit *t = m_text1[size_t(m_currentBox)];
  const ParamDef *p = (st.ShownTab > 0 && k < st.ParamCount && t->isVisible() && t->isEnabled())
                          ? &st.ParamDefs[size_t(k)]
                          : nullptr;
  if (digits) {
    if (!p || (p->ParamType != TypeBin4 && p->ParamType != TypeBin8)) {
      m_picBinary->hide();
    } else {
      const int v = ToInt32(p->ParamValue.numeric());
      for (int j = 0; j < 8; ++j)
        m_lblBinary[size_t(j)]->setText((v >> j) & 1 ? QStringLiteral("1") : QStringLiteral("0"));
    }
  }
  if (picker) {
    if (!p || p->ParamType != TypeSTime)
      m_picker->hide();
    else
      SecondsToTime(ToInt32(p->ParamValue.numeric()), true);
  }
}

void frmEdit::SwitchTab(int previousTab) {
  EditorState &st = editorState();
  if (st.CheckRepairMode) return;
  if (m_strip->isVisible() && m_strip->isEnabled()) m_strip->setFocus();
  if (previousTab > 0) {
    if (const DataTab *prev = TabAt(previousTab)) {
      // The page shown until now describes the previous tab.
      const qint16 shown = st.ShownTab;
      st.ShownTab = qint16(previousTab);
      storeData(prev->Section);
      st.ShownTab = shown;
    }
    st.ShowAllErrors = true;
  }
  st.PageOffset = 0;
  hidePopups();
  m_fraCopyData->hide();
  if (st.ShownTab > 0) {
    m_fraHeader->hide();
    m_fraTab->hide();
    ShowPage();
    LayoutCopyFrame();
    m_fraTab->show();
  } else {
    m_fraTab->hide();
    m_fraHeader->show();
  }
}

void frmEdit::selectTab(int index) {
  EditorState &st = editorState();
  if (st.CheckRepairMode || index < 0 || index >= st.TabCount) return;
  // Leaving a value box checks it before the tab changes; a refused value keeps the user there.
  m_leaveRefused = false;
  if (QApplication::focusWidget() != m_strip) m_strip->setFocus();
  if (m_leaveRefused) return;
  const int previous = st.ShownTab;
  m_strip->setCurrent(index);
  if (index == previous) return;
  st.ShownTab = qint16(index);
  SwitchTab(previous);
}

void frmEdit::cmdPage_Click() {
  EditorState &st = editorState();
  if (!leaveFocusedBox()) return;
  m_strip->setFocus();
  StoreShownPage();
  st.PageOffset = st.PageOffset == 0 ? kPageBoxes : 0;
  ShowPage();
  if (m_text1[0]->isEnabled() && m_text1[0]->isVisible()) m_text1[0]->setFocus();
}

void frmEdit::LayoutCopyFrame() {
  const EditorState &st = editorState();
  const DataTab *tab = TabAt(st.ShownTab);
  const int count = tab ? tab->Count : 0;
  if (count < 2 || st.CheckRepairMode) {
    m_fraCopyData->hide();
    m_cmdDeleteData->hide();
    m_cmdPage->move(m_cmdPage->x(), m_cmdDeleteData->y());
    m_list1->move(m_list1->x(), m_fraCopyData->y());
    return;
  }
  m_list1->move(m_list1->x(), twipsToPx(m_defaultListTop));
  m_cmdPage->move(m_cmdPage->x(), twipsToPx(4500));
  m_cmdDeleteData->show();
  m_lblOfSize->setText(QStringLiteral("(of ") + QString::number(count) + QLatin1Char(')'));
  m_settingCopy = true;
  m_txtCopyFrom->setEnabled(false);
  m_txtCopyFrom->setText(QString::number(tab->Current));
  m_txtCopyFrom->setEnabled(true);
  m_txtCopyTo->setEnabled(true);
  m_settingCopy = false;
  m_fraCopyData->setVisible(!m_list1->isVisible());
}

void frmEdit::SetCurrentEntry() {
  EditorState &st = editorState();
  if (m_settingCopy || !m_txtCopyFrom->isEnabled()) return;
  DataTab *tab = TabAt(st.ShownTab);
  if (!tab || tab->Count < 1) return;
  const int n = std::clamp<int>(ToInt32(ReadLeadingNumber(m_txtCopyFrom->text())), 1, tab->Count);
  m_settingCopy = true;
  if (m_txtCopyFrom->text() != QString::number(n)) m_txtCopyFrom->setText(QString::number(n));
  m_settingCopy = false;
  StoreShownPage();
  tab->Current = qint16(n);
  m_picBinary->hide();
  ShowPage();
}

void frmEdit::copyToChanged() {
  if (m_settingCopy) return;
  const DataTab *tab = TabAt(editorState().ShownTab);
  if (!tab || tab->Count < 1) return;
  const int n = std::clamp<int>(ToInt32(ReadLeadingNumber(m_txtCopyTo->text())), 1, tab->Count);
  if (m_txtCopyTo->text() != QString::number(n)) {
    m_settingCopy = true;
    m_txtCopyTo->setText(QString::number(n));
    m_settingCopy = false;
  }
}

void frmEdit::hidePopups() {
  m_list1->hide();
  m_picBinary->hide();
  m_picker->hide();
}

void frmEdit::chkShowTags_Click() {
  EditorState &st = editorState();
  st.ShowTags = m_chkShowTags->isChecked();
  if (st.ShownTab <= 0 || !leaveFocusedBox()) return;
  // What was edited on the page reaches the entry first, so the redraw loses nothing.
  StoreShownPage();
  ShowPage();
}

// ---- Value editors ----

void frmEdit::openValueEditor(int box) {
  EditorState &st = editorState();
  if (st.ShownTab == 0 || box < 0 || box >= kPageBoxes) return;
  setBoxColour(box, kBoxFocus);
  m_currentBox = box;
  const int k = st.PageOffset + box;
  if (k >= st.ParamCount) return;
  const ParamDef &p = st.ParamDefs[size_t(k)];
  QLineEdit *t = m_text1[size_t(box)];
  switch (p.ParamType) {
  case TypeSelect:
  case TypeList:
  case TypeIdList: {
    t->setReadOnly(true);
    m_fillingList = true;
    m_list1->clear();
    m_listItems = OptionItems(k);
    for (const OptionItem &item : m_listItems)
      m_list1->addItem(item.text);
    const int selected = SelectedOptionIndex(m_listItems, p.ParamValue);
    m_list1->setCurrentRow(selected);
    if (selected < 0) m_list1->clearSelection();
    m_fillingList = false;
    m_list1->move(m_cmdDefData->x() - (twipsToPx(kListWidthTw) - m_cmdDefData->width()) / 2,
                  m_list1->y());
    m_fraCopyData->hide();
    m_picBinary->hide();
    m_picker->hide();
    m_list1->show();
    m_list1->raise();
    m_list1->setFocus();
    break;
  }
  case TypeBin4:
  case TypeBin8: {
    t->setReadOnly(true);
    m_list1->hide();
    m_picker->hide();
    const int bits = p.ParamType == TypeBin4 ? 4 : 8;
    const int v = ToInt32(p.ParamValue.numeric());
    for (int j = 0; j < 8; ++j) {
      QLabel *d = m_lblBinary[size_t(j)];
      d->setText((v >> j) & 1 ? QStringLiteral("1") : QStringLiteral("0"));
      d->setToolTip(QStringLiteral("Click each digit to change its state"));
      d->setVisible(j < bits);
    }
    m_picBinary->setGeometry(t->geometry());
    m_picBinary->setToolTip(t->toolTip());
    m_picBinary->show();
    m_picBinary->raise();
    LayoutCopyFrame();
    break;
  }
  case TypeSTime:
    t->setReadOnly(true);
    m_list1->hide();
    m_picBinary->hide();
    SecondsToTime(ToInt32(p.ParamValue.numeric()), true);
    m_picker->move(t->pos());
    m_picker->setToolTip(t->toolTip());
    m_picker->show();
    m_picker->raise();
    break;
  default:
    t->setReadOnly(false);
    t->selectAll();
    hidePopups();
    LayoutCopyFrame();
    break;
  }
}

bool frmEdit::leaveBox(int box) {
  if (m_validating || m_working || box < 0 || box >= kPageBoxes) return true;
  EditorState &st = editorState();
  if (st.ShownTab == 0 || st.CheckRepairMode) return true;
  m_validating = true;
  QLineEdit *t = m_text1[size_t(box)];
  const ValidateResult r = ValidateBox(st.PageOffset + box, t->text());
  if (r.checked) t->setText(r.text);
  if (r.ok) {
    setBoxColour(box, kBoxNormal);
    if (r.checked) ShowPage();
  } else {
    QPointer<QLineEdit> back(t);
    QTimer::singleShot(0, this, [back] {
      if (back) back->setFocus();
    });
  }
  m_validating = false;
  m_leaveRefused = !r.ok;
  return r.ok;
}

void frmEdit::pickListRow(int row) {
  EditorState &st = editorState();
  if (row < 0 || row >= m_listItems.size()) return;
  const int k = st.PageOffset + m_currentBox;
  if (!PickListValue(k, m_listItems[row].data)) return;
  m_text1[size_t(m_currentBox)]->setText(m_listItems[row].text);
  ShowPage();
  setBoxColour(m_currentBox, kBoxFocus);
}

void frmEdit::toggleBinaryDigit(int digit) {
  EditorState &st = editorState();
  const int k = st.PageOffset + m_currentBox;
  if (k >= st.ParamCount) return;
  const ParamDef &p = st.ParamDefs[size_t(k)];
  if (p.ParamType != TypeBin4 && p.ParamType != TypeBin8) return;
  const int bits = p.ParamType == TypeBin4 ? 4 : 8;
  const int v = ToggleBinaryDigit(k, digit);
  for (int j = 0; j < bits; ++j)
    m_lblBinary[size_t(j)]->setText((v >> j) & 1 ? QStringLiteral("1") : QStringLiteral("0"));
  m_text1[size_t(m_currentBox)]->setText(BitsToText(quint8(v), bits));
}

void frmEdit::setPickerTime(int hours, int minutes, int seconds) {
  EditorState &st = editorState();
  const int k = st.PageOffset + m_currentBox;
  if (k >= st.ParamCount || st.ParamDefs[size_t(k)].ParamType != TypeSTime) return;
  st.PickerHours = hours;
  st.PickerMinutes = minutes;
  st.PickerSeconds = seconds;
  if (m_picker->time() != QTime(hours, minutes, seconds)) timePickerSet(hours, minutes, seconds);
  const qint32 s = TimePickerChanged(k, TimeToSeconds());
  m_text1[size_t(m_currentBox)]->setText(SecondsToTime(s, false));
}

void frmEdit::focusPrevBox() {
  for (int step = 1; step <= kPageBoxes; ++step) {
    const int i = (m_currentBox - step + kPageBoxes) % kPageBoxes;
    QLineEdit *t = m_text1[size_t(i)];
    if (t->isVisible() && t->isEnabled()) {
      t->setFocus();
      return;
    }
  }
}

void frmEdit::focusNextBox() {
  for (int step = 1; step <= kPageBoxes; ++step) {
    const int i = (m_currentBox + step) % kPageBoxes;
    QLineEdit *t = m_text1[size_t(i)];
    if (t->isVisible() && t->isEnabled()) {
      t->setFocus();
      return;
    }
  }
}

// ---- Buttons ----

void frmEdit::setAllButtonsEnabled(bool on) {
  for (QPushButton *b : findChildren<QPushButton *>())
    if (b != m_btnRepairExit && !m_strip->isAncestorOf(b)) b->setEnabled(on);
  if (on) m_cmdCopy->setEnabled(m_page.copyEnabled);
}

// A button's shortcut presses it without the focus leaving the value box: what was typed there is
// checked and stored first, as leaving the box would. False (a value out of its limits) keeps the
// user in the box and the button does nothing.
bool frmEdit::leaveFocusedBox() {
  QWidget *f = QApplication::focusWidget();
  for (int i = 0; i < kPageBoxes; ++i)
    if (f == m_text1[size_t(i)]) return leaveBox(i);
  return true;
}

void frmEdit::cmdNew_Click() {
  // New waits for the template program with events flowing: no Open (a drop, a handed-over
  // file) may run inside it and have its file's name kept for New's data.
  if (m_opening || m_repairRun || !leaveFocusedBox()) return;
  m_opening = true;
  NewDataFile();
  m_opening = false;
}

void frmEdit::cmdOpen_Click() {
  // Events flow while Open asks and waits for the template program: no second Open meanwhile.
  if (m_opening || m_repairRun || !leaveFocusedBox()) return;
  m_opening = true;
  OpenDataFile();
  m_opening = false;
}

void frmEdit::cmdSave_Click() {
  if (!leaveFocusedBox()) return;
  SaveDataFile();
}

void frmEdit::cmdExport_Click() {
  if (!leaveFocusedBox()) return;
  ExportCsvFile();
}

void frmEdit::cmdPrint_Click() {
  EditorState &st = editorState();
  if (st.ShownTab > 0 && st.TemplateInvalid) return;
  if (!leaveFocusedBox()) return;
  collectHeaderTexts();
  const QList<PrintLine> lines = PrintLinesForShownTab(m_txtComments->toPlainText());
  std::unique_ptr<QPrinter> printer =
      makePrinter ? makePrinter() : std::make_unique<QPrinter>(QPrinter::HighResolution);
  QString error;
  if (!printer || !PrintLines(*printer, lines, &error))
    MsgBox(printer ? error : QStringLiteral(" : No printer"), MsgButtons::Ok, MsgIcon::Critical);
}

void frmEdit::cmdRepair_Click() {
  EditorState &st = editorState();
  if (st.TemplateInvalid || m_repairRun || !leaveFocusedBox()) return;
  m_repairTab = st.ShownTab;
  m_strip->setEnabled(false);
  m_fraTab->setEnabled(false);
  m_fraCopyData->hide();
  setAllButtonsEnabled(false);
  m_chkShowTags->setEnabled(false);
  m_lblShowTags->setEnabled(false);
  m_txtRepair->hide();
  m_btnRepairExit->hide();
  m_repairChangedBefore = BeginCheckRepair();
  m_repairRun = true;
  CheckingProgress progress(this);
  m_walking = true;
  const CheckRepairOutcome out = WalkCheckRepair(
      progress, [](int t, void *self) { static_cast<frmEdit *>(self)->m_strip->setCurrent(t); },
      this);
  m_walking = false;
  if (progressState().Window) progressState().Window->hide();
  if (m_closeAfterWalk) {
    // The window was closed while the walk ran: the run ends as the log's close button ends
    // it, then the window closes the ordinary way (with its save question).
    m_closeAfterWalk = false;
    finishCheckRepair();
    close();
    return;
  }
  repairLogShown(true, out.logColour);
}

void frmEdit::btnRepairExit_Click() {
  m_txtRepair->hide();
  m_btnRepairExit->hide();
  if (m_repairRun) finishCheckRepair();
}

void frmEdit::finishCheckRepair() {
  EditorState &st = editorState();
  m_repairRun = false;
  EndCheckRepair(m_repairChangedBefore);
  m_strip->setEnabled(true);
  m_fraTab->setEnabled(true);
  setAllButtonsEnabled(true);
  m_chkShowTags->setEnabled(true);
  m_lblShowTags->setEnabled(true);
  const int checkedLast = st.ShownTab;
  st.ShownTab = qint16(m_repairTab);
  m_strip->setCurrent(m_repairTab);
  const bool changed = st.DataChanged;
  SwitchTab(checkedLast);
  st.DataChanged = st.DataChanged || changed;
  // A file handed over while the run went on is opened now.
  if (!appState().PendingDataFile.isEmpty() && !m_openScheduled && !m_unloaded) {
    m_openScheduled = true;
    QTimer::singleShot(0, this, &frmEdit::takePendingFile);
  }
}

bool frmEdit::repairLogVisible() const { return m_txtRepair->isVisible(); }

void frmEdit::cmdCopy_Click() {
  if (!leaveFocusedBox()) return;
  const int from = ReadInt32(m_txtCopyFrom->text()), to = ReadInt32(m_txtCopyTo->text());
  // A copy onto the entry on show changes what the page shows: it is drawn again.
  if (CopyEntryTo(from, to) && to == from) ShowPage();
}

void frmEdit::cmdDefData_Click() {
  if (!leaveFocusedBox()) return;
  if (!ApplyDefaultData()) return;
  ShowPage();
  m_strip->setFocus();
}

void frmEdit::cmdDeleteData_Click() {
  if (!leaveFocusedBox()) return;
  if (!DeleteEntryData()) return;
  ShowPage();
  m_strip->setFocus();
}

// ---- Comments box ----

void frmEdit::commentsStyle(const char *name) {
  QTextCursor c = m_txtComments->textCursor();
  const QTextCharFormat now = c.charFormat();
  const QString n = QLatin1String(name);
  QTextCharFormat f;
  if (n == QLatin1String("cmdBold")) {
    f.setFontWeight(now.fontWeight() >= QFont::Bold ? QFont::Normal : QFont::Bold);
  } else if (n == QLatin1String("cmdItalics")) {
    f.setFontItalic(!now.fontItalic());
  } else if (n == QLatin1String("cmdUnderline")) {
    f.setFontUnderline(!now.fontUnderline());
  } else if (n == QLatin1String("cmdStrikeThru")) {
    f.setFontStrikeOut(!now.fontStrikeOut());
  } else if (n == QLatin1String("cmdIndent") || n == QLatin1String("cmdHangIndent")) {
    QTextBlockFormat b = c.blockFormat();
    const double step = 360.0 / kTwipsPerPixel;
    double indent = b.leftMargin() + b.textIndent(), hanging = -b.textIndent();
    if (n == QLatin1String("cmdIndent"))
      indent = std::abs(indent) < 0.5 ? step : 0.0;
    else
      hanging = std::abs(hanging) < 0.5 ? step : 0.0;
    b.setLeftMargin(indent + hanging);
    b.setTextIndent(-hanging);
    c.setBlockFormat(b);
    m_txtComments->setTextCursor(c);
    return;
  } else if (n == QLatin1String("cmdColour")) {
    const QColor current =
        now.foreground().style() != Qt::NoBrush ? now.foreground().color() : QColor(Qt::black);
    std::optional<QColor> chosen;
    if (chooseColour) {
      chosen = chooseColour(current);
    } else {
      const QColor c2 = QColorDialog::getColor(current, this);
      if (c2.isValid()) chosen = c2;
    }
    if (!chosen) return;
    f.setForeground(*chosen);
  } else if (n == QLatin1String("cmdFont")) {
    const QFont current = now.font().resolve(m_txtComments->document()->defaultFont());
    std::optional<QFont> chosen;
    if (chooseFont) {
      chosen = chooseFont(current);
    } else {
      bool ok = false;
      const QFont picked = QFontDialog::getFont(&ok, current, this);
      if (ok) chosen = picked;
    }
    if (!chosen) return;
    f.setFont(*chosen);
  } else {
    return;
  }
  c.mergeCharFormat(f);
  m_txtComments->mergeCurrentCharFormat(f);
}

void frmEdit::commentsChanged() {
  if (m_txtComments->isReadOnly()) return;
  if (DocumentToRtf(*m_txtComments->document()) != m_focusCommentsRtf)
    editorState().DataChanged = true;
}

void frmEdit::descriptionChanged() {
  if (m_txtDescription->isReadOnly()) return;
  if (m_txtDescription->text() != m_focusDescription) editorState().DataChanged = true;
}

// ---- Window events ----

void frmEdit::timerTick() {
  QWidget *main = m_main;
  if (!main && appState().MainForm) main = appState().MainForm->widget();
  if (main && main->pos() != pos()) main->move(pos());
}

void frmEdit::takePendingFile() {
  m_openScheduled = false;
  // During a Check/Repair run the file waits until the run ends.
  if (m_unloaded || m_opening || m_repairRun) return;
  if (!appState().PendingDataFile.isEmpty())
    cmdOpen_Click();
  else if (editorState().DataFilePath.isEmpty())
    SetEditorCaption(QString());
}

void frmEdit::showEvent(QShowEvent *e) {
  QWidget::showEvent(e);
  if (!appState().PendingDataFile.isEmpty() && !m_openScheduled) {
    m_openScheduled = true;
    QTimer::singleShot(0, this, &frmEdit::takePendingFile);
  }
}

bool frmEdit::event(QEvent *e) {
  if (e->type() == QEvent::WindowActivate) {
    if (progressState().Window && progressState().Window->isVisible())
      progressState().Window->raise();
    if (!m_openScheduled) {
      m_openScheduled = true;
      QTimer::singleShot(0, this, &frmEdit::takePendingFile);
    }
  }
  return QWidget::event(e);
}

void frmEdit::closeEvent(QCloseEvent *e) {
  if (m_unloaded) return QWidget::closeEvent(e);
  if (m_walking) {
    // The walk is on the stack: it is stopped as the "Checking" window's close stops it, and
    // the window closes once the walk has ended.
    m_closeAfterWalk = true;
    if (progressState().Window) progressState().Window->hide();
    e->ignore();
    return;
  }
  if (m_repairRun) {
    // The log's close button ends a run; closing the window ends it the same way first.
    m_txtRepair->hide();
    m_btnRepairExit->hide();
    finishCheckRepair();
  }
  if (QWidget *f = QApplication::focusWidget())
    for (int i = 0; i < kPageBoxes; ++i)
      if (f == m_text1[size_t(i)] && !leaveBox(i)) {
        e->ignore();
        return;
      }
  const bool sessionEnds = qApp && qApp->isSavingSession();
  const auto answer = AskSaveChanges(sessionEnds ? 2 : 0);
  if (answer && *answer == MsgResult::Cancel) {
    e->ignore();
    return;
  }
  m_unloaded = true;
  m_timer1->stop();
  resetProgressState();
  timerTick();
  appState().ChildFormOpen = false;
  QWidget::closeEvent(e);
}

bool frmEdit::dragAcceptable(const QMimeData *data) const {
  if (!data || !data->hasUrls() || m_opening || m_repairRun) return false;
  QStringList paths;
  for (const QUrl &u : data->urls())
    paths << u.toLocalFile();
  return AcceptsDroppedFiles(paths);
}

void frmEdit::dropFile(const QString &path) {
  if (m_opening || m_repairRun) return;
  appState().PendingDataFile = path;
  cmdOpen_Click();
  appState().PendingDataFile.clear();
}

bool frmEdit::eventFilter(QObject *watched, QEvent *e) {
  const QEvent::Type type = e->type();
  if (watched == m_fraTab || watched == m_strip) {
    if (type == QEvent::DragEnter || type == QEvent::DragMove) {
      auto *d = static_cast<QDragMoveEvent *>(e);
      if (dragAcceptable(d->mimeData())) {
        d->setDropAction(Qt::CopyAction);
        d->accept();
      } else {
        d->ignore();
      }
      return true;
    }
    if (type == QEvent::Drop) {
      auto *d = static_cast<QDropEvent *>(e);
      if (!dragAcceptable(d->mimeData())) return true;
      d->setDropAction(Qt::CopyAction);
      d->accept();
      const QString path = d->mimeData()->urls().first().toLocalFile();
      QTimer::singleShot(0, this, [this, path] { dropFile(path); });
      return true;
    }
    if (watched == m_fraTab && type == QEvent::MouseButtonPress) m_strip->setFocus();
    return false;
  }
  for (int i = 0; i < kPageBoxes; ++i) {
    if (watched == m_label1[size_t(i)] && type == QEvent::MouseButtonPress) {
      m_strip->setFocus();
      return false;
    }
    if (watched != m_text1[size_t(i)]) continue;
    if (type == QEvent::FocusIn) {
      openValueEditor(i);
    } else if (type == QEvent::FocusOut) {
      const Qt::FocusReason r = static_cast<QFocusEvent *>(e)->reason();
      // A box or a window that opens over the editor is no leaving of the box.
      if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) leaveBox(i);
    } else if (type == QEvent::KeyPress) {
      auto *k = static_cast<QKeyEvent *>(e);
      if (k->key() == Qt::Key_Up) {
        focusPrevBox();
        return true;
      }
      if (k->key() == Qt::Key_Down) {
        focusNextBox();
        return true;
      }
      if (k->key() == Qt::Key_Right && m_list1->isVisible()) {
        m_list1->setFocus();
        return true;
      }
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        focusNextPrevChild(true);
        return true;
      }
    }
    return false;
  }
  if (watched == m_list1) {
    if (type == QEvent::FocusIn)
      setBoxColour(m_currentBox, kBoxFocus);
    else if (type == QEvent::FocusOut)
      setBoxColour(m_currentBox, kBoxNormal);
    else if (type == QEvent::KeyPress) {
      auto *k = static_cast<QKeyEvent *>(e);
      if (k->key() == Qt::Key_Left) {
        m_text1[size_t(m_currentBox)]->setFocus();
        return true;
      }
      if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Tab) {
        focusNextBox();
        return true;
      }
    }
    return false;
  }
  for (int j = 0; j < 8; ++j)
    if (watched == m_lblBinary[size_t(j)] && type == QEvent::MouseButtonPress) {
      toggleBinaryDigit(j);
      return true;
    }
  if (watched == m_cmdDefData && type == QEvent::FocusIn) {
    m_list1->hide();
    LayoutCopyFrame();
  }
  if (watched == m_txtCopyFrom || watched == m_txtCopyTo) {
    if (type == QEvent::FocusIn) setBack(static_cast<QWidget *>(watched), kBoxFocus);
    if (type == QEvent::FocusOut) setBack(static_cast<QWidget *>(watched), kBoxNormal);
  }
  if (watched == m_txtComments && type == QEvent::FocusIn)
    m_focusCommentsRtf = DocumentToRtf(*m_txtComments->document());
  if (watched == m_txtDescription && type == QEvent::FocusIn)
    m_focusDescription = m_txtDescription->text();
  return QWidget::eventFilter(watched, e);
}

} // namespace zerl
