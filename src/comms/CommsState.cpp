#include "comms/CommsState.h"

namespace zerl {

static CommsState &storage() {
  static CommsState s;
  return s;
}

CommsState &commsState() { return storage(); }
void resetCommsState() { storage() = CommsState{}; }

} // namespace zerl
