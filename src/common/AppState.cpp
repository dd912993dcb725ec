#include "common/AppState.h"
#include "platform/QuitRequest.h"

namespace zerl {

static AppState &storage() {
  static AppState s;
  return s;
}

AppState &appState() { return storage(); }
void resetAppState() {
  storage() = AppState{};
  resetQuitRequest();
}

} // namespace zerl
