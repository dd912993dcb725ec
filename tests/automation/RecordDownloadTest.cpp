// The record download window against a simulated instrument with a record store on 127.0.0.1:
// status texts, the download into a file, the recount, failures, the erase and its checks.
#include "Pictures.h"
#include "automation/frm64xLog.h"
#include "common/AppState.h"
#include "common/Utilities.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "platform/Pump.h"
#include "config/DeviceTable.h"
#include "platform/SettingsStore.h"
#include "ScriptedDialogs.h"
#include "Simulator.h"
#include "TempConfig.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace zerl;
using zerl::test::DialogCall;
using zerl::test::ScriptedDialogs;

namespace {

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RecordDownloadSim : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetDeviceState();
    resetCommsState();
    resetLinkHost();
    commsState().ShowErrorPauseMs = 0;
    commsState().CommsTimeoutMs = 300;
    commsState().ConfiguredRetries = 2;
    commsState().ActiveRetries = 2;
    linkHost().setEchoBoxes(&echo);
    zerlsim::Instrument inst;
    inst.busId = 4;
    inst.identity = "a\"ZT640\"";
    inst.recordStore.present = true;
    inst.recordStore.records = {"1,2.5,\"a,b\"", "2,3.5,x", "3,4.5,y"};
    sim.addInstrument(inst);
    for (int i = 0; i < kDeviceCount; ++i) Devices()[size_t(i)].Description = QStringLiteral("Device %1").arg(i + 1);
    DeviceConfig &d = Devices()[2];
    d.Description = QStringLiteral("Oven logger");
    d.UseTcp = true;
    d.IpAddress = QStringLiteral("127.0.0.1");
    d.TcpPort = sim.listenTcp(0);
    d.BusId = 4;
    CurrentDevice() = 2;
  }
  void TearDown() override { resetLinkHost(); }

  void store(const std::function<void(zerlsim::Instrument::RecordStore &)> &fn) {
    sim.withInstrument(4, [&](zerlsim::Instrument &i) { fn(i.recordStore); });
  }
  QStringList commands() const {
    QStringList out;
    for (const zerlsim::FrameRecord &f : sim.frames()) out << QString::fromLatin1(f.command.chopped(1));
    return out;
  }
  QString file(const char *name) const { return dir.filePath(QLatin1String(name)); }

  zerl::test::TempConfig config;
  ScriptedDialogs dialogs;
  MemoryEchoBoxes echo;
  QTemporaryDir dir;
  zerlsim::Simulator sim;
};

} // namespace

TEST_F(RecordDownloadSim, OpeningListsTheDevicesAndStatusTellsHowFull) {
  frm64xLog w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Remote Data Logger v") + GetVersionString());
  ASSERT_EQ(w.cbDevice()->count(), 32);
  EXPECT_EQ(w.cbDevice()->itemText(2), "03: Oven logger");
  EXPECT_EQ(w.cbDevice()->currentIndex(), 2);
  struct Case {
    const char *b, *c;
    const char *text;
  };
  for (const Case &c : {Case{"0", "100.0", "Datalogger Is nearly 100.0% full\r\nand contains 3 records."},
                        Case{"1", "100.0", "Datalogger Is 100.0% full\r\nand contains 3 records."},
                        Case{"x", "100.0", "Datalogger Is 100.0% full\r\nand contains 3 records."},
                        Case{"0", "99.5", "Datalogger Is 99.5% full\r\nand contains 3 records."}}) {
    store([&](zerlsim::Instrument::RecordStore &r) {
      r.nearlyFull = c.b;
      r.percent = c.c;
    });
    dialogs.calls.clear();
    w.cmdInfo()->click();
    ASSERT_EQ(dialogs.messages(), QStringList{QLatin1String(c.text)});
    EXPECT_EQ(dialogs.calls.last().icon, MsgIcon::Information);
  }
}

TEST_F(RecordDownloadSim, WithoutADataLoggerEveryActionSaysSo) {
  sim.withInstrument(4, [](zerlsim::Instrument &i) {
    i.recordStore.present = false;
    i.setEntry("M007", "a0XXb0c0d0");
  });
  frm64xLog w;
  w.ShowLoggerStatus();
  w.DownloadLoggerRecords();
  w.EraseLoggerData();
  EXPECT_EQ(dialogs.messages(), QStringList(3, QStringLiteral("Error, this instrument does not have a data logger")));
  for (const DialogCall &c : dialogs.calls) EXPECT_EQ(c.icon, MsgIcon::Critical);
  EXPECT_EQ(commands(), QStringList(3, QStringLiteral("M007")));
}

TEST_F(RecordDownloadSim, DownloadWritesEveryRecordIncludingOnesStoredMeanwhile) {
  appState().CsvListSeparator = QStringLiteral(";");
  appState().CsvDecimalSymbol = QStringLiteral(",");
  store([](zerlsim::Instrument::RecordStore &r) { r.addOnRecount = {"4,5.5,z"}; });
  frm64xLog w;
  w.show();
  sim.clearRecord();
  QList<int> retriesDuring;
  bool formBusy = false;
  const auto progressHook = w.download().setProgress;
  w.download().setProgress = [&](int max, int value) {
    progressHook(max, value);
    retriesDuring << commsState().ActiveRetries;
    formBusy = !w.cmdInfo()->isEnabled() && w.cmdExit()->isEnabled() && w.cbDevice()->isHidden() &&
               !w.ProgressBar1()->isHidden();
  };
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(file("records.csv")));
  dialogs.messageAnswers.push_back(MsgResult::No); // keep the records in the instrument
  w.cmdDnload()->click();
  EXPECT_EQ(readAll(file("records.csv")), QByteArray("1;2,5;\"a,b\"\r\n2;3,5;x\r\n3;4,5;y\r\n4;5,5;z\r\n"));
  ASSERT_EQ(dialogs.count(DialogCall::Save), 1);
  const FileDialogRequest &r = dialogs.calls[0].request;
  EXPECT_EQ(r.title, "Save As");
  EXPECT_EQ(r.defaultExt, "csv");
  EXPECT_TRUE(r.fileName.isEmpty());
  EXPECT_TRUE(r.overwritePrompt);
  EXPECT_EQ(GetSetting("Zerl", "Datalog", "Log Path"), dir.path());
  ASSERT_EQ(dialogs.messages(), QStringList{"Download completed sucessfully.\r\nDo you want to delete the data from the instrument now"});
  EXPECT_TRUE(dialogs.calls.last().cautious);
  EXPECT_EQ(commands(), QStringList({"M007", "M007", "U001", "U001", "U001", "M008", "U001", "M008", "M007", "M007"}));
  EXPECT_TRUE(formBusy);
  EXPECT_GE(retriesDuring.size(), 5);
  for (int n : retriesDuring) EXPECT_EQ(n, 0);
  EXPECT_EQ(commsState().ActiveRetries, 2);
  EXPECT_FALSE(w.cbDevice()->isHidden());
  EXPECT_TRUE(w.ProgressBar1()->isHidden());
  EXPECT_TRUE(w.cmdInfo()->isEnabled());
}

TEST_F(RecordDownloadSim, AfterTheDownloadYesErasesTheStore) {
  frm64xLog w;
  sim.clearRecord();
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(file("records.csv")));
  dialogs.messageAnswers = {MsgResult::Yes, MsgResult::Yes}; // delete now; are you sure
  w.DownloadLoggerRecords();
  EXPECT_EQ(dialogs.messages(),
            QStringList({"Download completed sucessfully.\r\nDo you want to delete the data from the instrument now",
                         "This will erase all logged data from the instrument.\r\nAre you sure ?",
                         "Datalogger Is 12.5% full\r\nand contains 0 records."}));
  EXPECT_TRUE(commands().contains("J001"));
  EXPECT_EQ(commands().last(), "M007");
  int records = -1;
  store([&](zerlsim::Instrument::RecordStore &r) { records = int(r.records.size()); });
  EXPECT_EQ(records, 0);
}

TEST_F(RecordDownloadSim, AFailedRecordStopsAndKeepsWhatWasWritten) {
  frm64xLog w;
  const auto progressHook = w.download().setProgress;
  w.download().setProgress = [&](int max, int value) {
    progressHook(max, value);
    if (value == 3) sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::Silence, 0, "U001"));
  };
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(file("part.csv")));
  w.DownloadLoggerRecords();
  EXPECT_EQ(readAll(file("part.csv")), QByteArray("1,2.5,\"a,b\"\r\n2,3.5,x\r\n"));
  EXPECT_EQ(dialogs.messages(), QStringList{"Error : Time out\r\nFailed To Download"});
  EXPECT_EQ(dialogs.calls.last().icon, MsgIcon::Critical);
  // No retries during the download: one try of the silent record only.
  int tries = 0;
  for (const QString &c : commands()) tries += c == "U001";
  EXPECT_EQ(tries, 3);
  EXPECT_EQ(commsState().ActiveRetries, 2);
}

TEST_F(RecordDownloadSim, ClosingDuringTheDownloadStopsItAndTheWindowStays) {
  frm64xLog w;
  w.show();
  bool closed = true;
  const auto progressHook = w.download().setProgress;
  w.download().setProgress = [&](int max, int value) {
    progressHook(max, value);
    if (value == 2) closed = w.close();
  };
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(file("part.csv")));
  appState().ChildFormOpen = true;
  w.DownloadLoggerRecords();
  EXPECT_FALSE(closed);
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(appState().ChildFormOpen);
  EXPECT_EQ(readAll(file("part.csv")), QByteArray("1,2.5,\"a,b\"\r\n"));
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages()[0].endsWith("\r\nFailed To Download"));
  // Idle again: Exit only hides the window; closing it hands back to the main window.
  w.cmdExit()->click();
  EXPECT_FALSE(w.isVisible());
  w.show();
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(appState().ChildFormOpen);
}

TEST_F(RecordDownloadSim, NothingIsDownloadedWithoutRecordsStandbyOrAFile) {
  frm64xLog w;
  // Nothing stored.
  store([](zerlsim::Instrument::RecordStore &r) { r.records.clear(); });
  w.DownloadLoggerRecords();
  EXPECT_EQ(dialogs.messages(), QStringList{"There is nothing to download"});
  EXPECT_EQ(dialogs.calls.last().icon, MsgIcon::Exclamation);
  // Read only at standby, and the instrument leaves standby between the two reads.
  store([](zerlsim::Instrument::RecordStore &r) {
    r.records = {"1", "2"};
    r.kind = "3";
    r.standbyAnswers = {true, true, false};
  });
  dialogs.calls.clear();
  w.DownloadLoggerRecords();
  EXPECT_EQ(dialogs.messages(), QStringList{"The instrument must be at standby."});
  EXPECT_EQ(dialogs.count(DialogCall::Save), 0);
  // At standby in both reads: the save dialog, cancelled: no file, no message.
  store([](zerlsim::Instrument::RecordStore &r) { r.standbyAnswers.clear(); });
  dialogs.calls.clear();
  sim.clearRecord();
  w.DownloadLoggerRecords();
  EXPECT_EQ(dialogs.count(DialogCall::Save), 1);
  EXPECT_EQ(dialogs.count(DialogCall::Message), 0);
  EXPECT_FALSE(commands().contains("U001"));
  EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(w.cmdDnload()->isEnabled());
  EXPECT_FALSE(w.cbDevice()->isHidden());
  // A file that cannot be made: the system's reason, and nothing is read from the instrument.
  for (const char *name : {"no/such/folder/records.csv", "fifo"}) {
    SCOPED_TRACE(name);
    const QString path = file(name);
    if (QLatin1String(name) == QLatin1String("fifo")) {
      ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    dialogs.calls.clear();
    sim.clearRecord();
    dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
    w.DownloadLoggerRecords();
    EXPECT_EQ(dialogs.messages(), QStringList{QLatin1String(name) == QLatin1String("fifo")
                                                  ? QStringLiteral("Cannot write ") + path +
                                                        QStringLiteral(": it is not a regular file.")
                                                  : QStringLiteral("No such file or directory")});
    EXPECT_EQ(dialogs.calls.last().icon, MsgIcon::Critical);
    EXPECT_FALSE(commands().contains("U001"));
    EXPECT_TRUE(w.cmdDnload()->isEnabled());
  }
}

TEST_F(RecordDownloadSim, EraseChecksTheLoggerKindAndAsksFirst) {
  store([](zerlsim::Instrument::RecordStore &r) { r.kind = "2"; });
  frm64xLog w;
  sim.clearRecord();
  w.cmdDelete()->click();
  EXPECT_EQ(dialogs.messages(),
            QStringList{"Sorry, this is not supported by the enhanced data logger that is fitted in this instrument."});
  EXPECT_FALSE(commands().contains("J001"));
  store([](zerlsim::Instrument::RecordStore &r) { r.kind = "1"; });
  dialogs.calls.clear();
  dialogs.messageAnswers.push_back(MsgResult::No);
  w.cmdDelete()->click();
  ASSERT_EQ(dialogs.messages(), QStringList{"This will erase all logged data from the instrument.\r\nAre you sure ?"});
  EXPECT_TRUE(dialogs.calls.last().cautious);
  EXPECT_EQ(dialogs.calls.last().icon, MsgIcon::Exclamation);
  EXPECT_FALSE(commands().contains("J001"));
}

TEST_F(RecordDownloadSim, ChoosingADeviceMakesItCurrent) {
  frm64xLog w;
  w.cbDevice()->setCurrentIndex(5);
  EXPECT_EQ(CurrentDevice(), 5);
  int shown = 0;
  w.showSetupDialog = [&](QWidget *) {
    ++shown;
    Devices()[1].Description = QStringLiteral("Renamed");
    CurrentDevice() = 1;
  };
  w.cmdComSettings()->click();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(w.cbDevice()->currentIndex(), 1);
  EXPECT_EQ(w.cbDevice()->itemText(1), "02: Renamed");
}

class PicturesRecordDownload : public RecordDownloadSim {};

TEST_F(PicturesRecordDownload, Picture) {
  frm64xLog w;
  w.show();
  zerl::test::savePicture(w, QStringLiteral("frm64xLog.png"));
  // And as it looks while downloading.
  w.download().setDownloadForm(true);
  w.download().setProgress(10, 4);
  zerl::test::savePicture(w, QStringLiteral("frm64xLog-downloading.png"));
  w.download().setDownloadForm(false);
}

// Info clicked while another exchange waits for its reply (the status monitor's poll beside the
// window): asked once that exchange has ended, with the logger's own answer.
TEST_F(RecordDownloadSim, InfoDeliveredInsideAnotherExchangesWaitAsksOnceItHasEnded) {
  frm64xLog w;
  w.show();
  commsState().CommsTimeoutMs = 2000;
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "I000", -1, 250));
  sim.clearRecord();
  bool deliveredInside = false, askedInside = true;
  QTimer::singleShot(60, &w, [&] {
    deliveredInside = commsState().ExchangeActive;
    w.cmdInfo()->click();
    askedInside = !dialogs.calls.isEmpty() || commands().size() > 1;
  });
  commsState().CommandText = QStringLiteral("I000\x05");
  EXPECT_EQ(ZerlTransact(2), CommsOk);
  ASSERT_TRUE(deliveredInside);
  EXPECT_FALSE(askedInside);
  EXPECT_EQ(commsState().ReplyText, QStringLiteral("a\"ZT640\""));
  EXPECT_TRUE(pumpUntil([&] { return !dialogs.calls.isEmpty(); }, 10000));
  ASSERT_EQ(dialogs.messages().size(), 1);
  EXPECT_TRUE(dialogs.messages()[0].endsWith("% full\r\nand contains 3 records.")) << dialogs.messages()[0].toStdString();
  w.hide();
}

// Another device chosen in the window's list while another exchange waits for its reply: the
// device in use, and its link, change once that exchange has ended, so the exchange keeps its
// link and gets its answer at the first try.
TEST_F(RecordDownloadSim, ADeviceChosenInsideAnotherExchangesWaitTakesEffectOnceItHasEnded) {
  frm64xLog w;
  w.show();
  commsState().CommsTimeoutMs = 500;
  sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 1, "I000", -1, 250));
  sim.clearRecord();
  bool deliveredInside = false;
  qint16 deviceInside = -1;
  QTimer::singleShot(60, &w, [&] {
    deliveredInside = commsState().ExchangeActive;
    w.cbDevice()->setCurrentIndex(5);
    deviceInside = CurrentDevice();
  });
  commsState().CommandText = QStringLiteral("I000\x05");
  EXPECT_EQ(ZerlTransact(2), CommsOk);
  ASSERT_TRUE(deliveredInside);
  EXPECT_EQ(deviceInside, 2);
  EXPECT_EQ(commands(), QStringList{QStringLiteral("I000")}) << "the exchange lost its link and tried again";
  EXPECT_TRUE(pumpUntil([] { return CurrentDevice() == 5; }, 5000));
  EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.messages().join(" | ").toStdString();
  w.hide();
}
