// The comms terminal against the simulated instrument over loopback TCP and a pseudo-terminal,
// and its receive and display path driven tick by tick.
#include "../comms/CommsFixture.h"

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"

#include "common/MainForm.h"
#include "comms/CommsState.h"
#include "diagnostics/DiagnosticsState.h"
#include "diagnostics/TerminalScreen.h"
#include "diagnostics/frmRichText.h"
#include "diagnostics/frmTerminal.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QPainter>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace zerl;

namespace {

QString L1(const char *s) { return QString::fromLatin1(s); }

void setStartup(const char *key, const QString &value) {
  SaveSetting(appState().SettingsAppName, QStringLiteral("Startup"), QLatin1String(key), value);
}

QByteArray readFile(const QString &path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

// The main window as the launcher sees it: a plain window that records being hidden.
class FakeMain : public IMainForm {
public:
  FakeMain() {
    w.resize(300, 200);
    w.move(40, 30);
    w.show();
    w.installEventFilter(&hides);
    appState().MainForm = this;
  }
  ~FakeMain() override { appState().MainForm = nullptr; }
  QWidget *widget() override { return &w; }
  void Form_Resize() override {}
  void RefreshDeviceDisplay() override {}
  void ShowPortSettings(qint16) override {}
  void DisableControls() override {}
  void EnableControls() override {}
  bool BusOperationRunning() const override { return false; }
  struct HideCounter : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override {
      if (e->type() == QEvent::Hide) ++count;
      return false;
    }
  } hides;
  QWidget w;
};

class TerminalTest : public zerl::test::CommsFixture {
protected:
  void SetUp() override {
    CommsFixture::SetUp();
    resetDiagnosticsState();
    diagnosticsState().showSetupDialog = [this](QWidget *) { ++setupShown; };
    ASSERT_TRUE(sim.addInstrumentFile(QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim")));
    setStartup("TMode", QStringLiteral("2"));
  }
  void TearDown() override {
    delete term;
    resetDiagnosticsState();
    CommsFixture::TearDown();
    sim.stop();
  }
  void useTcp() {
    const quint16 port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
    tcpDevice(0, port, 1);
    Devices()[0].Description = QStringLiteral("Bench unit over TCP");
  }
  void usePty(const QString &path = QString()) {
    const QString p = path.isEmpty() ? sim.openPty() : path;
    ASSERT_FALSE(p.isEmpty());
    serialDevice(0, 1, p, 1);
    Devices()[0].BaudIndex = 3;
    Devices()[0].Description = QStringLiteral("Bench unit on COM1");
  }
  frmTerminal *load() {
    appState().ChildFormOpen = true;
    term = new frmTerminal();
    term->Form_Load();
    return term;
  }
  template <class T> T *child(const char *name) { return term->findChild<T *>(QLatin1String(name)); }
  bool waitFor(const std::function<bool()> &done, int ms = 4000) { return pumpUntil(done, ms); }
  QString screenAll() const { return term->screen()->screenText().join(QLatin1Char('\n')); }

  zerlsim::Simulator sim;
  frmTerminal *term = nullptr;
  int setupShown = 0;
  QTemporaryDir tmp;
};

} // namespace

TEST_F(TerminalTest, TcpTypedKeysReachTheInstrumentAndItsTextIsShown) {
  useTcp();
  setStartup("AutoLFout", QStringLiteral("1"));
  setStartup("LocalEcho", QStringLiteral("1"));
  load();
  ASSERT_TRUE(appState().ChildFormOpen);
  EXPECT_EQ(term->WinsockTerm().State(), sckConnected);
  EXPECT_EQ(dialogs.calls.size(), 0);
  // A network device is held in Terminal mode: no mode buttons, no sniffer.
  EXPECT_FALSE(child<QRadioButton>("Option1_0")->isEnabled());
  EXPECT_FALSE(child<QCheckBox>("chkSniffer")->isEnabled());
  EXPECT_EQ(child<QWidget>("Panel2")->property("text").toString(),
            QStringLiteral("127.0.0.1:%1").arg(Devices()[0].TcpPort));

  for (int code : {int('h'), int('i'), 9, 8, 13}) term->P1_KeyPress(code);
  ASSERT_TRUE(waitFor([&] { return sim.received().endsWith("\r\n"); }));
  EXPECT_EQ(sim.received(), QByteArray("hi\r\n"));
  ASSERT_TRUE(waitFor([&] { return term->screen()->lineText(0) == L1("hi"); }));

  int help = 0;
  diagnosticsState().openHelp = [&](int context) { help = context; };
  child<QPushButton>("cmdHelp")->click();
  EXPECT_EQ(help, 15);

  QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
  term->P1_KeyPress(22);
  ASSERT_TRUE(waitFor([&] { return sim.received().endsWith("clip"); }));

  sim.sendRaw("from the instrument\r\n");
  ASSERT_TRUE(waitFor([&] { return screenAll().contains(L1("from the instrument")); })) << qPrintable(screenAll());
  EXPECT_TRUE(term->ReviewBuffer().ToString().contains(L1("hi\r\nclipfrom the instrument\r\n")));
}

TEST_F(TerminalTest, NetworkDeviceSwitchesAFlashModeToTerminal) {
  useTcp();
  setStartup("TMode", QStringLiteral("0"));
  load();
  EXPECT_EQ(term->TerminalMode, 2);
  EXPECT_TRUE(child<QRadioButton>("Option1_2")->isChecked());
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text, L1("Flash Update is only for COM Ports.\rSwitching to terminal mode."));
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
  EXPECT_EQ(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("TMode")), L1("2"));
}

TEST_F(TerminalTest, CancelInTheFirstPortBoxEndsBeforeTheMainWindowHides) {
  serialDevice(0, 5, QString(), 1);
  SetComPortDevicePath(5, QString());
  FakeMain main;
  dialogs.messageAnswers = {MsgResult::Retry, MsgResult::Cancel};
  RunCommsTerminal();
  ASSERT_EQ(dialogs.calls.size(), 2);
  EXPECT_EQ(dialogs.calls[0].text,
            L1("The selected Port COM5 is unavailable.\rCOM5: no serial port has this number"));
  EXPECT_EQ(dialogs.calls[0].buttons, MsgButtons::RetryCancel);
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
  EXPECT_EQ(main.hides.count, 0);
  EXPECT_FALSE(appState().ChildFormOpen);
  EXPECT_FALSE(appState().TerminalRestart);

  // A socket that nobody answers: its own box.
  tcpDevice(0, 1, 1);
  sim.setRefuseConnections(true);
  dialogs.calls.clear();
  dialogs.messageAnswers = {MsgResult::Cancel};
  RunCommsTerminal();
  ASSERT_EQ(dialogs.calls.size(), 1);
  EXPECT_EQ(dialogs.calls[0].text, L1("127.0.0.1 Port 1 is unavailable"));
  EXPECT_EQ(main.hides.count, 0);
}

TEST_F(TerminalTest, LauncherHidesTheMainWindowUntilExitAndHandsItThePosition) {
  useTcp();
  FakeMain main;
  QWidget *seen = nullptr;
  // Acts once the terminal is up and the main window has stepped aside (or after a long while,
  // to see what is wrong): a loaded machine may take its time connecting the terminal first.
  QElapsedTimer since;
  since.start();
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget *terminal = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("frmTerminal") && w->isVisible()) terminal = w;
    if (!terminal || (main.w.isVisible() && since.elapsed() < 20000)) return;
    watch.stop();
    seen = terminal;
    seen->move(120, 90);
    seen->findChild<QPushButton *>(QStringLiteral("cmdExit"))->click();
  });
  watch.start();
  RunCommsTerminal();
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(main.hides.count, 1);
  EXPECT_EQ(main.w.pos(), QPoint(120, 90));
  EXPECT_FALSE(appState().ChildFormOpen);
}

TEST_F(TerminalTest, PtyKeysAutoLineFeedsAndTheSniffer) {
  usePty();
  setStartup("AutoLFout", QStringLiteral("1"));
  setStartup("ShowSniffer", QStringLiteral("1"));
  setStartup("SniffZerl", QStringLiteral("1"));
  load();
  ASSERT_TRUE(appState().ChildFormOpen);
  ASSERT_TRUE(term->MSCommTerm().PortOpen());
  EXPECT_EQ(term->MSCommTerm().Settings(), L1("9600,n,8,1"));
  EXPECT_EQ(child<QWidget>("Panel2")->property("text").toString(), L1(" Com1:9600,n,8,1"));
  EXPECT_TRUE(child<QRadioButton>("Option1_0")->isEnabled());
  // Ticking the sniffer ticks Auto LF in and shows the Pause button.
  EXPECT_TRUE(child<QCheckBox>("chkSniffer")->isVisible());
  EXPECT_TRUE(child<QCheckBox>("chkSniffer")->isChecked());
  EXPECT_TRUE(child<QCheckBox>("chkAlf")->isChecked());
  EXPECT_TRUE(child<QPushButton>("cmdPause")->isVisible());
  EXPECT_EQ(term->ReviewLimit, 128000);

  term->P1_KeyPress('x');
  term->P1_KeyPress(13);
  term->P1_KeyPress(27);
  ASSERT_TRUE(waitFor([&] { return sim.received().size() >= 4; }));
  EXPECT_EQ(sim.received(), QByteArray("x\r\n\x1b"));

  sim.sendRaw(QByteArray("\x04" "01I000\x05\x7D"));
  ASSERT_TRUE(waitFor([&] { return screenAll().contains(L1("<EOT>01I000<ENQ><7D>")); })) << qPrintable(screenAll());
  // Unticking hides Pause again.
  child<QCheckBox>("chkSniffer")->setChecked(false);
  EXPECT_FALSE(child<QPushButton>("cmdPause")->isVisible());
  EXPECT_EQ(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("SniffZerl")), L1("0"));
}

TEST_F(TerminalTest, DisplayQueueIsDrawnAThousandPerTickAndCaptured) {
  usePty();
  load();
  term->Timer2().stop();
  auto tick = [&] { term->Timer2_Timer(); };
  const int perLine = term->screen()->lineChars();
  ASSERT_GT(perLine, 20);

  term->QueueForDisplay(QString(2500, QLatin1Char('a')));
  tick();
  EXPECT_EQ(term->DisplayQueue().Length(), 1500);
  tick();
  EXPECT_EQ(term->DisplayQueue().Length(), 500);
  tick();
  EXPECT_EQ(term->DisplayQueue().Length(), 0);
  term->P1_DblClick();
  EXPECT_EQ(term->ReviewBuffer().Length(), 0);

  const QString capture = tmp.filePath(QStringLiteral("capture.txt"));
  dialogs.fileAnswers.push_back(test::ScriptedDialogs::accept(capture));
  term->cmdCapture_Click();
  ASSERT_TRUE(term->Capturing);
  EXPECT_TRUE(child<QPushButton>("cmdEndCapture")->isVisible());
  EXPECT_EQ(dialogs.calls.back().request.title, L1("Save To"));

  // A long line wraps on the screen only; a CR without Auto LF in overwrites the line.
  const QString longLine = QString(perLine + 5, QLatin1Char('L'));
  term->QueueForDisplay(longLine + L1("\r\nab\rcd\t\n"));
  tick();
  EXPECT_EQ(term->screen()->lineText(0), QString(perLine, QLatin1Char('L')));
  EXPECT_EQ(term->screen()->lineText(1), L1("LLLLL"));
  EXPECT_EQ(term->screen()->lineText(2), L1("cd"));
  // With Auto LF in, CR is a new line and CR LF in the file.
  child<QCheckBox>("chkAlf")->setChecked(true);
  term->QueueForDisplay(L1("ef\rgh"));
  tick();
  EXPECT_EQ(term->screen()->lineText(3), L1("ef"));
  EXPECT_EQ(term->screen()->lineText(4), L1("gh"));
  // Paused: the review text gets it, the screen and the file do not.
  term->cmdPause_Click();
  EXPECT_EQ(child<QPushButton>("cmdPause")->text(), L1("Display Paused"));
  term->QueueForDisplay(L1("hidden"));
  tick();
  EXPECT_EQ(term->DisplayQueue().Length(), 0);
  EXPECT_FALSE(screenAll().contains(L1("hidden")));
  EXPECT_TRUE(term->ReviewBuffer().ToString().endsWith(L1("hidden")));
  term->cmdPause_Click();
  EXPECT_EQ(child<QPushButton>("cmdPause")->text(), L1("Pause Display"));
  term->cmdEndCapture_Click();
  EXPECT_FALSE(term->Capturing);
  EXPECT_EQ(readFile(capture), (longLine + L1("\r\nab\rcd\t\nef\r\ngh")).toLatin1());
  EXPECT_EQ(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Terminal Path")),
            tmp.path());

  // A second capture into the same file appends.
  dialogs.fileAnswers.push_back(test::ScriptedDialogs::accept(capture));
  term->cmdCapture_Click();
  term->QueueForDisplay(L1("++"));
  tick();
  term->cmdEndCapture_Click();
  EXPECT_TRUE(readFile(capture).endsWith("gh++"));
  // A capture file that cannot be opened ends the command silently.
  const int before = dialogs.calls.size();
  dialogs.fileAnswers.push_back(test::ScriptedDialogs::accept(tmp.filePath(QStringLiteral("no/such/dir.txt"))));
  term->cmdCapture_Click();
  EXPECT_FALSE(term->Capturing);
  EXPECT_EQ(dialogs.calls.size(), before + 1);
}

TEST_F(TerminalTest, ReviewTextIsCutAtItsLimitAndMarked) {
  usePty();
  load();
  term->Timer2().stop();
  EXPECT_EQ(term->ReviewLimit, 32000);
  term->QueueForDisplay(QString(31999, QLatin1Char('r')));
  EXPECT_EQ(term->ReviewBuffer().Length(), 31999);
  term->QueueForDisplay(L1("12"));
  EXPECT_EQ(term->ReviewBuffer().Length(), 32001 - 8000);
  EXPECT_TRUE(term->ReviewBuffer().ToString().startsWith(L1("**********rrr")));
  EXPECT_TRUE(term->ReviewBuffer().ToString().endsWith(L1("r12")));
}

TEST_F(TerminalTest, FullQueueDropsRtsUntilTheScreenCatchesUp) {
  usePty();
  load();
  term->Timer2().stop();
  ASSERT_TRUE(term->MSCommTerm().RTSEnable());
  sim.sendRaw(QByteArray(20000, 'q'));
  ASSERT_TRUE(waitFor([&] { return !term->MSCommTerm().RTSEnable(); }));
  EXPECT_GT(term->DisplayQueue().Length(), 16000);
  term->Timer2_Timer();
  EXPECT_EQ(child<QLineEdit>("Text1")->property("lampColour").toUInt(), 192u);
  int ticks = 1;
  while (!term->MSCommTerm().RTSEnable() && ticks < 100) {
    term->Timer2_Timer();
    ++ticks;
  }
  EXPECT_TRUE(term->MSCommTerm().RTSEnable());
  EXPECT_EQ(child<QLineEdit>("Text1")->property("lampColour").toUInt(), 0x00C000u);
  // Nothing is lost: everything sent ends up drawn.
  term->Timer2().start();
  ASSERT_TRUE(waitFor([&] {
    return term->DisplayQueue().Length() == 0 && term->ReviewBuffer().Length() == 20000;
  }, 6000)) << term->ReviewBuffer().Length();
}

// The review size comes from a settings file that may hold any text: the options' range of
// 16 to 2000 thousand characters is the most it holds, and no value overflows the limit.
TEST_F(TerminalTest, ReviewSizeSettingIsKeptWithinItsRange) {
  usePty();
  setStartup("ShowSniffer", QStringLiteral("1"));
  struct Case {
    const char *stored;
    qint32 limit;
  };
  const Case cases[] = {{"64", 64000},        {"2000", 2000000}, {"2001", 2000000},
                        {"3000000", 2000000}, {"99999999999", 2000000}, {"0", 0},
                        {"-5", 0},            {"-3000000", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored);
    setStartup("reviewBufferSize", QLatin1String(c.stored));
    delete term;
    term = nullptr;
    load();
    EXPECT_EQ(term->ReviewLimit, c.limit);
  }
}

// However much text arrives in one piece, the review text stays within its limit, cut at its
// front and marked there.
TEST_F(TerminalTest, ReviewTextKeepsItsLimitForAnySizeOfText) {
  usePty();
  load();
  term->Timer2().stop();
  struct Case {
    qint32 limit;
    int chars;
  };
  const Case cases[] = {{32000, 9000}, {32000, 40000}, {32000, 200000}, {128000, 300000}, {10000, 25000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.chars);
    term->P1_DblClick();
    term->ReviewLimit = c.limit;
    term->QueueForDisplay(QString(c.limit - 10, QLatin1Char('o')));
    term->QueueForDisplay(QString(c.chars - 1, QLatin1Char('n')) + QLatin1Char('!'));
    term->DisplayQueue().Clear();
    const QString review = term->ReviewBuffer().ToString();
    EXPECT_LT(review.size(), c.limit);
    EXPECT_TRUE(review.startsWith(L1("**********")));
    EXPECT_TRUE(review.endsWith(QLatin1Char('!')));
  }
}

namespace {
// Samples what the terminal holds while events are pumped.
struct HeldSampler {
  explicit HeldSampler(frmTerminal *t) : term(t) {
    timer.setInterval(2);
    QObject::connect(&timer, &QTimer::timeout, [this] { sample(); });
    timer.start();
  }
  void sample() {
    maxQueue = qMax(maxQueue, term->DisplayQueue().Length());
    maxReview = qMax(maxReview, term->ReviewBuffer().Length());
    if (term->MSCommTerm().PortOpen()) maxPending = qMax(maxPending, term->MSCommTerm().InBufferCount());
  }
  frmTerminal *term;
  QTimer timer;
  qint32 maxQueue = 0, maxReview = 0, maxPending = 0;
};
} // namespace

// A network peer that sends faster than the screen draws is held by the socket: the queue stays
// short, and the capture file gets every byte sent, in order.
TEST_F(TerminalTest, TcpFloodIsHeldAtTheSocketAndCapturedWhole) {
  useTcp();
  load();
  const QString capture = tmp.filePath(QStringLiteral("flood.txt"));
  dialogs.fileAnswers.push_back(test::ScriptedDialogs::accept(capture));
  term->cmdCapture_Click();
  ASSERT_TRUE(term->Capturing);
  HeldSampler held(term);
  sim.setFlood(true, 400000);
  pumpFor(1200);
  sim.setFlood(false);
  const qint64 sent = sim.floodSent();
  ASSERT_GT(sent, 100000);
  ASSERT_TRUE(waitFor([&] { return QFileInfo(capture).size() >= sent; }, 30000))
      << QFileInfo(capture).size() << " of " << sent;
  term->cmdEndCapture_Click();
  EXPECT_LE(held.maxQueue, 16000 + 16384);
  EXPECT_LE(held.maxReview, term->ReviewLimit);
  EXPECT_TRUE(readFile(capture) == zerlsim::Simulator::floodText(0, sent));
}

// A serial sender that ignores RTS: what it sends past the queue's cap loses its oldest part,
// marked on the screen, instead of piling up in the program.
TEST_F(TerminalTest, SerialFloodIgnoringRtsIsCutAtTheQueueCap) {
  usePty();
  load();
  const QString capture = tmp.filePath(QStringLiteral("flood.txt"));
  dialogs.fileAnswers.push_back(test::ScriptedDialogs::accept(capture));
  term->cmdCapture_Click();
  HeldSampler held(term);
  sim.setFlood(true, 1000000);
  // A slow build or a busy machine carries the flood more slowly: wait for enough of it to pass
  // the cap rather than for a fixed time.
  waitFor([&] { return sim.floodSent() > 500000; }, 30000);
  sim.setFlood(false);
  ASSERT_GT(sim.floodSent(), 500000);
  ASSERT_TRUE(waitFor([&] { return term->DisplayQueue().Length() == 0 && term->MSCommTerm().InBufferCount() == 0; }, 20000));
  pumpFor(50);
  term->cmdEndCapture_Click();
  EXPECT_LE(held.maxQueue, 100000 + 65536);
  EXPECT_LE(held.maxPending, 2 * 100000);
  EXPECT_LE(held.maxReview, term->ReviewLimit);
  const QByteArray got = readFile(capture);
  EXPECT_TRUE(got.contains("**********"));
  EXPECT_LT(got.size(), sim.floodSent());
  // What was kept is the flood's own text between the marks.
  EXPECT_TRUE(zerlsim::Simulator::floodText(0, 64 * 4).startsWith(got.left(64 * 2)));
}

// Capturing into a FIFO (or a device) would block the whole program in the open until
// something reads it. A reader opens the FIFO after 4 s, so a blocking open shows as a failed
// test instead of a hung one.
TEST_F(TerminalTest, CaptureGoesOnlyToARegularFile) {
  useTcp();
  load();
  const QString fifo = tmp.filePath(QStringLiteral("capture.txt"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  std::thread reader([fifo] {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  dialogs.fileAnswers.push_back(test::ScriptedDialogs::accept(fifo));
  term->cmdCapture_Click();
  EXPECT_FALSE(term->Capturing);
  EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Cannot write ") + fifo +
                                            L1(": it is not a regular file.")});
  reader.join();

  // A regular file, new or existing, is captured into as before.
  const QString plain = tmp.filePath(QStringLiteral("plain.txt"));
  dialogs.fileAnswers.push_back(test::ScriptedDialogs::accept(plain));
  term->cmdCapture_Click();
  EXPECT_TRUE(term->Capturing);
  term->cmdEndCapture_Click();
  EXPECT_TRUE(QFileInfo(plain).isFile());
}

TEST_F(TerminalTest, LostPortRestartsTheTerminal) {
  usePty();
  load();
  ASSERT_TRUE(term->MSCommTerm().PortOpen());
  sim.stop();
  ASSERT_TRUE(waitFor([&] { return appState().TerminalRestart; }));
  EXPECT_FALSE(appState().ChildFormOpen);
}

TEST_F(TerminalTest, FlashModeHandshakeWakesTheLoader) {
  usePty();
  sim.setLoaderMode(true);
  setStartup("TMode", QStringLiteral("0"));
  load();
  EXPECT_EQ(term->TerminalMode, 0);
  EXPECT_EQ(term->MSCommTerm().Settings(), L1("19200,n,8,1"));
  EXPECT_TRUE(child<QPushButton>("cmdZerlFlash")->isVisible());
  EXPECT_FALSE(child<QCheckBox>("ChkEcho")->isEnabled());
  ASSERT_TRUE(waitFor([&] { return screenAll().contains(L1("Zerl Flash Loader V1.04")); })) << qPrintable(screenAll());
  EXPECT_EQ(sim.received(), QByteArray("<\x1b\x1b\r"));
}

TEST_F(TerminalTest, FlashFileLinesWaitForTheLoadersDot) {
  test::PtyPeer peer;
  usePty(peer.path);
  QByteArray line;
  peer.onBytes = [&](const QByteArray &chunk) {
    for (char c : chunk) {
      line += c;
      if (c == '\r') {
        if (line.size() > 1 && line[0] != '\x1b') peer.write(".");
        line.clear();
      }
    }
  };
  setStartup("TMode", QStringLiteral("1"));
  load();
  EXPECT_EQ(term->TerminalMode, 1);
  EXPECT_EQ(term->MSCommTerm().Settings(), L1("115200,n,8,1"));
  ASSERT_TRUE(waitFor([&] { return peer.received.endsWith("\x1b\x1b\r"); }));
  EXPECT_EQ(peer.received, QByteArray(">\x1b\x1b\r"));

  const QString file = tmp.filePath(QStringLiteral("fw.txt"));
  {
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("S00F\r\nS1A2\nS1B3\r\n\r\nS1C4\r\n");
  }
  peer.received.clear();
  dialogs.fileAnswers.push_back(test::ScriptedDialogs::accept(file));
  term->SendFile();
  EXPECT_TRUE(peer.received.startsWith("S00F\rS1A2\rS1B3\r")) << peer.received.toStdString();
  EXPECT_FALSE(peer.received.contains("S1C4"));
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_EQ(dialogs.messages()[0], L1("Invalid file format"));
  EXPECT_EQ(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Flash Path")), tmp.path());
  EXPECT_TRUE(child<QPushButton>("cmdSend")->isVisible());
  // The escape sequence follows the failure.
  ASSERT_TRUE(waitFor([&] { return peer.received.endsWith("\x1b\x1b\r"); }));

  // Without a dot the line times out.
  peer.onBytes = nullptr;
  {
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("S00F\r\n");
  }
  dialogs.fileAnswers.push_back(test::ScriptedDialogs::accept(file));
  term->SendFile();
  ASSERT_EQ(dialogs.messages().size(), 2);
  EXPECT_EQ(dialogs.messages()[1], L1("Communications timed out"));
  EXPECT_EQ(dialogs.calls.back().icon, MsgIcon::Exclamation);

  // A cancelled dialog sends the escape sequence all the same, without a box.
  ASSERT_TRUE(waitFor([&] { return peer.received.endsWith("\x1b\x1b\r"); }));
  peer.received.clear();
  term->SendFile();
  EXPECT_EQ(dialogs.messages().size(), 2);
  ASSERT_TRUE(waitFor([&] { return peer.received == QByteArray("\x1b\x1b\r"); })) << peer.received.toHex().toStdString();
}

TEST_F(TerminalTest, LoaderBytesSwitchTheFlashModes) {
  test::PtyPeer peer;
  usePty(peer.path);
  setStartup("TMode", QStringLiteral("0"));
  load();
  ASSERT_EQ(term->TerminalMode, 0);
  peer.write("ab\x91");
  ASSERT_TRUE(waitFor([&] { return term->TerminalMode == 1 && term->MSCommTerm().PortOpen(); }));
  EXPECT_TRUE(child<QRadioButton>("Option1_1")->isChecked());
  EXPECT_EQ(term->MSCommTerm().Settings(), L1("115200,n,8,1"));
  // Four 0xE0 spread over blocks repeat the Quick Flash switch; the count restarts.
  ASSERT_TRUE(waitFor([&] { return peer.received.endsWith("\x1b\x1b\r"); }));
  peer.write("\xE0\xE0");
  ASSERT_TRUE(waitFor([&] { return term->LoaderE0Count == 2; }));
  peer.received.clear();
  peer.write("x\xE0\xE0");
  ASSERT_TRUE(waitFor([&] { return peer.received.endsWith("\x1b\x1b\r"); }));
  EXPECT_EQ(term->QuickFlashRetries, 4);
  EXPECT_EQ(term->LoaderE0Count, 0);
  EXPECT_TRUE(peer.received.startsWith(">"));
  term->QuickFlashRetries = 0;
  peer.write("\xE0\xE0\xE0\xE0");
  ASSERT_TRUE(waitFor([&] { return term->TerminalMode == 0 && term->MSCommTerm().PortOpen(); }));
  EXPECT_EQ(term->QuickFlashRetries, 5);
}

TEST_F(TerminalTest, WindowKeepsItsSmallestSizeAndWholeLines) {
  useTcp();
  load();
  term->resize(100, 100);
  PumpEvents();
  EXPECT_EQ(term->size(), term->minimumSize());
  for (int h : {480, 517, 600, 733}) {
    term->resize(700, h);
    term->applyLayout();
    EXPECT_EQ(term->screen()->height() % term->screen()->lineHeight(), 0) << h;
  }
  EXPECT_EQ(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Terminal Height")),
            QString::number(733 * 15));
}

TEST_F(TerminalTest, ReviewWindowFindsSavesAndReformats) {
  useTcp();
  load();
  term->QueueForDisplay(L1("ab1 ab2 ab3 ab4 ab5"));
  term->showReview();
  frmRichText *r = diagnosticsState().review;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rtb1()->toPlainText(), L1("ab1 ab2 ab3 ab4 ab5"));
  EXPECT_EQ(r->pos(), term->pos() + QPoint(21, 67));

  dialogs.inputAnswers = {QStringLiteral("AB")};
  r->findText();
  EXPECT_EQ(r->FindPos, 0);
  for (int i = 0; i < 3; ++i) r->findNext();
  EXPECT_EQ(r->FindPos, 12);
  r->findPrevious();
  r->findPrevious();
  EXPECT_EQ(r->rtb1()->textCursor().selectionStart(), 4);
  // After a search that found nothing, F3 starts from the beginning.
  r->findText();
  EXPECT_EQ(r->FindPos, -1);
  r->findNext();
  EXPECT_EQ(r->FindPos, 0);
  EXPECT_EQ(dialogs.calls.back().text, L1("Enter text to find"));

  const QString saved = tmp.filePath(QStringLiteral("review.gui"));
  dialogs.fileAnswers.push_back(test::ScriptedDialogs::accept(saved));
  r->saveText();
  EXPECT_EQ(dialogs.calls.back().request.defaultExt, L1("gui"));
  EXPECT_EQ(dialogs.calls.back().request.filterIndex, 3);
  EXPECT_EQ(readFile(saved), QByteArray("ab1 ab2 ab3 ab4 ab5\r\n"));

  r->setReviewText(L1("<09>x<0A>y"));
  r->reformat();
  EXPECT_EQ(r->rtb1()->toPlainText(), L1("<09>x\n<0A>y"));
  EXPECT_FALSE(r->rtb1()->textCursor().hasSelection());
  auto colourAt = [&](int pos) {
    QTextCursor c(r->rtb1()->document());
    c.setPosition(pos + 1);
    return c.charFormat().foreground().color();
  };
  EXPECT_EQ(colourAt(0), QColor(0, 0, 255));   // "<09>" from the very first character: blue
  EXPECT_EQ(colourAt(6), QColor(255, 0, 255)); // "<0A>": magenta
  EXPECT_NE(colourAt(10), QColor(255, 0, 255));
}

TEST_F(TerminalTest, AClosedReviewWindowIsLoadedAfreshAtTheNextOpening) {
  useTcp();
  load();
  term->QueueForDisplay(L1("ab1 ab2 ab3"));
  term->showReview();
  QPointer<frmRichText> first = diagnosticsState().review;
  ASSERT_TRUE(first);
  dialogs.inputAnswers = {QStringLiteral("ab")};
  first->findText();
  first->findNext();
  first->move(first->pos() + QPoint(200, 150));
  first->close();
  pumpFor(50);
  EXPECT_TRUE(first.isNull());
  term->showReview();
  frmRichText *again = diagnosticsState().review;
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->pos(), term->pos() + QPoint(21, 67));
  EXPECT_EQ(again->FindPos, 0);
  EXPECT_EQ(again->FindDepth, 0);
  EXPECT_EQ(again->rtb1()->toPlainText(), L1("ab1 ab2 ab3"));
}

#endif

#ifdef ZERL_HAVE_SIM
TEST_F(TerminalTest, MissingPortInAModeChangeOffersTheSetupDialog) {
  usePty();
  load();
  ASSERT_TRUE(term->MSCommTerm().PortOpen());
  SetComPortDevicePath(1, QString());
  dialogs.messageAnswers = {MsgResult::Retry, MsgResult::Cancel};
  term->selectMode(2);
  ASSERT_EQ(dialogs.calls.size(), 2);
  EXPECT_EQ(dialogs.calls[0].text,
            L1("The selected Port1 is unavailable\rCOM1: no serial port has this number"));
  EXPECT_EQ(dialogs.calls[0].buttons, MsgButtons::RetryCancel);
  EXPECT_EQ(setupShown, 1);
  // The Settings action reopens with the device's settings and asks again; Cancel ends it.
  EXPECT_EQ(dialogs.calls[1].text,
            L1("The selected Port COM1 is unavailable.\rCOM1: no serial port has this number"));
  EXPECT_FALSE(term->MSCommTerm().PortOpen());
}

TEST_F(TerminalTest, SettingsButtonReopensWithTheDevicesSettings) {
  usePty();
  load();
  diagnosticsState().showSetupDialog = [&](QWidget *) {
    ++setupShown;
    Devices()[0].BaudIndex = 5; // changed in the dialog
  };
  child<QPushButton>("cmdSettings")->click();
  EXPECT_EQ(setupShown, 1);
  EXPECT_TRUE(term->MSCommTerm().PortOpen());
  EXPECT_EQ(term->MSCommTerm().Settings(), PortSettingsString(0).toLower());
  EXPECT_EQ(child<QWidget>("Panel2")->property("text").toString(), L1(" Com1:") + PortSettingsString(0).toLower());
}

TEST_F(TerminalTest, TerminalFileSendPacesLinesAndEchoes) {
  useTcp();
  setStartup("LocalEcho", QStringLiteral("1"));
  setStartup("LineDelay", QStringLiteral("True"));
  setStartup("LineDelayTime", QStringLiteral("20"));
  load();
  const QString file = tmp.filePath(QStringLiteral("lines.txt"));
  {
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("one\ntwo\r\nthree\rlast");
  }
  dialogs.fileAnswers.push_back(test::ScriptedDialogs::accept(file));
  term->SendFile();
  EXPECT_EQ(dialogs.calls.back().request.title, L1("Open File"));
  EXPECT_EQ(dialogs.calls.back().request.filter, L1("Flash Files (*.txt)|*.txt|All files (*.*)|*.*"));
  ASSERT_TRUE(waitFor([&] { return sim.received().endsWith("last\r"); }));
  EXPECT_EQ(sim.received(), QByteArray("one\rtwo\rthree\rlast\r"));
  EXPECT_EQ(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Data Path")), tmp.path());
  EXPECT_TRUE(term->ReviewBuffer().ToString().contains(L1("one\rtwo\rthree\rlast\r")));
  EXPECT_TRUE(child<QPushButton>("cmdSend")->isVisible());
  EXPECT_FALSE(child<QPushButton>("cmdAbort")->isVisible());
  // The next dialog proposes the file's name.
  term->SendFile();
  EXPECT_EQ(dialogs.calls.back().request.fileName, L1("lines.txt"));
  EXPECT_EQ(dialogs.messages().size(), 0);
}

TEST_F(TerminalTest, AKeyThatCannotBeSentRestartsTheTerminal) {
  useTcp();
  load();
  // The terminal's side is connected once the handshake is done, which may be before the
  // simulator took the connection: one it has not taken yet it cannot drop.
  ASSERT_TRUE(waitFor([&] { return sim.tcpConnections() == 1; }));
  sim.dropConnections();
  ASSERT_TRUE(waitFor([&] { return term->WinsockTerm().State() != sckConnected; }));
  term->P1_KeyPress('x');
  EXPECT_TRUE(appState().TerminalRestart);
  EXPECT_FALSE(appState().ChildFormOpen);
}

TEST_F(TerminalTest, FlashCommandGoesThroughTheMainLinkThenRepeatsTheHandshake) {
  usePty();
  setStartup("TMode", QStringLiteral("1"));
  load();
  ASSERT_EQ(term->TerminalMode, 1);
  sim.clearRecord();
  commsState().ActiveRetries = 0;
  child<QPushButton>("cmdZerlFlash")->click();
  ASSERT_TRUE(sim.waitForFrames(1, 1000));
  EXPECT_EQ(sim.frames()[0].command, QByteArray("Z099\x03"));
  EXPECT_FALSE(linkHost().MSComm1(1).PortOpen());
  EXPECT_TRUE(term->MSCommTerm().PortOpen());
  EXPECT_EQ(term->MSCommTerm().Settings(), L1("115200,n,8,1"));
  EXPECT_TRUE(child<QPushButton>("cmdZerlFlash")->isVisible());
  EXPECT_FALSE(child<QLabel>("lblError")->isVisible());
  EXPECT_TRUE(child<QLabel>("lblError")->text().isEmpty()) << "no refusal was shown";
  // The handshake followed: the selector at 19200 baud, then the escape sequence.
  EXPECT_TRUE(waitFor([&] { return sim.received().endsWith(">\x1b\x1b\r"); })) << sim.received().toHex().toStdString();
}

TEST_F(TerminalTest, ARefusedFlashCommandShowsTheReplyInPlaceOfTheButton) {
  usePty();
  setStartup("TMode", QStringLiteral("1"));
  load();
  ASSERT_EQ(term->TerminalMode, 1);
  sim.clearRecord();
  commsState().ActiveRetries = 0;
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::Nak, 1, QByteArray("Z099")));
  auto *button = child<QPushButton>("cmdZerlFlash");
  auto *error = child<QLabel>("lblError");
  // What the window shows while the click waits.
  bool errorShown = false, buttonHidden = false;
  QTimer probe;
  probe.setInterval(50);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    errorShown = errorShown || error->isVisible();
    buttonHidden = buttonHidden || !button->isVisible();
  });
  probe.start();
  button->click();
  probe.stop();
  ASSERT_EQ(sim.frames().size(), 1);
  EXPECT_EQ(sim.frames()[0].command, QByteArray("Z099\x03"));
  EXPECT_TRUE(errorShown);
  EXPECT_TRUE(buttonHidden);
  EXPECT_EQ(error->text(), QStringLiteral("Error : NAK"));
  // A second later the button is back, and the mode's handshake runs as after an accepted one.
  EXPECT_TRUE(button->isVisible());
  EXPECT_FALSE(error->isVisible());
  EXPECT_TRUE(term->MSCommTerm().PortOpen());
}
#endif

// Every character lands on the screen exactly as drawing it in place with the screen's font
// would put it there (a cell of background, then the glyph), in cells cut by the right edge or
// wholly past it too, and after the screen has moved up. Each line is compared as it is done.
TEST(TerminalScreenPicture, EveryCharacterLooksAsDrawnInPlace) {
  TerminalScreen screen;
  const int cw = screen.charWidth(), lh = screen.lineHeight();
  screen.resize(24 * cw + 3, 6 * lh + 5);
  screen.show();
  ASSERT_EQ(screen.size(), QSize(24 * cw + 3, 6 * lh + 5));

  QImage expected(screen.size(), QImage::Format_RGB32);
  expected.fill(Qt::black);
  const int ascent = QFontMetrics(screen.textFont()).ascent();
  auto differing = [&] {
    const QImage shown = screen.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (shown.size() != expected.size()) return -1;
    int n = 0;
    for (int row = 0; row < shown.height(); ++row)
      for (int col = 0; col < shown.width(); ++col)
        if (shown.pixel(col, row) != expected.pixel(col, row)) ++n;
    return n;
  };
  QString text;
  for (int c = 0; c < 256; ++c) text += QChar(c);
  text += QStringLiteral("\u03a9\u2588\u20ac\u4e2d");
  int x = 0, y = 0, line = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text[i];
    screen.drawChar(ch);
    {
      QPainter p(&expected);
      p.setFont(screen.textFont());
      p.setPen(QColor(0, 0xFF, 0));
      p.fillRect(x, y, cw, lh, Qt::black);
      p.drawText(x, y + ascent, QString(ch));
    }
    x += cw;
    // A line ends two cells past the edge (one cut, one wholly outside) or with the text.
    if (x <= screen.width() + cw && i + 1 < text.size()) continue;
    EXPECT_EQ(differing(), 0) << "line " << line << ", up to character " << i;
    screen.carriageReturn();
    screen.lineFeed();
    screen.scrollIfAtBottom();
    x = 0;
    y += lh;
    ++line;
    if (y >= screen.height() - lh) {
      QImage moved(expected.size(), QImage::Format_RGB32);
      moved.fill(Qt::black);
      QPainter p(&moved);
      p.drawImage(0, 0, expected, 0, lh, -1, expected.height() - lh);
      p.end();
      expected = moved;
      y -= lh;
    }
  }
  EXPECT_EQ(screen.textY(), y);
  EXPECT_EQ(differing(), 0) << "after the last scroll";
  EXPECT_GE(line, 10);
}
