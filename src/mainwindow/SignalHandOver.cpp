#include "mainwindow/SignalHandOver.h"
#include "platform/QuitRequest.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zerl {

namespace {

// The handler may only touch this: a descriptor fixed before the handler is installed.
volatile sig_atomic_t g_writeFd = -1;
int g_pair[2] = {-1, -1};

extern "C" void onTermSignal(int sig) {
  // The first signal marks the quit request, which every wait and loop sees at once, and
  // hands the signal to the event loop for the shut-down. A second one while the program is
  // already ending ends it now, as the signal's default does.
  if (MarkQuitFromSignal()) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    return;
  }
  const int saved = errno;
  const unsigned char b = static_cast<unsigned char>(sig);
  if (g_writeFd >= 0) (void)!::write(g_writeFd, &b, 1);
  errno = saved;
}

sigset_t termSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

} // namespace

void SignalHandOver::holdUntilInstalled() {
  const sigset_t set = termSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalHandOver::SignalHandOver(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal)) {
  if (g_pair[0] >= 0) return; // one hand-over per process
  const sigset_t set = termSignals();
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pair) != 0) {
    // No hand-over: the signals at least keep their default, which ends the process.
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    return;
  }
  ::fcntl(g_pair[1], F_SETFL, O_NONBLOCK);
  ::fcntl(g_pair[0], F_SETFL, O_NONBLOCK);
  g_writeFd = g_pair[1];
  m_notifier = new QSocketNotifier(g_pair[0], QSocketNotifier::Read, this);
  connect(m_notifier, &QSocketNotifier::activated, this, &SignalHandOver::readSignal);
  struct sigaction sa {};
  sa.sa_handler = onTermSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  // Held since the start (or already by the parent that started us): a signal that came
  // meanwhile is handled now.
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

SignalHandOver::~SignalHandOver() {
  if (!m_notifier) return;
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGINT, &sa, nullptr);
  g_writeFd = -1;
  ::close(g_pair[0]);
  ::close(g_pair[1]);
  g_pair[0] = g_pair[1] = -1;
}

void SignalHandOver::readSignal() {
  unsigned char b = 0;
  while (::read(g_pair[0], &b, 1) == 1)
    if (m_onSignal) m_onSignal(int(b));
}

} // namespace zerl
