#include "diagnostics/DiagnosticsState.h"

#include "setup/frmSetComms.h"
#include "diagnostics/frmRichText.h"

namespace zerl {

namespace {
DiagnosticsState make() {
  DiagnosticsState s;
  s.showSetupDialog = &frmSetComms::ShowOver;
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
