// The exchange engine against the simulated instrument: the median round trip of ZerlTransact
// beside a raw round trip of the same bytes to the same peer (write, wait for the reply,
// nothing else), on loopback TCP and on a pseudo-terminal; and the CPU the program uses while
// it waits out a one-second silent time-out.
#include "Simulator.h"

#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "platform/ComMap.h"
#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

using namespace zerl;

namespace {

// No person at a bench: any box is counted and answered OK.
class CountingDialogs : public IDialogs {
public:
  int boxes = 0;
  MsgResult messageBox(const QString &, MsgButtons, MsgIcon, const QString &) override {
    ++boxes;
    return MsgResult::Ok;
  }
  std::optional<QString> inputBox(const QString &, const QString &, const QString &) override {
    return std::nullopt;
  }
  FileDialogResult openFile(const FileDialogRequest &) override { return {}; }
  FileDialogResult saveFile(const FileDialogRequest &) override { return {}; }
};

zerlsim::Instrument demo() {
  zerlsim::Instrument i;
  i.busId = 1;
  i.identity = "a\"ZT640\"b\"2.10\"c4711d1e0t8s3";
  return i;
}

const QByteArray kCommand = QByteArray("I000") + char(ENQ);

bool rawExchange(int fd, const QByteArray &frame, qsizetype want) {
  if (::write(fd, frame.constData(), size_t(frame.size())) != frame.size()) return false;
  char buf[256];
  qsizetype got = 0;
  while (got < want) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return false;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) return false;
    got += n;
  }
  return true;
}

int tcpClient(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

int ptyClient(const QString &path) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
  if (fd < 0) return -1;
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  return fd;
}

double threadCpuUs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) / 1e3;
}

long switches() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_nvcsw + u.ru_nivcsw;
}

double medianUs(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Fixture {
  Fixture() {
    qputenv("ZERL_CONFIG_DIR", dir.path().toLocal8Bit());
    setDialogs(&boxes);
    resetDeviceState();
    resetCommsState();
    resetLinkHost();
    commsState().CommsTimeoutMs = 1000;
    commsState().ActiveRetries = 0;
    sim.addInstrument(demo());
  }
  ~Fixture() {
    resetLinkHost();
    setDialogs(nullptr);
    sim.stop();
  }
  QTemporaryDir dir;
  CountingDialogs boxes;
  zerlsim::Simulator sim;
};

// Each iteration: one raw round trip of the same bytes to the same peer (write, wait for the
// reply, nothing else) and one ZerlTransact, alternated so that both see the same machine.
void ratioRun(benchmark::State &state, const std::function<bool()> &raw) {
  std::vector<double> rawUs, engineUs;
  double rawCpu = 0, engineCpu = 0;
  long rawSw = 0, engineSw = 0;
  QElapsedTimer t;
  for (auto _ : state) {
    double c0 = threadCpuUs();
    long s0 = switches();
    t.start();
    if (!raw()) {
      state.SkipWithError("raw round trip failed");
      return;
    }
    rawUs.push_back(double(t.nsecsElapsed()) / 1000.0);
    rawCpu += threadCpuUs() - c0;
    rawSw += switches() - s0;

    commsState().CommandText = QString::fromLatin1(kCommand);
    c0 = threadCpuUs();
    s0 = switches();
    t.start();
    ZerlTransact(0);
    engineUs.push_back(double(t.nsecsElapsed()) / 1000.0);
    engineCpu += threadCpuUs() - c0;
    engineSw += switches() - s0;
    if (commsState().CommsError != CommsOk) {
      state.SkipWithError("exchange failed");
      return;
    }
  }
  const double r = medianUs(rawUs), e = medianUs(engineUs);
  const double n = double(rawUs.size());
  state.counters["raw_median_us"] = r;
  state.counters["zerl_median_us"] = e;
  state.counters["ratio"] = r > 0 ? e / r : 0;
  state.counters["raw_cpu_us"] = rawCpu / n;
  state.counters["zerl_cpu_us"] = engineCpu / n;
  state.counters["raw_switches"] = double(rawSw) / n;
  state.counters["zerl_switches"] = double(engineSw) / n;
}

void BM_RoundTripTcp(benchmark::State &state) {
  Fixture f;
  const quint16 port = f.sim.listenTcp(0);
  DeviceConfig &d = Devices()[0];
  d.UseTcp = true;
  d.IpAddress = QStringLiteral("127.0.0.1");
  d.TcpPort = port;
  // The raw client has a connection of its own to the same simulated instrument.
  const int fd = tcpClient(port);
  if (fd < 0) {
    state.SkipWithError("connect failed");
    return;
  }
  commsState().CommandText = QString::fromLatin1(kCommand);
  ZerlTransact(0); // connects
  const QByteArray frame = zerlsim::requestFrame(1, kCommand);
  const qsizetype want = zerlsim::textReply(demo().identity).size();
  ratioRun(state, [&] { return rawExchange(fd, frame, want); });
  ::close(fd);
}

void BM_RoundTripPty(benchmark::State &state) {
  Fixture f;
  SetComPortDevicePath(1, f.sim.openPty());
  Devices()[0].UseTcp = false;
  Devices()[0].ComPort = 1;
  Devices()[0].BaudIndex = 7;
  commsState().CommandText = QString::fromLatin1(kCommand);
  ZerlTransact(0); // opens the port
  // The port is the program's own (opened exclusively): the raw round trip uses its
  // descriptor directly, between two exchanges, with no events pumped.
  const int fd = int(linkHost().MSComm1(1).CommID());
  if (fd < 0 || commsState().CommsError != CommsOk) {
    state.SkipWithError("port not open");
    return;
  }
  const QByteArray frame = zerlsim::requestFrame(1, kCommand);
  const qsizetype want = zerlsim::textReply(demo().identity).size();
  ratioRun(state, [&] { return rawExchange(fd, frame, want); });
}

BENCHMARK(BM_RoundTripTcp)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_RoundTripPty)->UseRealTime()->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

double cpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One exchange that the instrument never answers, with a one-second reply time-out.
void silentTimeout(benchmark::State &state, bool tcp) {
  Fixture f;
  if (tcp) {
    Devices()[0].UseTcp = true;
    Devices()[0].IpAddress = QStringLiteral("127.0.0.1");
    Devices()[0].TcpPort = f.sim.listenTcp(0);
  } else {
    SetComPortDevicePath(1, f.sim.openPty());
    Devices()[0].ComPort = 1;
  }
  commsState().CommandText = QString::fromLatin1(kCommand);
  ZerlTransact(0); // the link opened and warm
  f.sim.setMute(true);
  double threadCpu = 0, processCpu = 0, wall = 0;
  for (auto _ : state) {
    commsState().CommandText = QString::fromLatin1(kCommand);
    const double t0 = cpuSeconds(RUSAGE_THREAD), p0 = cpuSeconds(RUSAGE_SELF);
    QElapsedTimer t;
    t.start();
    ZerlTransact(0);
    wall += double(t.nsecsElapsed()) / 1e9;
    threadCpu += cpuSeconds(RUSAGE_THREAD) - t0;
    processCpu += cpuSeconds(RUSAGE_SELF) - p0;
    if (commsState().CommsError != CommsTimeout) state.SkipWithError("no time-out");
  }
  state.counters["wait_s"] = wall / double(state.iterations());
  state.counters["cpu_pct_ui_thread"] = 100.0 * threadCpu / wall;
  state.counters["cpu_pct_process"] = 100.0 * processCpu / wall;
}

void BM_SilentTimeoutCpuTcp(benchmark::State &state) { silentTimeout(state, true); }
void BM_SilentTimeoutCpuPty(benchmark::State &state) { silentTimeout(state, false); }
BENCHMARK(BM_SilentTimeoutCpuTcp)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SilentTimeoutCpuPty)->UseRealTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
