// The comms terminal (the real window, offscreen) fed by a flood from the simulated instrument,
// beside a plain reader of the same flood (bench/flood_reader.py) as the reference for what the
// machine carries. Cases:
//   terminal_pty / reference_pty: a pseudo-terminal at 3,000,000 baud, the sender paced at the
//     line's 300,000 characters per second; a pseudo-terminal carries no RTS, so the sender
//     ignores it.
//   terminal_tcp / reference_tcp: loopback TCP, the sender writing as fast as it is let.
// Counters: rss_growth_mb (largest resident size during the flood less the size before it),
// chars_per_s (terminal: characters drawn, as the capture file counts them; reference: bytes
// read), late_p99_ms (how late a 10 ms timer in the window ticks, 99th percentile), sent_mb, and
// for TCP capture_exact (1 when the capture file holds exactly the bytes sent, in order).
// ZERL_FLOOD_SECONDS sets the flood time (default 30). Run it niced: the machine is shared.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#ifdef ZERL_HAVE_SIM
#include "Simulator.h"
#include "common/AppState.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "config/DeviceTable.h"
#include "diagnostics/DiagnosticsState.h"
#include "diagnostics/frmTerminal.h"
#include "platform/ComMap.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

using namespace zerl;

constexpr qint64 kPtyCharsPerSecond = 300000; // 3,000,000 baud, 10 bits a character

int floodSeconds() {
  const int s = qEnvironmentVariableIntValue("ZERL_FLOOD_SECONDS");
  return s > 0 ? s : 30;
}

double rssMb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = f.readAll().split(' ');
  return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / 1048576.0 : 0;
}

// Answers the capture dialog with the bench's file and every box with OK.
class BenchDialogs : public IDialogs {
public:
  QString capturePath;
  MsgResult messageBox(const QString &, MsgButtons, MsgIcon, const QString &) override {
    return MsgResult::Ok;
  }
  std::optional<QString> inputBox(const QString &, const QString &, const QString &) override {
    return std::nullopt;
  }
  FileDialogResult openFile(const FileDialogRequest &) override { return {}; }
  FileDialogResult saveFile(const FileDialogRequest &) override {
    return FileDialogResult{true, capturePath, 1};
  }
};

// Ticks every 10 ms and records how late each tick came, and the resident size.
struct WindowClock {
  QTimer timer;
  QElapsedTimer clock;
  qint64 last = -1;
  std::vector<double> lateMs;
  double rssMax = 0;
  WindowClock() {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      const qint64 now = clock.nsecsElapsed();
      if (last >= 0) lateMs.push_back(std::max(0.0, double(now - last) / 1e6 - 10.0));
      last = now;
      if (lateMs.size() % 10 == 0) rssMax = std::max(rssMax, rssMb());
    });
  }
  void start() {
    clock.start();
    timer.start();
  }
  double p99() {
    if (lateMs.empty()) return 0;
    std::sort(lateMs.begin(), lateMs.end());
    return lateMs[std::min(lateMs.size() - 1, size_t(double(lateMs.size()) * 0.99))];
  }
};

void setUpState(const QString &dir) {
  qputenv("ZERL_CONFIG_DIR", dir.toLocal8Bit());
  resetAppState();
  resetCommsState();
  resetDeviceState();
  resetLinkHost();
  resetDiagnosticsState();
  SaveSetting(appState().SettingsAppName, QStringLiteral("Startup"), QStringLiteral("TMode"),
              QStringLiteral("2"));
}

void useDevice(zerlsim::Simulator &sim, bool tcp) {
  DeviceConfig &d = Devices()[0];
  d.BusId = 1;
  d.Description = QStringLiteral("Flood");
  if (tcp) {
    d.UseTcp = true;
    d.IpAddress = QStringLiteral("127.0.0.1");
    d.TcpPort = sim.listenTcp(0);
  } else {
    SetComPortDevicePath(1, sim.openPty());
    d.UseTcp = false;
    d.ComPort = 1;
    d.BaudIndex = 8; // 3,000,000
  }
  CurrentDevice() = 0;
}

void runTerminal(benchmark::State &state, bool tcp) {
  QTemporaryDir dir;
  setUpState(dir.path());
  BenchDialogs dlg;
  dlg.capturePath = dir.filePath(QStringLiteral("capture.txt"));
  setDialogs(&dlg);
  zerlsim::Simulator sim;
  useDevice(sim, tcp);
  appState().ChildFormOpen = true;
  auto *term = new frmTerminal();
  term->Form_Load();
  term->cmdCapture_Click();
  if (!term->Capturing) {
    state.SkipWithError("no capture file");
    delete term;
    setDialogs(nullptr);
    return;
  }
  pumpFor(200);
  const int seconds = floodSeconds();
  WindowClock wc;
  const double rssBefore = rssMb();
  wc.rssMax = rssBefore;
  wc.start();
  sim.setFlood(true, tcp ? 0 : kPtyCharsPerSecond);
  pumpFor(seconds * 1000);
  const qint64 drawn = QFile(dlg.capturePath).size();
  sim.setFlood(false);
  wc.timer.stop();
  const qint64 sent = sim.floodSent();
  state.counters["rss_growth_mb"] = wc.rssMax - rssBefore;
  state.counters["chars_per_s"] = double(drawn) / seconds;
  state.counters["late_p99_ms"] = wc.p99();
  state.counters["sent_mb"] = double(sent) / 1048576.0;
  if (tcp) {
    // Everything sent is still on its way through the held socket: it is drawn in the end.
    pumpUntil([&] { return QFile(dlg.capturePath).size() >= sent; }, 600000);
    pumpFor(100);
    term->cmdEndCapture_Click();
    QFile f(dlg.capturePath);
    f.open(QIODevice::ReadOnly);
    const QByteArray got = f.readAll();
    state.counters["capture_exact"] = got == zerlsim::Simulator::floodText(0, sent) ? 1 : 0;
  } else {
    term->cmdEndCapture_Click();
  }
  appState().ChildFormOpen = false;
  term->Form_Unload();
  delete term;
  sim.stop();
  setDialogs(nullptr);
}

void runReference(benchmark::State &state, bool tcp) {
  zerlsim::Simulator sim;
  QString where;
  if (tcp) where = QString::number(sim.listenTcp(0));
  else where = sim.openPty();
  const int seconds = floodSeconds();
  sim.setFlood(true, tcp ? 0 : kPtyCharsPerSecond);
  QProcess reader;
  reader.start(QStringLiteral("python3"),
               {QStringLiteral(ZERL_SOURCE_DIR "/bench/flood_reader.py"),
                tcp ? QStringLiteral("tcp") : QStringLiteral("pty"), where, QString::number(seconds)});
  if (!reader.waitForFinished((seconds + 30) * 1000)) {
    reader.kill();
    reader.waitForFinished();
    state.SkipWithError("reference reader did not finish");
    return;
  }
  sim.setFlood(false);
  const qint64 sent = sim.floodSent();
  sim.stop();
  const QString out = QString::fromLatin1(reader.readAllStandardOutput()).trimmed();
  auto field = [&](const char *name) {
    for (const QString &w : out.split(QLatin1Char(' ')))
      if (w.startsWith(QLatin1String(name) + QLatin1Char('='))) return w.mid(int(strlen(name)) + 1).toDouble();
    return 0.0;
  };
  const double secs = field("seconds");
  if (secs <= 0) {
    state.SkipWithError("reference reader gave no figures");
    return;
  }
  state.counters["rss_growth_mb"] = (field("rss_max_kb") - field("rss_start_kb")) / 1024.0;
  state.counters["chars_per_s"] = field("bytes") / secs;
  state.counters["sent_mb"] = double(sent) / 1048576.0;
}

void BM_TerminalPty(benchmark::State &state) {
  for (auto _ : state) runTerminal(state, false);
}
void BM_ReferencePty(benchmark::State &state) {
  for (auto _ : state) runReference(state, false);
}
void BM_TerminalTcp(benchmark::State &state) {
  for (auto _ : state) runTerminal(state, true);
}
void BM_ReferenceTcp(benchmark::State &state) {
  for (auto _ : state) runReference(state, true);
}

} // namespace

BENCHMARK(BM_ReferencePty)->Name("reference_pty")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TerminalPty)->Name("terminal_pty")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ReferenceTcp)->Name("reference_tcp")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_TerminalTcp)->Name("terminal_tcp")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
#endif

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
