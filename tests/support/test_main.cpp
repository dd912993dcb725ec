// Shared main of every test program: an offscreen QApplication, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // A template program started by a test that shows its window cancels it at once, unless the
  // test says otherwise: no test waits for a person.
  qputenv("ZERL_PATTERNIST_CHOOSE", "cancel");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
