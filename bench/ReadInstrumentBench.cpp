// Read Instrument of the demo instrument over a pseudo-terminal that the simulated instrument
// throttles to 115200 baud, against the wire time of the same bytes. The throttled line takes
// its wire time both ways: a request is answered once its frame has crossed the line.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include "common/DataTab.h"
#include "common/frmProgress.h"
#include "comms/CommsState.h"
#include "comms/FileTransfer.h"
#include "comms/Identification.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "platform/ComMap.h"
#include "platform/Dialogs.h"

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"

namespace {

// Answers the save dialog with one path; every message box counts as a failure of the run.
class BenchDialogs : public zerl::IDialogs {
public:
  QString savePath;
  int boxes = 0;
  QElapsedTimer *run = nullptr; // the run in progress
  double saveAskedMs = 0;       // when the save dialog was asked for, within the run
  zerl::MsgResult messageBox(const QString &, zerl::MsgButtons, zerl::MsgIcon,
                             const QString &) override {
    ++boxes;
    return zerl::MsgResult::Cancel;
  }
  std::optional<QString> inputBox(const QString &, const QString &, const QString &) override {
    return std::nullopt;
  }
  zerl::FileDialogResult openFile(const zerl::FileDialogRequest &) override { return {}; }
  zerl::FileDialogResult saveFile(const zerl::FileDialogRequest &) override {
    if (run) saveAskedMs = run->nsecsElapsed() / 1e6;
    return {true, savePath, 1};
  }
};

const QList<QByteArray> kDemoStore = {
    "C000a1b9600c\"Bench 1\"", "R000a0.0b100.0c2",     "T001a12.5b3c\"Test 1\"",
    "T002a15.0b3c\"Test 2\"",  "T003a17.5b3c\"Test 3\"", "T004a20.0b3c\"Test 4\"",
    "T005a22.5b3c\"Test 5\"",  "T006a25.0b3c\"Test 6\"", "T007a27.5b3c\"Test 7\"",
    "T008a30.0b3c\"Test 8\"",  "S001a1b2c3",           "S002a2b3c4",
    "S003a3b4c5",              "D000a123b45"};

// The demo instrument behind a throttled pseudo-terminal on COM1 of device 0 at 115200 baud.
struct PtyBench {
  QTemporaryDir dir;
  zerlsim::Simulator sim;
  zerlsim::Instrument inst;
  BenchDialogs dialogs;
  bool ok = false;

  PtyBench() {
    using namespace zerl;
    qputenv("ZERL_CONFIG_DIR", dir.path().toLocal8Bit());
    resetDeviceState();
    resetCommsState();
    resetLinkHost();
    resetInstrumentState();
    instrumentState().ZerlIniPath = QStringLiteral(ZERL_BUILD_DIR "/zerl.ini");
    commsState().ShowErrorPauseMs = 0;
    inst.busId = 1;
    inst.identity = "a\"ZT640\"b\"2.10\"c4711d1e0t8s3";
    for (const QByteArray &l : kDemoStore) inst.setEntry(l.left(4), l.mid(4));
    sim.addInstrument(inst);
    const QString pty = sim.openPty();
    if (pty.isEmpty()) return;
    sim.setThrottle(true, 10);
    SetComPortDevicePath(1, pty);
    DeviceConfig &d = Devices()[0];
    d.UseTcp = false;
    d.ComPort = 1;
    d.BaudIndex = 7; // 115200
    d.DataParityIndex = 0;
    d.BusId = 1;
    CurrentDevice() = 0;
    ApplyDeviceSettings(0);
    dialogs.savePath = dir.filePath(QStringLiteral("demo.tav"));
    setDialogs(&dialogs);
    ok = true;
  }
  ~PtyBench() {
    zerl::setDialogs(nullptr);
    zerl::CloseDevice(0);
    zerl::resetLinkHost();
  }

  // Wire time of what the instrument received since the last clearRecord, with its replies:
  // (frame bytes + reply bytes) x the character time of 10 bits at 115200 baud.
  double wireMs() const {
    qint64 chars = 0;
    for (const zerlsim::FrameRecord &f : sim.frames()) {
      QByteArray head = f.command;
      head.chop(1);
      chars += f.bytes.size();
      if (head == "I000") chars += inst.identity.size() + 2;
      else if (inst.store.contains(head)) chars += inst.store.value(head).size() + 2;
      else chars += 1; // NAK
    }
    return chars * (10000.0 / 115200.0);
  }
};

// ratio: the bus part (until the save dialog) against the wire time, over all runs; and the
// median of the runs' own ratios, which a busy machine's occasional late wake-up moves less.
void report(benchmark::State &state, double busMs, double wireMs, std::vector<double> ratios) {
  const double n = double(state.iterations());
  state.counters["bus_ms"] = busMs / n;
  state.counters["wire_ms"] = wireMs / n;
  state.counters["ratio"] = wireMs > 0 ? busMs / wireMs : 0;
  if (!ratios.empty()) {
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
  }
}

void BM_ReadInstrumentOverPty115200(benchmark::State &state) {
  PtyBench b;
  if (!b.ok) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  zerl::SaveInstrumentToFile(); // warm-up: opens the port
  double busMs = 0, wireMs = 0, wholeMs = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    b.sim.clearRecord();
    QFile::remove(b.dialogs.savePath);
    QElapsedTimer timer;
    b.dialogs.run = &timer;
    timer.start();
    zerl::SaveInstrumentToFile();
    wholeMs += timer.nsecsElapsed() / 1e6;
    busMs += b.dialogs.saveAskedMs;
    const double wire = b.wireMs();
    wireMs += wire;
    ratios.push_back(b.dialogs.saveAskedMs / wire);
  }
  b.dialogs.run = nullptr;
  if (b.dialogs.boxes != 0 || !QFile::exists(b.dialogs.savePath)) {
    state.SkipWithError("the read did not complete cleanly");
    return;
  }
  report(state, busMs, wireMs, std::move(ratios));
  // With the file written and synced to disk.
  state.counters["whole_ms"] = wholeMs / double(state.iterations());
}

// The same queries as bare exchanges: what the link and the simulated line cost by themselves.
void BM_SameQueriesAsBareExchanges(benchmark::State &state) {
  PtyBench b;
  if (!b.ok) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  QStringList heads = {QStringLiteral("I000")};
  for (const QByteArray &l : kDemoStore) heads << QString::fromLatin1(l.left(4));
  zerl::commsState().CommandText = QStringLiteral("I000") + QChar(zerl::ENQ);
  zerl::ZerlTransact(zerl::kCurrentDeviceArg); // warm-up: opens the port
  double wallMs = 0, wireMs = 0;
  std::vector<double> ratios;
  for (auto _ : state) {
    b.sim.clearRecord();
    QElapsedTimer timer;
    timer.start();
    for (const QString &h : heads) {
      zerl::commsState().CommandText = h + QChar(zerl::ENQ);
      zerl::ZerlTransact(zerl::kCurrentDeviceArg);
      if (zerl::commsState().CommsError != zerl::CommsOk) b.dialogs.boxes++;
    }
    const double wall = timer.nsecsElapsed() / 1e6, wire = b.wireMs();
    wallMs += wall;
    wireMs += wire;
    ratios.push_back(wall / wire);
  }
  if (b.dialogs.boxes != 0) {
    state.SkipWithError("an exchange failed");
    return;
  }
  report(state, wallMs, wireMs, std::move(ratios));
}
BENCHMARK(BM_SameQueriesAsBareExchanges)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_ReadInstrumentOverPty115200)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace
#endif

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::benchmark::Initialize(&argc, argv);
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
