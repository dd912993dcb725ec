// Timing of a repeating user button against the simulated instrument over loopback TCP: how late
// each send starts after its tick (ticks counted from the first send), and the processor time
// the loop takes while it waits (counter cpu_pct: processor ms per 100 ms of wall time, the
// simulated instrument in the same process included). A slow peer shows the back-to-back gap.
#include <QApplication>
#include <QTimer>
#include <benchmark/benchmark.h>

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"
#include "common/AppState.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "mainwindow/UserButtonController.h"
#include "mainwindow/UserButtons.h"
#include "platform/Pump.h"

#include <QTemporaryDir>
#include <algorithm>
#include <ctime>

namespace {

using namespace zerl;

class BenchHost : public UserButtonHost {
public:
  bool endShown = false;
  bool busOperationRunning() const override { return false; }
  void disableControls() override {}
  void enableControls() override {}
  void setEndRepeatVisible(bool v) override { endShown = v; }
  bool endRepeatVisible() const override { return endShown; }
  void showRawSend(const QString &) override {}
};

double cpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

struct RepeatRig {
  QTemporaryDir dir;
  zerlsim::Simulator sim;
  BenchHost host;
  RealUserButtonLink link;
  UserButtonSender sender{host, link};
  bool ok = false;

  RepeatRig() {
    qputenv("ZERL_CONFIG_DIR", dir.path().toLocal8Bit());
    resetAppState();
    resetCommsState();
    resetDeviceState();
    resetLinkHost();
    zerlsim::Instrument inst;
    inst.busId = 7;
    inst.identity = "a\"ZT640\"";
    inst.setEntry("M000", "a1b2");
    sim.addInstrument(inst);
    const quint16 port = sim.listenTcp(0);
    if (port == 0) return;
    DeviceConfig &d = Devices()[0];
    d.BusId = 7;
    d.UseTcp = true;
    d.IpAddress = QStringLiteral("127.0.0.1");
    d.TcpPort = port;
    CurrentDevice() = 0;
    ApplyDeviceSettings(0);
    commsState().CommsTimeoutMs = 2000;
    commsState().ActiveRetries = 0;
    ok = true;
  }
  ~RepeatRig() {
    CloseDevice(0);
    resetLinkHost();
  }
  // Runs button 1 repeating every periodMs for runMs; returns the send times (ms, from the first).
  std::vector<double> run(int periodMs, int runMs) {
    UserButtonDef &b = appState().UserButtons[0];
    b.ButtonCommand[1] = QStringLiteral("M000^E");
    b.InsertValue[1] = QStringLiteral("1");
    b.RepeatTime[1] = float(periodMs) / 1000.0f;
    appState().UserButtonSet = 1;
    sim.clearRecord();
    QTimer::singleShot(runMs, [this] { sender.EndRepeat(); });
    sender.SendUserButton(1);
    std::vector<double> t;
    const auto frames = sim.frames();
    for (const auto &f : frames) t.push_back(double(f.timeMs - frames.front().timeMs));
    return t;
  }
};

void BM_RepeatTickLateness(benchmark::State &state) {
  RepeatRig rig;
  if (!rig.ok) {
    state.SkipWithError("no simulated instrument");
    return;
  }
  const int period = int(state.range(0));
  const int runMs = 2000;
  double lateSum = 0, lateMax = 0, cpu = 0, wall = 0;
  qint64 sends = 0;
  for (auto _ : state) {
    const double c0 = cpuMs();
    const quint32 w0 = GetTickMs();
    const std::vector<double> t = rig.run(period, runMs);
    cpu += cpuMs() - c0;
    wall += double(GetTickMs() - w0);
    for (size_t k = 0; k < t.size(); ++k) {
      const double late = t[k] - double(k) * period;
      lateSum += late;
      lateMax = std::max(lateMax, late);
    }
    sends += qint64(t.size());
  }
  state.counters["sends"] = double(sends) / double(state.iterations());
  state.counters["late_mean_ms"] = sends ? lateSum / double(sends) : 0.0;
  state.counters["late_max_ms"] = lateMax;
  state.counters["cpu_pct"] = wall > 0 ? 100.0 * cpu / wall : 0.0;
}
BENCHMARK(BM_RepeatTickLateness)->Arg(20)->Arg(100)->Arg(250)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepeatSlowPeerGap(benchmark::State &state) {
  RepeatRig rig;
  if (!rig.ok) {
    state.SkipWithError("no simulated instrument");
    return;
  }
  // Replies take 400 ms at a 250 ms period: the sends follow each other back to back.
  rig.sim.injectFault(zerlsim::Fault(zerlsim::FaultKind::LateReply, 0, {}, -1, 400));
  double gapSum = 0, gapMax = 0;
  qint64 gaps = 0;
  for (auto _ : state) {
    const std::vector<double> t = rig.run(250, 2000);
    for (size_t k = 1; k < t.size(); ++k) {
      gapSum += t[k] - t[k - 1];
      gapMax = std::max(gapMax, t[k] - t[k - 1]);
      ++gaps;
    }
  }
  state.counters["gap_mean_ms"] = gaps ? gapSum / double(gaps) : 0.0;
  state.counters["gap_max_ms"] = gapMax;
}
BENCHMARK(BM_RepeatSlowPeerGap)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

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
