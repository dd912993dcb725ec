// The quit request ends every kind of wait at once, also when a signal handler marked it while
// the program slept, and nothing asks the user after it.
#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"
#include "platform/ShellRoutines.h"
#include "ScriptedDialogs.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace zerl;

namespace {

struct WaitCase {
  const char *name;
  std::function<void()> wait;
};

} // namespace

TEST(QuitRequest, EndsEveryKindOfWaitAtOnce) {
  const WaitCase cases[] = {
      {"wait without limit", [] { pumpUntil([] { return false; }, -1); }},
      {"wait with a long limit", [] { pumpUntil([] { return false; }, 20000); }},
      {"pumped pause", [] { pumpFor(20000); }},
      {"plain sleep", [] { SleepMs(20000); }},
      // The other program goes on by itself; only the wait for it ends.
      {"waiting for another program", [] { RunAndWait(QStringLiteral("sleep"), {QStringLiteral("5")}); }},
  };
  for (const WaitCase &c : cases) {
    resetQuitRequest();
    // Raised from the event loop for the pumped waits; a plain sleep delivers no events, so a
    // thread marks it there, as a signal handler does.
    QTimer::singleShot(50, [] { RequestQuit(); });
    std::thread marker([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(80));
      MarkQuitFromSignal();
    });
    QElapsedTimer t;
    t.start();
    c.wait();
    marker.join();
    EXPECT_LT(t.elapsed(), 2000) << c.name;
    // Once raised, the same wait does not wait at all.
    t.restart();
    c.wait();
    EXPECT_LT(t.elapsed(), 500) << c.name << " after the request";
  }
  resetQuitRequest();
}

TEST(QuitRequest, ListenersRunOnceAndNoDialogIsShownAfterIt) {
  test::ScriptedDialogs scripted;
  setDialogs(&scripted);
  QObject context;
  int ran = 0;
  onQuitRequested(&context, [&] { ++ran; });
  {
    QObject gone;
    onQuitRequested(&gone, [&] { ran += 100; }); // its window went before the request
  }
  EXPECT_FALSE(QuitRequested());
  RequestQuit();
  RequestQuit();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(MarkQuitFromSignal()) << "a signal now sees that the program is already ending";
  // A listener added afterwards runs at once.
  onQuitRequested(&context, [&] { ++ran; });
  EXPECT_EQ(ran, 2);

  EXPECT_EQ(MsgBox("Save?", MsgButtons::YesNoCancel), MsgResult::Cancel);
  EXPECT_EQ(MsgBox("Erase?", MsgButtons::YesNo), MsgResult::No);
  EXPECT_EQ(MsgBox("Done", MsgButtons::Ok), MsgResult::Ok);
  EXPECT_FALSE(InputBox("Name").has_value());
  EXPECT_FALSE(dialogs().saveFile(FileDialogRequest{}).accepted);
  EXPECT_FALSE(dialogs().openFile(FileDialogRequest{}).accepted);
  EXPECT_TRUE(scripted.messages().isEmpty()) << "a box reached the user after the request";
  setDialogs(nullptr);
  resetQuitRequest();
}
