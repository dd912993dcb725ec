// The whole road of "datalog begin": the main window opens the wired data logger hidden, the
// logger starts at once, and closing it ends the program.
#include "automation/frm64xLog.h"
#include "automation/frmLogging.h"
#include "automation/LogFileTable.h"
#include "common/AppState.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "config/DeviceTable.h"
#include "mainwindow/Form1.h"
#include "mainwindow/MainWindowState.h"
#include "platform/SettingsStore.h"
#include "ScriptedDialogs.h"
#include "Simulator.h"
#include "TempConfig.h"

#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zerl;

TEST(LoggerStartup, DatalogBeginLogsAtOnceAndClosingEndsTheProgram) {
  zerl::test::TempConfig config;
  QTemporaryDir runtime;
  const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
  QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  zerl::test::ScriptedDialogs dialogs;
  resetAppState();
  resetDeviceState();
  resetCommsState();
  resetLinkHost();
  resetLogFileTable();
  resetMainWindowState();
  WireTools();

  zerlsim::Simulator sim;
  zerlsim::Instrument inst;
  inst.busId = 1;
  inst.identity = "a\"ZT640\"";
  inst.setEntry("M001", "a1b2");
  sim.addInstrument(inst);
  const quint16 port = sim.listenTcp(0);
  const QString app = QStringLiteral("Zerl");
  SaveSetting(app, QStringLiteral("Startup"), QStringLiteral("Device01"),
              QStringLiteral("Bench,1,1,3,0,1,True,127.0.0.1,%1").arg(port));
  SaveSetting(app, QStringLiteral("Datalog"), QStringLiteral("Start"), QStringLiteral("0"));
  SaveSetting(app, QStringLiteral("Datalog"), QStringLiteral("Log Result"), QStringLiteral("0"));

  int ended = 0;
  bool mainShownDuringRun = true;
  QPointer<frmLogging> logger;
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    if (!logger)
      for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *l = qobject_cast<frmLogging *>(w)) logger = l;
    if (!logger) return;
    if (logger->run().running() && logger->run().PollCount >= 2) {
      mainShownDuringRun = appState().MainForm && appState().MainForm->widget()->isVisible();
      logger->cmdStop_Click();
    } else if (!logger->run().running() && logger->run().PollCount >= 2) {
      logger->close();
    }
  });
  driver.start();
  {
    Form1 f;
    f.setEndProcess([&] { ++ended; });
    EXPECT_FALSE(f.Form_Load(QStringList{"datalog", "begin"}));
    EXPECT_FALSE(f.isVisible());
  }
  driver.stop();
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(mainShownDuringRun);
  ASSERT_GE(sim.frames().size(), 2);
  EXPECT_EQ(sim.frames().first().command, QByteArray("M001\x05"));
  EXPECT_TRUE(appState().StartedForDatalog);
  resetMainWindowState();
  resetLinkHost();
  if (oldRuntime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
  else qputenv("XDG_RUNTIME_DIR", oldRuntime);
}

TEST(LoggerStartup, RemoteDataLoggerButtonWaitsUntilTheWindowIsHidden) {
  zerl::test::TempConfig config;
  zerl::test::ScriptedDialogs dialogs;
  resetAppState();
  resetDeviceState();
  resetCommsState();
  resetLinkHost();
  resetMainWindowState();
  WireTools();
  int seen = 0;
  QString title;
  QTimer driver;
  driver.setInterval(20);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    for (QWidget *w : QApplication::topLevelWidgets())
      if (auto *l = qobject_cast<frm64xLog *>(w); l && l->isVisible()) {
        ++seen;
        title = l->windowTitle();
        l->cmdExit()->click(); // Exit only hides it
      }
  });
  driver.start();
  {
    Form1 f;
    f.setEndProcess([] {});
    f.cmd64xLog_Click();
  }
  driver.stop();
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(title.startsWith("Remote Data Logger v"));
  resetMainWindowState();
  resetLinkHost();
}
