#pragma once
// A test seam, off unless the environment variable ZERL_TEST_CONTROL is 1: the process tests
// drive the real program through it. Commands come one a line on standard input:
//   click NAME     click the button of that object name once it is shown and enabled
//   trigger NAME   trigger the menu action of that object name
//   close NAME     close the top-level window of that object name (Form1: the main window)
//   file PATH      the answer to the next file dialog (without one a file dialog is cancelled)
// Each answers "DONE ..." or "ERROR ..." on standard output. Every message box is written
// there as "BOX text" and answered as its Escape key would; "QUIT" marks the quit request.
namespace zerl {

class Form1;

// Does nothing unless ZERL_TEST_CONTROL=1.
void StartTestControl(Form1 &form);

} // namespace zerl
