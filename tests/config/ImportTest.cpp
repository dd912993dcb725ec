// The settings import file: which files are taken and what each key changes.
#include "common/AppState.h"
#include "config/SettingsImport.h"
#include "platform/SettingsStore.h"
#include "ScriptedDialogs.h"
#include "TempConfig.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace zerl;

namespace {

// Records what the import asks of the device table, the link layer and the main window.
class FakeTarget : public ImportTarget {
public:
  bool busyNow = false;
  qint16 current = 2;
  std::array<DeviceConfig, kDeviceCount> devices;
  std::map<int, QString> parsed;
  QStringList calls;
  qint32 timeout = -1;
  int rs485 = -1;

  bool busy() const override { return busyNow; }
  qint16 currentDevice() const override { return current; }
  DeviceConfig device(qint16 i) const override { return devices[size_t(i)]; }
  void setDevice(qint16 i, const DeviceConfig &c) override { devices[size_t(i)] = c; }
  void parseDeviceString(qint16 i, const QString &text) override {
    parsed[i] = text;
    // Enough of the reader for the test: the COM port is field 3.
    devices[size_t(i)].Description = text.section(QLatin1Char(','), 0, 0);
    devices[size_t(i)].ComPort = qint16(text.section(QLatin1Char(','), 2, 2).toInt());
  }
  void closeDevice(qint16 i) override {
    calls << QStringLiteral("close %1 COM%2").arg(i).arg(devices[size_t(i)].ComPort);
  }
  void applyDeviceSettings(qint16 i) override {
    calls << QStringLiteral("apply %1 COM%2").arg(i).arg(devices[size_t(i)].ComPort);
  }
  void setCommsTimeoutMs(qint32 ms) override { timeout = ms; }
  void setRs485TwoWire(bool on) override { rs485 = on ? 1 : 0; }
  void relayout() override { calls << QStringLiteral("resize"); }
  void setupUserButtons() override { calls << QStringLiteral("buttons"); }
  void refreshDeviceDisplay() override { calls << QStringLiteral("refresh"); }
};

class ImportFixture : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    AppState &st = appState();
    for (int b = 0; b < 4; ++b)
      for (int s = 1; s <= 3; ++s) {
        st.UserButtons[b].ButtonCaption[s] = QStringLiteral("old");
        st.UserButtons[b].ButtonCommand[s] = QStringLiteral("M000^E");
        st.UserButtons[b].InsertValue[s] = QStringLiteral("1");
        st.UserButtons[b].RepeatTime[s] = 1.5f;
      }
    st.UserButtonMode = 1;
    st.UserButtonSet = 2;
    for (auto &d : target.devices) d.ComPort = 1;
  }
  QString write(const QString &content) {
    const QString path = dir.filePath(QStringLiteral("import%1.ini").arg(++files));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content.toLatin1());
    return path;
  }
  bool import(const QString &content) { return ImportSettingsFile(write(content), target); }
  QString saved(const char *key) {
    return GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QString::fromLatin1(key),
                      QStringLiteral("<none>"));
  }
  const UserButtonDef &button(int n) { return appState().UserButtons[size_t(n - 1)]; }

  test::TempConfig config;
  test::ScriptedDialogs boxes;
  QTemporaryDir dir;
  FakeTarget target;
  int files = 0;
};

} // namespace

TEST_F(ImportFixture, RefusesFilesWithoutAKeyLineInSectionZerlAndChangesNothing) {
  const char *refused[] = {
      "[Startup]\r\nDevice03=Oven,4,2,3,0,1\r\nUserButton1=Go\r\nbtnOption=0\r\ntimeout=2500\r\n",
      "[Zerl]\r\n[Startup]\r\nDevice03=Oven,4,2,3,0,1\r\ntimeout=2500\r\n",
      "[Zerl]\r\n; Version=1\r\n[Startup]\r\nUserButton1=Go\r\n",
  };
  for (const char *content : refused) {
    boxes.calls.clear();
    EXPECT_FALSE(import(QString::fromLatin1(content))) << content;
    ASSERT_EQ(boxes.messages(), QStringList{QStringLiteral("Invalid file.")}) << content;
    EXPECT_EQ(boxes.calls[0].icon, MsgIcon::Critical);
  }
  EXPECT_TRUE(target.parsed.empty());
  EXPECT_TRUE(target.calls.isEmpty());
  EXPECT_EQ(button(1).ButtonCaption[1], QStringLiteral("old"));
  EXPECT_EQ(appState().UserButtonMode, 1);
  EXPECT_EQ(target.timeout, -1);
  EXPECT_EQ(saved("timeout"), QStringLiteral("<none>"));

  // A file that cannot be read: the reader's own message, then "Invalid file.".
  boxes.calls.clear();
  EXPECT_FALSE(ImportSettingsFile(dir.filePath(QStringLiteral("missing.ini")), target));
  ASSERT_EQ(boxes.messages().size(), 2);
  EXPECT_TRUE(boxes.messages()[0].startsWith(QStringLiteral("Error loading ini file:")));
  EXPECT_EQ(boxes.messages()[1], QStringLiteral("Invalid file."));

  // While a bus operation runs nothing is read or changed, and no box interrupts it.
  boxes.calls.clear();
  target.busyNow = true;
  EXPECT_FALSE(import(QStringLiteral("[Zerl]\r\nVersion=1\r\n[Startup]\r\nUserButton1=Go\r\n")));
  EXPECT_TRUE(boxes.calls.isEmpty());
  EXPECT_EQ(button(1).ButtonCaption[1], QStringLiteral("old"));
}

TEST_F(ImportFixture, TakesDeviceStringsAndPutsThemInForce) {
  ASSERT_TRUE(import(QStringLiteral("[zerl]\nVersion=1\n[STARTUP]\nDevice03=Oven,4,2,3,0,1\n"
                                    "Device32=Far,9,5,3,0,0,True,127.0.0.1,10002\nDevice05=\n")));
  EXPECT_TRUE(boxes.calls.isEmpty());
  EXPECT_EQ(target.parsed, (std::map<int, QString>{{2, QStringLiteral("Oven,4,2,3,0,1")},
                                                   {31, QStringLiteral("Far,9,5,3,0,0,True,127.0.0.1,10002")}}));
  // Device 3 is the current one and moves from COM1 to COM2: closed under its old settings,
  // then the main window is redrawn and the new record applied.
  EXPECT_EQ(target.calls, (QStringList{QStringLiteral("close 2 COM1"), QStringLiteral("resize"),
                                       QStringLiteral("buttons"), QStringLiteral("apply 2 COM2"),
                                       QStringLiteral("refresh")}));
  EXPECT_EQ(target.devices[2].Description, QStringLiteral("Oven"));

  // The same record again reaches the instrument the same way: nothing is closed.
  target.calls.clear();
  ASSERT_TRUE(import(QStringLiteral("[Zerl]\nVersion=1\n[Startup]\nDevice03=Oven2,4,2,3,0,1\n")));
  EXPECT_FALSE(target.calls.contains(QStringLiteral("close 2 COM2")));
  EXPECT_EQ(target.devices[2].Description, QStringLiteral("Oven2"));
}

TEST_F(ImportFixture, ButtonFieldsFillTheThreeSets) {
  ASSERT_TRUE(import(QStringLiteral(
      "[Zerl]\nVersion=1\n[Startup]\n"
      "UserButton1=\"A,B\",C\n"
      "UserButton2=Go\n"
      "UserCommand3=M001^E,\"X,^N\",K001^C\n"
      "Repeat1=0.25,abc,60\n"
      "Repeat2=75,-1,2\n"
      "Insert4=7,8,9,10\n"
      "UserButton4=\n")));
  EXPECT_EQ(button(1).ButtonCaption[1], QStringLiteral("A,B"));
  EXPECT_EQ(button(1).ButtonCaption[2], QStringLiteral("C"));
  EXPECT_EQ(button(1).ButtonCaption[3], QString());
  EXPECT_EQ(button(2).ButtonCaption[1], QStringLiteral("Go"));
  EXPECT_EQ(button(2).ButtonCaption[2], QString());
  EXPECT_EQ(button(2).ButtonCaption[3], QString());
  EXPECT_EQ(button(3).ButtonCommand[2], QStringLiteral("X,^N"));
  EXPECT_EQ(button(3).ButtonCommand[3], QStringLiteral("K001^C"));
  EXPECT_FLOAT_EQ(button(1).RepeatTime[1], 0.25f);
  EXPECT_FLOAT_EQ(button(1).RepeatTime[2], 0.0f); // no number reads 0
  EXPECT_FLOAT_EQ(button(1).RepeatTime[3], 60.0f);
  // Times outside 0..60 s are ignored one by one.
  EXPECT_FLOAT_EQ(button(2).RepeatTime[1], 1.5f);
  EXPECT_FLOAT_EQ(button(2).RepeatTime[2], 1.5f);
  EXPECT_FLOAT_EQ(button(2).RepeatTime[3], 2.0f);
  EXPECT_EQ(button(4).InsertValue[3], QStringLiteral("9"));
  // Keys that are missing or empty leave all three sets alone.
  EXPECT_EQ(button(4).ButtonCaption[1], QStringLiteral("old"));
  EXPECT_EQ(button(1).ButtonCommand[1], QStringLiteral("M000^E"));
  EXPECT_EQ(button(3).InsertValue[2], QStringLiteral("1"));
  EXPECT_FLOAT_EQ(button(3).RepeatTime[3], 1.5f);
}

TEST_F(ImportFixture, LayoutSetTimeoutAndTwoWireAreRangeChecked) {
  struct Case {
    const char *lines;
    qint16 mode, set;
    qint32 timeout;
    int rs485;
    const char *savedTimeout, *savedRs485;
  } cases[] = {
      {"btnOption=3\nButtonSet=0\ntimeout=50\nRS485-2W=2\n", 1, 2, -1, -1, "<none>", "<none>"},
      {"btnOption=-1\nButtonSet=4\ntimeout=99999\nRS485-2W=-1\n", 1, 2, -1, -1, "<none>", "<none>"},
      {"btnOption=\nButtonSet=\ntimeout=\nRS485-2W=\n", 1, 2, -1, -1, "<none>", "<none>"},
      {"btnOption=0\nButtonSet=3\ntimeout=2500\nRS485-2W=1\n", 0, 3, 2500, 1, "2500", "1"},
      {"btnOption=2\nButtonSet=1\ntimeout=100\nRS485-2W=0\n", 2, 1, 100, 0, "100", "0"},
  };
  for (const Case &c : cases) {
    test::TempConfig fresh;
    appState().UserButtonMode = 1;
    appState().UserButtonSet = 2;
    target.timeout = -1;
    target.rs485 = -1;
    ASSERT_TRUE(import(QStringLiteral("[Zerl]\nVersion=1\n[Startup]\n") + QString::fromLatin1(c.lines)));
    EXPECT_EQ(appState().UserButtonMode, c.mode) << c.lines;
    EXPECT_EQ(appState().UserButtonSet, c.set) << c.lines;
    EXPECT_EQ(target.timeout, c.timeout) << c.lines;
    EXPECT_EQ(target.rs485, c.rs485) << c.lines;
    EXPECT_EQ(saved("timeout"), QString::fromLatin1(c.savedTimeout)) << c.lines;
    EXPECT_EQ(saved("RS485-2W"), QString::fromLatin1(c.savedRs485)) << c.lines;
  }
  EXPECT_TRUE(boxes.calls.isEmpty());
}

// ---- Into the running program's device table ----------------------------------------------
#include "comms/CommsState.h"
#include "mainwindow/LiveImportTarget.h"

TEST_F(ImportFixture, DeviceStringsReachTheDeviceTableAndMalformedOnesAreReported) {
  resetDeviceState();
  resetCommsState();
  Devices()[4].Description = QStringLiteral("Kept");
  const QString path = write(QStringLiteral("[Zerl]\nVersion=1\n[Startup]\nDevice03=Oven,4,2,3,0,1\n"
                                            "Device07=Broken,1,2\ntimeout=2500\nRS485-2W=1\n"));
  ImportSettingsFile(path);
  const DeviceConfig &oven = Devices()[2];
  EXPECT_EQ(oven.Description, QStringLiteral("Oven"));
  EXPECT_EQ(oven.BusId, 4);
  EXPECT_EQ(oven.ComPort, 2);
  EXPECT_EQ(oven.BaudIndex, 3);
  EXPECT_EQ(oven.LogFlag, 1);
  EXPECT_FALSE(oven.UseTcp);
  EXPECT_EQ(oven.IpAddress, QString::fromLatin1(DefaultInstrumentIp));
  EXPECT_EQ(oven.TcpPort, kDefaultTcpPort);
  EXPECT_EQ(Devices()[4].Description, QStringLiteral("Kept")); // no key: unchanged
  EXPECT_EQ(commsState().CommsTimeoutMs, 2500);
  EXPECT_TRUE(commsState().Rs485TwoWire);
  // The malformed string gave its device the defaults, and the user is told once.
  EXPECT_EQ(Devices()[6].Description, QStringLiteral("Device 7"));
  ASSERT_EQ(boxes.messages().size(), 1);
  EXPECT_TRUE(boxes.messages()[0].contains(QStringLiteral("Device07")));
}

// The file's captions are shown as the system's characters; commands and inserted values go to
// the instrument, so they keep the file's bytes.
TEST_F(ImportFixture, CommandsKeepTheFilesBytes) {
  const QString path = dir.filePath(QStringLiteral("eight.ini"));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("[Zerl]\r\nVersion=1\r\n[Startup]\r\nUserButton1=Price \x80\r\n"
          "UserCommand1=M\x85\x93\xe9\r\nInsert1=\x96\r\n");
  f.close();
  ASSERT_TRUE(ImportSettingsFile(path, target));
  EXPECT_EQ(button(1).ButtonCaption[1], QStringLiteral("Price \u20ac"));
  EXPECT_EQ(button(1).ButtonCommand[1].toLatin1(), QByteArray("M\x85\x93\xe9"));
  EXPECT_EQ(button(1).InsertValue[1].toLatin1(), QByteArray("\x96"));
}
