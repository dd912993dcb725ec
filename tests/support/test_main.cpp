// Shared main of every test program: an offscreen QApplication, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/PaintPoolUnchecked.h"
#include "platform/QuitRequest.h"

#ifdef ZERL_TSAN
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef ZERL_TSAN
// Qt starts a child process with clone(CLONE_VM | CLONE_VFORK): until it runs its program the
// child shares this process's memory. ThreadSanitizer's clone() treats every child as a fork
// and resets its own state in the child, which here is this process's state: afterwards it
// believed the process had forked (and stopped at the next new thread) and had lost what it
// knew of the order between the threads (false races with the simulator thread). In the test
// programs such a start is made a real fork, which ThreadSanitizer follows: the child runs the
// same code in its own memory, and the caller gets the same pid and pidfd.
extern "C" int clone(int (*fn)(void *), void *stack, int flags, void *arg, ...) {
  va_list more;
  va_start(more, arg);
  auto *parentTid = va_arg(more, pid_t *);
  void *tls = va_arg(more, void *);
  auto *childTid = va_arg(more, pid_t *);
  va_end(more);
  if ((flags & (CLONE_VM | CLONE_VFORK)) == (CLONE_VM | CLONE_VFORK) && !(flags & CLONE_THREAD)) {
    const pid_t pid = fork();
    if (pid == 0) _exit(fn(arg));
    if (pid < 0) return -1;
    if (flags & CLONE_PIDFD) {
      const int fd = int(syscall(SYS_pidfd_open, pid, 0));
      if (fd < 0) {
        const int error = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        errno = error;
        return -1;
      }
      *reinterpret_cast<int *>(parentTid) = fd;
    }
    return pid;
  }
  using Clone = int (*)(int (*)(void *), void *, int, void *, ...);
  static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
  return next(fn, stack, flags, arg, parentTid, tls, childTid);
}
#endif

namespace {
// A test that ends the program's run (closes its main window) leaves the quit request behind.
class ForgetQuitRequest : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo &) override { zerl::resetQuitRequest(); }
};

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A template program started by a test that shows its window cancels it at once, unless the
  // test says otherwise: no test waits for a person.
  qputenv("ZERL_PATTERNIST_CHOOSE", "cancel");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  zerl::StartPaintPoolUnchecked();
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetQuitRequest);
  return RUN_ALL_TESTS();
}
