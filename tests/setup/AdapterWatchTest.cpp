// The setup dialog's watch on the machine's own port list, with adapters plugged in and
// pulled out: new ones get their COM numbers on first sight.
#include "Pictures.h"
#include "DialogInput.h"
#include "ScriptedDialogs.h"
#include "SerialAdapters.h"
#include "TempConfig.h"

#include "common/AppState.h"
#include "config/DeviceTable.h"
#include "platform/Colors.h"
#include "platform/ComMap.h"
#include "platform/Pump.h"
#include "platform/ShellRoutines.h"
#include "setup/SetCommsLogic.h"
#include "setup/frmPortManager.h"
#include "setup/frmSetComms.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace zerl;
using namespace zerl::test;

TEST(AdapterWatch, PluggedAdaptersAreNumberedAndShownGreenPulledOnesRed) {
  TempConfig config;
  ScriptedDialogs boxes;
  SerialAdapters adapters(config);
  resetAppState();
  resetDeviceState();
  Devices()[5].ComPort = 3;
  const QString a = QStringLiteral("usb-Bench_Adapter_A1-if00-port0");
  const QString b = QStringLiteral("usb-Bench_Adapter_B2-if00-port0");

  frmSetComms d; // the machine's own list
  d.refreshDeviceDetails();
  d.show();
  auto *indicator = child<QPushButton>(&d, "cmdPortChange");
  EXPECT_TRUE(indicator->toolTip().contains("double-click")) << indicator->toolTip().toStdString();
  EXPECT_TRUE(indicator->accessibleName().contains("double-click"));
  EXPECT_NE(indicator->focusPolicy(), Qt::NoFocus);
  auto colour = [&] {
    return bgrFromColor(indicator->palette().color(QPalette::Active, QPalette::ButtonText));
  };
  auto shows = [&](const char *text, quint32 bgr) {
    return pumpUntil([&] { return indicator->text() == text && colour() == bgr; }, 5000);
  };
  auto offered = [&](int row) {
    QStringList items;
    auto *port = child<QComboBox>(&d, QStringLiteral("cbPortSelect(%1)").arg(row));
    for (int k = 0; k < port->count(); ++k)
      items << port->itemText(k);
    return items;
  };
  pumpFor(300); // the first poll only records what is there

  adapters.plug(a);
  ASSERT_TRUE(shows("COM1", kBgrGreen));
  EXPECT_EQ(ComPortDevicePath(1), adapters.link(a));
  adapters.plug(b);
  ASSERT_TRUE(shows("COM2", kBgrGreen));
  EXPECT_EQ(ComPortDevicePath(2), adapters.link(b));
  EXPECT_TRUE(offered(5).contains("COM2"));
  // Pictures beside the other window pictures: Setup just after the second adapter was
  // numbered, and the port window with both.
  zerl::test::savePicture(d, QStringLiteral("frmSetComms-numbered.png"));
  {
    frmPortManager ports(&d);
    ports.show();
    ASSERT_EQ(ports.rows().size(), 2);
    EXPECT_EQ(ports.rows()[0].com + ports.rows()[1].com, 3);
    zerl::test::savePicture(ports, QStringLiteral("frmPortManager-numbered.png"));
  }

  adapters.unplug(a);
  ASSERT_TRUE(shows("COM1", kBgrRed));
  EXPECT_FALSE(offered(5).contains("COM1"));
  EXPECT_EQ(ComPortDevicePath(1), adapters.link(a)) << "the number stays with the adapter";
  adapters.plug(a);
  ASSERT_TRUE(shows("COM1", kBgrGreen));
  EXPECT_EQ(ComPortMap().size(), 2);
  EXPECT_TRUE(boxes.calls.isEmpty());

  // From the keyboard, Space on the indicator does what the double-click does.
  int opened = 0;
  shellHooks().deviceManager = [&] { ++opened; };
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
  QApplication::sendEvent(indicator, &space);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(indicator->text(), "");
  resetShellHooks();
  d.hide();
}
