#pragma once
// The data-file editor window: a thin view over the editor model (EditorState and the editor's
// logic modules). It draws the tab strip, the header page and the parameter page, turns the
// user's actions into the model's operations and shows what they changed.
#include "editor/EditorState.h"
#include "editor/PageView.h"
#include "editor/ValueEditing.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPrinter;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QTimeEdit;
class QTimer;
class QColor;
class QFont;
class QMimeData;

namespace zerl {

// The tab strip: rows of tab buttons, laid out by the template's number of visible tabs.
class EditorTabStrip : public QWidget {
  Q_OBJECT
public:
  explicit EditorTabStrip(QWidget *parent);
  void rebuild(); // captions, states and rows from the model
  void setCurrent(int index);
  QPushButton *tabButton(int index) const;
  int rowHeightPx() const;

signals:
  void tabClicked(int index);
  void gotFocus();

protected:
  void focusInEvent(QFocusEvent *e) override;

private:
  std::array<QPushButton *, kDataTabCount> m_buttons{};
};

class frmEdit : public QWidget, public IEditorView {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 11;

  explicit frmEdit(QWidget *mainWindow = nullptr);
  ~frmEdit() override;

  // Hooks the program or a test fills.
  std::function<void(int)> openHelp;
  // The printer of a printout; the system's default printer when empty.
  std::function<std::unique_ptr<QPrinter>()> makePrinter;
  // The colour and font dialogs of the comments box; nothing (Cancel) when they give none.
  std::function<std::optional<QColor>(const QColor &)> chooseColour;
  std::function<std::optional<QFont>(const QFont &)> chooseFont;

  // Handlers, public so that tests can drive them as the user would.
  void cmdNew_Click();
  void cmdOpen_Click();
  void cmdSave_Click();
  void cmdExport_Click();
  void cmdPrint_Click();
  void cmdRepair_Click();
  void btnRepairExit_Click();
  void cmdCopy_Click();
  void cmdDefData_Click();
  void cmdDeleteData_Click();
  void cmdPage_Click();
  void chkShowTags_Click();
  void selectTab(int index); // a click on a tab
  void openValueEditor(int box);
  bool leaveBox(int box); // the box loses the focus; false keeps the user in it
  void pickListRow(int row);
  void toggleBinaryDigit(int digit);
  void setPickerTime(int hours, int minutes, int seconds); // as the user would
  void focusPrevBox();
  void focusNextBox();
  void commentsStyle(const char *button); // the comments toolbar's buttons by name
  void dropFile(const QString &path);
  void timerTick();
  // The page as last drawn.
  const PageModel &page() const { return m_page; }
  int currentBox() const { return m_currentBox; }
  bool repairLogVisible() const;

  // Controls by the names of the design.
  QLineEdit *Text1(int i) const { return m_text1[size_t(i)]; }
  QLabel *Label1(int i) const { return m_label1[size_t(i)]; }
  QListWidget *List1() const { return m_list1; }
  QTimeEdit *DTPicker1() const { return m_picker; }
  QLabel *lblBinary(int i) const { return m_lblBinary[size_t(i)]; }
  QFrame *picBinary() const { return m_picBinary; }
  QLineEdit *txtDescription() const { return m_txtDescription; }
  QTextEdit *txtComments() const { return m_txtComments; }
  QTextEdit *txtRepair() const { return m_txtRepair; }
  QLabel *lblConfigInfo() const { return m_lblConfigInfo; }
  QLabel *pageCaption() const { return m_pageCaption; }
  QLineEdit *txtCopyFrom() const { return m_txtCopyFrom; }
  QLineEdit *txtCopyTo() const { return m_txtCopyTo; }
  QFrame *fraTab() const { return m_fraTab; }
  QFrame *fraHeader() const { return m_fraHeader; }
  QFrame *fraCopyData() const { return m_fraCopyData; }
  EditorTabStrip *SSTab1() const { return m_strip; }
  QPushButton *button(const char *name) const;

  // IEditorView
  void tabStripReset(int previousTab) override;
  void templateLoaded() override;
  void rescaleProgressShown(int minimum, int maximum, int value) override;
  void rescaleProgressStep(int value) override;
  void rescaleProgressHidden() override;
  void timePickerSet(int hours, int minutes, int seconds) override;
  void infoLineChanged() override;
  void captionChanged() override;
  void headerTextsChanged() override;
  void headerTextsUnlocked() override;
  void collectHeaderTexts() override;
  void repairLogShown(bool shown, quint32 backColour) override;
  void setWorking(bool working) override;
  void copyBoxesReset() override;
  void showHeaderTab() override;

protected:
  void closeEvent(QCloseEvent *e) override;
  bool event(QEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *e) override;
  void showEvent(QShowEvent *e) override;

private:
  void build();
  void buildHeaderPage();
  void buildParameterPage();
  void placeByLayout();
  void ShowPage();
  void SwitchTab(int previousTab);
  void LayoutCopyFrame();
  void SetCurrentEntry();
  void copyToChanged();
  void hidePopups();
  void refreshOpenEditor();
  void setBoxColour(int box, quint32 bgr);
  void setAllButtonsEnabled(bool on);
  void finishCheckRepair();
  void takePendingFile();
  bool leaveFocusedBox();
  bool dragAcceptable(const QMimeData *data) const;
  void commentsChanged();
  void descriptionChanged();

  QPointer<QWidget> m_main;
  std::vector<QPushButton *> m_topButtons;
  QCheckBox *m_chkShowTags = nullptr;
  QLabel *m_lblShowTags = nullptr;
  QProgressBar *m_progress = nullptr;
  QLabel *m_lblScaling = nullptr;
  EditorTabStrip *m_strip = nullptr;

  QFrame *m_fraHeader = nullptr;
  QLabel *m_lblHeader = nullptr, *m_lblComment = nullptr, *m_lblConfigInfo = nullptr;
  QLineEdit *m_txtDescription = nullptr;
  QTextEdit *m_txtComments = nullptr;
  QFrame *m_fraRichCtrls = nullptr;

  QFrame *m_fraTab = nullptr;
  QLabel *m_pageCaption = nullptr;
  std::array<QLabel *, kPageBoxes> m_label1{};
  std::array<QLineEdit *, kPageBoxes> m_text1{};
  QLabel *m_lblMenuTag = nullptr;
  QPushButton *m_cmdDefData = nullptr, *m_cmdDeleteData = nullptr, *m_cmdPage = nullptr;
  QFrame *m_fraCopyData = nullptr;
  QLabel *m_lblOfSize = nullptr;
  QLineEdit *m_txtCopyFrom = nullptr, *m_txtCopyTo = nullptr;
  QPushButton *m_cmdCopy = nullptr;
  QListWidget *m_list1 = nullptr;
  QList<OptionItem> m_listItems;
  QFrame *m_picBinary = nullptr;
  std::array<QLabel *, 8> m_lblBinary{};
  QTimeEdit *m_picker = nullptr;

  QTextEdit *m_txtRepair = nullptr;
  QPushButton *m_btnRepairExit = nullptr;
  QTimer *m_timer1 = nullptr;

  PageModel m_page;
  int m_currentBox = 0;
  int m_defaultButtonLeft = 10700; // twips
  int m_defaultListTop = 1620;
  QColor *m_labelColour = nullptr;
  bool m_validating = false;
  bool m_leaveRefused = false;
  bool m_fillingList = false;
  bool m_settingPicker = false;
  bool m_settingCopy = false;
  bool m_unloaded = false;
  bool m_repairShowing = false;
  bool m_repairRun = false;
  bool m_repairChangedBefore = false;
  bool m_walking = false;        // the Check/Repair walk is on the stack
  bool m_closeAfterWalk = false; // the window was closed during the walk
  bool m_rescaleShown = false;
  bool m_working = false;              // the template program or a conversion runs
  QPointer<QWidget> m_focusBeforeWork; // given the focus back when it has finished
  int m_repairTab = 0;
  QString m_focusDescription, m_focusCommentsRtf;
  bool m_openScheduled = false;
  bool m_opening = false;
};

} // namespace zerl
