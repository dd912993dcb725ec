// Read Instrument, Set Instrument and the file drop from the main window, against the
// simulated demo instrument on 127.0.0.1, with the file dialogs answered through the seam.
#include "Pictures.h"
#include "MainWindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QImage>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "Simulator.h"
#include "common/frmProgress.h"
#include "comms/Identification.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "mainwindow/Form1Controls.h"
#include "platform/Pump.h"
#include "platform/Colors.h"
#include "platform/ComMap.h"
#include "platform/SettingsStore.h"

using namespace zerl;
using namespace zerl::test;

namespace {

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

class ReadSetInstrument : public MainWindowTest {
protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    resetLinkHost();
    resetInstrumentState();
    resetProgressState();
    instrumentState().ZerlIniPath = QStringLiteral(ZERL_BUILD_DIR "/zerl.ini");
    ASSERT_TRUE(sim.addInstrumentFile(QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim")));
    port = sim.listenTcp(0);
    ASSERT_NE(port, 0);
    // Device 1 of the stored settings points at the simulator, as the demo's settings do.
    SaveSetting("Zerl", "Startup", "Device01", QStringLiteral("Demo ZT640,1,1,3,0,0,True,127.0.0.1,%1").arg(port));
    SaveSetting("Zerl", "Startup", "timeout", "500");
    Form1 &f = makeForm();
    ASSERT_TRUE(f.Form_Load(QStringList{}));
    commsState().ShowErrorPauseMs = 0;
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    resetProgressState();
    resetLinkHost();
    resetInstrumentState();
  }
  void click(const char *name) {
    MyButton *b = form->button(name);
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
  }
  void expectIdle() {
    EXPECT_FALSE(form->BusOperationRunning());
    EXPECT_TRUE(form->button("cmdReadInstrument")->isEnabled());
    EXPECT_TRUE(form->cbDevice()->isEnabled());
    EXPECT_FALSE(ProgressWindow().isVisible()) << "the progress window was left shown";
  }

  zerlsim::Simulator sim;
  quint16 port = 0;
  QTemporaryDir dir;
};

} // namespace

TEST_F(ReadSetInstrument, ReadThenSetFromTheMainWindow) {
  EXPECT_EQ(form->cbDevice()->itemText(0), "01: Demo ZT640");
  EXPECT_EQ(form->txtCurrentPort()->text(), QStringLiteral("127.0.0.1:%1").arg(port));

  const QString path = dir.filePath("bench.tav");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
  click("cmdReadInstrument");
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
  ASSERT_EQ(dialogs.count(DialogCall::Save), 1);
  const QByteArray data = readAll(path);
  EXPECT_TRUE(data.contains("\r\nC000a1b9600c\"Bench 1\"\r\n")) << data.toStdString();
  EXPECT_TRUE(data.contains("\r\nT008a30.0b3c\"Test 8\"\r\n"));
  EXPECT_TRUE(data.contains("\r\nS003a3b4c5\r\n"));
  // The last exchange was echoed in the main window.
  EXPECT_TRUE(form->txtTx()->text().startsWith("<EOT>01")) << form->txtTx()->text().toStdString();
  EXPECT_FALSE(form->txtRx()->text().isEmpty());
  expectIdle();

  // Change a test in the file and send it back.
  QByteArray changed = data;
  changed.replace("T003a17.5b3c\"Test 3\"", "T003a99.5b3c\"Oven\"");
  writeFile(path, changed);
  dialogs.calls.clear();
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
  click("cmdSetInstrument");
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
  ASSERT_EQ(dialogs.count(DialogCall::Open), 1);
  EXPECT_EQ(sim.storeEntry(1, "T003"), QByteArray("a99.5b3c\"Oven\""));
  expectIdle();
}

TEST_F(ReadSetInstrument, ConfigurationFileWithCapitalExtensionIsSentAsConfiguration) {
  const QString path = dir.filePath("BENCH.TAVC");
  writeFile(path, "; bench configuration\r\n[Config]\r\nC000a2b19200c\"Bench 2\"\r\n");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
  click("cmdSetInstrument");
  EXPECT_EQ(dialogs.messages(), QStringList{"Sent Successfully"});
  EXPECT_EQ(sim.storeEntry(1, "C000"), QByteArray("a2b19200c\"Bench 2\""));
  expectIdle();
}

TEST_F(ReadSetInstrument, DroppedDataFileIsSentAfterTheDropWithTheControlsDisabled) {
  const QString path = dir.filePath("drop.tav");
  writeFile(path, readAll(QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.tav"))
                      .replace("S002a2b3c4", "S002a7b7c7"));
  bool disabledDuringSend = false;
  sim.setMute(false);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(path)});
  QWidget *frame = form->findChild<QWidget *>("Frame1");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(frame, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(frame, &drop);
  EXPECT_EQ(sim.storeEntry(1, "S002"), QByteArray("a2b3c4")) << "the drop worked inside the drop event";
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] { disabledDuringSend |= form->BusOperationRunning(); });
  probe.start(1);
  EXPECT_TRUE(pumpUntil([&] { return sim.storeEntry(1, "S002") == "a7b7c7"; }, 10000));
  PumpEvents();
  EXPECT_TRUE(disabledDuringSend);
  EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(" | ").toStdString();
  expectIdle();
}

TEST_F(ReadSetInstrument, RemoteUserInterfaceChoosesThePanelByModelCode) {
  int opened62 = 0, opened64 = 0;
  bool busyInPanel = false;
  auto panel = [&](int &count) {
    return [&](QWidget *) -> QWidget * {
      ++count;
      auto *t = new FakeTool;
      t->onShow = [&](FakeTool *) {
        busyInPanel = appState().CommsBusy && !form->isVisible();
        appState().RemoteUiOpen = false;
      };
      return t;
    };
  };
  mainWindowState().tools.panel62x = panel(opened62);
  mainWindowState().tools.panel64x = panel(opened64);
  struct Case {
    const char *identity;
    int want62, want64;
    const char *message;
  };
  const Case cases[] = {
      {"a\"X62A\"b\"1.0\"", 1, 0, nullptr},
      {"a\"T64\"b\"1.0\"", 0, 1, nullptr},
      {"a\"Z31\"", 0, 1, nullptr},
      {"a\"ZT640\"b\"2.10\"", 0, 0,
       "Sorry but ZT640 does not have\r\nRemote User Interface support.\r\n\r\nTools -> Instrument "
       "Status Monitor may be helpful."},
      {"b\"2.10\"", 0, 0, "Sorry but Unknown Instrument does not have\r\nRemote User Interface support."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.identity);
    opened62 = opened64 = 0;
    busyInPanel = false;
    dialogs.calls.clear();
    sim.withInstrument(1, [&](zerlsim::Instrument &i) { i.identity = c.identity; });
    form->mnuRemoteUI_Click();
    EXPECT_EQ(opened62, c.want62);
    EXPECT_EQ(opened64, c.want64);
    if (c.message) {
      ASSERT_EQ(dialogs.messages().size(), 1);
      EXPECT_TRUE(dialogs.messages()[0].startsWith(QString::fromLatin1(c.message)));
      EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Exclamation);
    } else {
      EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join("|").toStdString();
      EXPECT_TRUE(busyInPanel) << "the panel ran without CommsBusy or beside the main window";
    }
    EXPECT_FALSE(appState().CommsBusy);
    EXPECT_TRUE(form->isVisible());
  }

  // A silent instrument: the comms box with OK alone, no panel, CommsBusy cleared; while the
  // identification waits for its reply no other bus button can start an exchange.
  dialogs.calls.clear();
  opened64 = 0;
  sim.setMute(true);
  bool readEnabledMeanwhile = true;
  QTimer::singleShot(50, [&] { readEnabledMeanwhile = form->button("cmdReadInstrument")->isEnabled(); });
  form->mnuRemoteUI_Click();
  EXPECT_FALSE(readEnabledMeanwhile);
  EXPECT_EQ(opened64, 0);
  ASSERT_EQ(dialogs.count(DialogCall::Message), 1);
  EXPECT_EQ(dialogs.calls[0].buttons, MsgButtons::Ok);
  EXPECT_FALSE(appState().CommsBusy);
  expectIdle();
}

TEST_F(ReadSetInstrument, RemoteUserInterfaceWarnsOfSlowSerialLinks) {
  int opened = 0;
  mainWindowState().tools.panel64x = [&](QWidget *) -> QWidget * {
    ++opened;
    auto *t = new FakeTool;
    t->onShow = [](FakeTool *) { appState().RemoteUiOpen = false; };
    return t;
  };
  sim.withInstrument(1, [](zerlsim::Instrument &i) { i.identity = "a\"T64\""; });
  const QString pty = sim.openPty();
  ASSERT_FALSE(pty.isEmpty());
  ASSERT_TRUE(SetComPortDevicePath(5, pty));
  DeviceConfig &d = Devices()[1];
  d = DeviceConfig{};
  d.Description = "Serial bench";
  d.ComPort = 5;
  struct Case {
    int baudIndex;
    std::deque<MsgResult> answers;
    int boxes;
    int opened;
  };
  // 4800 baud: refused; 19200: warned, OK opens and Cancel does not; 38400: no question.
  const Case cases[] = {{2, {}, 1, 0}, {4, {MsgResult::Ok}, 1, 1}, {4, {MsgResult::Cancel}, 1, 0}, {5, {}, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "baud index " << c.baudIndex);
    d.BaudIndex = qint16(c.baudIndex);
    form->cbDevice()->setCurrentIndex(0);
    form->cbDevice()->setCurrentIndex(1);
    opened = 0;
    dialogs.calls.clear();
    dialogs.messageAnswers = c.answers;
    form->mnuRemoteUI_Click();
    EXPECT_EQ(dialogs.count(DialogCall::Message), c.boxes) << dialogs.messages().join("|").toStdString();
    EXPECT_EQ(opened, c.opened);
    if (c.baudIndex == 2) {
      EXPECT_EQ(dialogs.messages().value(0), "Please use a higher Baud rate. The remote user interface will not "
                                             "work with the current settings.");
      EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Critical);
    }
    if (c.baudIndex == 4) {
      EXPECT_EQ(dialogs.messages().value(0), "Please use a higher Baud rate. Current settings will not perform well.");
      EXPECT_EQ(dialogs.calls[0].buttons, MsgButtons::OkCancel);
    }
    EXPECT_FALSE(appState().CommsBusy);
  }
}

// The main window in its three button modes after a real exchange (scripts/pictures.sh saves
// them as mainwindow-mode0.png, -mode1.png, -mode2.png).
TEST_F(ReadSetInstrument, ThreeButtonModesAfterARealExchange) {
  // As the program runs: the built tools wired.
  WireTools();
  form->updateToolAvailability();
  click("cmdInstrument");
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages()[0].startsWith("ZT640")) << dialogs.messages()[0].toStdString();
  for (int mode = 0; mode <= 2; ++mode) {
    appState().UserButtonMode = qint16(mode);
    form->Form_Resize();
    PumpEvents();
    const QImage img = form->grab().toImage();
    EXPECT_EQ(img.height(), form->height());
    zerl::test::savePicture(*form, QStringLiteral("mainwindow-mode%1.png").arg(mode));
  }
}

TEST_F(ReadSetInstrument, SetupClosesTheDeviceAndShowsTheDialogModallyBesideTheMainWindow) {
  WireTools();
  form->updateToolAvailability();
  click("cmdInstrument"); // opens the link to the instrument
  ASSERT_TRUE(pumpUntil([&] { return sim.tcpConnections() == 1; }, 3000));
  int connectionsInDialog = -1;
  QPoint dialogAt, expectedAt;
  // Looks for the shown dialog every 20 ms, acts once and closes it.
  QTimer finder;
  int looks = 0;
  QObject::connect(&finder, &QTimer::timeout, [&] {
    QDialog *dlg = nullptr;
    for (QDialog *d : form->findChildren<QDialog *>())
      if (d->isVisible() && d->isModal()) dlg = d;
    if (!dlg) {
      if (++looks > 250) {
        ADD_FAILURE() << "no modal dialog";
        finder.stop();
        QApplication::exit(1);
      }
      return;
    }
    finder.stop();
    pumpUntil([&] { return sim.tcpConnections() == 0; }, 3000);
    connectionsInDialog = sim.tcpConnections();
    dialogAt = dlg->pos();
    expectedAt = QPoint(form->x() + form->width() / 8, form->y() + form->height() / 8);
    Devices()[0].Description = "Renamed in setup";
    dlg->close();
  });
  finder.start(20);
  click("cmdSetup");
  EXPECT_EQ(connectionsInDialog, 0) << "the current device was not closed before the dialog";
  EXPECT_EQ(dialogAt, expectedAt);
  EXPECT_EQ(form->cbDevice()->itemText(0), "01: Renamed in setup");
  EXPECT_EQ(form->height(), twipsToPx(5695));
}

// A button, menu entry or drop delivered while another exchange waits for its reply (the
// status monitor's poll of a slow instrument beside the main window): nothing of it runs inside
// that wait, where its exchanges were refused and read as the running exchange's result, and
// a tool opened there held that exchange open for the tool's whole life. It runs once the
// exchange has ended and talks to the instrument as usual.
TEST_F(ReadSetInstrument, AnActionDeliveredInsideAnotherExchangesWaitRunsOnceItHasEnded) {
  const QString readPath = dir.filePath("nested.tav");
  const QString configPath = dir.filePath("nested.tavc");
  writeFile(configPath, "[Config]\r\nC000a2b19200c\"Bench 2\"\r\n");
  const QString dropPath = dir.filePath("drop.tav");
  writeFile(dropPath, readAll(QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.tav"))
                          .replace("S002a2b3c4", "S002a7b7c7"));
  int toolsOpened = 0;
  bool toolOpenedInsideAWait = false;
  auto tool = [&](bool remoteUi, bool hideItself) {
    return [&, remoteUi, hideItself](QWidget *) -> QWidget * {
      ++toolsOpened;
      auto *t = new FakeTool;
      t->onShow = [&, remoteUi, hideItself](FakeTool *shown) {
        toolOpenedInsideAWait |= commsState().ExchangeActive;
        (remoteUi ? appState().RemoteUiOpen : appState().ChildFormOpen) = false;
        if (hideItself) QTimer::singleShot(0, shown, &QWidget::hide);
      };
      return t;
    };
  };
  ToolOpeners &tools = mainWindowState().tools;
  tools.panel64x = tool(true, false);
  tools.scriptTool = tool(false, false);
  tools.dataLogger = tool(false, false);
  tools.sendMulti = tool(false, false);
  tools.recordDownload = tool(false, true);
  form->updateToolAvailability();

  struct Case {
    const char *name;
    std::function<void()> act;
    std::function<bool()> done;
  };
  const Case cases[] = {
      {"Read Instrument",
       [&] {
         dialogs.fileAnswers.push_back(ScriptedDialogs::accept(readPath));
         click("cmdReadInstrument");
       },
       [&] { return readAll(readPath).contains("\r\nT008a30.0b3c\"Test 8\"\r\n"); }},
      {"Set Instrument with a configuration file",
       [&] {
         dialogs.fileAnswers.push_back(ScriptedDialogs::accept(configPath));
         click("cmdSetInstrument");
       },
       [&] { return dialogs.messages() == QStringList{"Sent Successfully"} && sim.storeEntry(1, "C000") == "a2b19200c\"Bench 2\""; }},
      {"Instrument information", [&] { click("cmdInstrument"); },
       [&] { return dialogs.messages().size() == 1 && dialogs.messages()[0].startsWith("ZT640"); }},
      {"dropped data file", [&] { form->handleDrop(dropPath); },
       [&] { return sim.storeEntry(1, "S002") == "a7b7c7"; }},
      {"Script Tool", [&] { form->mnuScript_Click(); }, [&] { return toolsOpened == 1 && form->isVisible(); }},
      {"Data Logger", [&] { click("cmdDlog"); }, [&] { return toolsOpened == 1 && form->isVisible(); }},
      {"record download", [&] { click("cmd64xLog"); }, [&] { return toolsOpened == 1 && form->isVisible(); }},
      {"multi-instrument sender", [&] { form->mnuSetupMulti_Click(); },
       [&] { return toolsOpened == 1 && form->isVisible(); }},
      {"Remote User Interface",
       [&] {
         sim.withInstrument(1, [](zerlsim::Instrument &i) { i.identity = "a\"T64\""; });
         form->mnuRemoteUI_Click();
       },
       [&] { return toolsOpened == 1 && form->isVisible(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dialogs.calls.clear();
    toolsOpened = 0;
    toolOpenedInsideAWait = false;
    sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "D000", -1, 250));
    bool deliveredInside = false, doneInside = true;
    QTimer::singleShot(60, form.get(), [&] {
      deliveredInside = commsState().ExchangeActive;
      c.act();
      doneInside = c.done() || toolsOpened > 0 || !dialogs.calls.isEmpty();
    });
    commsState().CommandText = QStringLiteral("D000\x05");
    const qint32 result = ZerlTransact(0);
    ASSERT_TRUE(deliveredInside);
    EXPECT_FALSE(doneInside);
    EXPECT_EQ(result, CommsOk);
    EXPECT_EQ(commsState().ReplyText, QStringLiteral("a123b45"));
    EXPECT_TRUE(pumpUntil(c.done, 10000)) << dialogs.messages().join(" | ").toStdString();
    EXPECT_FALSE(toolOpenedInsideAWait);
    pumpFor(20);
    expectIdle();
  }
}

// Another device chosen in the list while another exchange waits for its reply (the status
// monitor's poll beside the main window): the choice is shown at once, but the device in use is
// changed, and its link closed, only once that exchange has ended, so the exchange gets its own
// reply instead of losing its link halfway.
TEST_F(ReadSetInstrument, ADeviceChosenInsideAnotherExchangesWaitTakesEffectOnceItHasEnded) {
  sim.clearRecord();
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "D000", -1, 250));
  bool deliveredInside = false;
  qint16 deviceInside = -1;
  QTimer::singleShot(60, form.get(), [&] {
    deliveredInside = commsState().ExchangeActive;
    form->cbDevice()->setCurrentIndex(1);
    form->cbDevice()->setCurrentIndex(2); // a second choice before the first took effect
    deviceInside = CurrentDevice();
  });
  commsState().CommandText = QStringLiteral("D000\x05");
  const qint32 result = ZerlTransact(0);
  ASSERT_TRUE(deliveredInside);
  EXPECT_EQ(deviceInside, 0);
  EXPECT_EQ(result, CommsOk);
  EXPECT_EQ(commsState().ReplyText, QStringLiteral("a123b45"));
  EXPECT_EQ(sim.frames().size(), 1) << "the exchange lost its link and tried again";
  EXPECT_TRUE(pumpUntil([] { return CurrentDevice() == 2; }, 5000));
  EXPECT_EQ(form->cbDevice()->currentIndex(), 2);
  EXPECT_EQ(setting("CurrentDevice"), QStringLiteral("2"));
  EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.messages().join(" | ").toStdString();
  expectIdle();
}
