#include "comms/DeferredBusAction.h"

#include "comms/CommsState.h"
#include "platform/QuitRequest.h"

#include <QApplication>

namespace zerl {

namespace {
constexpr int kRecheckMs = 10;
} // namespace

DeferredBusAction::DeferredBusAction(QObject *parent) : QObject(parent) {
  m_timer.setInterval(kRecheckMs);
  connect(&m_timer, &QTimer::timeout, this, &DeferredBusAction::tick);
}

bool DeferredBusAction::deferWhileExchangeWaits(std::function<void()> action) {
  if (!ExchangeWaiting()) return false;
  keep(std::move(action));
  return true;
}

void DeferredBusAction::keep(std::function<void()> action) {
  if (m_action || QuitRequested()) return;
  m_action = std::move(action);
  m_timer.start();
}

void DeferredBusAction::cancel() {
  m_timer.stop();
  m_action = nullptr;
}

void DeferredBusAction::tick() {
  if (QuitRequested()) {
    cancel();
    return;
  }
  // The exchange's caller may follow it with a box (its failure): the action waits for the
  // answer rather than starting behind it.
  if (ExchangeWaiting() || QApplication::activeModalWidget() || (m_hold && m_hold())) return;
  m_timer.stop();
  std::function<void()> action = std::move(m_action);
  m_action = nullptr;
  if (action) action();
}

} // namespace zerl
