// Read Instrument and Set Instrument against simulated instruments on 127.0.0.1.
#include "common/AppState.h"
#include "common/DataTab.h"
#include "common/frmProgress.h"
#include "comms/CommsState.h"
#include "comms/FileTransfer.h"
#include "comms/Identification.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/clsIni.h"
#include "platform/InputFiles.h"
#include "config/DeviceTable.h"
#include "platform/ComMap.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"
#include "ScriptedDialogs.h"
#include "Simulator.h"
#include "TempConfig.h"

#include <QDir>
#include <QElapsedTimer>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace zerl;
using zerl::test::DialogCall;
using zerl::test::ScriptedDialogs;

namespace {

const QByteArray kIdentityA = "a\"ZT660\"b\"3.02\"c5150d2e1t4s2";

// Instrument A's store, in the order Read Instrument queries it (X000 is absent: optional).
const QList<QByteArray> kStoreA = {
    "A000a1b9600c\"Bench A\"", "R000a-10.0b150.0c1",   "L001a1b2",
    "L002a2b4",                "L003a3b6",             "D001a123b45",
    "D002a67b89",              "P000a4.0b20.0",        "B001a12.5b3c\"Test 1\"",
    "B002a15.0b3c\"Test 2\"",  "B003a17.5b3c\"Test 3\"", "B004a20.0b3c\"Test 4\"",
    "C001a1b2c3",              "C002a2b3c4"};

// Instrument B: the same type and heads, other values.
const QList<QByteArray> kStoreB = {
    "A000a2b19200c\"Bench B\"", "R000a0.0b100.0c2", "L001a9b9",  "L002a9b9",
    "L003a9b9",                 "D001a1b1",         "D002a2b2",  "P000a0.0b10.0",
    "B001a1.0b1c\"B1\"",        "B002a1.0b1c\"B2\"", "B003a1.0b1c\"B3\"", "B004a1.0b1c\"B4\"",
    "C001a9b9c9",               "C002a9b9c9"};

zerlsim::Instrument instrument(int busId, const QByteArray &identity,
                               const QList<QByteArray> &lines) {
  zerlsim::Instrument inst;
  inst.busId = busId;
  inst.identity = identity;
  for (const QByteArray &l : lines) inst.setEntry(l.left(4), l.mid(4));
  return inst;
}

QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The commands an instrument received, without ENQ/ETX, ENQ queries marked with "?".
QStringList commands(const zerlsim::Simulator &sim) {
  QStringList out;
  for (const zerlsim::FrameRecord &f : sim.frames()) {
    QByteArray c = f.command;
    const bool query = c.endsWith('\x05');
    c.chop(1);
    out << QString::fromLatin1(c) + (query ? QStringLiteral("?") : QString());
  }
  return out;
}

class FileTransfer : public ::testing::Test {
protected:
  void SetUp() override {
    resetAppState();
    resetDeviceState();
    resetCommsState();
    resetLinkHost();
    resetInstrumentState();
    resetDataTabs();
    resetProgressState();
    commsState().ShowErrorPauseMs = 0;
    // Generous: a retry after a time-out sends a line twice, and the tests count the lines an
    // instrument received. A test that wants a time-out sets a short one.
    commsState().CommsTimeoutMs = 3000;
    commsState().TcpConnectTimeoutMs = 3000;
    linkHost().setEchoBoxes(&echo);
    instrumentState().ZerlIniPath = QStringLiteral(ZERL_BUILD_DIR "/zerl.ini");
    simA.addInstrument(instrument(1, kIdentityA, kStoreA));
    simB.addInstrument(instrument(1, kIdentityA, kStoreB));
    tcpDevice(0, simA.listenTcp(0));
    tcpDevice(1, simB.listenTcp(0));
    CurrentDevice() = 0;
  }
  void TearDown() override {
    resetLinkHost();
    resetProgressState();
    resetDataTabs();
    resetInstrumentState();
  }

  void tcpDevice(int index, quint16 port) {
    ASSERT_NE(port, 0);
    DeviceConfig &d = Devices()[index];
    d.UseTcp = true;
    d.IpAddress = QStringLiteral("127.0.0.1");
    d.TcpPort = port;
    d.BusId = 1;
  }

  // Reads instrument A with the save dialog answering `path`.
  void readA(const QString &path) {
    dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
    CurrentDevice() = 0;
    SaveInstrumentToFile();
  }

  QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

  // Reads A into a file, checks it against the fixture, sets B from it and checks B's store.
  void readAThenSetB();

  zerl::test::TempConfig config;
  ScriptedDialogs dialogs;
  MemoryEchoBoxes echo;
  QTemporaryDir dir;
  zerlsim::Simulator simA, simB;
};

} // namespace

void FileTransfer::readAThenSetB() {
  const QString path = file("a.tav");
  readA(path);
  EXPECT_EQ(dialogs.count(DialogCall::Message), 0) << dialogs.messages().join(" | ").toStdString();
  ASSERT_EQ(dialogs.count(DialogCall::Save), 1);
  const FileDialogRequest &save = dialogs.calls.last().request;
  EXPECT_EQ(save.title, QStringLiteral("Save As"));
  EXPECT_EQ(save.filter, QString::fromLatin1(kSaveDataFilter));
  EXPECT_EQ(save.defaultExt, QStringLiteral("tav"));
  EXPECT_TRUE(save.overwritePrompt);

  // Byte for byte as the fixture, apart from the date and time of the first line.
  QList<QByteArray> got = readAll(path).split('\n');
  QList<QByteArray> want = readAll(QStringLiteral(ZERL_FIXTURES_DIR "/files/zt660-read.tav")).split('\n');
  ASSERT_EQ(got.size(), want.size());
  EXPECT_TRUE(got[0].startsWith("[Comment]=")) << got[0].toStdString();
  EXPECT_TRUE(got[0].endsWith('\r'));
  got.removeFirst();
  want.removeFirst();
  EXPECT_EQ(got, want);
  EXPECT_EQ(GetSetting(QStringLiteral("Zerl"), QStringLiteral("Startup"), QStringLiteral("Data Path")),
            QFileInfo(path).absolutePath());
  // The optional block was asked once, without retries.
  EXPECT_EQ(commands(simA).count(QStringLiteral("X000?")), 1);

  // Now B from that file: every data line, in the file's order, after the identity query.
  CurrentDevice() = 1;
  dialogs.calls.clear();
  EXPECT_TRUE(SetInstrumentFromFile(path));
  EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.messages().join(" | ").toStdString();
  QStringList expected = {QStringLiteral("I000?")};
  for (const QByteArray &l : kStoreA)
    if (!l.startsWith('D')) expected << QString::fromLatin1(l);
  EXPECT_EQ(commands(simB), expected);
  for (const QByteArray &l : kStoreA) {
    const QByteArray head = l.left(4);
    const QByteArray want = l.startsWith('D') ? kStoreB[kStoreA.indexOf(l)].mid(4) : l.mid(4);
    EXPECT_EQ(simB.storeEntry(1, head), want) << head.toStdString();
  }
  PumpEvents();
  EXPECT_TRUE(ProgressWindow().isVisible()); // the main window hides it afterwards
  EXPECT_EQ(ProgressWindow().windowTitle(), QStringLiteral("Setting"));
  EXPECT_EQ(ProgressWindow().ProgressBar1->value(), ProgressWindow().ProgressBar1->maximum());
}

TEST_F(FileTransfer, ReadOneInstrumentAndSetAnotherFromTheFile) { readAThenSetB(); }

// The same over serial lines: two pseudo-terminals that take their wire time at 115200 baud, so
// every reply arrives character by character as from a real port.
TEST_F(FileTransfer, ReadAndSetOverThrottledSerialLines) {
  int com = 1;
  for (zerlsim::Simulator *sim : {&simA, &simB}) {
    const QString pty = sim->openPty();
    ASSERT_FALSE(pty.isEmpty());
    sim->setThrottle(true, 10);
    SetComPortDevicePath(com, pty);
    DeviceConfig &d = Devices()[com - 1];
    d.UseTcp = false;
    d.ComPort = qint16(com);
    d.BaudIndex = 7; // 115200
    d.DataParityIndex = 0;
    ++com;
  }
  readAThenSetB();
  for (zerlsim::Simulator *sim : {&simA, &simB})
    for (const zerlsim::FrameRecord &f : sim->frames())
      EXPECT_TRUE(f.transport.startsWith(QStringLiteral("pty:"))) << f.transport.toStdString();
}

TEST_F(FileTransfer, InstrumentInfoOfTodaysAndOlderIdentities) {
  const QString text = QStringLiteral(
      "ZT660, 2 Sequences, 4 Tests, Thermocouple K, 4-20mA\r\nGUI: 3.02\r\nSerial No: 5150");
  ShowInstrumentInfo();
  // Older firmware pads the unquoted model to a fixed width; the padding stays in the model.
  simA.withInstrument(1, [](zerlsim::Instrument &i) { i.legacyIdentity = true; });
  ShowInstrumentInfo();
  QString legacy = text;
  legacy.replace(QStringLiteral("ZT660,"), QStringLiteral("ZT660  ,"));
  ASSERT_EQ(dialogs.messages(), (QStringList{text, legacy}));
  EXPECT_EQ(instrumentState().InstrumentSection, QStringLiteral("ZT66"));
  EXPECT_EQ(dialogs.calls[0].title, QStringLiteral("Instrument Info"));
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::None);

  // An identity with a line break could never stand as the identity line of a data file.
  dialogs.calls.clear();
  simA.withInstrument(1, [](zerlsim::Instrument &i) {
    i.legacyIdentity = false;
    i.identity = "a\"ZT660\"\r\nt4";
  });
  ShowInstrumentInfo();
  EXPECT_EQ(dialogs.messages(),
            QStringList{QStringLiteral("The instrument's identity reply is not valid.")});
  EXPECT_TRUE(instrumentState().InstrumentIdentity.isEmpty());

  // A silent instrument: the comms box, and no info box.
  dialogs.calls.clear();
  commsState().CommsTimeoutMs = 300;
  simA.setMute(true);
  ShowInstrumentInfo();
  ASSERT_EQ(dialogs.count(DialogCall::Message), 1);
  EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Comms timed out")));
  EXPECT_TRUE(instrumentState().InstrumentIdentity.isEmpty());
}

TEST_F(FileTransfer, AMismatchIsShownAndCancelSendsNothing) {
  const QString path = file("a.tav");
  readA(path);
  struct Case {
    QByteArray identityB;
    QString text;
  } cases[] = {
      {"a\"ZT660\"b\"3.02\"c77d1e1t4s2",
       QStringLiteral("Version mismatch - the data may not be compatible.\r\n\r\n"
                      "Instrument: PT100  ---  File: Thermocouple K\r\n"
                      "\r\nClick OK to continue anyway, or Cancel to abort.\r\n")},
      {"a\"ZT650\"c77d2",
       QStringLiteral("Version mismatch - the data may not be compatible.\r\n\r\n"
                      "Instrument: ZT650  ---  File: ZT660\r\n"
                      "Instrument: Unknown  ---  File: 4-20mA\r\n"
                      "\r\nClick OK to continue anyway, or Cancel to abort.\r\n")},
  };
  CurrentDevice() = 1;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.identityB.toStdString());
    simB.withInstrument(1, [&](zerlsim::Instrument &i) { i.identity = c.identityB; });
    simB.clearRecord();
    dialogs.calls.clear();
    dialogs.messageAnswers = {MsgResult::Cancel};
    EXPECT_FALSE(SetInstrumentFromFile(path));
    ASSERT_EQ(dialogs.messages(), QStringList{c.text});
    EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(dialogs.calls[0].buttons, MsgButtons::OkCancel);
    EXPECT_TRUE(dialogs.calls[0].cautious);
    EXPECT_EQ(commands(simB), QStringList{QStringLiteral("I000?")});
  }
  // Confirmed with OK, the file is sent in full.
  dialogs.calls.clear();
  simB.clearRecord();
  EXPECT_TRUE(SetInstrumentFromFile(path));
  EXPECT_EQ(commands(simB).size(), 1 + kStoreA.size() - 2);
}

TEST_F(FileTransfer, TestAndSequenceBlocksAreCutToTheInstrumentsCounts) {
  const QString path = file("many.tav");
  writeFile(path, "B001a1\r\nI000a\"ZT660\"b\"3.02\"c5150d2e1t4s2\r\n"
                  "B001a1\r\nB002a2\r\nB003a3\r\nB004a4\r\nB005a5\r\nB006a6\r\n"
                  "C001a1\r\nC002a2\r\nC003a3\r\nA000a7\r\n");
  CurrentDevice() = 1;
  EXPECT_TRUE(SetInstrumentFromFile(path));
  EXPECT_EQ(dialogs.messages(),
            (QStringList{QStringLiteral("File contains too many Tests.\rInstrument: 4  ---  File: 6"),
                         QStringLiteral("File contains too many Sequences.\rInstrument: 2  ---  File: 3")}));
  EXPECT_TRUE(dialogs.calls[0].cautious && dialogs.calls[1].cautious);
  // The line before the identity is never sent; blocks go in order of first appearance.
  EXPECT_EQ(commands(simB),
            (QStringList{"I000?", "B001a1", "B002a2", "B003a3", "B004a4", "C001a1", "C002a2",
                         "A000a7"}));

  // A Cancel in the first box cancels, though the last box is answered OK.
  for (auto answers : {std::deque<MsgResult>{MsgResult::Cancel, MsgResult::Ok},
                       std::deque<MsgResult>{MsgResult::Ok, MsgResult::Cancel}}) {
    simB.clearRecord();
    dialogs.messageAnswers = answers;
    EXPECT_FALSE(SetInstrumentFromFile(path));
    EXPECT_EQ(commands(simB), QStringList{QStringLiteral("I000?")});
  }
}

TEST_F(FileTransfer, AFileWithoutIdentityIsRefused) {
  const QString path = file("noid.tav");
  writeFile(path, "[Comment]=x\r\n;Zerl v3.1.27\r\nI000a\r\nA000a1\r\nB001a1\r\n");
  CurrentDevice() = 1;
  EXPECT_FALSE(SetInstrumentFromFile(path));
  ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("Invalid Data File")});
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::None);
  EXPECT_TRUE(simB.frames().isEmpty());

  dialogs.calls.clear();
  EXPECT_FALSE(SetInstrumentFromFile(file("missing.tav")));
  ASSERT_EQ(dialogs.count(DialogCall::Message), 1);
  EXPECT_TRUE(dialogs.messages()[0].endsWith(QStringLiteral(" sending data!")));
}

TEST_F(FileTransfer, ConfigurationFilesAreSentLineByLine) {
  const QString path = file("setup.tavc");
  writeFile(path, ";setup\r\n[Header]\r\n\r\n A000a5\r\nR000a1.5b2\nZ000c\"x\"\r;end\r\n");
  CurrentDevice() = 1;
  SendConfigurationFile(path);
  EXPECT_EQ(commands(simB), (QStringList{" A000a5", "R000a1.5b2", "Z000c\"x\""}));
  EXPECT_EQ(simB.storeEntry(1, "R000"), QByteArray("a1.5b2"));
  ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("Sent Successfully")});
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Information);
  EXPECT_FALSE(appState().CommsBusy);

  // Only comments: nothing sent, and still a success.
  simB.clearRecord();
  dialogs.calls.clear();
  writeFile(path, ";one\r\n[two]\r\n\r\n");
  SendConfigurationFile(path);
  EXPECT_TRUE(simB.frames().isEmpty());
  EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Sent Successfully")});

  // A refused line: the comms box with OK goes on, and the send ends as failed.
  simB.clearRecord();
  dialogs.calls.clear();
  simB.injectFault(zerlsim::Fault(zerlsim::FaultKind::Nak, 0, "A000"));
  writeFile(path, "A000a1\r\nR000a2\r\n");
  SendConfigurationFile(path);
  EXPECT_EQ(commands(simB).last(), QStringLiteral("R000a2"));
  EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Failed to send - errors occurred"));
  EXPECT_EQ(dialogs.calls.last().icon, MsgIcon::Critical);

  // A file that cannot be read leaves the bus free.
  dialogs.calls.clear();
  SendConfigurationFile(file("missing.tavc"));
  EXPECT_EQ(dialogs.count(DialogCall::Message), 1);
  EXPECT_FALSE(appState().CommsBusy);
}

TEST_F(FileTransfer, CancelAfterAFailedEntryWritesNoFile) {
  simA.injectFault(zerlsim::Fault(zerlsim::FaultKind::Nak, 0, "R000"));
  dialogs.messageAnswers = {MsgResult::Cancel};
  readA(file("a.tav"));
  ASSERT_EQ(dialogs.count(DialogCall::Message), 1);
  EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("Instrument rejected the command")));
  EXPECT_EQ(dialogs.calls[0].buttons, MsgButtons::OkCancel);
  EXPECT_EQ(dialogs.count(DialogCall::Save), 0);
  EXPECT_FALSE(QFile::exists(file("a.tav")));
  EXPECT_FALSE(commands(simA).contains(QStringLiteral("L001?"))); // stopped at once
}

TEST_F(FileTransfer, EntriesReadWithErrorsAreNeverSentBack) {
  simA.injectFault(zerlsim::Fault(zerlsim::FaultKind::Nak, 0, "R000"));
  const QString path = file("a.tav");
  readA(path); // OK on the comms box, Yes to saving anyway
  EXPECT_EQ(dialogs.messages().last(),
            QStringLiteral("Error(s) occurred. Do you want to save anyway?"));
  EXPECT_EQ(dialogs.calls.last().kind, DialogCall::Save);
  const QByteArray bytes = readAll(path);
  EXPECT_TRUE(bytes.contains(QByteArray("\r\nR000\x15 Comms Error!\r\n")));

  CurrentDevice() = 1;
  dialogs.calls.clear();
  EXPECT_FALSE(SetInstrumentFromFile(path));
  EXPECT_FALSE(commands(simB).join(QLatin1Char('|')).contains(QStringLiteral("R000")));
  EXPECT_EQ(simB.storeEntry(1, "A000"), kStoreA[0].mid(4)); // the rest was sent
  EXPECT_EQ(dialogs.messages(),
            QStringList{QStringLiteral(
                "1 line(s) of the file were read with comms errors and were not sent.")});

  // No to saving anyway: nothing is written.
  dialogs.calls.clear();
  dialogs.messageAnswers = {MsgResult::Ok, MsgResult::No};
  readA(file("b.tav"));
  EXPECT_EQ(dialogs.count(DialogCall::Save), 0);
  EXPECT_FALSE(QFile::exists(file("b.tav")));
}

TEST_F(FileTransfer, AReplyWithLineBreaksIsAFailedEntry) {
  simA.setStoreEntry(1, "R000", "a1\r\nZ000a5");
  const QString path = file("a.tav");
  readA(path);
  ASSERT_GE(dialogs.count(DialogCall::Message), 1);
  EXPECT_EQ(dialogs.messages()[0],
            QStringLiteral("The reply to R000 holds control characters and cannot be stored."));
  const QList<QByteArray> lines = readAll(path).split('\n');
  EXPECT_TRUE(lines.contains(QByteArray("R000a1Z000a5 Comms Error!\r")));
  for (const QByteArray &l : lines) EXPECT_FALSE(l.startsWith("Z000")) << l.toStdString();
}

TEST_F(FileTransfer, FailuresInDiagnosticAndOptionalBlocksAreSilent) {
  // D001 missing: the diagnostic block ends there, D002 is read but not written.
  simA.withInstrument(1, [](zerlsim::Instrument &i) {
    i.store.remove("D001");
    i.heads.removeAll("D001");
  });
  const QString path = file("a.tav");
  readA(path);
  EXPECT_EQ(dialogs.count(DialogCall::Message), 0);
  EXPECT_EQ(commands(simA).count(QStringLiteral("D001?")), 1); // one try only
  EXPECT_TRUE(commands(simA).contains(QStringLiteral("D002?")));
  EXPECT_FALSE(readAll(path).contains(";D00"));
}

TEST_F(FileTransfer, ClosingTheProgressWindowWritesNothingAndAsksNothing) {
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    frmProgress *w = progressState().Window.data();
    if (w && w->isVisible() && w->ProgressBar1->value() >= 3) w->close();
  });
  closer.start(1);
  readA(file("a.tav"));
  EXPECT_TRUE(dialogs.calls.isEmpty());
  EXPECT_FALSE(QFile::exists(file("a.tav")));
  EXPECT_LT(commands(simA).size(), 1 + 14);
  EXPECT_EQ(ProgressWindow().windowTitle(), QStringLiteral("Reading"));
}

TEST_F(FileTransfer, SavingReplacesAnOldFileWholeOrNotAtAll) {
  const QString path = file("a.tav");
  writeFile(path, QByteArray(20000, 'x'));
  readA(path);
  const QByteArray bytes = readAll(path);
  EXPECT_TRUE(bytes.startsWith("[Comment]="));
  EXPECT_FALSE(bytes.contains('x' + QByteArray(10, 'x')));
  // A folder that does not exist: the failure's box, nothing written, the setting unchanged.
  dialogs.calls.clear();
  readA(file("nowhere/a.tav"));
  ASSERT_EQ(dialogs.count(DialogCall::Message), 1);
  EXPECT_FALSE(QFile::exists(file("nowhere/a.tav")));
  // Cancel in the save dialog: nothing, silently.
  dialogs.calls.clear();
  CurrentDevice() = 0;
  SaveInstrumentToFile();
  EXPECT_EQ(dialogs.count(DialogCall::Message), 0);
  EXPECT_EQ(dialogs.count(DialogCall::Save), 1);
}

TEST_F(FileTransfer, ChooseDataFileRemembersFolderAndFilter) {
  const QString app = QStringLiteral("Zerl"), startup = QStringLiteral("Startup");
  dialogs.fileAnswers.push_back({});
  EXPECT_TRUE(ChooseDataFile().isEmpty());
  ASSERT_EQ(dialogs.count(DialogCall::Open), 1);
  FileDialogRequest r = dialogs.calls[0].request;
  EXPECT_EQ(r.title, QStringLiteral("Open File"));
  EXPECT_EQ(r.filterIndex, 1);
  EXPECT_EQ(r.filter, QString::fromLatin1(kOpenDataFilter));
  EXPECT_FALSE(FindSetting(app, startup, QStringLiteral("DefaultFileType")).has_value());

  const QString chosen = file("x.tavc");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(chosen, 3));
  EXPECT_EQ(ChooseDataFile(), chosen);
  EXPECT_EQ(GetSetting(app, startup, QStringLiteral("DefaultFileType")), QStringLiteral("3"));
  EXPECT_EQ(GetSetting(app, startup, QStringLiteral("Data Path")), dir.path());
  dialogs.fileAnswers.push_back({});
  ChooseDataFile();
  r = dialogs.calls.last().request;
  EXPECT_EQ(r.filterIndex, 3);
  EXPECT_EQ(r.initialDir, dir.path());
}

TEST_F(FileTransfer, LeftOutBlocksUnknownTypesAndModellessIdentities) {
  struct Case {
    QByteArray identity;
    QStringList messages;
    bool saved;
  } cases[] = {
      // Output code 0: the output block is left out.
      {"a\"ZT660\"b\"3.02\"c5150d2e0t4s2", {}, true},
      {"a\"ZQ990\"t1", {QStringLiteral("Unknown instrument ZQ990 in ZERL.INI")}, false},
      {"a\"AB\"t1", {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.identity.toStdString());
    simA.withInstrument(1, [&](zerlsim::Instrument &i) { i.identity = c.identity; });
    simA.clearRecord();
    dialogs.calls.clear();
    const QString path = file("left.tav");
    QFile::remove(path);
    readA(path);
    EXPECT_EQ(dialogs.messages(), c.messages);
    EXPECT_EQ(QFile::exists(path), c.saved);
    EXPECT_FALSE(commands(simA).contains(QStringLiteral("P000?")));
    if (c.saved) EXPECT_TRUE(commands(simA).contains(QStringLiteral("C002?")));
    else EXPECT_EQ(commands(simA), QStringList{QStringLiteral("I000?")});
  }
}

TEST_F(FileTransfer, TheSendersBarIsDrivenWhileItsWindowIsShownAndHidingItStops) {
  const QString path = file("a.tav");
  readA(path);
  CurrentDevice() = 1;
  QWidget sender;
  auto *bar = new QProgressBar(&sender);
  bar->hide();
  sender.show();
  SetSenderProgressBar(bar);

  // The sender hides its bar (End) once three lines went out: the file stops at the next line.
  // The bar shows a new value from the event loop, while the next line waits for its reply,
  // which is where a user's End comes in; a polling timer could miss the lines on a fast link.
  const QMetaObject::Connection ender =
      QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        if (bar->isVisible() && value >= 3) bar->hide();
      });
  EXPECT_FALSE(SetInstrumentFromFile(path));
  QObject::disconnect(ender);
  EXPECT_EQ(bar->maximum(), 12);
  EXPECT_FALSE(progressState().Window && progressState().Window->isVisible());
  const int sent = int(commands(simB).size()) - 1;
  EXPECT_GE(sent, 3);
  EXPECT_LT(sent, 12);

  // With the sender's window hidden, the progress window serves again.
  sender.hide();
  simB.clearRecord();
  EXPECT_TRUE(SetInstrumentFromFile(path));
  EXPECT_TRUE(ProgressWindow().isVisible());
  EXPECT_EQ(commands(simB).size(), 13);
  SetSenderProgressBar(nullptr);
}

TEST_F(FileTransfer, TheDemoInstrumentReadsCleanlyWithTheShippedDefinitionFile) {
  QString error;
  const auto demo = zerlsim::Instrument::load(
      QStringLiteral(ZERL_SOURCE_DIR "/tools/zerl-sim/instruments/demo.zsim"), &error);
  ASSERT_TRUE(demo.has_value()) << error.toStdString();
  zerlsim::Simulator sim;
  sim.addInstrument(*demo);
  tcpDevice(2, sim.listenTcp(0));
  Devices()[2].BusId = qint16(demo->busId);
  CurrentDevice() = 2;
  const QString path = file("demo.tav");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
  SaveInstrumentToFile();
  EXPECT_EQ(dialogs.count(DialogCall::Message), 0) << dialogs.messages().join(" | ").toStdString();
  QList<QByteArray> lines = readAll(path).split('\n');
  ASSERT_GT(lines.size(), 4);
  lines = lines.mid(3); // from the identity line on
  // The blocks the definition file lists for the ZT640, in its order.
  QList<QByteArray> heads = {"C000", "R000"};
  for (int i = 1; i <= 8; ++i) heads << "T00" + QByteArray::number(i);
  for (int i = 1; i <= 3; ++i) heads << "S00" + QByteArray::number(i);
  heads << "D000";
  QList<QByteArray> want = {"I000" + demo->identity + '\r'};
  for (const QByteArray &h : heads) {
    ASSERT_TRUE(demo->store.contains(h)) << h.toStdString();
    want << (h == "D000" ? ";" : "") + h + demo->store.value(h) + '\r';
  }
  want << QByteArray();
  EXPECT_EQ(lines, want);

  // And back: every line but the diagnostic one, no box.
  dialogs.calls.clear();
  sim.clearRecord();
  EXPECT_TRUE(SetInstrumentFromFile(path));
  EXPECT_TRUE(dialogs.calls.isEmpty()) << dialogs.messages().join(" | ").toStdString();
  EXPECT_EQ(sim.frames().size(), 1 + heads.size() - 1);
}

TEST_F(FileTransfer, CountsBeyond999AreClampedAndReported) {
  const QString ini = file("zerl.ini");
  writeFile(ini, "[MAIN]\r\nVersion=1\r\n[ZT77]\r\nntest=t,s\r\nData1=L001,1500\r\n"
                 "Data2=Q005,1\r\n");
  instrumentState().ZerlIniPath = ini;
  zerlsim::Instrument big = instrument(1, "a\"ZT770\"t2s0", {"Q005a5"});
  for (int j = 1; j <= 1000; ++j)
    big.setEntry("L" + QByteArray::number(j).rightJustified(3, '0').right(3), "a1");
  big.setEntry("B001", "a1");
  big.setEntry("B002", "a2");
  zerlsim::Simulator sim;
  sim.addInstrument(big);
  tcpDevice(2, sim.listenTcp(0));
  CurrentDevice() = 2;
  const QString path = file("big.tav");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
  SaveInstrumentToFile();
  ASSERT_EQ(dialogs.messages(),
            QStringList{QStringLiteral("Data block L001: count 1500 is out of range (0 to 999); "
                                       "999 used.")});
  EXPECT_EQ(dialogs.calls[0].icon, MsgIcon::Exclamation);
  const QList<QByteArray> lines = readAll(path).split('\n');
  int l = 0;
  for (const QByteArray &line : lines) l += line.startsWith('L');
  EXPECT_EQ(l, 999);
  // A block of one entry keeps its command; the tests follow in the next slot.
  EXPECT_TRUE(lines.contains("Q005a5\r"));
  EXPECT_EQ(lines.indexOf("B001a1\r"), lines.indexOf("Q005a5\r") + 1);
  EXPECT_FALSE(commands(sim).contains(QStringLiteral("Q001?")));
}

// A section without data keys reads only its tests: 4 tests and no sequences give a B block of
// four entries and no C block.
TEST_F(FileTransfer, ASectionWithoutDataKeysReadsOnlyItsTests) {
  const QString ini = file("zerl.ini");
  writeFile(ini, "[MAIN]\r\nVersion=1\r\n[ZT77]\r\nntest=t,s\r\nData2=A000\r\n");
  instrumentState().ZerlIniPath = ini;
  zerlsim::Simulator sim;
  sim.addInstrument(instrument(1, "a\"ZT770\"t4s0",
                               {"A000a1", "B001a1", "B002a2", "B003a3", "B004a4", "C001a1"}));
  tcpDevice(2, sim.listenTcp(0));
  CurrentDevice() = 2;
  const QString path = file("tests.tav");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
  SaveInstrumentToFile();
  EXPECT_EQ(dialogs.count(DialogCall::Message), 0) << dialogs.messages().join(" | ").toStdString();
  EXPECT_EQ(commands(sim), (QStringList{"I000?", "B001?", "B002?", "B003?", "B004?"}));
  EXPECT_EQ(readAll(path).split('\n').mid(4),
            (QList<QByteArray>{"B001a1\r", "B002a2\r", "B003a3\r", "B004a4\r", ""}));
}

// 25 data blocks leave no slot for the tests and sequences: they are reported and not read,
// and nothing is written beyond the last slot.
TEST_F(FileTransfer, TwentyFiveDataBlocksLeaveNoSlotForTestsAndSequences) {
  QByteArray text = "[MAIN]\r\nVersion=1\r\n[ZT77]\r\nntest=t,s\r\n";
  for (int k = 1; k <= 25; ++k)
    text += "Data" + QByteArray::number(k) + "=" + QByteArray(1, char('a' + k)) + "000\r\n";
  const QString ini = file("zerl.ini");
  writeFile(ini, text);
  instrumentState().ZerlIniPath = ini;
  QList<QByteArray> store;
  for (int k = 1; k <= 25; ++k) store << QByteArray(1, char('a' + k)) + "000x" + QByteArray::number(k);
  store << "B001a1" << "C001a1";
  zerlsim::Simulator sim;
  sim.addInstrument(instrument(1, "a\"ZT770\"t1s1", store));
  tcpDevice(2, sim.listenTcp(0));
  CurrentDevice() = 2;
  const QString path = file("full.tav");
  dialogs.fileAnswers.push_back(ScriptedDialogs::accept(path));
  SaveInstrumentToFile();
  EXPECT_EQ(dialogs.messages(),
            QStringList{QStringLiteral("ZERL.INI lists 25 data blocks: the tests are not read.\r\n"
                                       "ZERL.INI lists 25 data blocks: the sequences are not read.")});
  const QList<QByteArray> lines = readAll(path).split('\n');
  EXPECT_EQ(lines.size(), 4 + 25 + 1);
  EXPECT_EQ(lines[4 + 24], QByteArray("z000x25\r"));
  EXPECT_FALSE(commands(sim).contains(QStringLiteral("B001?")));
}

TEST_F(FileTransfer, WithoutAValidDefinitionFileReadStopsAndSetGoesOn) {
  const QString path = file("a.tav");
  readA(path);
  ASSERT_TRUE(QFile::exists(path));
  instrumentState().ZerlIniPath = file("missing.ini");
  dialogs.calls.clear();
  simA.clearRecord();
  readA(file("b.tav"));
  EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("The ZERL.INI file is invalid")));
  EXPECT_EQ(dialogs.count(DialogCall::Save), 0);
  EXPECT_TRUE(simA.frames().isEmpty());

  // Set Instrument reports the file twice (for the file's identity and the instrument's) and
  // sends with what it could derive: no model and no options on either side.
  CurrentDevice() = 1;
  dialogs.calls.clear();
  EXPECT_TRUE(SetInstrumentFromFile(path));
  EXPECT_EQ(dialogs.messages().count(QStringLiteral("The ZERL.INI file is invalid")), 2);
  EXPECT_EQ(commands(simB).size(), 1 + kStoreA.size() - 2);
}

// Lines that hold a character framing or answering on the bus are never sent: each is counted
// as failed and named in the closing box, and the other lines still go.
TEST_F(FileTransfer, LinesWithBusControlCharactersAreNotSent) {
  CurrentDevice() = 1;
  const QString data = file("crafted.tav");
  writeFile(data, QByteArray("I000") + kIdentityA + "\r\nA000a7\r\nR000a1\x04" "05A000a9\r\n"
                  "L001a1b2\x05\r\nD001a1b1\x15\r\n");
  EXPECT_FALSE(SetInstrumentFromFile(data));
  EXPECT_EQ(commands(simB), (QStringList{"I000?", "A000a7"}));
  ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(" | ").toStdString();
  EXPECT_EQ(dialogs.messages().first(),
            QStringLiteral("2 line(s) of the file hold bus control characters and were not sent:"
                           "\rR000a1<EOT>05A000a9\rL001a1b2<ENQ>"));

  simB.clearRecord();
  dialogs.calls.clear();
  const QString config = file("crafted.tavc");
  writeFile(config, "A000a5\r\nR000a2\x03\r\n\x06Z000\r\n");
  SendConfigurationFile(config);
  EXPECT_EQ(commands(simB), QStringList{"A000a5"});
  EXPECT_EQ(dialogs.messages(),
            QStringList{QStringLiteral("Failed to send - errors occurred\r\r2 line(s) of the file hold "
                                       "bus control characters and were not sent:\rR000a2<ETX>\r<ACK>Z000")});
  EXPECT_FALSE(appState().CommsBusy);
}

// Files handed to the program are read only when they are regular files of a sane size: a
// FIFO does not block the window, a huge file is not read into memory, and the message names
// the file and the limit. A writer opens the FIFO after 4 s, so a blocking open shows as a slow
// test instead of a hung one.
TEST_F(FileTransfer, OnlyRegularFilesWithinTheLimitAreRead) {
  CurrentDevice() = 1;
  const QString fifo = file("x.tav"), big = file("huge.tav");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(kMaxInputFileBytes + 1));
  }
  std::thread writer([fifo] {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  struct Case {
    const char *name;
    std::function<void(const QString &)> read;
  };
  const Case readers[] = {
      {"data file", [](const QString &p) { SetInstrumentFromFile(p); }},
      {"configuration file", [](const QString &p) { SendConfigurationFile(p); }},
      {"INI file", [](const QString &p) {
         clsIni ini;
         ini.iniLoad(p, true);
       }},
  };
  QElapsedTimer t;
  t.start();
  for (const Case &c : readers) {
    SCOPED_TRACE(c.name);
    dialogs.calls.clear();
    c.read(fifo);
    ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(" | ").toStdString();
    EXPECT_TRUE(dialogs.messages().first().contains(fifo + QStringLiteral(": it is not a regular file.")))
        << dialogs.messages().first().toStdString();
    dialogs.calls.clear();
    c.read(big);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(
        big + QStringLiteral(": it is larger than 64 MB, the largest file this program reads.")))
        << dialogs.messages().first().toStdString();
  }
  EXPECT_LT(t.elapsed(), 3500);
  EXPECT_TRUE(simB.frames().isEmpty());
  EXPECT_FALSE(appState().CommsBusy);
  writer.join();
}
