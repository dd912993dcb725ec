#include "diagnostics/DiagnosticsState.h"

#include "config/frmSetComms.h"
#include "diagnostics/frmRichText.h"

namespace zerl {

namespace {
void defaultSetupDialog(QWidget *owner) {
  frmSetComms d(owner);
  d.refreshDeviceDetails();
  d.exec();
}
DiagnosticsState make() {
  DiagnosticsState s;
  s.showSetupDialog = defaultSetupDialog;
  return s;
}
} // namespace

DiagnosticsState &diagnosticsState() {
  static DiagnosticsState s = make();
  return s;
}

void resetDiagnosticsState() {
  if (diagnosticsState().review) delete diagnosticsState().review.data();
  diagnosticsState() = make();
}

} // namespace zerl
