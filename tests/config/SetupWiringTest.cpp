// How the main window reaches the setup dialog and the statistics window.
#include "DialogInput.h"
#include "TempConfig.h"

#include "common/AppState.h"
#include "comms/CommsState.h"
#include "config/DeviceTable.h"
#include "config/frmSetComms.h"
#include "config/frmStats.h"
#include "mainwindow/MainWindowState.h"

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
