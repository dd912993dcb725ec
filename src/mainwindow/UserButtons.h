#pragma once
// The four user command buttons of the main window: how mouse and keys act on them, the repeat
// schedule and the send loop. Window-free: the main window plugs in through UserButtonHost, the
// link layer through UserButtonLink.
#include <QByteArray>
#include <QString>
#include <Qt>

namespace zerl {

enum class ButtonAction { Ignore, Send, OpenDialog };

// A mouse button released over a user button.
ButtonAction MouseReleaseAction(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
// A key pressed on a user button. keyCode is the virtual-key number (VirtualKeyCode).
ButtonAction KeyPressAction(int keyCode, Qt::KeyboardModifiers modifiers);
// The Windows virtual-key number of a Qt key (letters 65-90, F1 112, Enter 13, ...); 0 when the
// key has none. The button rules are stated in these numbers.
int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers);

// The set shown after a click on arrow 0 (next) or 1 (previous); wraps around 1..3.
qint16 NextButtonSet(qint16 set, int arrowIndex);
// A repeat time in seconds as whole milliseconds, kept to 0..60000 (0 = no repeat).
qint32 RepeatPeriodMs(float seconds);
// A command goes out as a framed exchange when its expanded text ends in ENQ or ETX.
bool IsFramedCommand(const QString &expanded);

// The repeat timer of the send loop on the millisecond clock. start() makes the first send due
// at once; after that a tick falls every interval, counted from the start, not from the end of a
// send. Ticks that fall while a send runs leave one send due, never a backlog.
class RepeatSchedule {
public:
  void start(quint32 nowMs, qint32 periodMs);
  void stop();
  // The period in force from the next tick (the dialog may change it during a repeat). A tick
  // whose timer interval differs takes the new period from then on; 0 leaves the old one.
  void setPeriod(qint32 periodMs) { m_period = periodMs; }
  // Delivers the ticks that fell up to nowMs.
  void advance(quint32 nowMs);
  // A send due at the next pass, outside the ticks (the insert box's Enter during a repeat);
  // the ticks keep their times.
  void requestNow() { m_due = m_armed || m_due; }
  // True once when a send is due.
  bool takeDue();
  bool due() const { return m_due; }
  bool armed() const { return m_armed; }
  qint32 interval() const { return m_interval; }
  // Milliseconds until the next tick (0 when overdue, -1 without a timer).
  qint32 msToNextTick(quint32 nowMs) const;

private:
  bool m_due = false;
  bool m_armed = false;
  qint32 m_period = 0;
  qint32 m_interval = 0;
  quint32 m_next = 0;
};

// What the send loop needs of the main window.
class UserButtonHost {
public:
  virtual ~UserButtonHost() = default;
  // A bus operation runs (the main window's busy state, the one guard of them all).
  virtual bool busOperationRunning() const = 0;
  virtual void disableControls() = 0; // cmdEndRepeat stays enabled
  virtual void enableControls() = 0;
  virtual void setEndRepeatVisible(bool visible) = 0;
  virtual bool endRepeatVisible() const = 0;
  // fillMeUp of the user-button dialog when it is visible.
  virtual void refreshButtonDialog() {}
  // A raw send: toggle txtTx's text colour and show the sent text in display notation.
  virtual void showRawSend(const QString &displayText) = 0;
};

// What the send loop needs of the link layer; RealUserButtonLink is the program's.
class UserButtonLink {
public:
  virtual ~UserButtonLink() = default;
  // One framed exchange of CommandText with the current device; false when CommsError is set.
  virtual bool transact() = 0;
  // The comms error box with NAK detail and OK alone.
  virtual void showCommsError() = 0;
  // Opens the current device for a raw send (the open shows its own message on failure).
  virtual bool openDevice() = 0;
  // Writes bytes as they stand to the opened serial port or socket of the current device.
  virtual bool writeRaw(const QByteArray &bytes) = 0;
};

// The send loop of one button (SendUserButton), its repeat and End.
class UserButtonSender {
public:
  UserButtonSender(UserButtonHost &host, UserButtonLink &link) : m_host(host), m_link(link) {}

  // Sends button n (1..4) of the set in use, then repeats it while End is shown. Refused (false)
  // while another bus operation runs: two exchanges never overlap.
  bool SendUserButton(int n);
  // End pressed: the loop leaves after its current pass.
  void EndRepeat();
  // The insert box's Enter, from tmrCtrlN: sends when the bus is free; while a repeat runs the
  // request is folded into it (its next pass sends at once, with the new insert value); while
  // any other bus operation or exchange runs it waits.
  void ServiceInsertEnter();

  bool sending() const { return m_sending; }
  bool repeating() const { return m_sending && m_repeating; }
  qint32 RepeatMs() const { return m_repeatMs; }
  const RepeatSchedule &schedule() const { return m_schedule; }

private:
  void sendOnce(int n);
  bool busBusy() const;

  UserButtonHost &m_host;
  UserButtonLink &m_link;
  RepeatSchedule m_schedule;
  qint32 m_repeatMs = 0;
  bool m_sending = false;
  bool m_repeating = false;
};

} // namespace zerl
