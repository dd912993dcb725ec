// The data logger's poll schedule against simulated instruments (on 127.0.0.1, and a bus of 32
// instruments behind a pseudo-terminal at 115200 baud): how late each poll starts against its
// grid point, whether the grid drifts over a run, and how much of a processor the run takes.
#include "automation/DataLoggerRun.h"
#include "automation/LogFileTable.h"
#include "common/AppState.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "config/DeviceTable.h"
#include "platform/ComMap.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <sys/resource.h>
#include <vector>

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

double cpuMs(int who = RUSAGE_SELF) {
  rusage u{};
  ::getrusage(who, &u);
  return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Every run starts from empty settings and the program's state as at start-up.
void freshProgramState(const QTemporaryDir &config, CountingDialogs &dialogs) {
  qputenv("ZERL_CONFIG_DIR", config.path().toLocal8Bit());
  zerl::setDialogs(&dialogs);
  zerl::resetAppState();
  zerl::resetDeviceState();
  zerl::resetCommsState();
  zerl::resetLinkHost();
  zerl::resetLogFileTable();
}

// Arguments: the period in ms and the number of polls of one run; four logged devices, each
// line written to its file.
void BM_PollGrid(benchmark::State &state) {
  const int period = int(state.range(0)), polls = int(state.range(1));
  QTemporaryDir config, logs;
  CountingDialogs dialogs;
  freshProgramState(config, dialogs);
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

// 32 logged instruments on one bus (bus IDs 1..32) behind one pseudo-terminal that takes the
// wire time of 115200 baud, polled every 100 ms for 600 periods. For each period the frame of
// the first device is the poll's start: its lateness is measured against the grid laid through
// the earliest of them. Counters: p99 and largest lateness, drift (median lateness of the last
// tenth of the run against the first tenth), the same lateness as the program sees it start the
// poll, and the processor time of the program's thread and of the whole process (with the
// simulator).
void BM_Bus32OverPty115200(benchmark::State &state) {
  const int period = 100, polls = int(state.range(0)), devices = 32;
  QTemporaryDir config, logs;
  CountingDialogs dialogs;
  freshProgramState(config, dialogs);
  zerl::commsState().ShowErrorPauseMs = 0;
  zerlsim::Simulator sim;
  for (int id = 1; id <= devices; ++id) {
    zerlsim::Instrument inst;
    inst.busId = id;
    inst.identity = "a\"ZT640\"";
    inst.setEntry("M000", "b1");
    sim.addInstrument(inst);
  }
  const QString pty = sim.openPty();
  if (pty.isEmpty()) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  sim.setThrottle(true, 10);
  zerl::SetComPortDevicePath(1, pty);
  for (int i = 0; i < devices; ++i) {
    zerl::DeviceConfig &d = zerl::Devices()[size_t(i)];
    d.UseTcp = false;
    d.ComPort = 1;
    d.BaudIndex = 7; // 115200
    d.DataParityIndex = 0;
    d.BusId = qint16(i + 1);
    d.LogFlag = 1;
  }
  std::vector<double> late;
  double merged = 0, maxLate = 0, p99 = 0, drift = 0, cpuPct = 0, cpuAllPct = 0, pollMs = 0, startP99 = 0, startMax = 0;
  for (auto _ : state) {
    sim.clearRecord();
    zerl::DataLoggerRun run;
    run.options.LogStatus = true;
    run.options.LogResult = false;
    run.options.StatusRate = QStringLiteral("0.1");
    run.options.ToFile = true;
    run.options.LogPath = logs.path();
    run.options.LogFile = {QStringLiteral("bus"), QStringLiteral(".csv")};
    // The program's side: when each poll starts on the first device (its connection is shown
    // just before its query is sent), on a clock with sub-millisecond resolution.
    QElapsedTimer wall;
    std::vector<double> starts;
    // The grid point each poll serves (the scheduler's reference when the poll starts): after a
    // stall the polls that merged leave gaps, so the k-th poll need not serve the k-th period.
    std::vector<qint32> gridRefs;
    int shown = 0;
    run.setStatusPanel = [&](int panel, const QString &) {
      if (panel == 4 && shown++ % devices == 0) {
        starts.push_back(double(wall.nsecsElapsed()) / 1e6);
        gridRefs.push_back(run.ScheduleRef);
      }
      if (panel == 2 && run.PollCount >= polls) run.cmdStop_Click();
    };
    wall.start();
    const double cpu0 = cpuMs(RUSAGE_THREAD), all0 = cpuMs();
    run.RunLogging();
    const double ms = double(qMax<qint64>(1, wall.elapsed()));
    cpuPct = 100.0 * (cpuMs(RUSAGE_THREAD) - cpu0) / ms;
    cpuAllPct = 100.0 * (cpuMs() - all0) / ms;
    QList<qint64> first, last;
    for (const zerlsim::FrameRecord &f : sim.frames()) {
      if (f.address == "01") first << f.timeMs;
      if (f.address == "32") last << f.timeMs;
    }
    if (first.size() != polls || last.size() != polls || dialogs.boxes) {
      state.SkipWithError("the run did not poll cleanly");
      break;
    }
    // Period index of each poll on the grid; one per poll when the scheduler recorded none.
    std::vector<qint64> periodOf(size_t(polls), 0);
    for (int k = 0; k < polls; ++k)
      periodOf[size_t(k)] = gridRefs.size() == size_t(polls) ? (qint64(gridRefs[size_t(k)]) - gridRefs[0]) / period : k;
    merged = double(periodOf.back() - (polls - 1));
    qint64 origin = first[0];
    for (int k = 0; k < polls; ++k) origin = qMin(origin, first[k] - periodOf[size_t(k)] * period);
    late.clear();
    for (int k = 0; k < polls; ++k) late.push_back(double(first[k] - origin - periodOf[size_t(k)] * period));
    // Drift: how far the grid moved over the run, as the median lateness of the last tenth of
    // the periods against that of the first tenth (single late polls do not count).
    {
      const size_t tenth = std::max<size_t>(1, late.size() / 10);
      std::vector<double> head(late.begin(), late.begin() + long(tenth)), tail(late.end() - long(tenth), late.end());
      std::sort(head.begin(), head.end());
      std::sort(tail.begin(), tail.end());
      drift = tail[tail.size() / 2] - head[head.size() / 2];
    }
    double sum = 0;
    for (int k = 0; k < polls; ++k) sum += double(last[k] - first[k]);
    pollMs = sum / polls;
    std::sort(late.begin(), late.end());
    maxLate = late.back();
    p99 = late[size_t(std::min<size_t>(late.size() - 1, size_t(0.99 * double(late.size()))))];
    if (starts.size() == size_t(polls)) {
      double o = starts[0];
      for (int k = 0; k < polls; ++k) o = std::min(o, starts[size_t(k)] - double(periodOf[size_t(k)] * period));
      std::vector<double> s;
      for (int k = 0; k < polls; ++k) s.push_back(starts[size_t(k)] - o - double(periodOf[size_t(k)] * period));
      std::sort(s.begin(), s.end());
      startP99 = s[size_t(std::min<size_t>(s.size() - 1, size_t(0.99 * double(s.size()))))];
      startMax = s.back();
    }
  }
  state.counters["start_p99_ms"] = startP99; // the program's own start of each poll
  state.counters["start_max_ms"] = startMax;
  state.counters["polls"] = polls;
  state.counters["merged"] = merged; // periods whose poll merged into a later one (a stall)
  state.counters["p99_late_ms"] = p99;
  state.counters["max_late_ms"] = maxLate;
  state.counters["drift_ms"] = drift;
  state.counters["poll_span_ms"] = pollMs; // first to last device of one poll
  state.counters["cpu_pct"] = cpuPct;      // the program's thread
  state.counters["cpu_all_pct"] = cpuAllPct; // with the simulator's thread
  zerl::resetLinkHost();
  zerl::resetLogFileTable();
  zerl::setDialogs(nullptr);
}
BENCHMARK(BM_Bus32OverPty115200)->Arg(600)->Unit(benchmark::kMillisecond)->Iterations(1);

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
