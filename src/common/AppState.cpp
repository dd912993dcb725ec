#include "common/AppState.h"

namespace zerl {

static AppState &storage() {
  static AppState s;
  return s;
}

AppState &appState() { return storage(); }
void resetAppState() { storage() = AppState{}; }

} // namespace zerl
