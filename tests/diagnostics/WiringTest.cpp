// The main window's menu entries reach the terminal and the checksum calculator.
#include "../mainwindow/MainWindowFixture.h"

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"

#include "comms/LinkHost.h"
#include "diagnostics/DiagnosticsState.h"
#include "diagnostics/frmTerminal.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTimer>
#include <QPushButton>

using namespace zerl;
using namespace zerl::test;

TEST_F(MainWindowTest, TerminalAndChecksumMenusOpenTheirTools) {
  zerlsim::Simulator sim;
  ASSERT_TRUE(sim.addInstrumentFile(QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim")));
  const quint16 port = sim.listenTcp(0);
  ASSERT_NE(port, 0);
  DeviceConfig d;
  d.Description = QStringLiteral("Sim over TCP");
  d.UseTcp = true;
  d.IpAddress = QStringLiteral("127.0.0.1");
  d.TcpPort = port;
  SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Device01"), DeviceString(d));
  resetDiagnosticsState();
  resetLinkHost();
  WireTools();
  Form1 &f = makeForm();
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  QAction *terminal = f.mnuTools()->findChild<QAction *>(QStringLiteral("CommsTerminal"));
  QAction *calc = f.mnuTools()->findChild<QAction *>(QStringLiteral("CalcSum"));
  ASSERT_TRUE(terminal && calc);
  EXPECT_TRUE(terminal->isEnabled());
  EXPECT_TRUE(calc->isEnabled());

  bool mainHidden = false, connected = false;
  // Looks once the terminal is up, has connected and the main window has stepped aside (or
  // after a long while, to see which of them is wrong), then leaves it.
  QElapsedTimer since;
  since.start();
  QTimer watch;
  watch.setInterval(20);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      auto *t = qobject_cast<frmTerminal *>(w);
      if (!t || !t->isVisible()) continue;
      mainHidden = !f.isVisible();
      connected = t->WinsockTerm().State() == sckConnected;
      if (!(mainHidden && connected) && since.elapsed() < 20000) return;
      watch.stop();
      t->findChild<QPushButton *>(QStringLiteral("cmdExit"))->click();
      return;
    }
  });
  watch.start();
  terminal->trigger();
  EXPECT_TRUE(mainHidden);
  EXPECT_TRUE(connected);
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(FindSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("TMode")).value_or(QString()),
            QStringLiteral("2"));

  calc->trigger();
  QWidget *chk = nullptr;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frmChkSum") && w->isVisible()) chk = w;
  EXPECT_NE(chk, nullptr);
  form.reset();
  resetDiagnosticsState();
  resetLinkHost();
  sim.stop();
}
#endif
