#include "mainwindow/MainLayout.h"

namespace zerl {

MainLayout ComputeMainLayout(int mode, int innerWidth, int portWidth) {
  if (mode != 0 && mode != 2) mode = 1;
  MainLayout l;
  l.userButtonsVisible = mode != 0;
  // With one set the two middle buttons stand closer to the centre, where the arrows would be.
  const int offset = mode == 2 ? 0 : 150;
  l.btnUser1Left = 2040 + offset;
  l.btn1LineX = 2520 + offset;
  l.btnUser2Left = 3720 - offset;
  l.btn2LineX = 4200 - offset;
  l.linesVisible = mode != 0;
  l.setArrowsVisible = mode == 2;
  l.innerHeight = mode != 0 ? 5695 : 4660;
  l.frameHeight = mode != 0 ? 4935 : 3900;
  // The user may widen the window, never narrow it.
  l.innerWidth = innerWidth < kMainMinInnerWidth ? kMainMinInnerWidth : innerWidth;
  l.frameLeft = (l.innerWidth - kFrame1Width) / 2;
  l.txTop = l.frameHeight + 30;
  l.txWidth = l.innerWidth;
  l.portLeft = l.innerWidth - portWidth;
  l.portTop = l.txTop + 360;
  l.rxTop = l.txTop + 360;
  l.rxWidth = l.innerWidth - portWidth;
  return l;
}

} // namespace zerl
