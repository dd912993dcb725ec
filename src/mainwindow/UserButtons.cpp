#include "mainwindow/UserButtons.h"

#include <cmath>

namespace zerl {

namespace {
// Shift with neither Ctrl nor Alt: the gesture that opens the definition dialog.
bool shiftAlone(Qt::KeyboardModifiers m) {
  return (m & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == Qt::ShiftModifier;
}
} // namespace

ButtonAction MouseReleaseAction(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
  if (button == Qt::RightButton || shiftAlone(modifiers)) return ButtonAction::OpenDialog;
  return ButtonAction::Send;
}

ButtonAction KeyPressAction(int keyCode, Qt::KeyboardModifiers modifiers) {
  if (keyCode != 13 && keyCode != 32 && keyCode <= 64) return ButtonAction::Ignore;
  return shiftAlone(modifiers) ? ButtonAction::OpenDialog : ButtonAction::Send;
}

int VirtualKeyCode(int qtKey, Qt::KeyboardModifiers modifiers) {
  const bool keypad = modifiers & Qt::KeypadModifier;
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return keypad ? 96 + (qtKey - Qt::Key_0) : qtKey;
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return qtKey; // same numbers as the letters
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return 112 + (qtKey - Qt::Key_F1);
  if (keypad) {
    switch (qtKey) {
    case Qt::Key_Asterisk: return 106;
    case Qt::Key_Plus: return 107;
    case Qt::Key_Minus: return 109;
    case Qt::Key_Period: return 110;
    case Qt::Key_Slash: return 111;
    default: break;
    }
  }
  switch (qtKey) {
  case Qt::Key_Backspace: return 8;
  case Qt::Key_Tab:
  case Qt::Key_Backtab: return 9;
  case Qt::Key_Clear: return 12;
  case Qt::Key_Return:
  case Qt::Key_Enter: return 13;
  case Qt::Key_Shift: return 16;
  case Qt::Key_Control: return 17;
  case Qt::Key_Alt: return 18;
  case Qt::Key_Pause: return 19;
  case Qt::Key_CapsLock: return 20;
  case Qt::Key_Escape: return 27;
  case Qt::Key_Space: return 32;
  case Qt::Key_PageUp: return 33;
  case Qt::Key_PageDown: return 34;
  case Qt::Key_End: return 35;
  case Qt::Key_Home: return 36;
  case Qt::Key_Left: return 37;
  case Qt::Key_Up: return 38;
  case Qt::Key_Right: return 39;
  case Qt::Key_Down: return 40;
  case Qt::Key_Print: return 44;
  case Qt::Key_Insert: return 45;
  case Qt::Key_Delete: return 46;
  case Qt::Key_Meta: return 91;
  case Qt::Key_Menu: return 93;
  case Qt::Key_NumLock: return 144;
  case Qt::Key_ScrollLock: return 145;
  // Punctuation keys, shifted or not, carry the number of their key.
  case Qt::Key_Semicolon:
  case Qt::Key_Colon: return 186;
  case Qt::Key_Equal:
  case Qt::Key_Plus: return 187;
  case Qt::Key_Comma:
  case Qt::Key_Less: return 188;
  case Qt::Key_Minus:
  case Qt::Key_Underscore: return 189;
  case Qt::Key_Period:
  case Qt::Key_Greater: return 190;
  case Qt::Key_Slash:
  case Qt::Key_Question: return 191;
  case Qt::Key_QuoteLeft:
  case Qt::Key_AsciiTilde: return 192;
  case Qt::Key_BracketLeft:
  case Qt::Key_BraceLeft: return 219;
  case Qt::Key_Backslash:
  case Qt::Key_Bar: return 220;
  case Qt::Key_BracketRight:
  case Qt::Key_BraceRight: return 221;
  case Qt::Key_Apostrophe:
  case Qt::Key_QuoteDbl: return 222;
  // Shifted digits are the digit keys.
  case Qt::Key_Exclam: return 49;
  case Qt::Key_At: return 50;
  case Qt::Key_NumberSign: return 51;
  case Qt::Key_Dollar: return 52;
  case Qt::Key_Percent: return 53;
  case Qt::Key_AsciiCircum: return 54;
  case Qt::Key_Ampersand: return 55;
  case Qt::Key_Asterisk: return 56;
  case Qt::Key_ParenLeft: return 57;
  case Qt::Key_ParenRight: return 48;
  default: return 0;
  }
}

qint16 NextButtonSet(qint16 set, int arrowIndex) {
  qint16 s = arrowIndex == 0 ? qint16(set + 1) : qint16(set - 1);
  if (s < 1) s = 3;
  if (s > 3) s = 1;
  return s;
}

qint32 RepeatPeriodMs(float seconds) {
  // A stored or imported time outside 0..60 s must not become a negative or huge timer period.
  if (!(seconds > 0.0f)) return 0;
  const double ms = std::nearbyint(double(seconds) * 1000.0);
  return ms >= 60000.0 ? 60000 : qint32(ms);
}

bool IsFramedCommand(const QString &expanded) {
  if (expanded.isEmpty()) return false;
  const QChar last = expanded.back();
  return last == QChar(5) || last == QChar(3);
}

void RepeatSchedule::start(quint32 nowMs, qint32 periodMs) {
  m_due = true;
  m_period = periodMs;
  m_interval = periodMs;
  m_armed = periodMs > 0;
  m_next = nowMs + quint32(qMax(periodMs, 0));
}

void RepeatSchedule::stop() {
  m_armed = false;
  m_due = false;
}

void RepeatSchedule::advance(quint32 nowMs) {
  if (!m_armed || m_interval <= 0) return;
  // Signed distance on the 31-bit clock, so a wrap between ticks does not stall the timer.
  auto late = [&] { return qint32((nowMs - m_next) << 1) >> 1; };
  while (late() >= 0) {
    m_due = true;
    if (m_period != m_interval && m_period > 0) {
      // The timer is restarted with the new period at this tick.
      m_interval = m_period;
      m_next = nowMs + quint32(m_interval);
      return;
    }
    // Ticks missed while a send ran collapse into the one due flag.
    const qint32 missed = late() / m_interval;
    m_next += quint32(m_interval) * quint32(missed + 1);
  }
}

bool RepeatSchedule::takeDue() {
  const bool d = m_due;
  m_due = false;
  return d;
}

qint32 RepeatSchedule::msToNextTick(quint32 nowMs) const {
  if (!m_armed) return -1;
  const qint32 d = qint32((m_next - nowMs) << 1) >> 1;
  return d < 0 ? 0 : d;
}

} // namespace zerl
