// LOG and DISPLAY, the log files, DELAY, SYNC and the pause after each line.
#include "automation/ScriptEngine.h"

#include "automation/LogFileTable.h"
#include "common/AppState.h"
#include "common/Utilities.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"

#include <QDir>
#include <QLocale>
#include <cmath>

namespace zerl {

namespace {
CommsState &cs() { return commsState(); }
QString separator() { return appState().CsvListSeparator; }
} // namespace

QString ScriptEngine::logFilePath(int device) const {
  const int slot = SingleFile ? 1 : device;
  const QString stamp = slot >= 0 && slot < kLogFileSlots ? LogFileTable()[size_t(slot)].DateStamp : QString();
  // The chosen log folder plus a name made of the chosen title: a path to open, nothing more.
  return BuildLogFilePath(LogPath, LogFileName{LogFileBase, LogFileExt}, stamp, SingleFile ? -1 : device);
}

void ScriptEngine::closeSlot(int slot) {
  LogFileEntry &e = LogFileTable()[size_t(slot)];
  if (e.FileOpen) CloseLogFileNumber(e.FileNumber);
  e.FileOpen = 0;
}

bool ScriptEngine::openSlot(int slot) {
  LogFileEntry &e = LogFileTable()[size_t(slot)];
  const qint16 number = FreeLogFileNumber();
  QString error;
  if (!OpenLogFileNumber(number, e.FilePath, &error)) {
    MsgBox(QStringLiteral("File error: ") + error, MsgButtons::Ok, MsgIcon::Critical);
    return false;
  }
  e.FileNumber = number;
  e.FileOpen = -1;
  return true;
}

void ScriptEngine::writeSlot(int slot, const QString &text) {
  const LogFileEntry &e = LogFileTable()[size_t(slot)];
  if (e.FileOpen) WriteLogFileText(e.FileNumber, text);
}

void ScriptEngine::EndLogFileLine(int slot) {
  LogFileEntry &e = LogFileTable()[size_t(slot)];
  if (e.FileOpen && !e.AtLineStart) {
    writeSlot(slot, QStringLiteral("\r\n"));
    e.AtLineStart = -1;
  }
}

bool ScriptEngine::logFlush(int slot) {
  LogFileEntry &e = LogFileTable()[size_t(slot)];
  if (e.FilePath.isEmpty()) return true;
  // Reopening may meet a file that another program holds for a moment: tried a few times.
  const qint16 number = e.FileOpen ? e.FileNumber : FreeLogFileNumber();
  closeSlot(slot);
  QString error;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (OpenLogFileNumber(number, e.FilePath, &error)) {
      e.FileNumber = number;
      e.FileOpen = -1;
      return true;
    }
    if (QuitRequested()) return false;
    pumpFor(50);
  }
  MsgBox(QStringLiteral("File error: ") + error, MsgButtons::Ok, MsgIcon::Critical);
  return false;
}

void ScriptEngine::ExecuteLog(bool screenOnly) {
  const int n = wordCount();
  const int slot = SingleFile ? 1 : CurrentDevice();
  const QString item = word(2).toUpper();
  auto is = [&item](const char *w) { return item == QLatin1String(w); };
  QString screen, file;
  bool query = false;
  QString command;

  if (is("FLUSH")) {
    if (!logFlush(slot)) ScriptError = true;
  } else if (is("COMMENT")) {
    const QString w3 = word(3);
    if (w3.size() < 2 || !w3.startsWith(QLatin1Char('"')) || !w3.endsWith(QLatin1Char('"'))) {
      ScriptError = true;
      return;
    }
    screen = file = w3;
  } else if (is("KEYBOARD")) {
    QString prompt = QStringLiteral("Enter a comment to log");
    if (n >= 3) prompt = StripQuotes(word(3)).replace(QStringLiteral("^M"), QStringLiteral("\r\n"));
    const std::optional<QString> answer = InputBox(prompt, Caption, QString());
    if (!answer) StopRequested = true;
    screen = file = AddQuotes(answer.value_or(QString()));
  } else if (is("DATE")) {
    screen = file = QLocale().toString(nowLocal().date(), QLocale::ShortFormat);
  } else if (is("TIME")) {
    const QTime t = nowLocal().time();
    screen = t.toString(QStringLiteral("HH:mm:ss"));
    if (HighResTime) screen += QLatin1Char('.') + QString::number(t.msec() / 10).rightJustified(2, QLatin1Char('0'));
    file = screen;
  } else if (is("ELAPSED")) {
    UpdateElapsedClock();
    screen = ElapsedText + (HighResTime ? ElapsedHundredths : QString());
    file = screen;
  } else if (is("NEWLINE")) {
    EndScreenLine();
    EndLogFileLine(slot);
  } else if (is("ADDRESS")) {
    screen = file = FormatAddress(Devices()[size_t(CurrentDevice())].BusId);
  } else if (is("RECEIVE")) {
    ReceiveLine();
    if (!ScriptError && cs().CommsError == CommsOk) screen = file = cs().ReplyText;
  } else if (is("VAR") || is("REPEAT")) {
    ScriptVariable *v = n >= 3 ? findVariable(word(3).toUpper()) : nullptr;
    if (!v) {
      ScriptError = true;
      return;
    }
    screen = v->VarValue.isText() ? AddQuotes(v->VarValue.s) : v->VarValue.toText(LocaleDecimal);
    file = screen;
  } else if (is("RESULT")) {
    query = true;
    command = QStringLiteral("L002");
  } else if (is("STATUS")) {
    query = true;
    command = QStringLiteral("M000");
  } else if (is("LAST")) {
    query = true;
  } else {
    query = true;
    command = word(2);
  }

  if (query) {
    const bool answered =
        command.isEmpty() ? cs().CommsError == CommsOk : exchange(command + QStringLiteral("^E"));
    if (answered) {
      screen = cs().ReplyText;
      file = cs().RxLineMode ? cs().ReplyText : ReplyToCsv(cs().ReplyText);
    }
  }

  if (slot != LastLogSlot) {
    LastLogSlot = qint16(slot);
    EndScreenLine();
  }
  if (screenOnly) {
    QString text = StripQuotes(screen);
    if (!ScreenAtLineStart) text.prepend(QStringLiteral("\r\n"));
    if (word(n) != QLatin1String("\\")) text += QStringLiteral("\r\n");
    AppendScreenLog(text);
    return;
  }
  if (screen.isEmpty()) return;
  AppendScreenLog((ScreenAtLineStart ? QString() : separator()) + screen);
  ScreenAtLineStart = false;
  if (!LogToFile) return;

  LogFileEntry &s = LogFileTable()[size_t(slot)];
  if (DailyFile) {
    const QString stamp = LogFileDateStamp(nowLocal().date());
    if (stamp != s.DateStamp) {
      // The day's file ends its line before it is closed, so that neither file is left with a
      // broken line.
      EndLogFileLine(slot);
      s.DateStamp = stamp;
      if (s.FileOpen) closeSlot(slot);
    }
  } else {
    s.DateStamp.clear();
  }
  if (!s.FileOpen) {
    s.FilePath = logFilePath(CurrentDevice());
    if (!openSlot(slot)) {
      ScriptError = true;
      return;
    }
  }
  writeSlot(slot, (s.AtLineStart ? QString() : separator()) + OneLogLine(file));
  s.AtLineStart = 0;
}

// ---- Timing ----

void ScriptEngine::ExecuteDelay() {
  if (wordCount() < 2) return;
  const float seconds = float(ReadLeadingNumber(word(2)));
  if (!(seconds > 0)) return;
  const qint32 ms = ToInt32(double(seconds) * 1000.0);
  qint32 count = ToInt32(double(seconds));
  const double start = tickNow();
  if (ms > 1000) emit statusPanel(1, QStringLiteral("Delay: ") + QString::number(count));
  double lastStep = 0;
  for (;;) {
    const double passed = msSince(start);
    if (passed >= ms || QuitRequested()) break;
    if (passed - lastStep >= 1000) {
      lastStep += 1000;
      if (count > 0) --count;
      emit statusPanel(1, QStringLiteral("Delay: ") + QString::number(count));
      SleepMs(10);
      PumpEvents();
      if (StopRequested) break;
      continue;
    }
    // Events go through once a second; in between the wait sleeps to the next step or the
    // end, which keeps it to the millisecond without spinning the processor.
    const double untilStep = lastStep + 1000 - passed, untilEnd = ms - passed;
    SleepMs(int(qMax(1.0, qMin(untilStep, untilEnd))));
  }
  emit statusPanel(1, QString());
}

void ScriptEngine::ExecuteSync() {
  if (wordCount() != 2) {
    ScriptError = true;
    return;
  }
  QString w2 = word(2);
  if (LocaleDecimal != QLatin1Char('.')) w2.replace(LocaleDecimal, QLatin1Char('.'));
  bool found = false;
  const double seconds = ReadLeadingNumber(w2, &found);
  if (!found) {
    ScriptError = true;
    return;
  }
  if (seconds == 0) {
    PumpEvents();
    const int second = nowLocal().time().second();
    const qint32 t0 = qint32(GetTickMs());
    while (nowLocal().time().second() == second && ElapsedMs(t0) < 1100 && !QuitRequested())
      SleepMs(1);
    SyncPoint = tickNow();
    return;
  }
  const double ms = seconds * 1000;
  for (;;) {
    const double passed = msSince(SyncPoint);
    if (passed >= ms || StopRequested || QuitRequested()) break;
    if (ms >= 1000) {
      if (seconds >= 2)
        emit statusPanel(1, QStringLiteral("Sync: ") +
                                QString::number(std::nearbyint(seconds + 0.55 - passed / 1000.0), 'f', 0));
      pumpUntil([this] { return StopRequested; }, int(qMin(50.0, qMax(1.0, ms - passed))));
    } else {
      SleepMs(int(qMax(1.0, qMin(1.0, ms - passed))));
    }
  }
  SyncPoint = tickNow();
  emit statusPanel(1, QString());
}

void ScriptEngine::PauseAfterLine() {
  const qint32 ms = ToInt32(ReadLeadingNumber(PauseText));
  if (ms < 10) return;
  PauseTicks = 1;
  m_timer1.stop();
  m_timer1.start(qMin<qint32>(ms, 5000));
  pumpUntil([this] { return PauseTicks <= 0 || StopRequested; }, -1);
  m_timer1.stop();
}

} // namespace zerl
