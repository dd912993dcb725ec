// The multi-instrument sender: ticks, order, row colours, End and closing while sending.
#include "common/AppState.h"
#include "common/frmProgress.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "mainwindow/frmSendMulti.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"
#include "ScriptedDialogs.h"
#include "TempConfig.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zerl;

TEST(SendMultiTicks, SettingTextAndDefaults) {
  const auto none = TicksFromSetting(QString());
  EXPECT_EQ(std::count(none.begin(), none.end(), true), 0);
  const auto some = TicksFromSetting(QStringLiteral("101x1"));
  EXPECT_TRUE(some[0]);
  EXPECT_FALSE(some[1]);
  EXPECT_TRUE(some[2]);
  EXPECT_FALSE(some[3]); // anything but "1" is unticked
  EXPECT_TRUE(some[4]);
  EXPECT_EQ(std::count(some.begin(), some.end(), true), 3); // a short text leaves the rest unticked

  std::array<bool, 32> firstAndLast{};
  firstAndLast[0] = firstAndLast[31] = true;
  EXPECT_EQ(SettingFromTicks(firstAndLast), QStringLiteral("1") + QString(30, QLatin1Char('0')) + QStringLiteral("1"));
  EXPECT_EQ(DefaultTicksSetting(4), QStringLiteral("00001") + QString(27, QLatin1Char('0')));
  EXPECT_EQ(DefaultTicksSetting(31).size(), 32);
  EXPECT_EQ(TicksFromSetting(SettingFromTicks(firstAndLast)), firstAndLast);
}

namespace {
class SendMultiFixture : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetCommsState();
    resetDeviceState();
    resetLinkHost();
    resetProgressState();
    for (int i = 0; i < kDeviceCount; ++i) Devices()[size_t(i)].Description = QStringLiteral("Dev %1").arg(i + 1);
    CurrentDevice() = 6;
  }
  void TearDown() override {
    form.reset();
    resetLinkHost();
    resetProgressState();
  }
  void open() {
    form = std::make_unique<frmSendMulti>();
    form->show();
    QApplication::processEvents();
  }
  QString stored() {
    return GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("SendMulti"),
                      QStringLiteral("<none>"));
  }

  test::TempConfig config;
  test::ScriptedDialogs boxes;
  std::unique_ptr<frmSendMulti> form;
};
} // namespace

TEST_F(SendMultiFixture, FirstUseTicksTheCurrentDeviceAndClosingSavesTheTicks) {
  open();
  EXPECT_EQ(form->Label1(6)->text(), QStringLiteral("07: Dev 7"));
  for (int i = 0; i < 32; ++i) EXPECT_EQ(form->Check1(i)->isChecked(), i == 6) << i;
  EXPECT_TRUE(form->Label1(6)->styleSheet().contains(QStringLiteral("bold")));
  EXPECT_TRUE(form->Label1(5)->styleSheet().contains(QStringLiteral("normal")));
  form->Check1(6)->setChecked(false);
  form->Check1(0)->setChecked(true);
  form->Check1(31)->setChecked(true);
  appState().ChildFormOpen = true;
  form->close();
  EXPECT_EQ(stored(), QStringLiteral("1") + QString(30, QLatin1Char('0')) + QStringLiteral("1"));
  EXPECT_FALSE(appState().ChildFormOpen);

  // The next time the stored ticks are used.
  open();
  EXPECT_TRUE(form->Check1(0)->isChecked());
  EXPECT_TRUE(form->Check1(31)->isChecked());
  EXPECT_FALSE(form->Check1(6)->isChecked());
}

TEST_F(SendMultiFixture, BeginWithoutAFileAsksForOneThenRefuses) {
  open();
  int sends = 0;
  form->setInstrument = [&](const QString &) { return ++sends, true; };
  form->cmdStart()->click();
  ASSERT_EQ(boxes.count(test::DialogCall::Open), 1); // the file dialog, cancelled
  EXPECT_EQ(boxes.messages(), QStringList{QStringLiteral("Select a .tav file to send first.")});
  EXPECT_EQ(boxes.calls.last().icon, MsgIcon::Critical);
  EXPECT_EQ(sends, 0);
  EXPECT_FALSE(appState().CommsBusy);
  EXPECT_TRUE(form->cmdStart()->isVisible());
}

TEST_F(SendMultiFixture, SendsToTickedDevicesInAscendingOrderAndColoursTheRows) {
  open();
  form->Check1(6)->setChecked(false);
  form->Check1(19)->setChecked(true);
  form->Check1(2)->setChecked(true);
  form->Check1(9)->setChecked(true);
  form->SendFilePath = QStringLiteral("/x/file.tav");
  std::vector<int> order;
  form->setInstrument = [&](const QString &path) {
    EXPECT_EQ(path, QStringLiteral("/x/file.tav"));
    const int d = CurrentDevice();
    order.push_back(d);
    EXPECT_EQ(form->rowColor(d), frmSendMulti::kSending);
    EXPECT_TRUE(appState().CommsBusy);
    EXPECT_FALSE(form->cmdStart()->isVisible());
    EXPECT_TRUE(form->cmdStop()->isVisible() && form->cmdStop()->isEnabled());
    EXPECT_FALSE(form->cmdExit()->isEnabled());
    EXPECT_FALSE(form->Check1(0)->isEnabled());
    // Rows already done keep their colour, later ones are still idle.
    if (d == 9) {
      EXPECT_EQ(form->rowColor(2), frmSendMulti::kSent);
      EXPECT_EQ(form->rowColor(19), frmSendMulti::kIdle);
    }
    return d != 9; // device 10 fails
  };
  form->cmdStart()->click();
  EXPECT_EQ(order, (std::vector<int>{2, 9, 19}));
  EXPECT_EQ(form->rowColor(2), frmSendMulti::kSent);
  EXPECT_EQ(form->rowColor(9), frmSendMulti::kFailed);
  EXPECT_EQ(form->rowColor(19), frmSendMulti::kSent);
  EXPECT_EQ(form->rowColor(6), frmSendMulti::kIdle);
  EXPECT_EQ(CurrentDevice(), 19);
  EXPECT_FALSE(appState().CommsBusy);
  EXPECT_TRUE(form->cmdStart()->isVisible());
  EXPECT_FALSE(form->cmdStop()->isVisible());
  EXPECT_TRUE(form->cmdExit()->isEnabled());
  EXPECT_FALSE(form->ProgressBar1()->isVisible());
  // Changing a tick clears that row's colour.
  form->Check1(9)->setChecked(false);
  EXPECT_EQ(form->rowColor(9), frmSendMulti::kIdle);
}

TEST_F(SendMultiFixture, EndAndClosingWhileSendingStopAfterTheCurrentDevice) {
  open();
  form->Check1(2)->setChecked(true);
  form->Check1(19)->setChecked(true);
  form->SendFilePath = QStringLiteral("/x/file.tav");
  std::vector<int> order;
  // A stand-in for the file transfer: it drives the bar and stops when the bar is hidden.
  form->setInstrument = [&](const QString &) {
    order.push_back(CurrentDevice());
    QProgressBar *bar = form->ProgressBar1();
    bar->setRange(0, 10);
    bar->show();
    for (int line = 0; line < 10; ++line) {
      pumpFor(20);
      if (!bar->isVisible()) return false;
      bar->setValue(line + 1);
    }
    return true;
  };
  QTimer::singleShot(60, [&] { form->cmdStop()->click(); });
  form->cmdStart()->click();
  EXPECT_EQ(order, (std::vector<int>{2}));
  EXPECT_EQ(form->rowColor(2), frmSendMulti::kFailed);
  EXPECT_EQ(form->rowColor(6), frmSendMulti::kIdle); // device 7 (ticked first) comes later
  EXPECT_EQ(form->rowColor(19), frmSendMulti::kIdle);
  EXPECT_TRUE(form->isVisible());

  // Closing while sending acts as End and closes when the current device is done.
  order.clear();
  appState().ChildFormOpen = true;
  QTimer::singleShot(60, [&] { form->close(); });
  form->cmdStart()->click();
  EXPECT_EQ(order, (std::vector<int>{2}));
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(appState().ChildFormOpen);
  EXPECT_FALSE(appState().CommsBusy);
}

#ifdef ZERL_HAVE_SIM
#include "comms/FileTransfer.h"
#include "comms/Identification.h"
#include "Simulator.h"

#include <QFile>
#include <QTemporaryDir>

namespace {
const QString kInstruments = QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/");

class SendMultiSimFixture : public SendMultiFixture {
protected:
  void SetUp() override {
    SendMultiFixture::SetUp();
    resetInstrumentState();
    instrumentState().ZerlIniPath = QStringLiteral(ZERL_SOURCE_DIR "/data/zerl.ini");
    // Two instruments, each behind its own loopback port: A answers, B is silent.
    ASSERT_TRUE(a.addInstrumentFile(kInstruments + QStringLiteral("demo2.zsim"), 1));
    ASSERT_TRUE(b.addInstrumentFile(kInstruments + QStringLiteral("demo2.zsim"), 1));
    b.setMute(true);
    connectDevice(2, a.listenTcp(0));
    connectDevice(19, b.listenTcp(0));
    CommsState &c = commsState();
    c.CommsTimeoutMs = 200;
    c.ActiveRetries = 0;
    c.ConfiguredRetries = 0;
    open();
    form->Check1(6)->setChecked(false);
    form->Check1(2)->setChecked(true);
    form->Check1(19)->setChecked(true);
    // A data file for the simulated model: identity, then ten settings.
    QFile f(dir.filePath(QStringLiteral("bench.tav")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("I000a\"ZT640\"b\"2.10\"c4711d1e0t8s3\r\nC000a1b9600c\"Bench 1\"\r\nR000a0.0b100.0c2\r\n");
    for (int i = 1; i <= 8; ++i)
      f.write(QStringLiteral("T00%1a%2b3c\"Test %1\"\r\n").arg(i).arg(10 * i).toLatin1());
    f.close();
    form->SendFilePath = f.fileName();
    form->setInstrument = [this](const QString &path) {
      started.push_back(CurrentDevice());
      return SetInstrumentFromFile(path);
    };
  }
  void TearDown() override {
    CloseDevice(2);
    CloseDevice(19);
    SendMultiFixture::TearDown();
  }
  void connectDevice(int i, quint16 port) {
    ASSERT_NE(port, 0);
    DeviceConfig &d = Devices()[size_t(i)];
    d.BusId = 1;
    d.UseTcp = true;
    d.IpAddress = QStringLiteral("127.0.0.1");
    d.TcpPort = port;
  }
  int settingFrames(const zerlsim::Simulator &sim) {
    int n = 0;
    for (const auto &f : sim.frames()) n += f.command.endsWith('\x03') ? 1 : 0;
    return n;
  }

  QTemporaryDir dir;
  zerlsim::Simulator a, b;
  std::vector<int> started;
};
} // namespace

TEST_F(SendMultiSimFixture, TwoInstrumentsOneFailingColouredInAscendingOrder) {
  form->cmdStart()->click();
  EXPECT_EQ(started, (std::vector<int>{2, 19}));
  EXPECT_EQ(form->rowColor(2), frmSendMulti::kSent);
  EXPECT_EQ(form->rowColor(19), frmSendMulti::kFailed);
  // A now holds the file's values; B heard the identity query only.
  EXPECT_EQ(a.storeEntry(1, "T001"), QByteArray("a10b3c\"Test 1\""));
  EXPECT_EQ(a.storeEntry(1, "T008"), QByteArray("a80b3c\"Test 8\""));
  EXPECT_EQ(a.storeEntry(1, "C000"), QByteArray("a1b9600c\"Bench 1\""));
  EXPECT_EQ(settingFrames(a), 10);
  EXPECT_EQ(settingFrames(b), 0);
  ASSERT_FALSE(b.frames().isEmpty());
  EXPECT_EQ(b.frames()[0].command, QByteArray("I000\x05"));
  EXPECT_EQ(CurrentDevice(), 19);
  EXPECT_FALSE(appState().CommsBusy);
  ASSERT_FALSE(boxes.messages().isEmpty()); // B's time-out was reported
  EXPECT_TRUE(boxes.messages()[0].startsWith(QStringLiteral("Comms timed out")));
}

TEST_F(SendMultiSimFixture, EndInMidFileSendsNoFurtherLine) {
  // Each setting takes 60 ms to be answered; End comes after a few of them.
  a.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 0, "T", -1, 60));
  int atEnd = -1;
  QTimer::singleShot(250, [&] {
    atEnd = settingFrames(a);
    form->cmdStop()->click();
  });
  form->cmdStart()->click();
  pumpFor(300);
  ASSERT_GE(atEnd, 1);
  EXPECT_LE(settingFrames(a), atEnd + 1); // at most the line that was on the wire
  EXPECT_LT(settingFrames(a), 10);
  EXPECT_EQ(form->rowColor(2), frmSendMulti::kFailed);
  EXPECT_EQ(started, (std::vector<int>{2}));
  EXPECT_TRUE(b.frames().isEmpty());
  EXPECT_EQ(CurrentDevice(), 2);
}

// ---- Through the main window's Tools menu --------------------------------------------------
#include "MainWindowFixture.h"
#include "mainwindow/Form1.h"
#include "mainwindow/Form1Controls.h"
#include "mainwindow/MainWindowState.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

TEST_F(SendMultiSimFixture, ClosedWhileSendingTheMainWindowShowsTheDeviceLeftCurrent) {
  form.reset();
  const quint16 portA = a.tcpPorts().value(0), portB = b.tcpPorts().value(0);
  const QString app = QStringLiteral("Zerl"), startup = QStringLiteral("Startup");
  SaveSetting(app, startup, QStringLiteral("Device03"), QStringLiteral("A,1,1,3,0,0,True,127.0.0.1,%1").arg(portA));
  SaveSetting(app, startup, QStringLiteral("Device20"), QStringLiteral("B,1,1,3,0,0,True,127.0.0.1,%1").arg(portB));
  SaveSetting(app, startup, QStringLiteral("CurrentDevice"), QStringLiteral("0"));
  QString ticks(32, QLatin1Char('0'));
  ticks[2] = ticks[19] = QLatin1Char('1');
  SaveSetting(app, startup, QStringLiteral("SendMulti"), ticks);
  a.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 0, "T", -1, 60));

  resetMainWindowState();
  WireTools();
  test::TempRuntimeDir runtime;
  Form1 f;
  f.setEndProcess([] {});
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  ASSERT_EQ(f.cbDevice()->currentIndex(), 0);
  const QString file = dir.filePath(QStringLiteral("bench.tav")); // written by the fixture
  QPointer<frmSendMulti> sender;
  int linesAtClose = -1;
  QTimer::singleShot(100, [&] {
    sender = f.findChild<frmSendMulti *>();
    ASSERT_TRUE(sender);
    sender->SendFilePath = file;
    sender->cmdStart()->click(); // runs the sending loop until the close below has acted
  });
  QTimer::singleShot(300, [&] {
    linesAtClose = settingFrames(a);
    sender->close();
    EXPECT_TRUE(sender->isVisible()); // not while a line is on its way
  });
  f.mnuTools()->findChild<QAction *>(QStringLiteral("SetupMulti"))->trigger();

  // Closing acted as End: device 3's file stopped, device 20 was never started.
  ASSERT_GE(linesAtClose, 1);
  EXPECT_LE(settingFrames(a), linesAtClose + 1);
  EXPECT_LT(settingFrames(a), 10);
  EXPECT_TRUE(b.frames().isEmpty());
  EXPECT_TRUE(sender.isNull() || !sender->isVisible());
  EXPECT_FALSE(appState().CommsBusy);
  // The main window is back and agrees with the device the sender left current.
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(CurrentDevice(), 2);
  EXPECT_EQ(f.cbDevice()->currentIndex(), 2);
  EXPECT_EQ(f.txtCurrentPort()->text(), QStringLiteral("127.0.0.1:%1").arg(portA));
  EXPECT_TRUE(f.button("cmdReadInstrument")->isEnabled());
  f.Form_Unload();
  resetMainWindowState();
}
#endif

// ---- Opened from the main window ----------------------------------------------------------
#include "MainWindowFixture.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>
#include <QWindow>

TEST_F(SendMultiFixture, OpenedFromTheToolsMenuAndAwaited) {
  resetMainWindowState();
  WireTools();
  test::TempRuntimeDir runtime;
  Form1 f;
  f.setEndProcess([] {});
  ASSERT_TRUE(f.Form_Load(QStringList{}));
  QAction *item = f.mnuTools()->findChild<QAction *>(QStringLiteral("SetupMulti"));
  ASSERT_TRUE(item && item->isEnabled());
  bool mainHidden = false;
  QPoint senderAt;
  // Acts once the sender is shown and its window is up, however long that takes on a busy
  // machine; the window system's late events of the opening must not move it back afterwards.
  QTimer watch;
  watch.setInterval(10);
  QElapsedTimer waited;
  waited.start();
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto *sender = f.findChild<frmSendMulti *>();
    const bool up = sender && sender->isVisible() && sender->windowHandle() && sender->windowHandle()->isExposed();
    if (!up && waited.elapsed() < 30000) return;
    watch.stop();
    ASSERT_TRUE(up) << "the sender did not come up";
    mainHidden = !f.isVisible();
    sender->Check1(31)->setChecked(true);
    const QPoint target = sender->pos() + QPoint(30, 20);
    sender->move(target);
    pumpUntil([&] { return sender->pos() == target; }, 5000);
    PumpEvents();
    senderAt = sender->pos();
    EXPECT_EQ(senderAt, target);
    sender->cmdExit()->click();
  });
  watch.start();
  item->trigger();
  watch.stop();
  EXPECT_TRUE(mainHidden);
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.pos(), senderAt); // the main window comes back where the sender was
  EXPECT_FALSE(appState().ChildFormOpen);
  EXPECT_EQ(stored().right(1), QStringLiteral("1"));
  f.Form_Unload();
  resetMainWindowState();
}

// Begin delivered while another exchange waits for its reply (the status monitor's poll): the
// sends start once that exchange has ended. Started inside it, every line was refused and read
// as that exchange's OK, and the row turned green with nothing sent.
TEST_F(SendMultiSimFixture, BeginDeliveredInsideAnotherExchangesWaitSendsOnceItHasEnded) {
  form->Check1(19)->setChecked(false);
  commsState().CommsTimeoutMs = 2000;
  a.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "C000", -1, 250));
  bool deliveredInside = false, sentInside = true;
  QTimer::singleShot(60, form.get(), [&] {
    deliveredInside = commsState().ExchangeActive;
    form->cmdStart()->click();
    sentInside = !started.empty() || form->rowColor(2) != frmSendMulti::kIdle;
  });
  commsState().CommandText = QStringLiteral("C000\x05");
  const qint32 result = ZerlTransact(2);
  ASSERT_TRUE(deliveredInside);
  EXPECT_FALSE(sentInside);
  EXPECT_EQ(result, CommsOk);
  EXPECT_EQ(commsState().ReplyText, QStringLiteral("a1b9600c\"Bench 2\""));
  EXPECT_TRUE(pumpUntil([&] { return form->rowColor(2) == frmSendMulti::kSent; }, 10000));
  EXPECT_EQ(started, (std::vector<int>{2}));
  EXPECT_EQ(a.storeEntry(1, "T008"), QByteArray("a80b3c\"Test 8\""));
  EXPECT_EQ(settingFrames(a), 10);
  EXPECT_TRUE(boxes.messages().isEmpty()) << boxes.messages().join(QStringLiteral(" | ")).toStdString();
}
