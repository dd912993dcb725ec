#pragma once
// The diagnostics tools' process-wide cells: the seams to the main window's help and the device
// setup dialog, and the review window, which outlives the terminal that opened it.
#include <QPointer>
#include <functional>

class QWidget;

namespace zerl {

class frmRichText;

struct DiagnosticsState {
  // Help by context number (the main window's viewer); empty: no help.
  std::function<void(int context)> openHelp;
  // Shows the device setup dialog modally over `owner` (tests plan its effect instead).
  std::function<void(QWidget *owner)> showSetupDialog;
  QPointer<frmRichText> review;
};

DiagnosticsState &diagnosticsState();
void resetDiagnosticsState();

} // namespace zerl
