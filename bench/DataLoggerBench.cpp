// The data logger's poll schedule against simulated instruments on 127.0.0.1: how late each
// poll starts against its grid point, whether the grid drifts over a run, and how much of a
// processor the run takes while it waits between polls.
#include "automation/DataLoggerRun.h"
#include "automation/LogFileTable.h"
#include "common/AppState.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "config/DeviceTable.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"

namespace {

class CountingDialogs : public zerl::IDialogs {
public:
  int boxes = 0;
  zerl::MsgResult messageBox(const QString &, zerl::MsgButtons, zerl::MsgIcon, const QString &) override {
    ++boxes;
    return zerl::MsgResult::Ok;
  }
  std::optional<QString> inputBox(const QString &, const QString &, const QString &) override { return {}; }
  zerl::FileDialogResult openFile(const zerl::FileDialogRequest &) override { return {}; }
  zerl::FileDialogResult saveFile(const zerl::FileDialogRequest &) override { return {}; }
};

double cpuMs() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Arguments: the period in ms and the number of polls of one run; four logged devices, each
// line written to its file.
void BM_PollGrid(benchmark::State &state) {
  const int period = int(state.range(0)), polls = int(state.range(1));
  QTemporaryDir config, logs;
  qputenv("ZERL_CONFIG_DIR", config.path().toLocal8Bit());
  CountingDialogs dialogs;
  zerl::setDialogs(&dialogs);
  zerl::resetAppState();
  zerl::resetDeviceState();
  zerl::resetCommsState();
  zerl::resetLinkHost();
  zerl::resetLogFileTable();
  zerlsim::Simulator sim;
  for (int id = 1; id <= 4; ++id) {
    zerlsim::Instrument inst;
    inst.busId = id;
    inst.identity = "a\"ZT640\"";
    inst.setEntry("M000", "a1b23.5c\"running\"d0");
    sim.addInstrument(inst);
  }
  const quint16 port = sim.listenTcp(0);
  for (int i = 0; i < 4; ++i) {
    zerl::DeviceConfig &d = zerl::Devices()[size_t(i)];
    d.UseTcp = true;
    d.IpAddress = QStringLiteral("127.0.0.1");
    d.TcpPort = port;
    d.BusId = qint16(i + 1);
    d.LogFlag = 1;
  }
  double maxLate = 0, sumLate = 0, drift = 0, cpuPct = 0;
  qint64 samples = 0;
  for (auto _ : state) {
    sim.clearRecord();
    zerl::DataLoggerRun run;
    run.options.LogStatus = true;
    run.options.LogResult = false;
    run.options.StatusRate = QString::number(period / 1000.0);
    run.options.ToFile = true;
    run.options.LogPath = logs.path();
    run.options.LogFile = {QStringLiteral("bench"), QStringLiteral(".csv")};
    run.setStatusPanel = [&](int panel, const QString &) {
      if (panel == 2 && run.PollCount >= polls) run.cmdStop_Click();
    };
    QElapsedTimer wall;
    wall.start();
    const double cpu0 = cpuMs();
    run.RunLogging();
    cpuPct = 100.0 * (cpuMs() - cpu0) / double(qMax<qint64>(1, wall.elapsed()));
    QList<qint64> t;
    for (const zerlsim::FrameRecord &f : sim.frames())
      if (f.address == "01") t << f.timeMs;
    if (t.size() != polls || dialogs.boxes) {
      state.SkipWithError("the run did not poll cleanly");
      break;
    }
    // The first poll stands for its grid point; later ones are measured against theirs.
    for (int k = 1; k < t.size(); ++k) {
      const double late = double(t[k] - t[0] - qint64(k) * period);
      maxLate = qMax(maxLate, late);
      sumLate += late;
      ++samples;
    }
    drift = double(t.last() - t[0] - qint64(t.size() - 1) * period);
  }
  state.counters["polls"] = polls;
  state.counters["max_late_ms"] = maxLate;
  state.counters["mean_late_ms"] = samples ? sumLate / double(samples) : 0;
  state.counters["drift_ms"] = drift;
  state.counters["cpu_pct"] = cpuPct; // program and simulator together
  zerl::resetLinkHost();
  zerl::resetLogFileTable();
  zerl::setDialogs(nullptr);
}
BENCHMARK(BM_PollGrid)->Args({100, 100})->Args({500, 40})->Unit(benchmark::kMillisecond)->Iterations(1);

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
