#pragma once
// One bus operation at a time. Everything runs on the GUI thread and every exchange pumps
// events, so a handler that starts bus traffic (a button, a timer tick, a dropped file) could
// otherwise run inside another operation's exchange. A top-level operation takes the guard for
// its whole run; a request that finds it taken waits or is refused. Code that runs inside an
// operation (an exchange, a file transfer) does not take it again.
#include "comms/CommsState.h"

namespace zerl {

inline bool BusBusy() { return commsState().BusOperationActive; }

class BusOperation {
public:
  BusOperation() : m_acquired(!commsState().BusOperationActive) {
    if (m_acquired) commsState().BusOperationActive = true;
  }
  ~BusOperation() {
    if (m_acquired) commsState().BusOperationActive = false;
  }
  BusOperation(const BusOperation &) = delete;
  BusOperation &operator=(const BusOperation &) = delete;
  // False when another operation holds the bus: the caller must not touch it.
  bool acquired() const { return m_acquired; }

private:
  bool m_acquired;
};

} // namespace zerl
