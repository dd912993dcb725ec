#pragma once
// The main window's layout rule for the user-button modes, in twips, apart from any widget.
namespace zerl {

constexpr int kMainMinInnerWidth = 6720;
constexpr int kFrame1Width = 6780;

struct MainLayout {
  bool userButtonsVisible = false; // btnUser(0..3)
  bool linesVisible = false;       // the connector lines, UBLine included
  bool setArrowsVisible = false;   // cmdSelUpDn(0), cmdSelUpDn(1) and UBLine
  int btnUser1Left = 0, btn1LineX = 0, btnUser2Left = 0, btn2LineX = 0;
  int innerWidth = 0, innerHeight = 0;
  int frameLeft = 0, frameHeight = 0;
  int txTop = 0, txWidth = 0;
  int portLeft = 0, portTop = 0;
  int rxTop = 0, rxWidth = 0;
};

// mode: UserButtonMode (0, 2, anything else acts as 1); innerWidth: the width the user gave
// the window; portWidth: the width of txtCurrentPort.
MainLayout ComputeMainLayout(int mode, int innerWidth, int portWidth);

} // namespace zerl
