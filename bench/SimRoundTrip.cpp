// Round trip of one identity query through the simulated instrument, as a raw client sees it:
// the floor under every exchange that tests and benchmarks run against it.
#include "Simulator.h"

#include <QCoreApplication>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

zerlsim::Instrument demo() {
  zerlsim::Instrument i;
  i.busId = 1;
  i.identity = "a\"ZT640\"b\"2.10\"c4711d1e0t8s3";
  return i;
}

bool exchange(int fd, const QByteArray &frame, qsizetype want) {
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

void BM_TcpIdentityRoundTrip(benchmark::State &state) {
  zerlsim::Simulator sim;
  sim.addInstrument(demo());
  const quint16 port = sim.listenTcp(0);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
    state.SkipWithError("connect failed");
    return;
  }
  const QByteArray frame = zerlsim::requestFrame(1, QByteArray("I000") + zerlsim::ENQ);
  const qsizetype want = zerlsim::textReply(demo().identity).size();
  for (auto _ : state)
    if (!exchange(fd, frame, want)) {
      state.SkipWithError("no reply");
      break;
    }
  ::close(fd);
}
BENCHMARK(BM_TcpIdentityRoundTrip)->UseRealTime();

void BM_PtyIdentityRoundTrip(benchmark::State &state) {
  zerlsim::Simulator sim;
  sim.addInstrument(demo());
  const QString path = sim.openPty();
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
  termios t{};
  tcgetattr(fd, &t);
  cfmakeraw(&t);
  tcsetattr(fd, TCSANOW, &t);
  const QByteArray frame = zerlsim::requestFrame(1, QByteArray("I000") + zerlsim::ENQ);
  const qsizetype want = zerlsim::textReply(demo().identity).size();
  for (auto _ : state)
    if (!exchange(fd, frame, want)) {
      state.SkipWithError("no reply");
      break;
    }
  ::close(fd);
}
BENCHMARK(BM_PtyIdentityRoundTrip)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
