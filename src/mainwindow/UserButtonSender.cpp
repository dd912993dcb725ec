// The send loop of a user button. Apart from the pure rules in UserButtons.cpp because it runs
// the link layer.
#include "common/AppState.h"
#include "comms/CommsState.h"
#include "comms/ZerlRoutines.h"
#include "mainwindow/UserButtons.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"

namespace zerl {

namespace {
qint16 setInUse() {
  const qint16 s = appState().UserButtonSet;
  return s >= 1 && s <= 3 ? s : 1;
}
float repeatTimeOf(int n) { return appState().UserButtons[size_t(n - 1)].RepeatTime[size_t(setInUse())]; }
} // namespace

bool UserButtonSender::busBusy() const {
  // The main window's own operations, and an exchange of any other window whose wait is
  // delivering this request: a raw write would land in the middle of its frame.
  return m_host.busOperationRunning() || ExchangeWaiting();
}

bool UserButtonSender::SendUserButton(int n) {
  if (n < 1 || n > 4 || m_sending || busBusy()) return false;
  m_sending = true;

  m_host.disableControls();
  m_host.refreshButtonDialog();
  m_repeatMs = RepeatPeriodMs(repeatTimeOf(n));
  m_repeating = m_repeatMs != 0;
  m_schedule.start(GetTickMs(), m_repeatMs);
  m_host.setEndRepeatVisible(m_repeating);

  do {
    // The program is ending: the repeat stops with it.
    if (QuitRequested()) break;
    m_schedule.advance(GetTickMs());
    if (m_schedule.takeDue()) sendOnce(n);
    // Read again so that a period changed in the dialog takes effect at the next tick.
    m_repeatMs = RepeatPeriodMs(repeatTimeOf(n));
    m_schedule.setPeriod(m_repeatMs);
    int wait = m_repeatMs > 100 ? 10 : 1;
    // Wake for the tick itself rather than up to one wait after it.
    const qint32 toTick = m_schedule.msToNextTick(GetTickMs());
    if (toTick >= 0 && toTick < wait) wait = toTick;
    pumpFor(wait);
  } while (m_host.endRepeatVisible());

  m_schedule.stop();
  m_host.enableControls();
  m_sending = false;
  m_repeating = false;
  return true;
}

void UserButtonSender::sendOnce(int n) {
  CommsState &cs = commsState();
  const qint16 s = setInUse();
  const UserButtonDef &def = appState().UserButtons[size_t(n - 1)];
  // TextToCommand leaves CommandText alone for an empty command, which would send the last
  // frame again; an empty command sends nothing.
  cs.CommandText.clear();
  TextToCommand(def.ButtonCommand[size_t(s)], def.InsertValue[size_t(s)]);
  if (cs.CommandText.isEmpty()) return;

  if (IsFramedCommand(cs.CommandText)) {
    if (!m_link.transact()) {
      m_link.showCommsError();
      m_host.setEndRepeatVisible(false);
    }
    return;
  }
  if (!m_link.openDevice()) {
    m_host.setEndRepeatVisible(false);
    return;
  }
  m_host.showRawSend(ToDisplayNotation(cs.CommandText));
  cs.ReplyText.clear();
  if (!m_link.writeRaw(cs.CommandText.toLatin1())) {
    // A write that did not go out is reported like a failed exchange, not passed over.
    cs.CommsError = CommsPortError;
    m_link.showCommsError();
    m_host.setEndRepeatVisible(false);
  }
}

void UserButtonSender::EndRepeat() { m_host.setEndRepeatVisible(false); }

void UserButtonSender::ServiceInsertEnter() {
  AppState &st = appState();
  if (!st.InsertEnterPending) return;
  if (repeating()) {
    // Folded into the running repeat: its next pass sends, with the new insert value, as soon
    // as the exchange under way (if any) is over.
    st.InsertEnterPending = false;
    m_schedule.requestNow();
    return;
  }
  if (m_sending || busBusy()) return; // held until the bus is free
  st.InsertEnterPending = false;
  SendUserButton(st.UserButtonIndex >= 1 && st.UserButtonIndex <= 4 ? st.UserButtonIndex : 1);
}

} // namespace zerl
