// The run loop, the label search, the pre-scan, substitution and the statement dispatcher.
#include "automation/ScriptEngine.h"

#include "automation/LogFileTable.h"
#include "automation/ScriptFiles.h"
#include "common/AppState.h"
#include "common/Utilities.h"
#include "comms/DeferredBusAction.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"

#include <QApplication>
#include <QRegularExpression>
#include <QTime>
#include <cmath>

namespace zerl {

namespace {
CommsState &cs() { return commsState(); }
double num(const QString &text) { return ReadLeadingNumber(text); }
} // namespace

ScriptEngine::ScriptEngine(QObject *parent) : QObject(parent) {
  Random.randomize(double(QDateTime::currentMSecsSinceEpoch()));
  resetVariableTable();
  resetOnceTable();
  m_timer1.setTimerType(Qt::PreciseTimer);
  connect(&m_timer1, &QTimer::timeout, this, [this] {
    if (PauseTicks > 0) --PauseTicks;
  });
  m_timer2.setInterval(1000);
  connect(&m_timer2, &QTimer::timeout, this, [this] {
    UpdateElapsedClock();
    ShowElapsedClock();
  });
  // The end of the program ends a run like End does; its waits look at the request themselves
  // too, for the moment before this listener has run.
  onQuitRequested(this, [this] { StopRequested = true; });
}

ScriptEngine::~ScriptEngine() { releaseLine(); }

void ScriptEngine::resetVariableTable() { ScriptVariables.assign(2, ScriptVariable()); }

void ScriptEngine::resetOnceTable() { ElapsedOnceTable.assign(2, -1); }

ScriptVariable *ScriptEngine::findVariable(const QString &upperName) {
  if (upperName.isEmpty()) return nullptr;
  for (ScriptVariable &v : ScriptVariables)
    if (v.VarName == upperName) return &v;
  return nullptr;
}

QString ScriptEngine::word(int k) const {
  const AppState &s = appState();
  if (k < 1 || k > s.CommandArgCount || k > 10) return {};
  return s.CommandArgs[size_t(k)];
}

int ScriptEngine::wordCount() const { return appState().CommandArgCount; }

double ScriptEngine::tickNow() const { return SignedLongToUnsigned(qint32(GetTickMs())); }

double ScriptEngine::msSince(double start) const { return double(ElapsedMs(qint32(start))); }

double ScriptEngine::dayClock() const {
  if (secondsOfDay) return secondsOfDay();
  return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

QString ScriptEngine::NormaliseDelayText(const QString &text) {
  double v = ReadLeadingNumber(text);
  if (v > 5000) v = 5000;
  return NumberText(v);
}

void ScriptEngine::setPauseText(const QString &text) {
  PauseText = NormaliseDelayText(text);
  emit pauseTextChanged(PauseText);
}

// ---- Run ----

void ScriptEngine::RunScript() {
  if (ScriptRunning || ExchangeWaiting()) return;
  if (ScriptModified) AutoSaveScript(ScriptText);
  if (ScriptText.isEmpty()) return;
  if (LogToFile && LogFileBase.isEmpty()) {
    MsgBox(QStringLiteral("No Log File selected"), MsgButtons::Ok, MsgIcon::Critical);
    return;
  }
  StopRequested = SkipNextLine = ScriptError = false;
  GotoPending = GosubPending = ReturnPending = OnNakArmed = false;
  releaseLine();
  GosubDepth = 0;
  ErrorLine.clear();
  ScriptRunning = true;
  emit runningChanged(true);

  for (int i = 0; i < kLogFileSlots; ++i) {
    LogFileEntry &e = LogFileTable()[size_t(i)];
    closeSlot(i);
    e.AtLineStart = -1;
    e.FilePath.clear();
  }
  PrescanScript();
  ScreenLogText.clear();
  ScreenAtLineStart = true;
  LastLogSlot = -1;
  emit screenLogChanged(ScreenLogText);
  emit focusScriptRequested();

  SyncPoint = tickNow();
  ResetElapsedClock();
  UpdateElapsedClock();
  ShowElapsedClock();
  cs().ReplyText.clear();
  cs().CommsError = CommsOk;

  runLoop();
  endRun();
}

void ScriptEngine::runLoop() {
  // The text is locked during the run; a copy keeps the positions valid whatever happens.
  const QString text = ScriptText;
  const qint32 len = qint32(text.size());
  qint32 pos = 1;
  for (;;) {
    const qint32 cr = qint32(text.indexOf(QLatin1Char('\r'), pos - 1));
    const qint32 end = cr < 0 ? len + 1 : cr + 1;
    qint32 next = end + 2;
    const QString line = text.mid(pos - 1, qMax(0, end - pos));

    if (GotoPending || GosubPending) {
      const bool take =
          line.startsWith(QLatin1Char(':')) && line.toUpper().indexOf(JumpLabel, 1) == 1;
      if (!take) {
        if (next < len) {
          pos = next;
          continue;
        }
        // The label is missing: the jumping statement is reported, with its line end.
        ScriptError = true;
        const GosubFrame &f = GotoPending ? GosubFrames[0] : GosubFrames[size_t(GosubDepth)];
        ErrorLine = text.mid(f.StartPos - 1, qMax(0, f.ResumePos - f.StartPos));
        StopRequested = true;
        PumpEvents();
        return;
      }
    }

    if (ReadLeadingNumber(PauseText) >= 100) emit selectRequested(pos - 1, end - pos);
    else emit selectRequested(-1, 0);
    GotoPending = GosubPending = false;
    const bool wasError = ScriptError;
    ExecuteScriptLine(line);
    if (ScriptError && !wasError) ErrorLine = line;

    if (GotoPending) {
      GosubFrames[0].StartPos = pos;
      GosubFrames[0].ResumePos = next;
      next = 1;
    }
    if (GosubPending) {
      ++GosubDepth;
      GosubFrames[size_t(GosubDepth)].StartPos = pos;
      GosubFrames[size_t(GosubDepth)].ResumePos = next;
      next = 1;
    }
    if (ReturnPending) {
      next = GosubFrames[size_t(GosubDepth)].ResumePos;
      ReturnPending = false;
      --GosubDepth;
    }
    PumpEvents();
    if (next >= len || StopRequested || QuitRequested()) return;
    pos = next;
  }
}

void ScriptEngine::holdLine() {
  cs().LineHeld = true;
  m_holdsLine = true;
}

void ScriptEngine::releaseLine() {
  RawSent = false;
  if (!m_holdsLine) return;
  m_holdsLine = false;
  cs().LineHeld = false;
}

void ScriptEngine::endRun() {
  releaseLine();
  if (ScriptError) MsgBox(QStringLiteral("Script Error: ") + ErrorLine, MsgButtons::Ok, MsgIcon::Exclamation);
  else emit selectRequested(0, 0);
  EndScreenLine();
  emit screenLogChanged(ScreenLogText);
  for (int i = 0; i < kLogFileSlots; ++i) {
    EndLogFileLine(i);
    closeSlot(i);
  }
  for (qint16 d = 0; d < kDeviceCount; ++d) CloseDevice(d);
  m_timer1.stop();
  PumpEvents();
  ScriptRunning = false;
  m_timer2.stop();
  emit runningChanged(false);
}

// ---- Pre-scan and substitution ----

void ScriptEngine::PrescanScript() {
  for (ScriptVariable &v : ScriptVariables) {
    v.VarName.clear();
    v.VarValue = ScriptValue();
  }
  const QStringList lines = ScriptText.split(QStringLiteral("\r\n"));
  for (const QString &line : lines) {
    const QString up = line.toUpper();
    if (!up.startsWith(QLatin1String("VAR")) && !up.startsWith(QLatin1String("REPEAT"))) continue;
    const QStringList words = up.split(QLatin1Char(' '));
    if (words.size() < 2) continue;
    RegisterScriptName(words[0], words[1]);
  }
}

void ScriptEngine::RegisterScriptName(const QString &keyword, const QString &name) {
  // A line without a name registers nothing: its statement is refused when it runs.
  if (name.isEmpty()) return;
  ScriptVariable *entry = nullptr;
  for (ScriptVariable &v : ScriptVariables)
    if (v.VarName == name || v.VarName.isEmpty()) {
      entry = &v;
      break;
    }
  if (!entry) {
    ScriptVariables.emplace_back();
    entry = &ScriptVariables.back();
  }
  if (entry->VarName != name) {
    entry->VarName = name;
    entry->VarValue = ScriptValue::integer(keyword == QLatin1String("VAR") ? 0 : 1);
  } else if (keyword == QLatin1String("REPEAT")) {
    entry->VarValue = ScriptValue::integer(1);
  }
}

QString ScriptEngine::SubstituteVariables(const QString &line) {
  if (!line.contains(QLatin1Char('#'))) return line;
  QString out = line;
  for (const ScriptVariable &v : ScriptVariables) {
    if (v.VarName.isEmpty()) continue;
    const QRegularExpression re(QLatin1Char('#') + v.VarName + QLatin1Char('#'),
                                QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid() || !re.match(out).hasMatch()) continue;
    out.replace(re, v.VarValue.toText(LocaleDecimal));
    if (v.VarValue.isNumeric(LocaleDecimal) && !v.VarValue.isText() &&
        LocaleDecimal != QLatin1Char('.'))
      out.replace(LocaleDecimal, QLatin1Char('.'));
  }
  return out;
}

QString ScriptEngine::SubstituteGosubParameters(const QString &line) {
  if (!line.contains(QLatin1Char('$')) || GosubDepth <= 0) return line;
  QString out = line;
  const GosubFrame &f = GosubFrames[size_t(GosubDepth)];
  for (int n = 1; n <= 9; ++n)
    out.replace(QLatin1Char('$') + QString::number(n) + QLatin1Char('$'), f.Params[size_t(n)]);
  return out;
}

// ---- Statements ----

void ScriptEngine::ExecuteScriptLine(const QString &rawLine) {
  if (SkipNextLine) {
    SkipNextLine = false;
    return;
  }
  m_queued.clear();
  m_refused = false;
  ScriptError = false;
  QString line = SubstituteVariables(rawLine);
  if (GosubDepth > 0) line = SubstituteGosubParameters(line);
  SplitArguments(line);
  const QString first = word(1);
  if (wordCount() == 0 || first.startsWith(QLatin1Char(';')) || first.startsWith(QLatin1Char('\'')) ||
      first.startsWith(QLatin1Char(':')))
    return;

  const QString keyword = first.toUpper();
  // A raw send's reply is kept only for a RECEIVE that follows it directly.
  const bool receives = keyword == QLatin1String("RECEIVE") ||
                        ((keyword == QLatin1String("LOG") || keyword == QLatin1String("DISPLAY")) &&
                         word(2).toUpper() == QLatin1String("RECEIVE"));
  if (!receives && keyword != QLatin1String("SEND")) releaseLine();
  dispatch(keyword);

  if (!m_queued.isEmpty()) exchange(m_queued);
  CommsState &c = cs();
  if (m_refused) {
    // A failed exchange of this statement: its box, and the run ends. CommsError is the running
    // exchange's and stays so.
    m_refused = false;
    ShowCommsErrorFor(CommsPortError, false, false);
    StopRequested = true;
  } else if (c.CommsError == CommsNak && OnNakArmed) {
    c.CommsError = CommsOk;
    OnNakArmed = false;
    JumpLabel = OnNakLabel;
    GotoPending = true;
  } else if (c.CommsError != CommsOk) {
    ShowCommsError(false, false);
    c.CommsError = CommsOk;
    StopRequested = true;
  }
  if (ScriptError) StopRequested = true;
  PauseAfterLine();
}

bool ScriptEngine::exchange(const QString &command) {
  if (ExchangeWaiting()) {
    m_refused = true;
    return false;
  }
  TextToCommand(command, QStringLiteral("0"));
  return ZerlTransact(kCurrentDeviceArg) == CommsOk;
}

void ScriptEngine::dispatch(const QString &k) {
  const int n = wordCount();
  auto is = [&k](const char *w) { return k == QLatin1String(w); };
  if (is("BEEP")) {
    executeBeep();
  } else if (is("CMD") || is("ENQ")) {
    if (n < 2) ScriptError = true;
    else m_queued = word(2) + (is("CMD") ? QStringLiteral("^C") : QStringLiteral("^E"));
  } else if (is("DELAY")) {
    ExecuteDelay();
  } else if (is("DEVICE")) {
    executeDevice();
  } else if (is("ELAPSED")) {
    if (n < 2 || word(2).toUpper() != QLatin1String("RESET")) {
      ScriptError = true;
    } else {
      ResetElapsedClock();
      UpdateElapsedClock();
      ShowElapsedClock();
    }
  } else if (is("END")) {
    StopRequested = true;
  } else if (is("GOTO")) {
    if (n < 2) {
      ScriptError = true;
    } else {
      JumpLabel = word(2).toUpper();
      GotoPending = true;
    }
  } else if (is("GOSUB")) {
    executeGosub();
  } else if (is("IF") || is("IFNOT") || is("IFLT") || is("IFGT") || is("IFEQ")) {
    EvaluateIf();
  } else if (is("LOG") || is("DISPLAY")) {
    if (n < 2) ScriptError = true;
    else ExecuteLog(is("DISPLAY"));
  } else if (is("ONNAK")) {
    if (n >= 2) {
      OnNakArmed = true;
      OnNakLabel = word(2).toUpper();
    } else {
      OnNakArmed = false;
    }
  } else if (is("PRODUCT")) {
    executeProduct();
  } else if (is("REPEAT")) {
    executeRepeat();
  } else if (is("RETURN")) {
    if (GosubDepth == 0) ScriptError = true;
    else ReturnPending = true;
  } else if (is("SCRIPT")) {
    executeScriptStatement();
  } else if (is("RESET")) {
    m_queued = QStringLiteral("H000^C");
  } else if (is("START")) {
    m_queued = QStringLiteral("G000^C");
  } else if (is("SYNC")) {
    ExecuteSync();
  } else if (is("SEND")) {
    ExecuteSend();
  } else if (is("RECEIVE")) {
    ReceiveLine();
  } else if (is("FLUSH")) {
    FlushReceive();
  } else if (is("VAR")) {
    ExecuteVar();
  } else if (is("WAIT")) {
    if (n < 2) ScriptError = true;
    else ExecuteWait();
  } else {
    ScriptError = true;
  }
}

void ScriptEngine::executeBeep() {
  int frequency = 1000, duration = 100;
  if (wordCount() == 3) {
    const qint16 f = ReadInt16(word(2)), d = ReadInt16(word(3));
    if (f > 40 && d > 20) {
      frequency = f;
      duration = d;
    }
  }
  if (beep) {
    beep(frequency, duration);
  } else {
    QApplication::beep();
    // The beep lasts its duration before the script goes on; the window stays live.
    pumpFor(duration);
  }
}

void ScriptEngine::executeDevice() {
  if (wordCount() != 2) {
    ScriptError = true;
    return;
  }
  const qint16 number = ReadInt16(word(2));
  if (number < 1 || number > kDeviceCount) {
    ScriptError = true;
    return;
  }
  CurrentDevice() = qint16(number - 1);
  ApplyDeviceSettings(CurrentDevice());
  // A device that cannot be opened has shown its own message; the run goes on.
  if (!OpenDevice(CurrentDevice())) cs().CommsError = CommsOk;
  emit deviceStatusRequested(CurrentDevice());
}

void ScriptEngine::executeGosub() {
  const int n = wordCount();
  if (n < 2 || GosubDepth >= kMaxGosubDepth) {
    // The frame table holds five nested calls: a sixth is refused.
    ScriptError = true;
    return;
  }
  JumpLabel = word(2).toUpper();
  GosubFrame &f = GosubFrames[size_t(GosubDepth + 1)];
  for (int k = 1; k <= 9; ++k) f.Params[size_t(k)] = n >= k + 2 ? word(k + 2) : QString();
  GosubPending = true;
}

void ScriptEngine::executeProduct() {
  if (wordCount() < 2) {
    ScriptError = true;
    return;
  }
  const qint16 number = ReadInt16(word(2));
  // Product numbers run from 1 to 999.
  if (number <= 0 || number > 999) {
    ScriptError = true;
    return;
  }
  m_queued = QStringLiteral("F") + QString::number(number).rightJustified(3, QLatin1Char('0')) +
             QStringLiteral("^C");
}

void ScriptEngine::executeRepeat() {
  const int n = wordCount();
  if (n < 2) {
    ScriptError = true;
    return;
  }
  ScriptVariable *counter = findVariable(word(2).toUpper());
  if (!counter || !counter->VarValue.isNumeric(LocaleDecimal)) {
    // Not registered (an indented line), or a counter that a VAR made text.
    ScriptError = true;
    return;
  }
  const QString w3 = word(3);
  counter->RepeatLimit = (n >= 3 && !w3.startsWith(QLatin1Char(';')) && !w3.startsWith(QLatin1Char('\'')))
                             ? ToInt32(num(w3))
                             : 2147483647;
  const double value = counter->VarValue.toDouble(LocaleDecimal);
  if (value < counter->RepeatLimit) {
    JumpLabel = counter->VarName;
    GotoPending = true;
    counter->VarValue = ScriptValue::whole(value + 1);
    emit statusPanel(1, QStringLiteral("Rpt") + counter->VarValue.toText(LocaleDecimal));
  } else {
    counter->VarValue = ScriptValue::integer(1);
  }
}

void ScriptEngine::executeScriptStatement() {
  const int n = wordCount();
  const QString sub = word(2).toUpper();
  auto is = [&sub](const char *w) { return sub == QLatin1String(w); };
  if (is("CLEAR")) {
    ClearScreenLog();
  } else if (is("DELAY")) {
    setPauseText(word(3));
  } else if (is("MINIMISE")) {
    emit minimiseRequested();
  } else if (is("HRT")) {
    HighResTime = word(3).toUpper() == QLatin1String("TRUE");
    emit optionsChanged();
  } else if (is("LOG")) {
    LogToFile = word(3).toUpper() == QLatin1String("TRUE");
    emit optionsChanged();
  } else if (is("ZERL")) {
    const QString what = word(3).toUpper();
    if (what == QLatin1String("TIMEOUT")) {
      const qint16 ms = ReadInt16(word(4));
      if (n < 4 || ms < 100 || ms > 30000) ScriptError = true;
      else cs().CommsTimeoutMs = ms;
    } else if (what == QLatin1String("RETRIES")) {
      const qint16 count = ReadInt16(word(4));
      if (n < 4 || count < 0 || count > 5) ScriptError = true;
      else cs().ActiveRetries = count;
    } else {
      ScriptError = true;
    }
  } else if (is("FONT")) {
    if (n < 4) {
      ScriptError = true;
    } else {
      const double size = num(word(4));
      emit logFontRequested(StripQuotes(word(3)), size >= 4 ? size : 0);
    }
  } else {
    ScriptError = true;
  }
}

// ---- Screen log ----

void ScriptEngine::AppendScreenLog(const QString &text) {
  if (!ScreenLogOn) return;
  ScreenLogText += text;
  const qsizetype len = ScreenLogText.size();
  if (len > kScreenLogMax) {
    const qsizetype lf = ScreenLogText.indexOf(QLatin1Char('\n'), len - kScreenLogMax);
    ScreenLogText = lf >= 0 ? ScreenLogText.mid(lf + 1) : ScreenLogText.right(kScreenLogMax);
  }
  emit screenLogChanged(ScreenLogText);
}

void ScriptEngine::EndScreenLine() {
  if (!ScreenLogText.isEmpty() && !ScreenLogText.endsWith(QLatin1Char('\n'))) {
    ScreenLogText += QStringLiteral("\r\n");
    emit screenLogChanged(ScreenLogText);
  }
  ScreenAtLineStart = true;
}

void ScriptEngine::ClearScreenLog() {
  ScreenLogText.clear();
  emit screenLogChanged(ScreenLogText);
}

// ---- Elapsed clock ----

void ScriptEngine::ResetElapsedClock() {
  m_timer2.stop();
  m_timer2.setInterval(1000);
  std::fill(ElapsedOnceTable.begin(), ElapsedOnceTable.end(), -1);
  ElapsedSeconds = 0;
  ElapsedDayOffset = 0;
  ElapsedStart = dayClock();
  // Counting starts on a step of the clock (bounded, for a clock that stands still).
  const qint32 t0 = qint32(GetTickMs());
  while (dayClock() == ElapsedStart && ElapsedMs(t0) < 50 && !QuitRequested()) SleepMs(1);
  m_timer2.start();
}

void ScriptEngine::UpdateElapsedClock() {
  double elapsed = dayClock() + ElapsedDayOffset - ElapsedStart;
  if (elapsed < ElapsedSeconds) {
    // Midnight has passed.
    ElapsedDayOffset += 86400;
    elapsed += 86400;
  }
  ElapsedSeconds = elapsed;
  const qint64 c = qint64(std::nearbyint(elapsed * 100));
  ElapsedHundredths = QLatin1Char('.') + QString::number(c % 100).rightJustified(2, QLatin1Char('0'));
  const qint64 s = c / 100;
  const qint64 hours = s / 3600, minutes = (s - hours * 3600) / 60, seconds = s - hours * 3600 - minutes * 60;
  ElapsedText = QString::number(hours).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') +
                QString::number(minutes).rightJustified(2, QLatin1Char('0')) + QLatin1Char(':') +
                QString::number(seconds).rightJustified(2, QLatin1Char('0'));
}

void ScriptEngine::ShowElapsedClock() { emit statusPanel(2, ElapsedText); }

} // namespace zerl
