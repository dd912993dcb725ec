// The remote front panels against the simulated instrument over loopback TCP (and a
// pseudo-terminal for the flash-loader check): the tick's traffic, keys, closing and failures.
#include "Pictures.h"
#include "../comms/CommsFixture.h"

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"

#include "common/AppState.h"
#include "comms/Identification.h"
#include "diagnostics/frm62xEmu.h"
#include "diagnostics/frm64xEmu.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QLabel>
#include <QPushButton>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <memory>

using namespace zerl;

namespace {

QString L1(const char *s) { return QString::fromLatin1(s); }

void grab(QWidget &w, const char *name) {
  if (zerl::test::picturesDir().isEmpty()) return;
  w.show();
  zerl::test::savePicture(w, QLatin1String(name));
}

class PanelTest : public test::CommsFixture {
protected:
  void SetUp() override {
    CommsFixture::SetUp();
    appState().RemoteUiOpen = true;
  }
  void TearDown() override {
    delete p64.data();
    delete p62.data();
    sim.stop();
    CommsFixture::TearDown();
  }
  void addPanel(zerlsim::Instrument::FrontPanel::Kind kind) {
    zerlsim::Instrument inst;
    inst.busId = 1;
    inst.identity = "a\"TRM640\"b\"1.00\"";
    inst.panel.kind = kind;
    sim.addInstrument(inst);
  }
  void useTcp() {
    const quint16 port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
    tcpDevice(0, port, 1);
  }
  void withPanel(const std::function<void(zerlsim::Instrument::FrontPanel &)> &fn) {
    sim.withInstrument(1, [&](zerlsim::Instrument &i) { fn(i.panel); });
  }
  QList<QByteArray> keys() {
    QList<QByteArray> k;
    withPanel([&](auto &p) { k = p.keys; });
    return k;
  }
  // The commands of the frames received since the record was cleared.
  QStringList commands() {
    QStringList out;
    for (const zerlsim::FrameRecord &f : sim.frames()) {
      QByteArray c = f.command;
      const char end = c.isEmpty() ? 0 : c.back();
      c.chop(1);
      out << QString::fromLatin1(c) + (end == '\x05' ? L1("?") : L1("!"));
    }
    return out;
  }
  frm64xEmu *open64(const char *model) {
    appState().ModelCode = L1(model);
    p64 = new frm64xEmu();
    p64->Form_Load();
    p64->tmrComms().stop(); // ticks are run by hand
    p64->tmrBlink().stop();
    return p64;
  }
  // The instrument of the dropped-file tests (a 64x panel answering as the ZT640 of a data
  // file) on the bus, and such a data file in `dir`: its path.
  QString benchForDrops(const QTemporaryDir &dir) {
    zerlsim::Instrument inst;
    inst.busId = 1;
    inst.identity = "a\"ZT640\"b\"2.10\"c4711d1e0t8s3";
    inst.panel.kind = zerlsim::Instrument::FrontPanel::Kind::P64x;
    sim.addInstrument(inst);
    useTcp();
    instrumentState().ZerlIniPath = QStringLiteral(ZERL_BUILD_DIR "/zerl.ini");
    const QString path = dir.filePath(QStringLiteral("bench.tav"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return QString();
    f.write("I000a\"ZT640\"b\"2.10\"c4711d1e0t8s3\r\nC000a1b9600c\"Bench 1\"\r\n");
    return path;
  }
  using Instrument = zerlsim::Instrument;
  zerlsim::Simulator sim;
  QPointer<frm64xEmu> p64;
  QPointer<frm62xEmu> p62;
};

} // namespace

TEST_F(PanelTest, The64xTickFetchesOnlyChangedLinesAndTheBitmap) {
  addPanel(Instrument::FrontPanel::Kind::P64x);
  withPanel([](auto &p) {
    p.lines[0] = QByteArray("\x01") + "MENU" + QByteArray(36, ' ');
    p.lines[2] = QByteArray(40, 'c');
    p.leds = 3;
    p.bitmap = "3F0\rZ\r";
  });
  useTcp();
  open64("64");
  EXPECT_EQ(commsState().CommsTimeoutMs, 100);
  EXPECT_EQ(commsState().ActiveRetries, 0);
  EXPECT_EQ(p64->windowTitle(), L1("TRM64x Remote UI"));
  p64->tmrComms_Timer();
  // The first tick asks for the whole screen.
  EXPECT_EQ(commands(), (QStringList{L1("Z102!"), L1("M100?"), L1("M101?"), L1("M102?"), L1("M103?"), L1("M104?"),
                                     L1("M105?"), L1("M106?"), L1("M107?"), L1("M108?"), L1("M200?")}));
  EXPECT_TRUE(p64->screen().attributeMode());
  EXPECT_EQ(p64->screen().line(1).left(4), L1("MENU"));
  EXPECT_EQ(p64->screen().attribute(1, 1), 1);
  EXPECT_EQ(p64->screen().line(3).left(40), QString(40, QLatin1Char('c')));
  EXPECT_EQ(p64->screen().bitmap()[32], 0xF0);
  EXPECT_EQ(p64->ledState(), 3);
  EXPECT_TRUE(p64->findChild<QLabel *>(L1("imgLedNfail_1"))->isVisibleTo(p64));
  EXPECT_TRUE(p64->findChild<QLabel *>(L1("imgLedPass_1"))->isVisibleTo(p64));
  EXPECT_FALSE(p64->findChild<QLabel *>(L1("imgLedPfail_1"))->isVisibleTo(p64));

  // H = 5: lines 1 and 3 only.
  sim.clearRecord();
  withPanel([](auto &p) {
    p.changedLines = 5;
    p.lines[2] = QByteArray(40, 'C');
  });
  p64->tmrComms_Timer();
  EXPECT_EQ(commands(), (QStringList{L1("M100?"), L1("M101?"), L1("M103?")}));
  EXPECT_EQ(p64->screen().line(3).left(2), L1("CC"));
  // Nothing changed: one status query and no repaint.
  sim.clearRecord();
  const int repaints = p64->repaintCount();
  p64->tmrComms_Timer();
  EXPECT_EQ(commands(), QStringList{L1("M100?")});
  EXPECT_EQ(p64->repaintCount(), repaints);
  EXPECT_EQ(dialogs.calls.size(), 0);
  grab(*p64, "frm64xEmu.png");
}

TEST_F(PanelTest, HeldLeftButtonRepeatsAndItsReleaseSendsM109) {
  addPanel(Instrument::FrontPanel::Kind::P64x);
  useTcp();
  open64("64");
  p64->tmrComms_Timer();
  p64->btnNav_MouseDown(2, PanelShift::None);
  EXPECT_TRUE(p64->tmrMouseRepeat().isActive());
  p64->tmrMouseRepeat().stop();
  p64->tmrComms_Timer();
  for (int i = 0; i < 6; ++i) p64->tmrMouseRepeat_Timer();
  EXPECT_FALSE(p64->keyPending());
  p64->tmrMouseRepeat_Timer(); // the seventh tick: 350 ms
  EXPECT_TRUE(p64->keyPending());
  p64->tmrComms_Timer();
  p64->tmrMouseRepeat_Timer(); // then every tick
  EXPECT_TRUE(p64->keyPending());
  p64->tmrMouseRepeat().start();
  p64->btnNav_MouseUp(2);
  EXPECT_FALSE(p64->tmrMouseRepeat().isActive());
  EXPECT_TRUE(p64->releasePending());
  p64->tmrComms_Timer(); // the repeat still queued
  p64->tmrComms_Timer(); // then the release
  EXPECT_EQ(keys(), (QList<QByteArray>{"Z102", "M104", "M104", "M104", "M109"}));
  // Shift+Ctrl on the up button: "M115" without repeat; its release queues "M102".
  p64->btnNav_MouseDown(0, PanelShift::ShiftCtrl);
  EXPECT_FALSE(p64->tmrMouseRepeat().isActive());
  EXPECT_EQ(p64->keyCommand(), L1("M115"));
  p64->tmrComms_Timer();
  p64->btnNav_MouseUp(0);
  EXPECT_EQ(p64->keyCommand(), L1("M102"));
  EXPECT_FALSE(p64->releasePending());
  p64->findChild<QPushButton *>(L1("btnUtils"))->click();
  EXPECT_EQ(p64->keyCommand(), L1("M114"));
}

TEST_F(PanelTest, PowerOffOnA330ClosesThePanelAndRestoresTheLink) {
  addPanel(Instrument::FrontPanel::Kind::P64x);
  useTcp();
  SaveSetting(L1("Zerl"), L1("Startup"), L1("timeout"), L1("750"));
  SaveSetting(L1("Zerl"), L1("Startup"), L1("ZerlRetries"), L1("3"));
  open64("31");
  EXPECT_EQ(appState().ModelCode, L1("33"));
  EXPECT_EQ(p64->windowTitle(), L1("TRM310 Remote UI"));
  EXPECT_FALSE(p64->findChild<QPushButton *>(L1("btnStart"))->isVisibleTo(p64));
  EXPECT_TRUE(p64->findChild<QPushButton *>(L1("btnStore"))->isVisibleTo(p64));
  p64->tmrComms_Timer();
  p64->keyDown(vk::F2, PanelShift::None);
  p64->tmrComms_Timer();
  EXPECT_EQ(keys(), (QList<QByteArray>{"Z102", "M110"}));
  EXPECT_EQ(dialogs.calls.size(), 0);
  EXPECT_TRUE(p64->unloaded());
  EXPECT_FALSE(appState().RemoteUiOpen);
  EXPECT_FALSE(appState().CommsBusy);
  EXPECT_EQ(commsState().CommsTimeoutMs, 750);
  EXPECT_EQ(commsState().ActiveRetries, 3);
  // Closing from outside only asks the tick to close.
  delete p64.data();
  appState().RemoteUiOpen = true;
  open64("33");
  p64->show();
  p64->close();
  EXPECT_TRUE(p64->isVisible());
  EXPECT_FALSE(p64->unloaded());
  EXPECT_TRUE(p64->closeRequested());
  p64->tmrComms_Timer();
  EXPECT_TRUE(p64->unloaded());
}

TEST_F(PanelTest, SilenceBlanksTheScreenAndEveryFifthTimeOutLooksForTheFlashLoader) {
  addPanel(Instrument::FrontPanel::Kind::P64x);
  withPanel([](auto &p) {
    p.lines[0] = QByteArray(40, 'x');
    p.leds = 2;
  });
  const QString pty = sim.openPty();
  ASSERT_FALSE(pty.isEmpty());
  serialDevice(0, 1, pty, 1);
  Devices()[0].BaudIndex = 3;
  open64("64");
  int probes = 0;
  p64->detectFlashLoader = [&] {
    ++probes;
    return false;
  };
  p64->tmrComms_Timer();
  ASSERT_EQ(p64->screen().line(1).left(3), L1("xxx"));
  EXPECT_EQ(p64->ledState(), 2);
  sim.setMute(true);
  p64->tmrComms_Timer(); // the status query times out
  EXPECT_EQ(p64->timeoutCount(), 1);
  EXPECT_TRUE(p64->z102Pending());
  EXPECT_EQ(p64->screen().line(1).left(3), L1("   "));
  EXPECT_EQ(p64->ledState(), 0);
  p64->tmrComms_Timer(); // "Z102" and the status: two more
  EXPECT_EQ(p64->timeoutCount(), 3);
  sim.setMute(false);
  p64->tmrComms_Timer(); // good exchanges do not reset the count
  EXPECT_EQ(p64->timeoutCount(), 3);
  EXPECT_EQ(probes, 0);
  sim.setMute(true);
  p64->tmrComms_Timer(); // the status: the fourth
  EXPECT_EQ(probes, 0);
  p64->tmrComms_Timer(); // "Z102" is the fifth, then the status
  EXPECT_EQ(probes, 1);
  EXPECT_EQ(p64->timeoutCount(), 1);
  EXPECT_EQ(dialogs.calls.size(), 0);
  // After the check the tick runs again.
  EXPECT_TRUE(p64->tmrComms().isActive());
}

TEST_F(PanelTest, AMissingPortClosesThePanelAtTheEndOfTheTick) {
  addPanel(Instrument::FrontPanel::Kind::P64x);
  serialDevice(0, 5, L1("/nonexistent/tty"), 1);
  open64("64");
  p64->tmrComms_Timer();
  EXPECT_TRUE(p64->unloaded());
  EXPECT_FALSE(appState().RemoteUiOpen);
  EXPECT_FALSE(p64->tmrComms().isActive());
}

namespace {
frm62xEmu *load62(QPointer<frm62xEmu> &slot) {
  slot = new frm62xEmu();
  slot->Form_Load();
  slot->tmrComms().stop();
  return slot;
}
} // namespace

namespace {
// A file list of one path, as a file manager offers it.
QMimeData *fileList(const QString &path) {
  auto *m = new QMimeData;
  m->setUrls({QUrl::fromLocalFile(path)});
  return m;
}

// Drags `path` onto `target` and drops it there; true when both steps were taken.
bool dropFile(QWidget *target, const QString &path, Qt::DropAction *action = nullptr) {
  std::unique_ptr<QMimeData> data(fileList(path));
  const QPoint at(5, 5);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &enter);
  QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target, &drop);
  if (action) *action = drop.dropAction();
  return enter.isAccepted() && drop.isAccepted();
}
} // namespace

TEST_F(PanelTest, AFlashLoaderFoundRunsTheTerminalWithThePanelHiddenThenPollsAgain) {
  addPanel(Instrument::FrontPanel::Kind::P64x);
  const QString pty = sim.openPty();
  ASSERT_FALSE(pty.isEmpty());
  serialDevice(0, 1, pty, 1);
  for (const char *model : {"64", "62"}) {
    SCOPED_TRACE(model);
    SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("TMode"), QStringLiteral("0"));
    QWidget *panel = nullptr;
    std::function<bool()> *detect = nullptr;
    std::function<void()> *terminal = nullptr;
    std::function<void()> recover;
    if (QByteArray(model) == "64") {
      open64("64");
      panel = p64;
      detect = &p64->detectFlashLoader;
      terminal = &p64->runCommsTerminal;
      recover = [this] { p64->RecoverFromFlashLoader(); };
    } else {
      load62(p62);
      panel = p62;
      detect = &p62->detectFlashLoader;
      terminal = &p62->runCommsTerminal;
      recover = [this] { p62->RecoverFromFlashLoader(); };
    }
    panel->show();
    // The loader answers the first probe; the terminal brings the instrument back.
    int probes = 0;
    *detect = [&] { return ++probes == 1; };
    QStringList during;
    *terminal = [&] {
      during << GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("TMode"))
             << (panel->isVisible() ? L1("shown") : L1("hidden"));
      if (p62) during << p62->lcdLine1() + p62->lcdLine2();
    };
    recover();
    EXPECT_EQ(probes, 2);
    if (p62) EXPECT_EQ(during, (QStringList{L1("1"), L1("hidden"), QString()}));
    else EXPECT_EQ(during, (QStringList{L1("1"), L1("hidden")}));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(linkHost().MSComm1(1).PortOpen()) << "the probe left the port closed";
    EXPECT_TRUE(QByteArray(model) == "64" ? p64->tmrComms().isActive() : p62->tmrComms().isActive());
    delete p64.data();
  }
}

TEST_F(PanelTest, AFileDroppedDuringATicksWaitIsSentAfterTheTick) {
  QTemporaryDir dir;
  const QString path = benchForDrops(dir);
  ASSERT_FALSE(path.isEmpty());
  for (const char *model : {"64", "62"}) {
    SCOPED_TRACE(model);
    sim.clearRecord();
    dialogs.calls.clear();
    QWidget *panel = nullptr;
    std::function<void()> tick;
    if (QByteArray(model) == "64") {
      open64("64");
      panel = p64;
      tick = [this] { p64->tmrComms_Timer(); };
    } else {
      load62(p62);
      panel = p62;
      tick = [this] { p62->tmrComms_Timer(); };
    }
    QWidget *target = panel->findChild<QWidget *>(L1("Image1"));
    ASSERT_TRUE(target);
    // The instrument is slow: the tick's status query waits 60 ms for its reply, and the file
    // arrives in the middle of that wait.
    sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "M10", 1, 60));
    bool dropTaken = false;
    Qt::DropAction action = Qt::IgnoreAction;
    QTimer::singleShot(20, panel, [&] { dropTaken = dropFile(target, path, &action); });
    tick();
    ASSERT_TRUE(pumpUntil([&] { return commands().indexOf(QRegularExpression(L1("^C000.*!$"))) >= 0 && panel->isEnabled(); }, 10000))
        << commands().join(L1(" ")).toStdString() << " | " << dialogs.messages().join(L1(" | ")).toStdString();
    EXPECT_TRUE(dropTaken);
    EXPECT_EQ(action, Qt::CopyAction); // a copy, never the proposed move
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(dialogs.messages(), QStringList()) << model;
    // The tick's own query came first; the transfer followed it.
    const QStringList c = commands();
    ASSERT_GE(c.indexOf(L1("I000?")), 0);
    EXPECT_LT(c.indexOf(L1("M100?")) >= 0 ? c.indexOf(L1("M100?")) : c.indexOf(L1("M101?")), c.indexOf(L1("I000?")));
    delete panel;
  }
}

// A file kept for the end of the tick waits until no box of another window is open, and is
// not sent at all once the panel was closed or the program's end asked for meanwhile.
TEST_F(PanelTest, AKeptDropWaitsForAnOpenBoxAndIsForgottenOnCloseOrQuit) {
  QTemporaryDir dir;
  const QString path = benchForDrops(dir);
  ASSERT_FALSE(path.isEmpty());
  enum class Then { BoxOpen, PanelClosed, Quit };
  for (Then then : {Then::BoxOpen, Then::PanelClosed, Then::Quit}) {
    SCOPED_TRACE(then == Then::BoxOpen ? "box open" : then == Then::PanelClosed ? "closed" : "quit");
    sim.clearRecord();
    dialogs.calls.clear();
    open64("64");
    const QPointer<frm64xEmu> panel = p64;
    QWidget *target = panel->findChild<QWidget *>(L1("Image1"));
    ASSERT_TRUE(target);
    sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "M10", 1, 60));
    QDialog box; // another window's box, open when the tick ends
    box.setModal(true);
    bool dropTaken = false;
    QTimer::singleShot(20, panel, [&] {
      dropTaken = dropFile(target, path);
      if (then == Then::BoxOpen) box.show();
      else if (then == Then::PanelClosed) panel->close();
      else MarkQuitFromSignal();
    });
    panel->tmrComms_Timer();
    ASSERT_TRUE(dropTaken);
    auto sent = [&] { return commands().indexOf(QRegularExpression(L1("C000.*"))) >= 0; };
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(sent()) << commands().join(L1(" ")).toStdString();
    if (then == Then::BoxOpen) {
      box.hide();
      EXPECT_TRUE(pumpUntil([&] { return sent() && panel && panel->isEnabled(); }, 10000))
          << commands().join(L1(" ")).toStdString();
    }
    resetQuitRequest();
    delete panel.data();
  }
}

TEST_F(PanelTest, OnlyACopyOfOneDataFileIsOffered) {
  addPanel(Instrument::FrontPanel::Kind::P64x);
  useTcp();
  open64("64");
  QWidget *target = p64->findChild<QWidget *>(L1("Image1"));
  struct Case {
    QStringList files;
    Qt::DropActions offered;
    bool taken;
  } cases[] = {
      {{L1("/tmp/a.tav")}, Qt::CopyAction | Qt::MoveAction, true},
      {{L1("/tmp/a.TAV")}, Qt::CopyAction, true},
      {{L1("/tmp/a.tav")}, Qt::MoveAction, false}, // only a move is offered
      {{L1("/tmp/a.txt")}, Qt::CopyAction, false},
      {{L1("/tmp/a.tav"), L1("/tmp/b.tav")}, Qt::CopyAction, false},
  };
  for (const Case &k : cases) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString &f : k.files) urls << QUrl::fromLocalFile(f);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(5, 5), k.offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_EQ(enter.isAccepted(), k.taken) << k.files.join(L1(",")).toStdString();
    if (k.taken) EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  }
}

TEST_F(PanelTest, The62xReadsTheScreenOnAChangeAndEvery25thTickOtherwise) {
  addPanel(Instrument::FrontPanel::Kind::P62x);
  withPanel([](auto &p) {
    p.lines[0] = "Pressure";
    p.lines[1] = "1013.2 mbar";
    p.leds = 8;
  });
  useTcp();
  load62(p62);
  EXPECT_EQ(p62->windowTitle(), L1("TRM610 User Interface (TRS226)"));
  EXPECT_EQ(commsState().CommsTimeoutMs, 100);
  auto screenReads = [&] { return int(commands().count(L1("M100?"))); };
  for (int t = 0; t < 3; ++t) {
    withPanel([](auto &p) { p.changed = true; });
    p62->tmrComms_Timer();
  }
  EXPECT_EQ(screenReads(), 3);
  EXPECT_EQ(p62->lcdLine1(), L1("Pressure"));
  EXPECT_EQ(p62->lcdLine2(), L1("1013.2 mbar"));
  EXPECT_TRUE(p62->findChild<QLabel *>(L1("imgLedPass_1"))->isVisibleTo(p62));
  sim.clearRecord();
  for (int t = 0; t < 24; ++t) p62->tmrComms_Timer();
  EXPECT_EQ(screenReads(), 0);
  p62->tmrComms_Timer();
  EXPECT_EQ(screenReads(), 1);
  EXPECT_EQ(commands().count(L1("M101?")), 25);
  EXPECT_EQ(dialogs.calls.size(), 0);
  grab(*p62, "frm62xEmu.png");
}

TEST_F(PanelTest, The62xLedBytesAndBlankingKeepTheFaultSymbol) {
  addPanel(Instrument::FrontPanel::Kind::P62x);
  withPanel([](auto &p) { p.lines[0] = "Ready"; });
  useTcp();
  load62(p62);
  struct {
    int leds;
    bool symbol, faultDark, faultLit, nfail, pass, pfail;
  } cases[] = {
      {3, true, true, true, false, false, false},  {1, true, true, false, false, false, false},
      {8, false, false, false, false, true, false}, {2, false, false, false, false, false, false},
      {20, false, false, false, true, false, true},
  };
  auto shown = [&](const char *n) { return p62->findChild<QLabel *>(L1(n))->isVisibleTo(p62); };
  for (const auto &c : cases) {
    withPanel([&](auto &p) {
      p.leds = c.leds;
      p.changed = true;
    });
    p62->tmrComms_Timer();
    EXPECT_EQ(shown("imgFaultSymbol"), c.symbol) << c.leds;
    EXPECT_EQ(shown("imgLedFault_0"), c.faultDark) << c.leds;
    EXPECT_EQ(shown("imgLedFault_1"), c.faultLit) << c.leds;
    EXPECT_EQ(shown("imgLedNfail_1"), c.nfail) << c.leds;
    EXPECT_EQ(shown("imgLedPass_1"), c.pass) << c.leds;
    EXPECT_EQ(shown("imgLedPfail_1"), c.pfail) << c.leds;
  }
  // A screen of another format blanks the lines and the LEDs but the fault symbol stays.
  withPanel([](auto &p) {
    p.leds = 13;
    p.changed = true;
  });
  p62->tmrComms_Timer();
  EXPECT_TRUE(shown("imgLedPass_1"));
  withPanel([](auto &p) {
    p.format = "4x20";
    p.changed = true;
  });
  p62->tmrComms_Timer();
  EXPECT_FALSE(p62->screenValid());
  EXPECT_EQ(p62->lcdLine1(), QString());
  EXPECT_EQ(p62->ledState(), 1);
  EXPECT_TRUE(shown("imgFaultSymbol"));
  EXPECT_FALSE(shown("imgLedPass_1"));
  EXPECT_FALSE(shown("imgLedNfail_1"));
}

TEST_F(PanelTest, The62xKeysAndTheirKeyUps) {
  addPanel(Instrument::FrontPanel::Kind::P62x);
  useTcp();
  load62(p62);
  auto press = [&](int key, bool up) {
    p62->keyDown(key, PanelShift::None);
    p62->tmrComms_Timer();
    if (up) {
      p62->keyUp(key);
      p62->tmrComms_Timer();
    }
  };
  press(vk::Escape, true);
  press(vk::Left, true);
  press(vk::Up, true);
  p62->keyDown(vk::Up, PanelShift::ShiftCtrl);
  p62->tmrComms_Timer();
  p62->findChild<QPushButton *>(L1("btnStart"))->click();
  p62->tmrComms_Timer();
  EXPECT_EQ(keys(), (QList<QByteArray>{"M108", "M109", "M104", "M109", "M102", "M100", "M106"}));
  // The left button's release is sent as "M109" after its own command.
  p62->btnNav_MouseDown(2, PanelShift::None);
  p62->tmrMouseRepeat().stop();
  p62->btnNav_MouseUp(2);
  EXPECT_TRUE(p62->keyPending());
  EXPECT_TRUE(p62->releasePending());
  p62->tmrComms_Timer();
  p62->tmrComms_Timer();
  EXPECT_EQ(keys().mid(7), (QList<QByteArray>{"M104", "M109"}));
  p62->keyDown(vk::F4, PanelShift::Alt);
  p62->tmrComms_Timer();
  EXPECT_TRUE(p62->unloaded());
  EXPECT_FALSE(appState().RemoteUiOpen);
}

#endif

#ifdef ZERL_HAVE_SIM
TEST(PanelSimFile, PanelKeysOfAnInstrumentFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("panel.zsim"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("identity = a\"TRM640\"b\"1.00\"\npanel = 64x\npanel-line = 2 \\x01Menu\npanel-line20 = 3 twenty\n"
          "panel-leds = 10\npanel-bitmap = 3F0\\rZ\\r\n");
  f.close();
  QString error;
  const auto inst = zerlsim::Instrument::load(path, &error);
  ASSERT_TRUE(inst.has_value()) << error.toStdString();
  EXPECT_EQ(inst->panel.kind, zerlsim::Instrument::FrontPanel::Kind::P64x);
  EXPECT_EQ(inst->panel.lines[1], QByteArray("\x01Menu"));
  EXPECT_EQ(inst->panel.lines20[2], QByteArray("twenty"));
  EXPECT_EQ(inst->panel.changedLines, 6);
  EXPECT_EQ(inst->panel.leds, 10);
  EXPECT_EQ(inst->panel.bitmap, QByteArray("3F0\rZ\r"));
  QFile bad(dir.filePath(QStringLiteral("bad.zsim")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("identity = a\"X\"\npanel = 63x\n");
  bad.close();
  EXPECT_FALSE(zerlsim::Instrument::load(bad.fileName()).has_value());
}
#endif
