// Read Instrument of the demo instrument over a pseudo-terminal that the simulated instrument
// throttles to 115200 baud, against the wire time of the same bytes.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
    return {true, savePath, 1};
  }
};

const QList<QByteArray> kDemoStore = {
    "C000a1b9600c\"Bench 1\"", "R000a0.0b100.0c2",     "T001a12.5b3c\"Test 1\"",
    "T002a15.0b3c\"Test 2\"",  "T003a17.5b3c\"Test 3\"", "T004a20.0b3c\"Test 4\"",
    "T005a22.5b3c\"Test 5\"",  "T006a25.0b3c\"Test 6\"", "T007a27.5b3c\"Test 7\"",
    "T008a30.0b3c\"Test 8\"",  "S001a1b2c3",           "S002a2b3c4",
    "S003a3b4c5",              "D000a123b45"};

void BM_ReadInstrumentOverPty115200(benchmark::State &state) {
  using namespace zerl;
  QTemporaryDir dir;
  qputenv("ZERL_CONFIG_DIR", dir.path().toLocal8Bit());
  resetDeviceState();
  resetCommsState();
  resetLinkHost();
  resetInstrumentState();
  instrumentState().ZerlIniPath = QStringLiteral(ZERL_BUILD_DIR "/zerl.ini");
  commsState().ShowErrorPauseMs = 0;

  zerlsim::Simulator sim;
  zerlsim::Instrument inst;
  inst.busId = 1;
  inst.identity = "a\"ZT640\"b\"2.10\"c4711d1e0t8s3";
  for (const QByteArray &l : kDemoStore) inst.setEntry(l.left(4), l.mid(4));
  sim.addInstrument(inst);
  const QString pty = sim.openPty();
  if (pty.isEmpty()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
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

  BenchDialogs dialogs;
  dialogs.savePath = dir.filePath(QStringLiteral("demo.tav"));
  setDialogs(&dialogs);

  const double charMs = 10000.0 / 115200.0;
  double wallMs = 0, wireMs = 0;
  for (auto _ : state) {
    sim.clearRecord();
    QFile::remove(dialogs.savePath);
    QElapsedTimer timer;
    timer.start();
    SaveInstrumentToFile();
    wallMs += timer.nsecsElapsed() / 1e6;
    qint64 chars = 0;
    for (const zerlsim::FrameRecord &f : sim.frames()) {
      QByteArray head = f.command;
      head.chop(1);
      chars += f.bytes.size();
      if (head == "I000") chars += inst.identity.size() + 2;
      else if (inst.store.contains(head)) chars += inst.store.value(head).size() + 2;
      else chars += 1; // NAK
    }
    wireMs += chars * charMs;
  }
  setDialogs(nullptr);
  CloseDevice(0);
  resetLinkHost();
  if (dialogs.boxes != 0 || !QFile::exists(dialogs.savePath)) {
    state.SkipWithError("the read did not complete cleanly");
    return;
  }
  const double n = double(state.iterations());
  state.counters["read_ms"] = wallMs / n;
  state.counters["wire_ms"] = wireMs / n;
  state.counters["ratio"] = wireMs > 0 ? wallMs / wireMs : 0;
}
BENCHMARK(BM_ReadInstrumentOverPty115200)->Unit(benchmark::kMillisecond)->Iterations(20);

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
