// The progress window and the sender's bar as a transfer loop sees them.
#include "common/frmProgress.h"
#include "platform/Pump.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace zerl;

TEST(ProgressWindow, ClosingItIsAnOrderToStop) {
  resetProgressState();
  QWidget main;
  main.setGeometry(100, 100, 600, 400);
  auto *tools = new QPushButton(&main);
  tools->setObjectName(QStringLiteral("cmdTools"));
  tools->setGeometry(56, 63, 56, 33);
  main.show();
  WindowProgress p(QStringLiteral("Reading"), &main);
  p.begin(3);
  frmProgress &w = ProgressWindow();
  EXPECT_TRUE(p.isShown());
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Reading"));
  EXPECT_EQ(w.ProgressBar1->maximum(), 3);
  EXPECT_EQ(w.ProgressBar1->value(), 0);
  EXPECT_EQ(w.x(), 100 + (600 - w.width()) / 2);
  EXPECT_EQ(w.y(), 100 + 63 + 33);
  p.step();
  p.step();
  PumpEvents();
  EXPECT_EQ(w.ProgressBar1->value(), 2);
  for (int i = 0; i < 5; ++i) p.step();
  PumpEvents();
  EXPECT_EQ(w.ProgressBar1->value(), 3); // never beyond the maximum
  w.close();
  EXPECT_FALSE(p.isShown());
  EXPECT_EQ(w.closeCount(), 1);
  // A second run shows the same window again.
  WindowProgress again(QStringLiteral("Setting"), nullptr);
  again.begin(5);
  EXPECT_TRUE(again.isShown());
  EXPECT_EQ(w.ProgressBar1->value(), 0);
  HideProgressWindow();
  EXPECT_FALSE(again.isShown());
  resetProgressState();
}

TEST(ProgressWindow, TheSendersBarStopsWhenItsOwnerHidesIt) {
  QWidget sender;
  auto *bar = new QProgressBar(&sender);
  bar->hide();
  sender.show();
  BarProgress p(bar);
  p.begin(4);
  EXPECT_TRUE(p.isShown());
  p.step();
  PumpEvents();
  EXPECT_EQ(bar->value(), 1);
  bar->hide();
  EXPECT_FALSE(p.isShown());
  p.step();
  delete bar; // gone before the value reached it
  PumpEvents();
  EXPECT_FALSE(p.isShown());
  p.step(); // stepping a bar that is gone is harmless
  PumpEvents();
}
