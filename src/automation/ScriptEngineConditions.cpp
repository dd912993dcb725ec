// The IF family, WAIT, RECEIVE and FLUSH.
#include "automation/ScriptEngine.h"

#include "common/AppState.h"
#include "common/Utilities.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"

namespace zerl {

namespace {
CommsState &cs() { return commsState(); }
double num(const QString &text) { return ReadLeadingNumber(text); }
} // namespace

void ScriptEngine::EvaluateIf() {
  const int n = wordCount();
  const QString keyword = word(1).toUpper();
  const QString subject = word(2).toUpper();
  auto kw = [&keyword](const char *w) { return keyword == QLatin1String(w); };

  if (subject == QLatin1String("ELAPSED")) {
    const QString t = word(3);
    if (n < 3 || t.size() != 8 || t[2] != QLatin1Char(':') || t[5] != QLatin1Char(':')) {
      ScriptError = true;
      return;
    }
    const qint32 threshold =
        ToInt32(num(t.mid(0, 2)) * 3600 + num(t.mid(3, 2)) * 60 + num(t.mid(6, 2)));
    bool pass = kw("IFNOT") ? ElapsedSeconds < threshold : ElapsedSeconds >= threshold;
    if (pass) {
      const bool once = n >= 4 && word(4).toUpper() == QLatin1String("ONCE");
      for (size_t i = 0; i < ElapsedOnceTable.size(); ++i) {
        if (ElapsedOnceTable[i] == threshold) {
          pass = false; // already reported by a ONCE test
          break;
        }
        if (ElapsedOnceTable[i] == -1) {
          if (once) {
            ElapsedOnceTable[i] = threshold;
            if (i + 1 == ElapsedOnceTable.size()) ElapsedOnceTable.push_back(-1);
          }
          break;
        }
      }
    }
    SkipNextLine = !pass;
    return;
  }
  if (subject == QLatin1String("NOT")) {
    ScriptError = true;
    return;
  }

  QString command, tag;
  double target = 0;
  if (subject == QLatin1String("RESULT")) {
    command = QStringLiteral("M000");
    tag = QStringLiteral("d");
    target = 1;
  } else if (subject == QLatin1String("READY")) {
    command = QStringLiteral("M000");
    tag = QStringLiteral("f");
    target = 0;
  } else if (n >= 4) {
    command = word(2);
    tag = word(3);
    target = num(word(4));
  } else {
    ScriptError = true;
    return;
  }

  bool numeric = true;
  double number = 0;
  QString tested, targetText;
  if (command.toUpper() == QLatin1String("VAR")) {
    ScriptVariable *v = findVariable(word(3).toUpper());
    if (!v) {
      number = num(word(3));
    } else if (v->VarValue.isNumeric(LocaleDecimal) && ScriptValue::text(word(4)).isNumeric(LocaleDecimal)) {
      if (v->VarValue.type == ScriptValue::Type::Boolean) {
        // A truth value's text is "True" or "False", which reads as no number: its number is
        // the -1 or 0 it stands for.
        number = v->VarValue.number();
      } else {
        tested = v->VarValue.toText(LocaleDecimal);
        if (LocaleDecimal != QLatin1Char('.')) tested.replace(LocaleDecimal, QLatin1Char('.'));
        number = num(tested);
      }
    } else {
      numeric = false;
      tested = v->VarValue.toText(LocaleDecimal);
      targetText = StripQuotes(word(4));
    }
  } else {
    const bool last = command.toUpper() == QLatin1String("LAST");
    if (last && tag == QLatin1String("0")) tag.clear();
    // A failed query makes no test: the bus outcome of the statement decides.
    const bool answered =
        last ? cs().CommsError == CommsOk : exchange(command + QStringLiteral("^E"));
    if (!answered) return;
    tested = tag.isEmpty() ? cs().ReplyText : GetTaggedValue(cs().ReplyText, tag[0]);
    if (LocaleDecimal != QLatin1Char('.')) tested.replace(LocaleDecimal, QLatin1Char('.'));
    number = num(tested);
  }

  bool pass = false;
  if (numeric) {
    if (kw("IF") || kw("IFEQ")) pass = number == target;
    else if (kw("IFNOT")) pass = number != target;
    else if (kw("IFGT")) pass = number > target;
    else pass = number < target;
  } else {
    const int c = QString::compare(tested, targetText, Qt::CaseSensitive);
    if (kw("IF") || kw("IFEQ")) pass = c == 0;
    else if (kw("IFNOT")) pass = c != 0;
    else if (kw("IFGT")) pass = c > 0;
    else pass = c < 0;
  }
  SkipNextLine = !pass;
}

qint32 ScriptEngine::GetTimeoutArgument() const {
  qint32 ms = 0;
  const int n = wordCount();
  for (int k = 1; k <= n; ++k)
    if (word(k).toUpper().startsWith(QLatin1String("TIMEOUT"))) ms = qMin<qint32>(ReadInt16(word(k + 1)), 30000);
  return ms > 0 ? ms : cs().CommsTimeoutMs;
}

void ScriptEngine::FlushReceive() {
  CommsState &c = cs();
  linkHost().CommsTimer().stop();
  c.CommsError = CommsOk;
  c.RxComplete = false;
  c.ReplyText.clear();
  c.RxLineMode = true;
}

void ScriptEngine::ExecuteWait() {
  const int n = wordCount();
  const QString subject = word(2).toUpper();
  if (subject == QLatin1String("RECEIVE")) {
    waitReceive();
    return;
  }
  if (subject == QLatin1String("RESULT")) {
    pollWait(QStringLiteral("M000"), QStringLiteral("d"), 1);
  } else if (subject == QLatin1String("READY")) {
    pollWait(QStringLiteral("M000"), QStringLiteral("f"), 0);
  } else if (n >= 4) {
    bool found = false;
    const double target = ReadLeadingNumber(word(4), &found);
    // A target that is no number would never be met.
    if (!found) ScriptError = true;
    else pollWait(word(2), word(3), ToInt32(target));
  } else {
    ScriptError = true;
  }
}

bool ScriptEngine::waitReceive() {
  CommsState &c = cs();
  if (!OpenDevice(CurrentDevice())) {
    ScriptError = true;
    return false;
  }
  FlushReceive();
  const LineHold hold = holdLineWhileWaiting();
  c.RxRawMode = true;
  QTimer &timer = linkHost().CommsTimer();
  const qint32 timeoutMs = GetTimeoutArgument();
  timer.setInterval(timeoutMs);
  timer.start();
  // Every character restarts the timer: the wait ends once a burst has arrived and the line
  // has then been quiet for the time-out, or, on a line that never falls quiet, a fixed number
  // of time-outs after the burst began.
  while (c.ReplyText.isEmpty() && !StopRequested && !QuitRequested()) {
    pumpUntil([this, &c] { return c.RxComplete || StopRequested || !c.ReplyText.isEmpty(); }, -1);
    if (!c.ReplyText.isEmpty() && !c.RxComplete && !StopRequested)
      pumpUntil([this, &c] { return c.RxComplete || StopRequested; }, timeoutMs * kReplyWaitFactor);
    if (!c.ReplyText.isEmpty() || StopRequested || QuitRequested()) break;
    c.RxComplete = false;
    timer.stop();
    timer.start();
  }
  timer.stop();
  c.RxRawMode = false;
  c.CommsError = CommsOk;
  return true;
}

void ScriptEngine::pollWait(const QString &command, const QString &tag, qint32 target) {
  CommsState &c = cs();
  do {
    if (!exchange(command + QStringLiteral("^E"))) break;
    const QString field = tag.isEmpty() ? c.ReplyText : GetTaggedValue(c.ReplyText, tag[0]);
    if (num(field) == target) break;
    PauseTicks = 2;
    m_timer1.stop();
    m_timer1.start(100);
    m_waitStar = !m_waitStar;
    emit statusPanel(1, m_waitStar ? QStringLiteral("*") : QString());
    pumpUntil([this] { return PauseTicks <= 0; }, -1);
  } while (!ScriptError && !StopRequested && !QuitRequested());
  m_timer1.stop();
}

void ScriptEngine::ReceiveLine() {
  CommsState &c = cs();
  if (RawSent) {
    // The SEND before flushed the receiver: what has arrived since then stays.
    RawSent = false;
  } else {
    if (!OpenDevice(CurrentDevice())) {
      ScriptError = true;
      return;
    }
    c.RxLineMode = true;
    c.ReplyText.clear();
    c.RxComplete = false;
    c.CommsError = CommsOk;
  }
  const LineHold hold = holdLineWhileWaiting();
  QTimer &timer = linkHost().CommsTimer();
  if (!c.RxComplete && !timer.isActive()) {
    timer.setInterval(GetTimeoutArgument());
    timer.start();
  }
  // A timer stopped by some handler inside the wait counts as the time-out it stands for.
  pumpUntil([&c, &timer] { return c.RxComplete || !timer.isActive(); }, -1);
  if (!c.RxComplete) {
    c.CommsError = CommsTimeout;
    c.RxComplete = true;
  }
  timer.stop();
  if (c.CommsError != CommsOk) {
    ScriptError = true;
    return;
  }
  if (!c.CommandText.isEmpty() && c.ReplyText.startsWith(c.CommandText))
    c.ReplyText.remove(0, c.CommandText.size());
}

} // namespace zerl
