// Once the program is ending (a first signal, or the main window closed), one more SIGTERM or
// SIGINT ends the process at once instead of waiting for the shut-down.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "mainwindow/SignalHandOver.h"
#include "platform/QuitRequest.h"

using namespace zerl;

TEST(SecondSignalDeathTest, EndsTheProcessAtOnceOnceItIsEnding) {
  struct Row {
    const char *what;
    int signal;
    bool firstBySignal; // else the request came from the main window's close
  };
  const Row rows[] = {{"SIGTERM twice", SIGTERM, true},
                      {"SIGINT twice", SIGINT, true},
                      {"SIGINT after the main window closed", SIGINT, false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EXIT(
        {
          resetQuitRequest();
          SignalHandOver handOver([](int) {});
          if (!handOver.installed()) ::_exit(2);
          if (r.firstBySignal) ::raise(r.signal);
          else RequestQuit();
          // The first one only marked the request: the process is still here.
          if (!QuitRequested()) ::_exit(3);
          const char note[] = "still running\n";
          (void)!::write(2, note, sizeof note - 1);
          ::raise(r.signal);
          ::_exit(4);
        },
        ::testing::KilledBySignal(r.signal), "still running");
  }
}
