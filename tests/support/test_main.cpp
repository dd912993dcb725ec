// Shared main of every test program: an offscreen QApplication, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "platform/QuitRequest.h"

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
  ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetQuitRequest);
  return RUN_ALL_TESTS();
}
