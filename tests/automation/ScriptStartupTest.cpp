// The whole road of a ".tavs" word on the command line: the main window opens the wired script
// tool hidden, the script runs at once, and its end closes the tool and ends the program.
#include "automation/LogFileTable.h"
#include "automation/frmScript.h"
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

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zerl;

TEST(ScriptStartup, TavsWordRunsTheScriptAndItsEndEndsTheProgram) {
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
  ASSERT_TRUE(sim.addInstrumentFile(QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim")));
  const quint16 port = sim.listenTcp(0);
  const QString app = QStringLiteral("Zerl");
  SaveSetting(app, QStringLiteral("Startup"), QStringLiteral("Device01"),
              QStringLiteral("Bench,1,1,3,0,0,True,127.0.0.1,%1").arg(port));
  SaveSetting(app, QStringLiteral("Scripting"), QStringLiteral("Script Delay"), QStringLiteral("0"));
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("Check Run.tavs"));
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ENQ T001\r\nSCRIPT ZERL TIMEOUT 4000\r\nPRODUCT 7\r\n");
  }

  int ended = 0;
  {
    Form1 f;
    f.setEndProcess([&] { ++ended; });
    EXPECT_FALSE(f.Form_Load(QStringList{QLatin1Char('"') + script + QLatin1Char('"')}));
    EXPECT_FALSE(f.isVisible());
  }
  EXPECT_EQ(ended, 1);
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(sim.frames().size(), 2);
  EXPECT_EQ(sim.frames()[0].command, QByteArray("T001\x05"));
  EXPECT_EQ(sim.frames()[1].command, QByteArray("F007\x03"));
  // The window's close put the reply time-out back.
  EXPECT_EQ(commsState().CommsTimeoutMs, 1000);
  EXPECT_FALSE(appState().ChildFormOpen);
  EXPECT_EQ(GetSetting(app, QStringLiteral("Scripting"), QStringLiteral("ScriptFile")), script);
  resetMainWindowState();
  resetLinkHost();
  if (oldRuntime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
  else qputenv("XDG_RUNTIME_DIR", oldRuntime);
}
