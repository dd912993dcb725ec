#include "common/AppState.h"
#include "config/DeviceTable.h"
#include "platform/SettingsStore.h"
#include "ScriptedDialogs.h"
#include "TempConfig.h"

#include <gtest/gtest.h>

using namespace zerl;

namespace {

class DeviceTableTest : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetDeviceState();
  }
  void store(const QString &key, const QString &value) {
    SaveSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), key, value);
  }
  QString stored(const QString &key) {
    return GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), key);
  }
  test::TempConfig config;
  test::ScriptedDialogs dialogs;
};

void expectDefault(const DeviceConfig &d, int number) {
  EXPECT_EQ(d.Description, QStringLiteral("Device %1").arg(number));
  EXPECT_EQ(d.BusId, 1);
  EXPECT_EQ(d.ComPort, 1);
  EXPECT_EQ(d.BaudIndex, 3);
  EXPECT_EQ(d.DataParityIndex, 0);
  EXPECT_EQ(d.LogFlag, 0);
  EXPECT_FALSE(d.UseTcp);
  EXPECT_EQ(d.IpAddress, QString::fromLatin1(DefaultInstrumentIp));
  EXPECT_EQ(d.TcpPort, 10001);
}

} // namespace

TEST_F(DeviceTableTest, StartUpFillsAbsentKeysWithTheDefaultStringAndReadsStoredOnes) {
  store(QStringLiteral("Device01"), QStringLiteral("Oven,12,4,7,3,1,True,127.0.0.1,4001"));
  store(QStringLiteral("currentDevice"), QStringLiteral("2"));
  EXPECT_TRUE(LoadDeviceTable().isEmpty());
  EXPECT_TRUE(dialogs.calls.isEmpty());
  expectDefault(Devices()[4], 5);
  expectDefault(Devices()[31], 32);
  const DeviceConfig &d = Devices()[0];
  EXPECT_EQ(d.Description, QStringLiteral("Oven"));
  EXPECT_EQ(d.BusId, 12);
  EXPECT_EQ(d.ComPort, 4);
  EXPECT_EQ(d.BaudIndex, 7);
  EXPECT_EQ(d.DataParityIndex, 3);
  EXPECT_EQ(d.LogFlag, 1);
  EXPECT_TRUE(d.UseTcp);
  EXPECT_EQ(d.IpAddress, QStringLiteral("127.0.0.1"));
  EXPECT_EQ(d.TcpPort, 4001);
  EXPECT_EQ(CurrentDevice(), 2);
  EXPECT_EQ(DefaultDeviceString(5),
            QStringLiteral("Device 5,1,1,3,0,0,0,%1,10001").arg(QString::fromLatin1(DefaultInstrumentIp)));
}

TEST_F(DeviceTableTest, ReaderTable) {
  struct Case {
    const char *text;
    const char *baud3M; // nullptr: absent
    qint16 busId, comPort, baudIndex, dataParity, logFlag;
    bool useTcp;
    const char *ip; // nullptr: the default address
    qint32 tcpPort;
  } cases[] = {
      // The older six-field form gets the network defaults.
      {"Bench,7,3,5,1,0", nullptr, 7, 3, 5, 1, 0, false, nullptr, 10001},
      // COM ports outside 1..16 read as COM1; nothing else is repaired.
      {"A,1,0,3,0,0", nullptr, 1, 1, 3, 0, 0, false, nullptr, 10001},
      {"A,1,17,3,9,-4", nullptr, 1, 1, 3, 9, -4, false, nullptr, 10001},
      {"A,300,16,-2,0,0", nullptr, 300, 16, -2, 0, 0, false, nullptr, 10001},
      // Baud index 8 only while "Baud3M" is true.
      {"A,1,1,8,0,0", nullptr, 1, 1, 7, 0, 0, false, nullptr, 10001},
      {"A,1,1,8,0,0", "True", 1, 1, 8, 0, 0, false, nullptr, 10001},
      {"A,1,1,8,0,0", "1", 1, 1, 8, 0, 0, false, nullptr, 10001},
      {"A,1,1,12,0,0", "0", 1, 1, 7, 0, 0, false, nullptr, 10001},
      // Fractions round halves to even.
      {"A,2.5,3.5,1.5,0,0", nullptr, 2, 4, 2, 0, 0, false, nullptr, 10001},
      // The seventh field as a truth value; the port taken whatever its value.
      {"A,1,1,3,0,0,True,10.0.0.5,70000", nullptr, 1, 1, 3, 0, 0, true, "10.0.0.5", 70000},
      {"A,1,1,3,0,0,true,h,1", nullptr, 1, 1, 3, 0, 0, true, "h", 1},
      {"A,1,1,3,0,0,1,h,1", nullptr, 1, 1, 3, 0, 0, true, "h", 1},
      {"A,1,1,3,0,0,-1,h,1", nullptr, 1, 1, 3, 0, 0, true, "h", 1},
      {"A,1,1,3,0,0,False,h,1", nullptr, 1, 1, 3, 0, 0, false, "h", 1},
      {"A,1,1,3,0,0,0,h,0", nullptr, 1, 1, 3, 0, 0, false, "h", 0},
      // Fields after the ninth are ignored.
      {"A,1,1,3,0,0,True,h,5,extra,more", nullptr, 1, 1, 3, 0, 0, true, "h", 5},
  };
  for (const auto &c : cases) {
    if (c.baud3M) store(QStringLiteral("Baud3M"), QString::fromLatin1(c.baud3M));
    else DeleteSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Baud3M"));
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(ParseDeviceString(6, QString::fromLatin1(c.text)));
    const DeviceConfig &d = Devices()[6];
    EXPECT_EQ(d.Description, QString::fromLatin1(c.text).section(QLatin1Char(','), 0, 0));
    EXPECT_EQ(d.BusId, c.busId);
    EXPECT_EQ(d.ComPort, c.comPort);
    EXPECT_EQ(d.BaudIndex, c.baudIndex);
    EXPECT_EQ(d.DataParityIndex, c.dataParity);
    EXPECT_EQ(d.LogFlag, c.logFlag);
    EXPECT_EQ(d.UseTcp, c.useTcp);
    EXPECT_EQ(d.IpAddress, c.ip ? QString::fromLatin1(c.ip) : QString::fromLatin1(DefaultInstrumentIp));
    EXPECT_EQ(d.TcpPort, c.tcpPort);
  }
}

TEST_F(DeviceTableTest, MalformedStringsGiveTheWholeDefaultRecord) {
  const char *bad[] = {
      "",                                   // one field
      "A,1,1,3,0",                          // five fields
      "A,1,1,3,0,0,True",                   // seven
      "A,1,1,3,0,0,True,127.0.0.1",         // eight
      "A,x,1,3,0,0",                        // bus ID not a number
      "A,1,2b,3,0,0",                       // trailing junk
      "A,1,1,,0,0",                         // empty number field
      "A,1,1,3,0,0,True,127.0.0.1,port",    // port not a number
      "A,99999,1,3,0,0",                    // beyond 16 bits
      "A,1,1,3,0,0,True,127.0.0.1,9999999999", // beyond 32 bits
  };
  for (const char *text : bad) {
    SCOPED_TRACE(text);
    // A record filled with something else first, so a half-filled result would show.
    ASSERT_TRUE(ParseDeviceString(9, QStringLiteral("Old,5,5,5,2,1,True,127.0.0.1,4000")));
    QString why;
    EXPECT_FALSE(ParseDeviceString(9, QString::fromLatin1(text), &why));
    EXPECT_FALSE(why.isEmpty());
    expectDefault(Devices()[9], 10);
  }
  // An index outside the table touches nothing.
  const auto before = Devices();
  EXPECT_FALSE(ParseDeviceString(32, QStringLiteral("Bench,7,3,5,1,0")));
  EXPECT_FALSE(ParseDeviceString(-1, QStringLiteral("Bench,7,3,5,1,0")));
  EXPECT_EQ(Devices()[31].Description, before[31].Description);
}

TEST_F(DeviceTableTest, MalformedStoredStringsAreReportedOnceTogether) {
  store(QStringLiteral("Device03"), QStringLiteral("A,1,1"));
  store(QStringLiteral("Device17"), QStringLiteral("B,one,1,3,0,0"));
  store(QStringLiteral("CurrentDevice"), QStringLiteral("40"));
  const QStringList bad = LoadDeviceTable();
  EXPECT_EQ(bad, (QStringList{QStringLiteral("Device03"), QStringLiteral("Device17")}));
  ASSERT_EQ(dialogs.count(test::DialogCall::Message), 1);
  EXPECT_TRUE(dialogs.calls[0].text.contains(QLatin1String("Device03")));
  EXPECT_TRUE(dialogs.calls[0].text.contains(QLatin1String("Device17")));
  expectDefault(Devices()[2], 3);
  expectDefault(Devices()[16], 17);
  // A stored current device outside 0..31 falls back to the first device.
  EXPECT_EQ(CurrentDevice(), 0);
  store(QStringLiteral("CurrentDevice"), QStringLiteral("-3"));
  LoadDeviceTable(false);
  EXPECT_EQ(CurrentDevice(), 0);
  EXPECT_EQ(dialogs.count(test::DialogCall::Message), 1);
}

TEST_F(DeviceTableTest, WriterStoresNineFieldsAndReplacesCommasInTheTableToo) {
  LoadDeviceTable();
  Devices()[2].Description = QStringLiteral("Line 3, left");
  Devices()[2].UseTcp = true;
  Devices()[2].IpAddress = QStringLiteral("127.0.0.1");
  Devices()[2].TcpPort = 4002;
  Devices()[2].BusId = 42;
  CurrentDevice() = 2;
  SaveDeviceTable();
  EXPECT_EQ(Devices()[2].Description, QStringLiteral("Line 3; left"));
  EXPECT_EQ(stored(QStringLiteral("Device03")),
            QStringLiteral("Line 3; left,42,1,3,0,0,True,127.0.0.1,4002"));
  EXPECT_EQ(stored(QStringLiteral("Device32")),
            QStringLiteral("Device 32,1,1,3,0,0,False,%1,10001").arg(QString::fromLatin1(DefaultInstrumentIp)));
  EXPECT_EQ(stored(QStringLiteral("CurrentDevice")), QStringLiteral("2"));

  resetDeviceState();
  LoadDeviceTable();
  EXPECT_EQ(Devices()[2].Description, QStringLiteral("Line 3; left"));
  EXPECT_TRUE(Devices()[2].UseTcp);
  EXPECT_EQ(Devices()[2].BusId, 42);
  EXPECT_EQ(CurrentDevice(), 2);
}

TEST_F(DeviceTableTest, PercentSignsInTheTextFieldsAreStoredAsTheyAre) {
  // A "%1" in a text field once took the place of the next field when the string was built.
  DeviceConfig d = DefaultDevice(4);
  d.Description = QStringLiteral("Rig %1 at 100%");
  d.BusId = 7;
  d.ComPort = 2;
  d.IpAddress = QStringLiteral("%2%9");
  d.TcpPort = 4004;
  EXPECT_EQ(DeviceString(d), QStringLiteral("Rig %1 at 100%,7,2,3,0,0,False,%2%9,4004"));
  Devices()[3] = d;
  SaveDeviceTable();
  resetDeviceState();
  EXPECT_TRUE(LoadDeviceTable().isEmpty());
  EXPECT_EQ(Devices()[3].Description, d.Description);
  EXPECT_EQ(Devices()[3].BusId, 7);
  EXPECT_EQ(Devices()[3].ComPort, 2);
  EXPECT_EQ(Devices()[3].IpAddress, d.IpAddress);
  EXPECT_EQ(Devices()[3].TcpPort, 4004);
}

TEST_F(DeviceTableTest, SecondInstanceUsesItsOwnSettings) {
  appState().SettingsAppName = QStringLiteral("Zerl2");
  SaveSetting(QStringLiteral("Zerl2"), QStringLiteral("Startup"), QStringLiteral("Device01"),
              QStringLiteral("Two,2,2,2,2,0"));
  store(QStringLiteral("Device01"), QStringLiteral("One,1,1,1,1,0"));
  LoadDeviceTable();
  EXPECT_EQ(Devices()[0].Description, QStringLiteral("Two"));
}

TEST(LineTables, OutOfTableIndexesFallBackToTheDefaults) {
  EXPECT_EQ(BaudRateOf(0), 1200);
  EXPECT_EQ(BaudRateOf(8), 3000000);
  EXPECT_EQ(BaudRateOf(9), 9600);
  EXPECT_EQ(BaudRateOf(-1), 9600);
  EXPECT_EQ(BaudListTexts().size(), 9);
  EXPECT_EQ(DataParityListTexts(),
            (QStringList{"8,None", "7,Even", "7,Odd", "8,Even", "8,Odd"}));
  const struct {
    int index, bits;
    char parity;
  } dp[] = {{0, 8, 'N'}, {1, 7, 'E'}, {2, 7, 'O'}, {3, 8, 'E'}, {4, 8, 'O'}, {5, 8, 'N'}, {-1, 8, 'N'}};
  for (const auto &c : dp) {
    EXPECT_EQ(DataBitsOf(c.index), c.bits) << c.index;
    EXPECT_EQ(ParityLetterOf(c.index), QLatin1Char(c.parity)) << c.index;
  }
}
