#pragma once
// A user's bus action (a button, a menu entry, a dropped file) that arrives while an exchange
// waits for its reply: the event pump of that wait delivers it, as when the status monitor
// polls a slow instrument and Begin or Read Instrument is clicked meanwhile. Started there, its
// exchanges would all be refused and it would take the running exchange's reply and result for
// its own; a tool opened there would keep that exchange waiting for the tool's whole life. The
// action is kept instead and started once the exchange has ended.
#include "comms/CommsState.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace zerl {

class DeferredBusAction : public QObject {
public:
  explicit DeferredBusAction(QObject *parent = nullptr);

  // False when no exchange is waiting: the caller goes on at once. Otherwise the action is
  // kept and true returned; it runs from the event loop once no exchange waits and no box is
  // open. While one is kept, a further action is dropped (a second press before the first has
  // started does nothing, as it would on a disabled control). The program's end drops it.
  bool deferWhileExchangeWaits(std::function<void()> action);
  // Keeps the action whether or not an exchange waits now (the caller's own hold may be what
  // keeps it back), on the same terms.
  void keep(std::function<void()> action);
  bool pending() const { return bool(m_action); }
  // A further condition that holds a kept action back while it is true: the owner's own bus
  // operation started meanwhile (another kept action, or a press that came first), which its
  // action must follow rather than run inside.
  void holdWhile(std::function<bool()> busy) { m_hold = std::move(busy); }
  // Drops a kept action (the window is closing).
  void cancel();

private:
  void tick();
  QTimer m_timer;
  std::function<void()> m_action;
  std::function<bool()> m_hold;
};

} // namespace zerl
