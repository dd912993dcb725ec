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

// ---- The send loop against the simulated instrument -------------------------------------------
#ifdef ZERL_HAVE_SIM
#include "common/AppState.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "mainwindow/UserButtonController.h"
#include "platform/Pump.h"
#include "ScriptedDialogs.h"
#include "Simulator.h"
#include "TempConfig.h"

#include <QTimer>

namespace {

// The main window as the send loop sees it.
class FakeHost : public UserButtonHost {
public:
  bool busy = false;
  bool endShown = false;
  int disables = 0, enables = 0, dialogRefills = 0;
  QStringList raw;
  bool busOperationRunning() const override { return busy; }
  void disableControls() override { ++disables; }
  void enableControls() override { ++enables; }
  void setEndRepeatVisible(bool v) override { endShown = v; }
  bool endRepeatVisible() const override { return endShown; }
  void refreshButtonDialog() override { ++dialogRefills; }
  void showRawSend(const QString &t) override { raw << t; }
};

class SendLoopFixture : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetCommsState();
    resetDeviceState();
    resetLinkHost();
    linkHost().setEchoBoxes(&echo);
    zerlsim::Instrument inst;
    inst.busId = 7;
    inst.identity = "a\"ZT640\"";
    inst.setEntry("M000", "a1b2");
    inst.setEntry("M001", "a3");
    sim.addInstrument(inst);
    port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
    DeviceConfig &d = Devices()[0];
    d.BusId = 7;
    d.UseTcp = true;
    d.IpAddress = QStringLiteral("127.0.0.1");
    d.TcpPort = port;
    CurrentDevice() = 0;
    ApplyDeviceSettings(0);
    CommsState &c = commsState();
    c.CommsTimeoutMs = 1000;
    c.ActiveRetries = 0;
    c.ConfiguredRetries = 0;
  }
  void TearDown() override {
    CloseDevice(0);
    linkHost().setEchoBoxes(nullptr);
    resetLinkHost();
  }
  void define(int n, const QString &command, float repeat = 0.0f, const QString &insert = QStringLiteral("1")) {
    UserButtonDef &b = appState().UserButtons[size_t(n - 1)];
    const size_t s = size_t(appState().UserButtonSet);
    b.ButtonCommand[s] = command;
    b.RepeatTime[s] = repeat;
    b.InsertValue[s] = insert;
  }
  // Frame times in ms, relative to the first.
  std::vector<qint64> frameTimes() {
    std::vector<qint64> t;
    const auto frames = sim.frames();
    for (const auto &f : frames) t.push_back(f.timeMs - frames.front().timeMs);
    return t;
  }

  test::TempConfig config;
  test::ScriptedDialogs boxes;
  MemoryEchoBoxes echo;
  zerlsim::Simulator sim;
  quint16 port = 0;
  FakeHost host;
  RealUserButtonLink link;
  UserButtonSender sender{host, link};
};

} // namespace

TEST_F(SendLoopFixture, FramedAndRawCommandsGoOutAsTheyShould) {
  appState().UserButtonSet = 2;
  define(3, QStringLiteral("M000^E"));
  ASSERT_TRUE(sender.SendUserButton(3));
  ASSERT_EQ(sim.frames().size(), 1);
  EXPECT_EQ(sim.frames()[0].bytes, QByteArray("\x04" "07M000\x05", 8) + char('0' ^ '7' ^ 'M' ^ '0' ^ '0' ^ '0' ^ 5));
  EXPECT_EQ(commsState().ReplyText, QStringLiteral("a1b2"));
  EXPECT_EQ(commsState().CommsError, CommsOk);
  EXPECT_EQ(host.disables, 1);
  EXPECT_EQ(host.enables, 1);
  EXPECT_TRUE(host.raw.isEmpty());
  EXPECT_TRUE(boxes.calls.isEmpty());

  // Not ending in ENQ or ETX after expansion: written as it stands, no address, no check byte.
  sim.clearRecord();
  define(1, QStringLiteral("X^N^E^N<0d>"), 0.0f, QStringLiteral("42"));
  ASSERT_TRUE(sender.SendUserButton(1));
  ASSERT_TRUE(pumpUntil([&] { return sim.received().size() >= 7; }, 2000));
  pumpFor(50);
  EXPECT_EQ(sim.received(), QByteArray("X42\x05" "42\r"));
  EXPECT_EQ(host.raw, QStringList{QStringLiteral("X42<ENQ>42<^M>")});
  EXPECT_TRUE(sim.frames().isEmpty());

  // The test for the final ENQ is made after "^N" is replaced: this insert makes it a query.
  sim.clearRecord();
  define(2, QStringLiteral("M00^N"), 0.0f, QStringLiteral("0") + QChar(5));
  ASSERT_TRUE(sender.SendUserButton(2));
  ASSERT_EQ(sim.frames().size(), 1);
  EXPECT_EQ(sim.frames()[0].command, QByteArray("M000\x05"));
  EXPECT_TRUE(sim.frames()[0].checkOk);

  // An empty command sends nothing at all, not the previous frame again.
  sim.clearRecord();
  define(4, QString());
  ASSERT_TRUE(sender.SendUserButton(4));
  pumpFor(100);
  EXPECT_TRUE(sim.received().isEmpty());
}

TEST_F(SendLoopFixture, RepeatsOnTimeAndBackToBackWithoutBacklog) {
  define(1, QStringLiteral("M000^E"), 0.25f);
  QTimer::singleShot(1130, [&] { sender.EndRepeat(); });
  ASSERT_TRUE(sender.SendUserButton(1));
  auto t = frameTimes();
  // Sends at about 0, 250, 500, 750 and 1000 ms (generous tolerance: the machine may be busy).
  ASSERT_GE(t.size(), 4u);
  ASSERT_LE(t.size(), 6u);
  for (size_t i = 1; i < t.size(); ++i) {
    EXPECT_GE(t[i] - t[i - 1], 150) << i;
    EXPECT_LE(t[i] - t[i - 1], 400) << i;
  }
  // Counted from the start, a late send does not push the later ones back.
  EXPECT_NEAR(double(t.back()) / double(t.size() - 1), 250.0, 40.0);

  // A peer that answers after 400 ms: each send starts when the reply is in, none waits for a
  // tick. When the peer is quick again the ticks, still counted from the start, set the pace;
  // the ticks that fell during the slow replies leave no burst of queued sends behind.
  sim.clearRecord();
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 0, {}, -1, 400));
  QTimer::singleShot(1400, [&] { sim.clearFaults(); });
  QTimer::singleShot(2600, [&] { sender.EndRepeat(); });
  ASSERT_TRUE(sender.SendUserButton(1));
  t = frameTimes();
  ASSERT_GE(t.size(), 6u);
  for (size_t i = 1; i <= 3; ++i) EXPECT_GE(t[i] - t[i - 1], 390) << i;
  // Back to back the fourth send starts at about 1200 ms; waiting for the next tick after each
  // slow reply would put it at 1500.
  EXPECT_LT(t[3], 1350);
  for (size_t i = 2; i < t.size(); ++i)
    EXPECT_FALSE(t[i] - t[i - 1] < 100 && t[i - 1] - t[i - 2] < 100) << "burst at send " << i;
  // 0, 400, 800, 1200, 1600, then the ticks at 1750, 2000, 2250 and 2500.
  EXPECT_LE(t.size(), 10u);
  EXPECT_TRUE(boxes.calls.isEmpty());
}

TEST_F(SendLoopFixture, EndDuringAnExchangeLetsItFinishAndSendsNothingMore) {
  define(1, QStringLiteral("M000^E"), 0.25f);
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 0, {}, -1, 400));
  QTimer::singleShot(150, [&] { sender.EndRepeat(); });
  ASSERT_TRUE(sender.SendUserButton(1));
  EXPECT_EQ(commsState().CommsError, CommsOk);
  EXPECT_EQ(commsState().ReplyText, QStringLiteral("a1b2"));
  pumpFor(600);
  EXPECT_EQ(sim.frames().size(), 1);
  EXPECT_EQ(host.enables, 1);
  EXPECT_FALSE(sender.sending());
}

TEST_F(SendLoopFixture, SilentPeerGivesTheErrorBoxAndStopsTheRepeat) {
  commsState().CommsTimeoutMs = 200;
  commsState().ActiveRetries = 1;
  define(1, QStringLiteral("M000^E"), 0.25f);
  sim.setMute(true);
  QObject scope; // the safety net must not fire into the next test
  QTimer::singleShot(3000, &scope, [&] { sender.EndRepeat(); }); // only a safety net
  const quint32 start = GetTickMs();
  ASSERT_TRUE(sender.SendUserButton(1));
  EXPECT_LT(ElapsedMs(qint32(start)), 2500);
  ASSERT_EQ(boxes.messages().size(), 1);
  EXPECT_TRUE(boxes.messages()[0].startsWith(QStringLiteral("Comms timed out - no reply.")));
  EXPECT_EQ(boxes.calls[0].buttons, MsgButtons::Ok);
  EXPECT_FALSE(host.endShown);
  EXPECT_EQ(sim.frames().size(), 2); // the first try and one retry, then nothing
  EXPECT_EQ(host.enables, 1);
}

TEST_F(SendLoopFixture, NoSecondFrameBeforeTheFirstReply) {
  // Requests that reach the loop while an exchange runs: the insert box's Enter (through
  // tmrCtrlN), another press of a button, and the main window busy with its own operation.
  define(1, QStringLiteral("M000^E"), 0.0f);
  appState().UserButtonIndex = 1;
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 0, {}, -1, 300));
  QTimer ctrlN;
  ctrlN.setInterval(100);
  QObject::connect(&ctrlN, &QTimer::timeout, [&] { sender.ServiceInsertEnter(); });
  ctrlN.start();
  bool secondRefused = false;
  QTimer::singleShot(50, [&] {
    appState().InsertEnterPending = true;
    secondRefused = !sender.SendUserButton(1);
  });
  ASSERT_TRUE(sender.SendUserButton(1));
  EXPECT_TRUE(secondRefused);
  // The held Enter goes out once the first exchange is over.
  ASSERT_TRUE(pumpUntil([&] { return sim.frames().size() >= 2 && !sender.sending(); }, 3000));
  EXPECT_FALSE(appState().InsertEnterPending);
  const auto frames = sim.frames();
  EXPECT_GE(frames[1].timeMs - frames[0].timeMs, 290);

  // While the main window runs a bus operation of its own, the Enter waits.
  sim.clearRecord();
  host.busy = true;
  appState().InsertEnterPending = true;
  pumpFor(350);
  EXPECT_TRUE(sim.frames().isEmpty());
  EXPECT_TRUE(appState().InsertEnterPending);
  host.busy = false;
  ASSERT_TRUE(pumpUntil([&] { return sim.frames().size() == 1 && !sender.sending(); }, 3000));

  // During a repeat the Enter is folded into it: the next pass sends the new insert value as
  // soon as the exchange under way is over, without waiting for the (long) period.
  sim.clearRecord();
  define(1, QStringLiteral("M00^N^E"), 5.0f, QStringLiteral("0"));
  QTimer::singleShot(100, [&] {
    appState().UserButtons[0].InsertValue[1] = QStringLiteral("1");
    appState().InsertEnterPending = true;
  });
  QTimer::singleShot(1000, [&] { sender.EndRepeat(); });
  ASSERT_TRUE(sender.SendUserButton(1));
  EXPECT_FALSE(appState().InsertEnterPending);
  const auto rep = sim.frames();
  ASSERT_EQ(rep.size(), 2);
  EXPECT_EQ(rep[0].command, QByteArray("M000\x05"));
  EXPECT_EQ(rep[1].command, QByteArray("M001\x05"));
  EXPECT_GE(rep[1].timeMs - rep[0].timeMs, 290);
  EXPECT_LT(rep[1].timeMs - rep[0].timeMs, 700);

  // An exchange of another window (a tool polling the instrument) whose wait delivers a press
  // of a raw-sending button and the insert box's Enter: the press is refused, so no raw bytes
  // land inside its frame, and the Enter waits for the exchange to end.
  sim.clearRecord();
  define(2, QStringLiteral("RAW<0d>"));
  define(1, QStringLiteral("M000^E"));
  bool pressRefused = false;
  QTimer::singleShot(50, [&] {
    pressRefused = !sender.SendUserButton(2);
    appState().InsertEnterPending = true;
  });
  commsState().CommandText = QStringLiteral("M000") + QChar(5);
  qint16 device = 0;
  ZerlTransact(device);
  EXPECT_EQ(commsState().CommsError, CommsOk);
  EXPECT_TRUE(pressRefused);
  ASSERT_TRUE(pumpUntil([&] { return sim.frames().size() == 2 && !sender.sending(); }, 3000));
  ctrlN.stop();
  const auto both = sim.frames();
  EXPECT_GE(both[1].timeMs - both[0].timeMs, 290);
  EXPECT_EQ(sim.received(), both[0].bytes + both[1].bytes); // nothing else on the line
}
#endif

// ---- The main window's buttons, wired by the controller ----------------------------------------
#include "mainwindow/frmSetButtons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

namespace {

// Records what would go on the line instead of sending it.
class RecordingLink : public UserButtonLink {
public:
  QStringList framed, raw;
  bool transact() override {
    framed << commsState().CommandText;
    return true;
  }
  void showCommsError() override {}
  bool openDevice() override { return true; }
  bool writeRaw(const QByteArray &bytes) override {
    raw << QString::fromLatin1(bytes);
    return true;
  }
};

class ControllerFixture : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetCommsState();
    AppState &st = appState();
    for (int b = 0; b < 4; ++b)
      for (int s = 1; s <= 3; ++s) {
        st.UserButtons[b].ButtonCaption[s] = QStringLiteral("B%1S%2").arg(b + 1).arg(s);
        st.UserButtons[b].ButtonCommand[s] = QStringLiteral("M00%1^E").arg(b + 1);
        st.UserButtons[b].InsertValue[s] = QStringLiteral("1");
      }
    st.UserButtonSet = 1;
    for (int i = 0; i < 4; ++i) controls.btnUser[i] = new QPushButton(&window);
    for (int i = 0; i < 2; ++i) controls.cmdSelUpDn[i] = new QPushButton(&window);
    controls.cmdEndRepeat = new QPushButton(&window);
    controls.cmdEndRepeat->hide();
    for (int i = 0; i < 4; ++i) controls.btnUser[i]->setGeometry(10 + 80 * i, 10, 70, 30);
    UserButtonController::Hooks hooks;
    hooks.disableControls = [this] { ++disables; };
    hooks.enableControls = [this] { ++enables; };
    hooks.busOperationRunning = [this] { return busy; };
    controller = std::make_unique<UserButtonController>(&window, controls, hooks, &link);
    controller->SetupUserButtons();
    window.resize(400, 100);
    window.show();
    QApplication::processEvents();
  }
  void TearDown() override { controller.reset(); }

  void release(int i, Qt::MouseButton b, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget *w = controls.btnUser[size_t(i)];
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), b, b, m);
    QApplication::sendEvent(w, &press);
    QMouseEvent rel(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), b, Qt::NoButton, m);
    QApplication::sendEvent(w, &rel);
    QApplication::processEvents();
  }
  void key(int i, int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget *w = controls.btnUser[size_t(i)];
    QKeyEvent press(QEvent::KeyPress, k, m);
    QApplication::sendEvent(w, &press);
    QKeyEvent rel(QEvent::KeyRelease, k, m);
    QApplication::sendEvent(w, &rel);
    QApplication::processEvents();
  }
  bool dialogShownFor(int n) {
    frmSetButtons *d = controller->setButtonsDialog();
    return d && d->isVisible() && d->windowTitle() == SetButtonsCaption(n);
  }

  QWidget window;
  UserButtonController::Controls controls;
  RecordingLink link;
  std::unique_ptr<UserButtonController> controller;
  int disables = 0, enables = 0;
  bool busy = false;
};

} // namespace

TEST_F(ControllerFixture, ClicksAndKeysSendOrOpenTheDialog) {
  EXPECT_EQ(controls.btnUser[3]->text(), QStringLiteral("B4S1"));
  release(1, Qt::LeftButton);
  EXPECT_EQ(link.framed, QStringList{QStringLiteral("M002\x05")});
  EXPECT_EQ(appState().UserButtonIndex, 2);
  EXPECT_EQ(disables, 1);
  EXPECT_EQ(enables, 1);

  release(2, Qt::RightButton);
  EXPECT_TRUE(dialogShownFor(3));
  release(0, Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_TRUE(dialogShownFor(1));
  key(3, Qt::Key_Return, Qt::ShiftModifier);
  EXPECT_TRUE(dialogShownFor(4));
  EXPECT_EQ(link.framed.size(), 1); // opening the dialog sent nothing

  for (int k : {int(Qt::Key_Escape), int(Qt::Key_Left), int(Qt::Key_Up), int(Qt::Key_Right), int(Qt::Key_Down)})
    key(0, k);
  EXPECT_EQ(link.framed.size(), 1);

  link.framed.clear();
  key(0, Qt::Key_Return);
  key(1, Qt::Key_Space);
  key(2, Qt::Key_G);
  EXPECT_EQ(link.framed, (QStringList{QStringLiteral("M001\x05"), QStringLiteral("M002\x05"),
                                      QStringLiteral("M003\x05")}));
  // The dialog follows the button being sent.
  EXPECT_TRUE(dialogShownFor(3));

  // While the main window runs a bus operation a press is refused.
  busy = true;
  link.framed.clear();
  release(0, Qt::LeftButton);
  EXPECT_TRUE(link.framed.isEmpty());
  EXPECT_EQ(appState().UserButtonIndex, 3); // the refused press leaves the button in use alone
}

TEST_F(ControllerFixture, SetArrowsChangeTheCaptionsAndTheDialogFollows) {
  release(1, Qt::RightButton);
  ASSERT_TRUE(dialogShownFor(2));
  controls.cmdSelUpDn[1]->click(); // previous: 1 -> 3
  EXPECT_EQ(appState().UserButtonSet, 3);
  EXPECT_EQ(controls.btnUser[0]->text(), QStringLiteral("B1S3"));
  EXPECT_EQ(controller->setButtonsDialog()->captionBox()->text(), QStringLiteral("B2S3"));
  controls.cmdSelUpDn[0]->click(); // next: 3 -> 1
  EXPECT_EQ(appState().UserButtonSet, 1);
  EXPECT_EQ(controls.btnUser[3]->text(), QStringLiteral("B4S1"));
  // Typing a caption shows it on the button at once.
  controller->setButtonsDialog()->captionBox()->setText(QStringLiteral("Go"));
  EXPECT_EQ(controls.btnUser[1]->text(), QStringLiteral("Go"));
}

// ---- In the main window ----------------------------------------------------------------------
#ifdef ZERL_HAVE_SIM
#include "MainWindowFixture.h"
#include "mainwindow/Form1Controls.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
class MainWindowButtonsTest : public test::MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    resetLinkHost();
    zerlsim::Instrument inst;
    inst.busId = 7;
    inst.identity = "a\"ZT640\"";
    inst.setEntry("M000", "a1b2");
    sim.addInstrument(inst);
    port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
    SaveSetting("Zerl", "Startup", "Device01",
                QStringLiteral("Sim,7,1,3,0,0,True,127.0.0.1,%1").arg(port));
    SaveSetting("Zerl", "Startup", "currentDevice", "0");
    WireTools();
  }
  void TearDown() override {
    form.reset();
    resetLinkHost();
    MainWindowTest::TearDown();
  }
  void click(QWidget *w, Qt::MouseButton b) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), b, b, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent rel(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &rel);
    PumpEvents();
  }
  zerlsim::Simulator sim;
  quint16 port = 0;
};
} // namespace

TEST_F(MainWindowButtonsTest, ButtonsSendAndTheDroppedSettingsTakeEffect) {
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  MyButton *status = f.btnUser(2);
  EXPECT_EQ(status->text(), QStringLiteral("Status"));
  ASSERT_TRUE(status->isEnabled());
  click(status, Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return sim.frames().size() == 1 && status->isEnabled(); }, 3000));
  EXPECT_EQ(sim.frames()[0].command, QByteArray("M000\x05"));
  EXPECT_TRUE(f.txtRx()->text().startsWith(QStringLiteral("a1b2<ETX>")));
  EXPECT_TRUE(f.txtTx()->text().startsWith(QStringLiteral("<EOT>07M000<ENQ>")));

  click(f.btnUser(1), Qt::RightButton);
  auto *dialog = f.findChild<frmSetButtons *>();
  ASSERT_TRUE(dialog && dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Define User Button2"));
  EXPECT_EQ(sim.frames().size(), 1);

  // A dropped settings file: new captions, no buttons any more, a longer time-out.
  QTemporaryDir dir;
  QFile ini(dir.filePath(QStringLiteral("bench.ini")));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Zerl]\r\nVersion=1\r\n[Startup]\r\nUserButton2=Go,Went\r\nbtnOption=0\r\ntimeout=2500\r\n");
  ini.close();
  mainWindowState().tools.importSettingsFile(ini.fileName());
  EXPECT_EQ(f.btnUser(1)->text(), QStringLiteral("Go"));
  EXPECT_EQ(dialog->captionBox()->text(), QStringLiteral("Go"));
  EXPECT_FALSE(f.btnUser(1)->isVisible());
  EXPECT_EQ(commsState().CommsTimeoutMs, 2500);
  EXPECT_EQ(setting("timeout"), QStringLiteral("2500"));
  EXPECT_TRUE(dialogs.calls.isEmpty());
}
#endif

#ifdef ZERL_HAVE_SIM
#include <QMimeData>
#include <QUrl>

TEST_F(MainWindowButtonsTest, ARepeatHoldsOffTheOtherBusOperationsAndFollowsTheDialog) {
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  sim.setStoreEntry(7, "M001", "a3");
  // Every reply takes 100 ms, so a second frame before the first reply would show in the gaps.
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 0, {}, -1, 100));
  auto sendKey = [](QWidget *w, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
  };

  // The button is defined in its dialog, as at the bench.
  MyButton *status = f.btnUser(2);
  click(status, Qt::RightButton);
  auto *dialog = f.findChild<frmSetButtons *>();
  ASSERT_TRUE(dialog && dialog->isVisible());
  dialog->commandBox()->setText(QStringLiteral("M00^N^E"));
  dialog->insertBox()->setText(QStringLiteral("0"));
  dialog->repeatBox()->setText(QStringLiteral("0.25"));
  sendKey(dialog->repeatBox(), Qt::Key_Return);
  ASSERT_FLOAT_EQ(appState().UserButtons[2].RepeatTime[1], 0.25f);

  QTemporaryDir dir;
  const QString tav = dir.filePath(QStringLiteral("bench.tav"));
  const QString ini = dir.filePath(QStringLiteral("bench.ini"));
  for (const QString &path : {tav, ini}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(path == tav ? "I000a\"ZT640\"\r\nC000a1\r\n" : "[Zerl]\r\nVersion=1\r\n[Startup]\r\nbtnOption=0\r\n");
  }
  MyButton *end = f.button("cmdEndRepeat");
  MyButton *read = f.button("cmdReadInstrument");
  struct {
    bool endUsable = false, othersDisabled = false, dropRefused = false;
  } during;
  QTimer::singleShot(400, [&] {
    during.endUsable = end->isVisible() && end->isEnabled();
    during.othersDisabled = !status->isEnabled() && !read->isEnabled() && !f.cbDevice()->isEnabled();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(tav)});
    during.dropRefused = !f.acceptsDrop(&mime);
    // Whatever still reaches the main window's bus operations is turned away.
    f.handleDrop(tav);
    f.handleDrop(ini);
    f.cmdReadInstrument_Click();
    f.cmdInstrument_Click();
  });
  // A new insert value and Enter in the dialog: taken by the running repeat.
  QTimer::singleShot(600, [&] {
    dialog->insertBox()->setText(QStringLiteral("1"));
    sendKey(dialog->insertBox(), Qt::Key_Return);
  });
  QTimer::singleShot(1100, [&] { end->click(); });
  click(status, Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return status->isEnabled() && !f.userButtons()->sender().sending(); }, 5000));

  EXPECT_TRUE(during.endUsable);
  EXPECT_TRUE(during.othersDisabled);
  EXPECT_TRUE(during.dropRefused);
  EXPECT_FALSE(end->isVisible());
  EXPECT_TRUE(read->isEnabled());
  EXPECT_TRUE(f.cbDevice()->isEnabled());
  EXPECT_EQ(appState().UserButtonMode, 1); // the dropped settings were not taken
  EXPECT_TRUE(dialogs.calls.isEmpty());

  const auto frames = sim.frames();
  ASSERT_GE(frames.size(), 4);
  QByteArray all;
  int firstNew = -1;
  for (int i = 0; i < frames.size(); ++i) {
    all += frames[i].bytes;
    if (i > 0) {
      EXPECT_GE(frames[i].timeMs - frames[i - 1].timeMs, 95) << i;
    }
    if (frames[i].command == QByteArray("M001\x05") && firstNew < 0) firstNew = i;
    const QByteArray expected = firstNew < 0 ? QByteArray("M000\x05") : QByteArray("M001\x05");
    EXPECT_EQ(frames[i].command, expected) << i;
  }
  EXPECT_GT(firstNew, 0);
  EXPECT_EQ(sim.received(), all); // no identity query of the drop, nothing between the frames
  // The repeat ended within one exchange of End.
  EXPECT_LE(frames.back().timeMs - frames.front().timeMs, 1250);
}
#endif

#ifdef ZERL_HAVE_SIM
#include "comms/ZerlRoutines.h"
#include "platform/QuitRequest.h"

#include <QElapsedTimer>

// A press delivered while another window's exchange waits for its reply (the status monitor's
// poll of a slow instrument: the buttons are used beside it and hand it the focus back). It
// was turned away without a word, so a click at the bench now and then did nothing at all.
// Nothing of it goes out inside that wait; it sends once the wait has ended, and a quit
// requested meanwhile drops it.
TEST_F(MainWindowButtonsTest, APressDeliveredInsideAnotherExchangesWaitSendsOnceItHasEnded) {
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  sim.setStoreEntry(7, "D000", "a123b45");
  MyButton *status = f.btnUser(2);
  for (bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "quit requested inside the wait" : "plain");
    sim.clearRecord();
    sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "D000", -1, 250));
    bool deliveredInside = false;
    qsizetype framesInside = -1;
    QTimer::singleShot(60, &f, [&] {
      deliveredInside = commsState().ExchangeActive;
      click(status, Qt::LeftButton);
      click(f.btnUser(1), Qt::LeftButton); // a second press before the first has started
      framesInside = sim.frames().size();
      if (quit) MarkQuitFromSignal();
    });
    commsState().CommandText = QStringLiteral("D000\x05");
    const qint32 result = ZerlTransact(0);
    ASSERT_TRUE(deliveredInside);
    EXPECT_EQ(framesInside, 1);
    if (quit) {
      QElapsedTimer t;
      t.start();
      while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      resetQuitRequest();
      EXPECT_EQ(sim.frames().size(), 1);
      break;
    }
    EXPECT_EQ(result, CommsOk);
    EXPECT_EQ(commsState().ReplyText, QStringLiteral("a123b45"));
    ASSERT_TRUE(pumpUntil([&] {
      return sim.frames().size() == 2 && status->isEnabled() && !f.userButtons()->sender().sending();
    }, 5000));
    EXPECT_EQ(sim.frames()[1].command, QByteArray("M000\x05"));
    EXPECT_TRUE(f.txtRx()->text().startsWith(QStringLiteral("a1b2<ETX>")));
    pumpFor(100);
    EXPECT_EQ(sim.frames().size(), 2);
    EXPECT_TRUE(dialogs.calls.isEmpty());
  }
}
#endif

#ifdef ZERL_HAVE_SIM
#include "comms/Identification.h"

// A press and another of the main window's actions both delivered inside one wait of another
// window's exchange: the button's repeat goes first, and the action (Instrument information)
// runs once the repeat has ended, not between its sends, where the busy window turned it away
// without a word.
TEST_F(MainWindowButtonsTest, TwoActionsKeptInOneWaitRunOneAfterTheOther) {
  resetInstrumentState();
  instrumentState().ZerlIniPath = QStringLiteral(ZERL_BUILD_DIR "/zerl.ini");
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  appState().UserButtons[2].RepeatTime[1] = 0.2f;
  sim.setStoreEntry(7, "D000", "a123b45");
  sim.clearRecord();
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "D000", -1, 250));
  MyButton *status = f.btnUser(2);
  QTimer::singleShot(60, &f, [&] {
    click(status, Qt::LeftButton);
    f.cmdInstrument_Click();
  });
  commsState().CommandText = QStringLiteral("D000\x05");
  EXPECT_EQ(ZerlTransact(0), CommsOk);
  QTimer::singleShot(700, &f, [&] { f.button("cmdEndRepeat")->click(); });
  ASSERT_TRUE(pumpUntil([&] { return !dialogs.calls.isEmpty() && !f.BusOperationRunning(); }, 5000))
      << "the kept Instrument information never ran";
  QStringList commands;
  for (const auto &frame : sim.frames()) commands << QString::fromLatin1(frame.command);
  const qsizetype firstInfo = commands.indexOf(QStringLiteral("I000\x05"));
  ASSERT_GE(firstInfo, 3) << commands.join(' ').toStdString();
  EXPECT_EQ(commands.mid(0, firstInfo),
            QStringList{"D000\x05"} + QStringList(firstInfo - 1, QStringLiteral("M000\x05")));
  EXPECT_EQ(commands.lastIndexOf(QStringLiteral("M000\x05")), firstInfo - 1);
  EXPECT_TRUE(dialogs.messages().value(0).startsWith("ZT640")) << dialogs.messages().join(" | ").toStdString();
  resetInstrumentState();
}
#endif

#ifdef ZERL_HAVE_SIM
// An action reached while the main window's own send waits for its reply (its controls are
// disabled then; a call from code, as the test control or a queued click makes) is turned away
// as the disabled control would, not kept to run after the repeat.
TEST_F(MainWindowButtonsTest, AnActionReachedInsideTheWindowsOwnSendIsTurnedAway) {
  resetInstrumentState();
  instrumentState().ZerlIniPath = QStringLiteral(ZERL_BUILD_DIR "/zerl.ini");
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  appState().UserButtons[2].RepeatTime[1] = 0.2f;
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 0, "M000", -1, 100));
  sim.clearRecord();
  bool reached = false;
  QTimer probe;
  probe.setInterval(5);
  QObject::connect(&probe, &QTimer::timeout, &f, [&] {
    if (reached || !commsState().ExchangeActive || !f.BusOperationRunning()) return;
    reached = true;
    f.cmdInstrument_Click();
  });
  probe.start();
  QTimer::singleShot(700, &f, [&] { f.button("cmdEndRepeat")->click(); });
  click(f.btnUser(2), Qt::LeftButton);
  ASSERT_TRUE(pumpUntil([&] { return !f.BusOperationRunning() && !f.userButtons()->sender().sending(); }, 5000));
  probe.stop();
  pumpFor(300);
  ASSERT_TRUE(reached);
  for (const auto &frame : sim.frames()) EXPECT_EQ(frame.command, QByteArray("M000\x05"));
  EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.messages().join(" | ").toStdString();
  sim.clearFaults();
  resetInstrumentState();
}
#endif
