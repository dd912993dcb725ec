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
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

using namespace zerl;
using namespace zerl::test;

namespace {

// Waits (generously) for a shown top-level window of the given object name, runs the action on
// it and closes it. Runs from a timer so that it works inside the tool's own wait.
class ToolCloser : public QObject {
public:
  ToolCloser(QString name, std::function<void(QWidget *)> action = {})
      : m_name(std::move(name)), m_action(std::move(action)) {
    m_clock.start();
    QTimer::singleShot(20, this, [this] { poll(); });
  }
  bool found = false;
  QString foundClass;

private:
  void poll() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w->objectName() != m_name || !w->isVisible()) continue;
      found = true;
      foundClass = QString::fromLatin1(w->metaObject()->className());
      const QPointer<QWidget> tool(w);
      if (m_action) m_action(w);
      // Closing the window, as the title bar's close does (the setup dialog has no Cancel).
      if (tool && tool->isVisible()) tool->close();
      return;
    }
    if (m_clock.elapsed() < 15000) QTimer::singleShot(20, this, [this] { poll(); });
  }
  QString m_name;
  std::function<void(QWidget *)> m_action;
  QElapsedTimer m_clock;
};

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
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ToolCloser closer(QString::fromLatin1(c.window));
    c.open();
    EXPECT_TRUE(closer.found) << c.what << " never showed " << c.window;
    expectMainBack(c.what);
  }
  // The modeless ones stay beside the main window.
  const std::vector<std::pair<const char *, const char *>> modeless = {
      {"Stats", "frmStats"}, {"CalcSum", "frmChkSum"}};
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
