// The user-button dialog: digit stepper, repeat-time check, placement and editing in place.
#include "common/AppState.h"
#include "mainwindow/frmSetButtons.h"
#include "ScriptedDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QKeyEvent>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace zerl;

namespace {
void key(QWidget *w, int k, const QString &text = QString()) {
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}
void typeText(QWidget *w, const QString &text) {
  for (QChar c : text) key(w, c.toUpper().unicode(), QString(c));
}
} // namespace

TEST(InsertStepper, StepsTheDigitLeftOfTheCaret) {
  struct Case {
    const char *text;
    int caret;
    int direction;
    const char *expected;
    int expectedCaret;
  } cases[] = {
      {"12.34", 4, +1, "12.44", 4}, // between the 3 and the 4: tenths
      {"12.34", 2, +1, "13.34", 2}, // right of the 2, before the point: units
      {"12.34", 3, +1, "13.34", 3}, // right after the point: still units
      {"12.34", 0, +1, "22.34", 1}, // at the start: the first digit, caret just after it
      {"12.34", 5, +1, "12.35", 5}, // at the end: the last decimal
      {"123", 2, +1, "133", 2},
      {"123", 3, +1, "124", 3},
      {"9", 1, +1, "10", 2},       // the number grows; the caret stays on the units
      {"99", 1, +1, "109", 2},     // tens stepped, the caret stays on the tens
      {"0", 1, -1, "-1", 2},       // a minus sign comes in front: one place right
      {"-1", 2, +1, "0", 1},       // and goes again: one place left
      {"-05", 3, +1, "-04", 3},    // leading zeros of the mask stay
      {"007", 3, +1, "008", 3},
      {"0.9", 3, +1, "1.0", 3},
      {"0.0", 3, -1, "-0.1", 4},
      {"1.", 2, +1, "2.", 2},
      {"", 0, +1, "1", 1},         // an empty box starts from 0
      {"5", 9, -1, "4", 1},        // a caret beyond the text counts as at its end
  };
  for (const Case &c : cases) {
    const auto r = StepInsertValue(QString::fromLatin1(c.text), c.caret, c.direction);
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(r->text, QString::fromLatin1(c.expected)) << c.text << " caret " << c.caret;
    EXPECT_EQ(r->caret, c.expectedCaret) << c.text << " caret " << c.caret;
  }
}

TEST(InsertStepper, LeavesTextsThatAreNoPlainNumberAlone) {
  for (const char *t : {"A1", "1.2.3", "+5", " 5", "12a", "-", ".", "1e3", "99999999999999999999"})
    EXPECT_FALSE(StepInsertValue(QString::fromLatin1(t), 1, +1).has_value()) << t;
}

TEST(SetButtonsDialog, RepeatTimeCheckAndPlacement) {
  struct Case {
    const char *text;
    std::optional<float> expected;
  } cases[] = {{"0", 0.0f},  {"0.25", 0.25f}, {"60", 60.0f}, {" 5s", 5.0f}, {"abc", 0.0f},
               {"", 0.0f},   {"75", {}},      {"-1", {}},    {"60.001", {}}, {"1e9", {}}};
  for (const Case &c : cases) EXPECT_EQ(AcceptRepeatTime(QString::fromLatin1(c.text)), c.expected) << c.text;

  EXPECT_EQ(SetButtonsCaption(3), QStringLiteral("Define User Button3"));

  const QSize dlg(5865, 2400);
  // Centred just below the main window.
  EXPECT_EQ(SetButtonsPlacement(QRect(3000, 2000, 6900, 6300), dlg, 15000), QPoint(3517, 8300));
  // Near the bottom of the screen: just above it.
  EXPECT_EQ(SetButtonsPlacement(QRect(3000, 8000, 6900, 6700), dlg, 15000), QPoint(3517, 5600));
  // The 400 twips margin: a top of exactly screen - 400 still goes below.
  EXPECT_EQ(SetButtonsPlacement(QRect(0, 0, 5865, 14600), dlg, 15000), QPoint(0, 14600));
  EXPECT_EQ(SetButtonsPlacement(QRect(0, 0, 5865, 14601), dlg, 15000), QPoint(0, -2400));
}

namespace {
class SetButtonsFixture : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    AppState &st = appState();
    for (int b = 0; b < 4; ++b)
      for (int s = 1; s <= 3; ++s) {
        st.UserButtons[b].ButtonCaption[s] = QStringLiteral("C%1%2").arg(b + 1).arg(s);
        st.UserButtons[b].ButtonCommand[s] = QStringLiteral("M00%1^E").arg(s);
        st.UserButtons[b].InsertValue[s] = QStringLiteral("1");
        st.UserButtons[b].RepeatTime[s] = 0.5f;
      }
    st.UserButtonIndex = 2;
    st.UserButtonSet = 1;
    dlg = std::make_unique<frmSetButtons>();
    dlg->setupUserButtons = [this] { ++setups; };
    dlg->show();
    dlg->fillMeUp();
  }
  std::unique_ptr<frmSetButtons> dlg;
  int setups = 0;
};
} // namespace

TEST_F(SetButtonsFixture, EditsTheButtonInPlaceAsTheUserTypes) {
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Define User Button2"));
  EXPECT_EQ(dlg->captionBox()->text(), QStringLiteral("C21"));
  EXPECT_EQ(dlg->repeatBox()->text(), QStringLiteral("0.5"));
  const int before = setups;
  dlg->captionBox()->setFocus();
  dlg->captionBox()->selectAll();
  typeText(dlg->captionBox(), QStringLiteral("Go"));
  EXPECT_EQ(appState().UserButtons[1].ButtonCaption[1], QStringLiteral("Go"));
  EXPECT_EQ(setups - before, 2); // the main window's caption follows each keystroke
  dlg->commandBox()->setText(QStringLiteral("X^N"));
  EXPECT_EQ(appState().UserButtons[1].ButtonCommand[1], QStringLiteral("X^N"));
  EXPECT_EQ(appState().UserButtons[1].ButtonCaption[2], QStringLiteral("C22")); // other sets untouched

  // Enter in the insert box asks the main window to send.
  dlg->insertBox()->setFocus();
  key(dlg->insertBox(), Qt::Key_Return);
  EXPECT_TRUE(appState().InsertEnterPending);

  // The stepper writes through the same handler.
  dlg->insertBox()->setText(QStringLiteral("12.34"));
  dlg->insertBox()->setCursorPosition(4);
  dlg->stepUpButton()->click();
  EXPECT_EQ(dlg->insertBox()->text(), QStringLiteral("12.44"));
  EXPECT_EQ(dlg->insertBox()->cursorPosition(), 4);
  EXPECT_EQ(appState().UserButtons[1].InsertValue[1], QStringLiteral("12.44"));
}

TEST_F(SetButtonsFixture, ShowsANewSetBeforeStoringTheNextKeystroke) {
  appState().UserButtonSet = 3; // changed by the arrows or an import while the dialog is open
  dlg->captionBox()->setFocus();
  dlg->captionBox()->end(false);
  typeText(dlg->captionBox(), QStringLiteral("X"));
  // Set 1's text was not written into set 3; the dialog now shows set 3.
  EXPECT_EQ(appState().UserButtons[1].ButtonCaption[3], QStringLiteral("C23"));
  EXPECT_EQ(appState().UserButtons[1].ButtonCaption[1], QStringLiteral("C21"));
  EXPECT_EQ(dlg->captionBox()->text(), QStringLiteral("C23"));
  typeText(dlg->captionBox(), QStringLiteral("X"));
  EXPECT_EQ(appState().UserButtons[1].ButtonCaption[3], QStringLiteral("C23X"));

  appState().UserButtonIndex = 4;
  dlg->refreshIfStale(); // what the main window does after a set change
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Define User Button4"));
  EXPECT_EQ(dlg->captionBox()->text(), QStringLiteral("C43"));
}

TEST_F(SetButtonsFixture, RepeatTimeOutOfRangeIsRefusedWhenLeavingTheBox) {
  test::ScriptedDialogs boxes;
  dlg->activateWindow();
  dlg->repeatBox()->setFocus();
  QApplication::processEvents();
  dlg->repeatBox()->setText(QStringLiteral("75"));
  key(dlg->repeatBox(), Qt::Key_Return); // Enter ignores it without a message
  EXPECT_EQ(boxes.calls.size(), 0);
  key(dlg->repeatBox(), Qt::Key_Tab);
  QApplication::processEvents();
  ASSERT_EQ(boxes.messages(), QStringList{QStringLiteral("Repeat time must be in the range 0-60 Seconds")});
  EXPECT_EQ(boxes.calls[0].icon, MsgIcon::Exclamation);
  EXPECT_FLOAT_EQ(appState().UserButtons[1].RepeatTime[1], 0.5f);
  EXPECT_TRUE(dlg->repeatBox()->hasFocus());

  dlg->repeatBox()->setText(QStringLiteral("0.25"));
  key(dlg->repeatBox(), Qt::Key_Return);
  EXPECT_FLOAT_EQ(appState().UserButtons[1].RepeatTime[1], 0.25f);
  dlg->repeatBox()->setText(QStringLiteral("2"));
  key(dlg->repeatBox(), Qt::Key_Tab);
  QApplication::processEvents();
  EXPECT_FLOAT_EQ(appState().UserButtons[1].RepeatTime[1], 2.0f);
  EXPECT_EQ(boxes.calls.size(), 1);
}
