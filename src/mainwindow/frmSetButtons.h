#pragma once
// The user-button dialog: defines one user button of the set in use. Every change goes into
// UserButtons at once; there is no Cancel.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;
class QPushButton;

namespace zerl {

// One press of the digit stepper on the insert value: +1 or -1 (direction) at the decimal place
// of the digit left of the caret. Returns the new text and caret, or nothing when the text is
// not a plain decimal number (the stepper leaves such texts alone).
struct InsertStep {
  QString text;
  int caret = 0;
};
std::optional<InsertStep> StepInsertValue(const QString &text, int caret, int direction);

// The repeat time typed into the box: its leading number when it lies in 0..60 seconds.
std::optional<float> AcceptRepeatTime(const QString &text);

// Where the dialog opens (twips): centred just below the main window, or just above it when it
// would come within 400 twips of the screen's bottom.
QPoint SetButtonsPlacement(const QRect &mainTwips, const QSize &dialogTwips, int screenBottomTwips);

QString SetButtonsCaption(int buttonIndex);

class frmSetButtons : public QWidget {
  Q_OBJECT
public:
  static constexpr int kWidthTwips = 5865;
  static constexpr int kHeightTwips = 2400;
  static constexpr int kHelpContext = 9;

  explicit frmSetButtons(QWidget *mainWindow = nullptr);

  // Called by the main window with SetupUserButtons, whenever a caption is edited here.
  std::function<void()> setupUserButtons;
  // Opens the help at a context; the dialog's Help button does nothing without it.
  std::function<void(int)> openHelp;

  // Shows the dialog (placed beside the main window when it was not shown) and fills it.
  void showFor();
  // Fills the boxes from button UserButtonIndex of set UserButtonSet.
  void fillMeUp();
  // When the button or set in use is no longer the one shown, shows the new one. The main
  // window calls it after a set change; every change handler calls it before storing.
  void refreshIfStale();

  QLineEdit *captionBox() const { return m_caption; }
  QLineEdit *commandBox() const { return m_command; }
  QLineEdit *repeatBox() const { return m_repeat; }
  QLineEdit *insertBox() const { return m_insert; }
  QToolButton *stepUpButton() const { return m_up; }
  QToolButton *stepDownButton() const { return m_down; }
  QPushButton *doneButton() const { return m_done; }

  // The stepper arrows of UpDown1.
  void stepInsert(int direction);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  bool stale() const;
  void repeatLeft();

  QPointer<QWidget> m_main;
  QLineEdit *m_caption = nullptr;
  QLineEdit *m_command = nullptr;
  QLineEdit *m_repeat = nullptr;
  QLineEdit *m_insert = nullptr;
  QToolButton *m_up = nullptr;
  QToolButton *m_down = nullptr;
  QPushButton *m_help = nullptr;
  QPushButton *m_done = nullptr;
  int m_shownIndex = 0;
  int m_shownSet = 0;
  bool m_filling = false;
};

} // namespace zerl
