#include "DialogInput.h"
#include "ScriptedDialogs.h"
#include "TempConfig.h"

#include "common/AppState.h"
#include "config/DeviceTable.h"
#include "setup/SetCommsLogic.h"
#include "setup/frmSetComms.h"
#include "platform/Colors.h"
#include "platform/ComMap.h"
#include "platform/Pump.h"
#include "platform/ShellRoutines.h"
#include "platform/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zerl;
using namespace zerl::test;

namespace {
QString at(const char *name, int i) { return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(i); }

class SetComms : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetDeviceState();
    for (int i = 0; i < kDeviceCount; ++i)
      Devices()[size_t(i)].Description = QStringLiteral("Device %1").arg(i + 1);
  }
  template <typename T> T *row(frmSetComms &d, const char *name, int i) {
    return child<T>(&d, at(name, i));
  }
  QStringList ports; // what the system lists
  PortNameSource source() {
    return [this] { return ports; };
  }
  TempConfig config;
  ScriptedDialogs boxes;
};

QColor textColour(QWidget *w) { return w->palette().color(QPalette::Active, QPalette::Text); }
} // namespace

TEST_F(SetComms, PortBoxTakesCom1To16AndRefusesTheRest) {
  struct Case {
    const char *typed;
    const char *shown; // nullptr: refused
    int port;
  } cases[] = {{"com5", "COM5", 5},  {"7", "COM7", 7},      {"COM16", "COM16", 16},
               {"Com1x", "COM1", 1}, {"COM0", nullptr, 0},  {"COM17", nullptr, 0},
               {"COM-1", nullptr, 0}, {"abc", nullptr, 0},  {"", nullptr, 0}};
  frmSetComms d(nullptr, source());
  d.refreshDeviceDetails();
  auto *port = row<QComboBox>(d, "cbPortSelect", 4);
  auto *other = row<QLineEdit>(d, "txtDeviceDesc", 4);
  for (const Case &c : cases) {
    Devices()[4].ComPort = 9;
    boxes.calls.clear();
    typeInto(port, QString::fromLatin1(c.typed));
    other->setFocus();
    leave(port);
    if (c.shown) {
      EXPECT_TRUE(boxes.calls.isEmpty()) << c.typed;
      EXPECT_EQ(port->currentText(), c.shown) << c.typed;
      EXPECT_EQ(Devices()[4].ComPort, c.port) << c.typed;
    } else {
      ASSERT_EQ(boxes.calls.size(), 1) << c.typed;
      EXPECT_EQ(boxes.calls[0].text, "Invalid port entry\rOnly COM1 to COM16 are allowed.");
      EXPECT_EQ(boxes.calls[0].title, "Zerl Utility");
      EXPECT_EQ(boxes.calls[0].icon, MsgIcon::Exclamation);
      EXPECT_EQ(port->currentText(), c.typed) << c.typed; // the entry stays for correcting
      EXPECT_EQ(Devices()[4].ComPort, 9) << c.typed;
      EXPECT_TRUE(d.focusWidget() == port || d.focusWidget() == port->lineEdit()) << c.typed;
    }
  }
}

TEST_F(SetComms, IdAndTcpPortBoxesAreBroughtIntoShapeOnLeaving) {
  frmSetComms d(nullptr, source());
  d.refreshDeviceDetails();
  struct IdCase {
    const char *typed, *shown;
    int id;
  } ids[] = {{"5", "05", 5}, {"123", "23", 23}, {"", "00", 0}, {"x", "00", 0},
             {"-5", "05", 5}, {"-15", "15", 15}, {"99", "99", 99}, {"7.5", "08", 8}};
  auto *id = row<QLineEdit>(d, "txtDeviceAddress", 20);
  for (const IdCase &c : ids) {
    typeInto(id, QString::fromLatin1(c.typed));
    leave(id);
    EXPECT_EQ(id->text(), c.shown) << c.typed;
    EXPECT_EQ(Devices()[20].BusId, c.id) << c.typed;
  }
  struct PortCase {
    const char *typed, *shown;
    int port;
  } tcp[] = {{"80", "00080", 80},        {"0", "10001", 10001},    {"65536", "10001", 10001},
             {"x", "10001", 10001},      {"65535", "65535", 65535}, {"-5", "10001", 10001},
             {"502.6", "00503", 503},    {"9e9", "10001", 10001}};
  Devices()[20].UseTcp = true;
  d.refreshDeviceDetails();
  auto *tcpPort = row<QLineEdit>(d, "txtPort", 20);
  for (const PortCase &c : tcp) {
    typeInto(tcpPort, QString::fromLatin1(c.typed));
    leave(tcpPort);
    EXPECT_EQ(tcpPort->text(), c.shown) << c.typed;
    EXPECT_EQ(Devices()[20].TcpPort, c.port) << c.typed;
  }
  EXPECT_TRUE(boxes.calls.isEmpty());
}

TEST_F(SetComms, EditsGoToTheRecordsAtOnce) {
  frmSetComms d(nullptr, source());
  d.refreshDeviceDetails();
  typeInto(row<QLineEdit>(d, "txtDeviceDesc", 1), "Oven, left");
  EXPECT_EQ(Devices()[1].Description, "Oven, left");
  row<QCheckBox>(d, "Check1", 1)->click();
  EXPECT_EQ(Devices()[1].LogFlag, 1);
  auto *baud = row<QComboBox>(d, "cbBaudSelect", 1);
  ASSERT_EQ(baud->count(), 8);
  baud->setCurrentIndex(7);
  emit baud->activated(7);
  EXPECT_EQ(Devices()[1].BaudIndex, 7);
  auto *parity = row<QComboBox>(d, "cbParitySelect", 1);
  EXPECT_EQ(parity->itemText(2), "7,Odd");
  emit parity->activated(2);
  EXPECT_EQ(Devices()[1].DataParityIndex, 2);

  // A "," would split the stored device string: it becomes ".".
  row<QRadioButton>(d, "Option3", 1)->click();
  auto *ip = row<QLineEdit>(d, "txtIP", 1);
  typeInto(ip, "127,0,0,1");
  EXPECT_EQ(ip->text(), "127.0.0.1");
  EXPECT_EQ(Devices()[1].IpAddress, "127.0.0.1");
}

TEST_F(SetComms, CurrentDeviceAcrossTabsAndRowColours) {
  CurrentDevice() = 2;
  frmSetComms d(nullptr, source());
  d.show();
  EXPECT_TRUE(row<QRadioButton>(d, "Option1", 2)->isChecked());
  EXPECT_EQ(child<QTabWidget>(&d, "SSTab1")->currentIndex(), 0);
  auto *desc2 = row<QLineEdit>(d, "txtDeviceDesc", 2);
  EXPECT_EQ(bgrFromColor(textColour(desc2)), kBgrBlue);
  EXPECT_TRUE(desc2->font().bold());

  row<QRadioButton>(d, "Option1", 19)->click(); // device 20, second tab
  EXPECT_EQ(CurrentDevice(), 19);
  EXPECT_FALSE(row<QRadioButton>(d, "Option1", 2)->isChecked());
  auto *desc19 = row<QLineEdit>(d, "txtDeviceDesc", 19);
  EXPECT_EQ(bgrFromColor(textColour(desc19)), kBgrBlue);
  EXPECT_TRUE(desc19->font().bold());
  EXPECT_EQ(bgrFromColor(textColour(desc2)), kBgrBlack);
  EXPECT_FALSE(desc2->font().bold());

  // The current row switched to TCP: serial fields yellow and off, network fields blue.
  row<QRadioButton>(d, "Option3", 19)->click();
  EXPECT_TRUE(Devices()[19].UseTcp);
  for (const char *name : {"cbPortSelect", "cbBaudSelect", "cbParitySelect"}) {
    auto *w = row<QComboBox>(d, name, 19);
    EXPECT_FALSE(w->isEnabled()) << name;
    EXPECT_EQ(bgrFromColor(w->palette().color(QPalette::Disabled, QPalette::ButtonText)), kBgrYellow) << name;
  }
  for (const char *name : {"txtIP", "txtPort"}) {
    auto *w = row<QLineEdit>(d, name, 19);
    EXPECT_TRUE(w->isEnabled()) << name;
    EXPECT_EQ(bgrFromColor(textColour(w)), kBgrBlue) << name;
    EXPECT_TRUE(w->font().bold()) << name;
  }
  d.hide();
}

TEST(SetCommsLook, RowFieldColours) {
  struct Case {
    RowField field;
    bool tcp, current;
    FieldLook look;
  } cases[] = {
      {RowField::Description, false, false, {kBgrBlack, false}},
      {RowField::Description, true, true, {kBgrBlue, true}},
      {RowField::Port, false, true, {kBgrBlue, true}},
      {RowField::Port, true, true, {kBgrYellow, false}},
      {RowField::Parity, true, false, {kBgrYellow, false}},
      {RowField::Ip, false, true, {kBgrYellow, false}},
      {RowField::TcpPort, true, false, {kBgrBlack, false}},
      {RowField::Id, false, true, {kBgrBlue, true}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(RowFieldLook(c.field, c.tcp, c.current), c.look) << int(c.field) << c.tcp << c.current;
}

TEST_F(SetComms, PortListsHoldTheRowsPortAndSystemPortsSortedAsText) {
  ports = {QStringLiteral("COM10"), QStringLiteral("com2"), QStringLiteral("COM20"),
           QStringLiteral("COM0"), QStringLiteral("/dev/ttyS4"), QStringLiteral("COM2")};
  Devices()[0].ComPort = 3;
  frmSetComms d(nullptr, source());
  d.refreshDeviceDetails();
  auto *port = row<QComboBox>(d, "cbPortSelect", 0);
  QStringList items;
  for (int k = 0; k < port->count(); ++k) items << port->itemText(k);
  EXPECT_EQ(items, (QStringList{"COM10", "COM2", "COM3"}));
  EXPECT_EQ(port->currentText(), "COM3");
  emit port->activated(0);
  EXPECT_EQ(Devices()[0].ComPort, 10);
}

TEST_F(SetComms, Baud3MAddsTheNinthRate) {
  SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Baud3M"), QStringLiteral("True"));
  Devices()[6].BaudIndex = 8;
  frmSetComms d(nullptr, source());
  d.refreshDeviceDetails();
  auto *baud = row<QComboBox>(d, "cbBaudSelect", 31);
  ASSERT_EQ(baud->count(), 9);
  EXPECT_EQ(baud->itemText(8), "3000000");
  EXPECT_EQ(row<QComboBox>(d, "cbBaudSelect", 6)->currentIndex(), 8);
}

TEST(SetCommsWatch, ReportsTheHighestNewPortElseTheHighestGoneOne) {
  PortWatch w;
  using C = PortWatch::Change;
  struct Step {
    QStringList ports;
    std::optional<C> change;
  } steps[] = {
      {{"COM1", "COM4"}, std::nullopt},                    // first poll: only recorded
      {{"COM1", "COM4"}, std::nullopt},
      {{"COM1", "COM4", "COM9"}, C{9, true}},
      {{"COM1", "COM4"}, C{9, false}},
      {{"COM1", "COM4", "COM3", "COM7"}, C{7, true}},      // two at once: the higher
      {{"COM1", "COM3", "COM8"}, C{8, true}},              // one new, one gone: the new one
      {{"COM1", "COM3", "COM8", "COM20"}, C{20, true}},    // above 16 is still watched
      {{"COM1", "COM3", "COM8", "COM20", "COM300", "LPT1", "/dev/ttyS0"}, std::nullopt},
      {{}, C{20, false}},
  };
  for (const Step &s : steps) EXPECT_EQ(w.poll(s.ports), s.change) << s.ports.join(',').toStdString();
  EXPECT_FALSE(w.present(20));
}

TEST_F(SetComms, WatchShowsPortsComingAndGoingThroughTheComMap) {
  // Symlinks stand for adapters; the COM map gives them their numbers.
  QTemporaryDir dev;
  QFile target(dev.filePath(QStringLiteral("ttyUSB0")));
  ASSERT_TRUE(target.open(QIODevice::WriteOnly));
  const QString link9 = dev.filePath(QStringLiteral("adapter9")), link14 = dev.filePath(QStringLiteral("adapter14"));
  ASSERT_TRUE(QFile::link(target.fileName(), link9));
  ASSERT_TRUE(QFile::link(target.fileName(), link14));
  SetComPortDevicePath(2, link14);

  frmSetComms d; // the system's own list
  d.show();
  auto *indicator = child<QPushButton>(&d, "cmdPortChange");
  auto colour = [&] { return bgrFromColor(indicator->palette().color(QPalette::Active, QPalette::ButtonText)); };
  auto listed = [&](int i) {
    QStringList items;
    auto *port = row<QComboBox>(d, "cbPortSelect", i);
    for (int k = 0; k < port->count(); ++k) items << port->itemText(k);
    return items;
  };
  d.pollSerialPorts(); // the first poll: COM2 is there, nothing is shown
  EXPECT_EQ(indicator->text(), "");

  SetComPortDevicePath(9, link9);
  d.pollSerialPorts();
  EXPECT_EQ(indicator->text(), "COM9");
  EXPECT_EQ(colour(), kBgrGreen);
  EXPECT_TRUE(listed(0).contains("COM9"));
  EXPECT_TRUE(listed(31).contains("COM9"));
  EXPECT_EQ(d.focusWidget(), child<QPushButton>(&d, "cmdOptions"));

  SetComPortDevicePath(9, QString());
  QFile::remove(link9);
  d.pollSerialPorts();
  EXPECT_EQ(indicator->text(), "COM9");
  EXPECT_EQ(colour(), kBgrRed);
  EXPECT_FALSE(listed(0).contains("COM9"));
  EXPECT_TRUE(listed(0).contains("COM2"));

  // The timer does the same by itself while the dialog is shown.
  SetComPortDevicePath(14, link14);
  ASSERT_TRUE(pumpUntil([&] { return indicator->text() == "COM14"; }, 3000));
  EXPECT_EQ(colour(), kBgrGreen);

  // A double-click on the indicator opens the serial-port window and empties it.
  int opened = 0;
  shellHooks().deviceManager = [&] { ++opened; };
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(indicator, &dbl);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(indicator->text(), "");
  resetShellHooks();
  d.hide();
}

TEST_F(SetComms, ExitStoresAll32StringsWithWhatWasTypedLast) {
  CurrentDevice() = 4;
  frmSetComms d(nullptr, source());
  d.show();
  row<QRadioButton>(d, "Option3", 7)->click();
  typeInto(row<QLineEdit>(d, "txtIP", 7), "127.0.0.1");
  typeInto(row<QLineEdit>(d, "txtPort", 7), "80"); // not left before Exit
  typeInto(row<QLineEdit>(d, "txtDeviceDesc", 0), "Line 3, left");
  row<QRadioButton>(d, "Option1", 9)->click();
  ASSERT_TRUE(d.exitDialog());
  EXPECT_FALSE(d.isVisible());
  auto stored = [](const QString &key) {
    return GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), key, QStringLiteral("<absent>"));
  };
  EXPECT_EQ(stored("Device08"), "Device 8,1,1,3,0,0,True,127.0.0.1,80");
  EXPECT_EQ(stored("Device01"), QStringLiteral("Line 3; left,1,1,3,0,0,False,%1,10001").arg(QLatin1String(DefaultInstrumentIp)));
  int written = 0;
  for (int n = 1; n <= 32; ++n)
    written += stored(QStringLiteral("Device%1").arg(n, 2, 10, QLatin1Char('0'))) != "<absent>";
  EXPECT_EQ(written, 32);
  EXPECT_EQ(stored("CurrentDevice"), "9");
  EXPECT_EQ(Devices()[0].Description, "Line 3; left");
  EXPECT_EQ(row<QLineEdit>(d, "txtPort", 7)->text(), "00080");
}

TEST_F(SetComms, ExitRefusesABadPortBoxAndEscapeDoesNotLeave) {
  frmSetComms d(nullptr, source());
  d.show();
  typeInto(row<QComboBox>(d, "cbPortSelect", 17), "COM99");
  EXPECT_FALSE(d.exitDialog());
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(boxes.count(DialogCall::Message), 1);
  EXPECT_EQ(child<QTabWidget>(&d, "SSTab1")->currentIndex(), 1);
  EXPECT_EQ(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Device01")), QString());
  d.reject();
  EXPECT_TRUE(d.isVisible());
  typeInto(row<QComboBox>(d, "cbPortSelect", 17), "COM4");
  EXPECT_TRUE(d.exitDialog());
  EXPECT_EQ(Devices()[17].ComPort, 4);
}

TEST_F(SetComms, EveryShowingShowsTheRecordsAsTheyAre) {
  frmSetComms d(nullptr, source());
  d.show();
  ASSERT_TRUE(d.exitDialog());
  // The settings import replaced a record while the dialog was hidden.
  Devices()[3].Description = QStringLiteral("Imported");
  Devices()[3].UseTcp = true;
  d.show();
  EXPECT_EQ(row<QLineEdit>(d, "txtDeviceDesc", 3)->text(), "Imported");
  EXPECT_TRUE(row<QRadioButton>(d, "Option3", 3)->isChecked());
  EXPECT_FALSE(row<QComboBox>(d, "cbPortSelect", 3)->isEnabled());
  d.hide();
}

TEST_F(SetComms, TakingTheDialogApartWithABoxInEditRunsNoCheck) {
  auto *d = new frmSetComms(nullptr, source());
  d->show();
  d->activateWindow();
  auto *port = row<QComboBox>(*d, "cbPortSelect", 0);
  typeInto(port, "COM99");
  PumpEvents();
  delete d; // the main window's shut-down does this with the focus wherever it was
  EXPECT_EQ(boxes.count(DialogCall::Message), 0);
}
