// The whole program as it is started: the real tool wiring, the main window on a settings folder
// whose device 1 is the simulated demo instrument, and every button and menu item opened in turn.
// Each tool is found on screen, given one action where it has a simple one, and closed; the main
// window must come back and still answer afterwards.
#include "MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>

#include "Simulator.h"
#include "common/frmProgress.h"
#include "comms/Identification.h"
#include "comms/LinkHost.h"
#include "mainwindow/Form1Controls.h"
#include "diagnostics/frmTerminal.h"
#include "editor/EditorState.h"
#include "editor/frmEdit.h"
#include "platform/Colors.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

using namespace zerl;
using namespace zerl::test;

namespace {

// Waits (generously) for a shown top-level window of the given object name, runs the action on
// it and closes it. Runs from a timer so that it works inside the tool's own wait. With a ready
// test, the window is left alone until the test has held for a while (a terminal closed in the
// middle of connecting rightly reports its port), or until the patience runs out.
class ToolCloser : public QObject {
public:
  using Ready = std::function<bool(QWidget *)>;
  ToolCloser(QString name, std::function<void(QWidget *)> action = {}, Ready ready = {})
      : m_name(std::move(name)), m_action(std::move(action)), m_ready(std::move(ready)) {
    m_clock.start();
    QTimer::singleShot(20, this, [this] { poll(); });
  }
  bool found = false;
  QString foundClass;

private:
  void poll() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w->objectName() != m_name || !w->isVisible()) continue;
      if (m_ready && m_clock.elapsed() < 15000) {
        if (!m_ready(w)) {
          m_readySince = -1;
          break;
        }
        if (m_readySince < 0) m_readySince = m_clock.elapsed();
        // Held ready for a while: the tool's own wait has seen it too and returned.
        if (m_clock.elapsed() - m_readySince < 100) break;
      }
      found = true;
      foundClass = QString::fromLatin1(w->metaObject()->className());
      const QPointer<QWidget> tool(w);
      if (m_action) m_action(w);
      // Closing the window, as the title bar's close does (the setup dialog has no Cancel).
      if (tool && tool->isVisible()) tool->close();
      return;
    }
    if (m_clock.elapsed() < (m_ready ? 20000 : 15000)) QTimer::singleShot(20, this, [this] { poll(); });
  }
  QString m_name;
  std::function<void(QWidget *)> m_action;
  Ready m_ready;
  qint64 m_readySince = -1;
  QElapsedTimer m_clock;
};

bool terminalConnected(QWidget *w) {
  return static_cast<frmTerminal *>(w)->WinsockTerm().State() == sckConnected;
}

class WholeProgram : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    resetLinkHost();
    resetInstrumentState();
    resetProgressState();
    instrumentState().ZerlIniPath = QStringLiteral(ZERL_BUILD_DIR "/zerl.ini");
    ASSERT_TRUE(sim.addInstrumentFile(QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim")));
    port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
    SaveSetting("Zerl", "Startup", "Device01", QStringLiteral("Demo ZT640,1,1,3,0,0,True,127.0.0.1,%1").arg(port));
    SaveSetting("Zerl", "Startup", "timeout", "500");
    // The templates the build installs, which the template program chooses from.
    SaveSetting("Zerl", "Startup", "Template Path", QStringLiteral(ZERL_BUILD_DIR "/Templates"));
    WireTools();
    Form1 &f = makeForm();
    ASSERT_TRUE(f.Form_Load(QStringList{}));
    commsState().ShowErrorPauseMs = 0;
  }
  void TearDown() override {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w != form.get() && w->isVisible()) w->hide();
    MainWindowTest::TearDown();
    resetProgressState();
    resetLinkHost();
    resetInstrumentState();
  }
  QAction *item(QMenu *m, const char *name) { return m->findChild<QAction *>(QLatin1String(name)); }
  // The main window is shown, idle and its controls answer.
  void expectMainBack(const char *what) {
    PumpEvents();
    EXPECT_TRUE(form->isVisible()) << what << ": the main window did not come back";
    EXPECT_FALSE(appState().ChildFormOpen) << what;
    EXPECT_FALSE(form->BusOperationRunning()) << what;
    EXPECT_TRUE(form->button("cmdReadInstrument")->isEnabled()) << what;
    EXPECT_TRUE(form->cbDevice()->isEnabled()) << what;
  }

  zerlsim::Simulator sim;
  quint16 port = 0;
  QTemporaryDir dir;
};

} // namespace

TEST_F(WholeProgram, EveryToolOpensAndGivesTheMainWindowBack) {
  struct Case {
    const char *what;
    const char *window;
    std::function<void()> open;
  };
  const std::vector<Case> cases = {
      {"Setup", "frmSetComms", [&] { form->button("cmdSetup")->click(); }},
      {"Editor", "frmEdit", [&] { form->button("cmdEdit")->click(); }},
      {"Data logger", "frmLogging", [&] { form->button("cmdDlog")->click(); }},
      {"Record download", "frm64xLog", [&] { form->button("cmd64xLog")->click(); }},
      {"Comms terminal", "frmTerminal", [&] { item(form->mnuTools(), "CommsTerminal")->trigger(); }},
      {"Flash update", "frmTerminal", [&] { item(form->mnuTools(), "commsFlash")->trigger(); }},
      {"Script tool", "frmScript", [&] { item(form->mnuTools(), "commsScript")->trigger(); }},
      {"Send multiple", "frmSendMulti", [&] { item(form->mnuTools(), "SetupMulti")->trigger(); }},
      // The demo model has no front panel; as a 64x it gets one.
      {"Remote user interface", "frm64xEmu",
       [&] {
         sim.withInstrument(1, [](zerlsim::Instrument &i) { i.identity = "a\"T640\"b\"2.10\""; });
         item(form->mnuTools(), "RemoteUI")->trigger();
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ToolCloser::Ready ready;
    if (QLatin1String(c.window) == QLatin1String("frmTerminal")) ready = terminalConnected;
    ToolCloser closer(QString::fromLatin1(c.window), {}, ready);
    c.open();
    EXPECT_TRUE(closer.found) << c.what << " never showed " << c.window;
    // Flash update over a network link says that it turns into the terminal.
    for (const QString &m : dialogs.messages())
      EXPECT_TRUE(m.startsWith(QLatin1String("Flash Update is only for COM Ports"))) << m.toStdString();
    dialogs.calls.clear();
    expectMainBack(c.what);
  }
  // The modeless ones stay beside the main window.
  const std::vector<std::pair<const char *, const char *>> modeless = {
      {"Stats", "frmStats"}, {"CalcSum", "frmChkSum"}, {"CommsStatusMonitor", "frmStatusMonitor"}};
  for (const auto &[name, window] : modeless) {
    SCOPED_TRACE(name);
    QAction *a = item(form->mnuTools(), name);
    ASSERT_TRUE(a->isEnabled()) << name;
    a->trigger();
    PumpEvents();
    QWidget *tool = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String(window) && w->isVisible()) tool = w;
    ASSERT_NE(tool, nullptr) << name << " did not show " << window;
    EXPECT_TRUE(form->isVisible());
    tool->close();
    expectMainBack(name);
  }
  item(form->mnuHelp(), "HelpAbout")->trigger();
  PumpEvents();
  expectMainBack("About");
}

TEST_F(WholeProgram, BenchSessionReadSetEditTerminalAndExit) {
  // Read the instrument into a file and set it back from that file.
  const QString path = dir.filePath("bench.tav");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
  form->button("cmdReadInstrument")->click();
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
  QFile read(path);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  const QByteArray data = read.readAll();
  read.close();
  EXPECT_TRUE(data.contains("\r\nT008a30.0b3c\"Test 8\"\r\n")) << data.toStdString();
  expectMainBack("Read Instrument");

  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
  form->button("cmdSetInstrument")->click();
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
  expectMainBack("Set Instrument");

  // Open that file in the editor: the template program names the instrument's template, the
  // editor builds its tabs, and closing it unchanged writes nothing.
  {
    ToolCloser closer(QStringLiteral("frmEdit"), [&](QWidget *w) {
      auto *ed = static_cast<frmEdit *>(w);
      dialogs.calls.clear();
      dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
      ed->cmdOpen_Click();
      EXPECT_FALSE(editorState().TemplateInvalid);
      EXPECT_GT(editorState().TabCount, 1);
    });
    form->button("cmdEdit")->click();
    EXPECT_TRUE(closer.found);
  }
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
  expectMainBack("Editor");
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), data) << "the editor changed the file it could not show";

  // Type into the terminal; it must stay connected and hand the main window back.
  {
    bool connected = false;
    ToolCloser closer(
        QStringLiteral("frmTerminal"),
        [&](QWidget *w) {
          auto *t = static_cast<frmTerminal *>(w);
          connected = terminalConnected(w);
          for (int code : {int('h'), int('i'), 13}) t->P1_KeyPress(code);
          pumpUntil([] { return false; }, 200);
        },
        terminalConnected);
    item(form->mnuTools(), "CommsTerminal")->trigger();
    EXPECT_TRUE(closer.found);
    EXPECT_TRUE(connected) << "the terminal did not connect to the simulator";
  }
  expectMainBack("Terminal");

  // The main window still reads the instrument after all the tools.
  dialogs.calls.clear();
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(dir.filePath("again.tav")));
  form->button("cmdReadInstrument")->click();
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
  EXPECT_EQ(dialogs.count(DialogCall::Save), 1);
  EXPECT_TRUE(QFile::exists(dir.filePath("again.tav")));

  // Exit: the settings file keeps the device and the window's place.
  form->move(form->x() + 45, form->y() + 30);
  const QPoint place(form->x(), form->y());
  const int device = CurrentDevice();
  SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("CurrentDevice"), QStringLiteral("7"));
  form->button("cmdExit")->click();
  PumpEvents();
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(setting("Device01"), QStringLiteral("Demo ZT640,1,1,3,0,0,True,127.0.0.1,%1").arg(port));
  EXPECT_EQ(setting("CurrentDevice"), QString::number(device));
  EXPECT_EQ(setting("startupLeft"), QString::number(pxToTwips(place.x())));
  EXPECT_EQ(setting("startupTop"), QString::number(pxToTwips(place.y())));
}
