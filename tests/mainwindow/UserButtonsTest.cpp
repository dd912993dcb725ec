// Input rules and repeat timing of the user command buttons.
#include "mainwindow/UserButtons.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zerl;

namespace {
constexpr auto None = Qt::NoModifier;
constexpr auto Shift = Qt::ShiftModifier;
const Qt::KeyboardModifiers ShiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
const Qt::KeyboardModifiers ShiftAlt = Qt::ShiftModifier | Qt::AltModifier;
} // namespace

TEST(UserButtonInput, MouseReleaseOpensTheDialogOnRightClickOrShiftAlone) {
  struct Case {
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    ButtonAction expected;
  } cases[] = {
      {Qt::LeftButton, None, ButtonAction::Send},
      {Qt::RightButton, None, ButtonAction::OpenDialog},
      {Qt::RightButton, Qt::ControlModifier, ButtonAction::OpenDialog},
      {Qt::LeftButton, Shift, ButtonAction::OpenDialog},
      {Qt::LeftButton, ShiftCtrl, ButtonAction::Send},
      {Qt::LeftButton, ShiftAlt, ButtonAction::Send},
      {Qt::LeftButton, Qt::ControlModifier, ButtonAction::Send},
      {Qt::MiddleButton, None, ButtonAction::Send},
      {Qt::MiddleButton, Shift, ButtonAction::OpenDialog},
  };
  for (const Case &c : cases)
    EXPECT_EQ(MouseReleaseAction(c.button, c.mods), c.expected)
        << "button " << int(c.button) << " mods " << int(c.mods);
}

TEST(UserButtonInput, KeysSendOrOpenTheDialogOrAreIgnored) {
  struct Case {
    int qtKey;
    Qt::KeyboardModifiers mods;
    ButtonAction expected;
  } cases[] = {
      {Qt::Key_Return, None, ButtonAction::Send},
      {Qt::Key_Enter, Qt::KeypadModifier, ButtonAction::Send},
      {Qt::Key_Space, None, ButtonAction::Send},
      {Qt::Key_A, None, ButtonAction::Send},
      {Qt::Key_Z, Qt::ControlModifier, ButtonAction::Send},
      {Qt::Key_F5, None, ButtonAction::Send},
      {Qt::Key_Return, Shift, ButtonAction::OpenDialog},
      {Qt::Key_Space, Shift, ButtonAction::OpenDialog},
      {Qt::Key_G, Shift, ButtonAction::OpenDialog},
      {Qt::Key_G, ShiftCtrl, ButtonAction::Send},
      {Qt::Key_Escape, None, ButtonAction::Ignore},
      {Qt::Key_Left, None, ButtonAction::Ignore},
      {Qt::Key_Up, None, ButtonAction::Ignore},
      {Qt::Key_Right, None, ButtonAction::Ignore},
      {Qt::Key_Down, None, ButtonAction::Ignore},
      {Qt::Key_Down, Shift, ButtonAction::Ignore},
      {Qt::Key_Tab, None, ButtonAction::Ignore},
      {Qt::Key_5, None, ButtonAction::Ignore},
      {Qt::Key_Shift, Shift, ButtonAction::Ignore},
      {Qt::Key_Delete, None, ButtonAction::Ignore},
      // Keypad digits and punctuation keys carry numbers above 64.
      {Qt::Key_5, Qt::KeypadModifier, ButtonAction::Send},
      {Qt::Key_Comma, None, ButtonAction::Send},
      {Qt::Key_Exclam, Shift, ButtonAction::Ignore},
  };
  for (const Case &c : cases)
    EXPECT_EQ(KeyPressAction(VirtualKeyCode(c.qtKey, c.mods), c.mods), c.expected)
        << "key 0x" << std::hex << c.qtKey << " mods " << int(c.mods);
}

TEST(UserButtonInput, ArrowsStepTheSetAroundOneToThree) {
  struct Case {
    qint16 set;
    int arrow;
    qint16 expected;
  } cases[] = {{1, 0, 2}, {2, 0, 3}, {3, 0, 1}, {3, 1, 2}, {2, 1, 1}, {1, 1, 3}};
  for (const Case &c : cases) EXPECT_EQ(NextButtonSet(c.set, c.arrow), c.expected);
}

TEST(UserButtonCommand, PeriodAndFramingRules) {
  struct Period {
    float seconds;
    qint32 ms;
  } periods[] = {{0.0f, 0}, {0.25f, 250}, {0.5f, 500}, {1.0005f, 1000}, {0.0014f, 1},
                 {60.0f, 60000}, {75.0f, 60000}, {-1.0f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const Period &p : periods) EXPECT_EQ(RepeatPeriodMs(p.seconds), p.ms) << p.seconds;

  EXPECT_TRUE(IsFramedCommand(QStringLiteral("M000\x05")));
  EXPECT_TRUE(IsFramedCommand(QStringLiteral("G000\x03")));
  EXPECT_FALSE(IsFramedCommand(QStringLiteral("M000\x05\r")));
  EXPECT_FALSE(IsFramedCommand(QStringLiteral("RAW")));
  EXPECT_FALSE(IsFramedCommand(QString()));
}

namespace {
// Runs the send loop's timing on a simulated clock: a pass sends when a send is due, each send
// takes sendMs, and passes between sends are 1 ms apart. Returns the start times of the sends.
std::vector<quint32> simulate(quint32 start, qint32 period, qint32 sendMs, quint32 runMs) {
  RepeatSchedule s;
  s.start(start, period);
  std::vector<quint32> sends;
  quint32 now = start;
  while (now - start < runMs) {
    s.advance(now);
    if (s.takeDue()) {
      sends.push_back(now - start);
      now += quint32(sendMs);
    } else {
      now += 1;
    }
  }
  return sends;
}
} // namespace

TEST(RepeatSchedule, FirstSendAtOnceThenTicksCountedFromTheStart) {
  // A send of 30 ms does not push the next one later: ticks fall at 250, 500, 750.
  EXPECT_EQ(simulate(1000, 250, 30, 1000), (std::vector<quint32>{0, 250, 500, 750}));
  // Without a period only the first send happens.
  EXPECT_EQ(simulate(1000, 0, 30, 1000), (std::vector<quint32>{0}));
}

TEST(RepeatSchedule, SlowExchangesRunBackToBackWithoutBacklog) {
  // 400 ms exchanges at a 250 ms period: each send starts when the previous one ends, and the
  // ticks that fell meanwhile leave exactly one send due.
  EXPECT_EQ(simulate(1000, 250, 400, 2000), (std::vector<quint32>{0, 400, 800, 1200, 1600}));
  // An exchange of 1.3 s covers five ticks and still costs only the one send after it.
  const auto sends = simulate(0, 250, 1300, 3000);
  EXPECT_EQ(sends, (std::vector<quint32>{0, 1300, 2600}));
}

TEST(RepeatSchedule, PeriodChangesAtTheNextTickAndZeroKeepsTheOldOne) {
  RepeatSchedule s;
  s.start(0, 250);
  EXPECT_TRUE(s.takeDue());
  s.setPeriod(1000);
  s.advance(249);
  EXPECT_FALSE(s.takeDue());
  s.advance(250); // the tick restarts the timer with the new period from here
  EXPECT_TRUE(s.takeDue());
  EXPECT_EQ(s.interval(), 1000);
  s.advance(1249);
  EXPECT_FALSE(s.takeDue());
  s.advance(1250);
  EXPECT_TRUE(s.takeDue());

  s.setPeriod(0); // a period of 0 typed during a repeat leaves the timer as it is
  s.advance(2250);
  EXPECT_TRUE(s.takeDue());
  EXPECT_EQ(s.interval(), 1000);
  EXPECT_EQ(s.msToNextTick(2250), 1000);
  s.stop();
  s.advance(99999);
  EXPECT_FALSE(s.takeDue());
}

TEST(RepeatSchedule, KeepsTimeAcrossTheClockWrap) {
  // The millisecond clock has 31 bits and starts again at 0.
  const quint32 start = 0x7FFFFFFFu - 100;
  RepeatSchedule s;
  s.start(start, 250);
  EXPECT_TRUE(s.takeDue());
  s.advance(0x7FFFFFFFu);
  EXPECT_FALSE(s.takeDue());
  s.advance(148); // 101 + 148 = 249 ms after the start
  EXPECT_FALSE(s.takeDue());
  s.advance(149);
  EXPECT_TRUE(s.takeDue());
}
