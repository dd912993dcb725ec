// How the main window reaches the setup dialog and the statistics window.
#include "DialogInput.h"
#include "TempConfig.h"

#include "common/AppState.h"
#include "comms/CommsState.h"
#include "config/DeviceTable.h"
#include "setup/frmSetComms.h"
#include "setup/frmStats.h"
#include "mainwindow/Form1.h"
#include "mainwindow/MainWindowState.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

using namespace zerl;
using namespace zerl::test;

TEST(SetupWiring, TheMainWindowGetsOneSetupDialogAndFreshStatsWindows) {
  TempConfig config;
  resetAppState();
  resetDeviceState();
  resetCommsState();
  resetMainWindowState();
  WireTools();
  const ToolOpeners &t = mainWindowState().tools;
  ASSERT_TRUE(t.setupDialog);
  ASSERT_TRUE(t.stats);

  QWidget main;
  main.setGeometry(100, 100, 800, 400);
  QDialog *first = t.setupDialog(&main);
  ASSERT_NE(qobject_cast<frmSetComms *>(first), nullptr);
  // Records changed while the dialog was hidden are in its rows at the next opening.
  Devices()[5].Description = QStringLiteral("Changed meanwhile");
  QDialog *second = t.setupDialog(&main);
  EXPECT_EQ(second, first);
  EXPECT_EQ(child<QLineEdit>(second, "txtDeviceDesc(5)")->text(), "Changed meanwhile");

  QPointer<QWidget> stats = t.stats(&main);
  ASSERT_NE(qobject_cast<frmStats *>(stats.data()), nullptr);
  EXPECT_TRUE(stats->isWindow());
  EXPECT_EQ(stats->pos(), QPoint(main.frameGeometry().left() + main.frameGeometry().width() / 8,
                                 main.frameGeometry().top() + main.frameGeometry().height() / 8));
  delete stats.data();
  resetMainWindowState();
}

TEST(SetupWiring, SetupButtonShowsTheDialogModallyAndExitStoresTheTable) {
  TempConfig config;
  // The main window announces itself to other running copies: in a folder of this test only.
  QTemporaryDir runtime;
  const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
  QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  resetAppState();
  resetDeviceState();
  resetCommsState();
  resetMainWindowState();
  WireTools();
  {
    Form1 f;
    f.setEndProcess([] {});
    ASSERT_TRUE(f.Form_Load(QStringList{}));
    bool sawDialog = false;
    // While the dialog runs modally: rename device 1 and leave with Exit.
    QTimer::singleShot(200, [&] {
      auto *d = f.findChild<frmSetComms *>();
      if (!d || !d->isVisible()) return;
      sawDialog = true;
      typeInto(child<QLineEdit>(d, "txtDeviceDesc(0)"), QStringLiteral("Renamed"));
      d->exitDialog();
    });
    auto *setup = f.findChild<QPushButton *>(QStringLiteral("cmdSetup"));
    ASSERT_NE(setup, nullptr);
    ASSERT_TRUE(setup->isEnabled());
    setup->click(); // returns when the dialog is hidden
    EXPECT_TRUE(sawDialog);
    EXPECT_EQ(Devices()[0].Description, "Renamed");
    EXPECT_TRUE(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Device01"))
                    .startsWith(QStringLiteral("Renamed,")));

    // Tools, "&Comms Stats": the statistics window beside the main window, once.
    QAction *statsItem = nullptr;
    for (QAction *a : f.findChildren<QAction *>())
      if (a->text() == QLatin1String("&Comms Stats")) statsItem = a;
    ASSERT_NE(statsItem, nullptr);
    statsItem->trigger();
    statsItem->trigger();
    const auto stats = f.findChildren<frmStats *>();
    ASSERT_EQ(stats.size(), 1);
    EXPECT_TRUE(stats[0]->isVisible());
    f.Form_Unload();
    EXPECT_TRUE(f.findChildren<frmStats *>().isEmpty()); // unloaded at shut-down
  }
  resetMainWindowState();
  if (oldRuntime.isEmpty()) qunsetenv("XDG_RUNTIME_DIR");
  else qputenv("XDG_RUNTIME_DIR", oldRuntime);
}
