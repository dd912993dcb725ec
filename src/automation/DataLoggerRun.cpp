#include "automation/DataLoggerRun.h"

#include "common/AppState.h"
#include "common/Utilities.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "platform/Dialogs.h"
#include "platform/Numbers.h"
#include "platform/Pump.h"
#include "platform/QuitRequest.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>

namespace zerl {

namespace {
constexpr qint32 kClockWrap = 2147483647;
const QString kEnq = QString(QChar(ENQ));
const QString kEtx = QString(QChar(ETX));

bool isErr(const QString &reply) { return reply.startsWith(QLatin1String("Err")); }

// The regional time with seconds, without a time-zone name.
QString regionalTime(const QTime &t) {
  const QLocale loc;
  QString format = loc.timeFormat(QLocale::LongFormat);
  format.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
  return loc.toString(t, format.trimmed());
}
} // namespace

bool ScheduleTick(qint32 &scheduleRef, qint32 periodMs, qint32 elapsedMs) {
  if (periodMs > elapsedMs) return false;
  if (scheduleRef < kClockWrap - periodMs) scheduleRef += periodMs;
  else scheduleRef = scheduleRef + periodMs - kClockWrap;
  return true;
}

bool StatusTestPasses(const QString &reply, const QString &tag, int condition, const QString &value) {
  if (tag.isEmpty()) return true;
  const double field = ReadLeadingNumber(GetTaggedValue(reply, tag[0]));
  const double wanted = ReadLeadingNumber(value);
  switch (condition) {
  case 0: return field < wanted;
  case 1: return field <= wanted;
  case 2: return field == wanted;
  case 3: return field >= wanted;
  case 4: return field > wanted;
  case 5: return field != wanted;
  default: return true;
  }
}

void TrimDisplayBuffer(QString &buffer, int maxLength) {
  if (buffer.size() <= maxLength) return;
  // Cut after the first line end from (length - maximum + 1) on, so the box starts at a line.
  const qsizetype from = buffer.size() - maxLength; // 0-based form of length - max + 1
  const qsizetype lf = buffer.indexOf(QLatin1Char('\n'), from);
  if (lf < 0) buffer = buffer.right(maxLength);
  else buffer.remove(0, lf + 1);
  if (buffer.startsWith(QLatin1Char('\r'))) buffer.remove(0, 2);
}

DataLoggerRun::DataLoggerRun(QObject *parent) : QObject(parent) {
  for (QTimer *t : {&tmrStart, &tmrReset, &tmrStatus}) t->setTimerType(Qt::PreciseTimer);
  tmrStart.setInterval(100);
  tmrReset.setInterval(100);
  tmrStatus.setInterval(kSchedulerTickMs);
  connect(&tmrStart, &QTimer::timeout, this, &DataLoggerRun::tmrStart_Timer);
  connect(&tmrReset, &QTimer::timeout, this, &DataLoggerRun::tmrReset_Timer);
  connect(&tmrStatus, &QTimer::timeout, this, &DataLoggerRun::tmrStatus_Timer);
  m_pollWake = new QTimer(this);
  m_pollWake->setObjectName(QStringLiteral("pollWake"));
  m_pollWake->setTimerType(Qt::PreciseTimer);
  m_pollWake->setSingleShot(true);
  connect(m_pollWake, &QTimer::timeout, this, &DataLoggerRun::tmrStatus_Timer);
  // The end of the program ends a run like End does.
  onQuitRequested(this, [this] { StopRequested = true; });
}

DataLoggerRun::~DataLoggerRun() {
  if (m_running) closeLogFiles();
}

bool DataLoggerRun::inUse(int device) const { return Devices()[size_t(device)].LogFlag != 0; }

QString DataLoggerRun::LogFilePath(int device) const {
  const LogFileEntry &e = LogFileTable()[size_t(device)];
  return BuildLogFilePath(options.LogPath, options.LogFile, options.DailyFile ? e.DateStamp : QString(),
                          options.SingleFile ? -1 : device);
}

void DataLoggerRun::BuildLinePrefix(int device) {
  const QString &sep = appState().CsvListSeparator;
  const QDateTime t = now();
  LinePrefix.clear();
  if (options.LogDate) LinePrefix += QLocale().toString(t.date(), QLocale::ShortFormat) + sep;
  if (options.LogTime) LinePrefix += regionalTime(t.time()) + sep;
  if (options.LogAddress) LinePrefix += FormatAddress(Devices()[size_t(device)].BusId) + sep;
}

void DataLoggerRun::ShowDeviceConnection(int device) {
  if (!setStatusPanel) return;
  const DeviceConfig &d = Devices()[size_t(device)];
  if (d.UseTcp) setStatusPanel(4, d.IpAddress);
  else
    setStatusPanel(4, QStringLiteral(" Com") + QString::number(d.ComPort) + QLatin1Char(':') +
                          linkHost().MSComm1(d.ComPort).Settings());
}

void DataLoggerRun::AppendToDisplay(const QString &text) {
  DisplayBuffer += text;
  TrimDisplayBuffer(DisplayBuffer, kDisplayMaxLength);
  if (showDisplay) showDisplay(DisplayBuffer);
}

void DataLoggerRun::ClearDisplay() {
  DisplayBuffer.clear();
  if (showDisplay) showDisplay(DisplayBuffer);
}

void DataLoggerRun::tmrStatus_Timer() {
  if (ScheduleTick(ScheduleRef, PollPeriodMs, ElapsedMs(ScheduleRef))) PollDue = true;
  // The ticks find a poll due up to one tick after its instant, and a tick delivered late
  // (a busy machine) moves every later tick off the grid for good. When the next poll falls
  // before the next tick, the scheduler is also woken at the poll's own instant: one
  // millisecond after it by the whole-millisecond clock, so that the wake never comes before
  // the instant (a poll due at midnight must not be taken at 23:59:59.999).
  if (!tmrStatus.isActive() || tmrStatus.interval() != kSchedulerTickMs) return;
  const qint32 left = PollPeriodMs - ElapsedMs(ScheduleRef);
  if (left > 0 && left + 1 < tmrStatus.remainingTime()) m_pollWake->start(left + 1);
}

void DataLoggerRun::tmrStart_Timer() {
  if (++StartTickCount >= StartTicks) {
    StartTickCount = 0;
    StartDue = true;
  }
}

void DataLoggerRun::tmrReset_Timer() {
  if (++ResetTickCount >= ResetTicks) {
    tmrReset.stop();
    ResetDue = true;
  }
}

bool DataLoggerRun::openLogFiles() {
  auto &table = LogFileTable();
  const QString stamp = LogFileDateStamp(now().date());
  m_owner = -1;
  for (int i = 0; i < kLogFileSlots; ++i) {
    LogFileEntry &e = table[size_t(i)];
    if (!e.FileOpen) continue;
    e.DateStamp = stamp;
    if (m_owner < 0) m_owner = i;
    if (i == m_owner || !options.SingleFile) {
      e.FileNumber = FreeLogFileNumber();
      QString error;
      const QString path = LogFilePath(i);
      if (!OpenLogFileNumber(e.FileNumber, path, &error)) {
        // Nothing is logged to a file that cannot be written: say so before the run starts.
        MsgBox(QStringLiteral("Cannot open the log file ") + path + QStringLiteral("\r\n") + error,
               MsgButtons::Ok, MsgIcon::Critical);
        closeLogFiles();
        return false;
      }
    }
  }
  if (options.SingleFile && m_owner >= 0)
    for (LogFileEntry &e : table)
      if (e.FileOpen) e.FileNumber = table[size_t(m_owner)].FileNumber;
  return true;
}

void DataLoggerRun::closeLogFiles() {
  for (LogFileEntry &e : LogFileTable())
    if (e.FileOpen && e.FileNumber > 0) CloseLogFileNumber(e.FileNumber);
}

void DataLoggerRun::writeLine(int slot, const QString &text) {
  const LogFileEntry &e = LogFileTable()[size_t(slot)];
  if (WriteLogFileText(e.FileNumber, OneLogLine(text) + QStringLiteral("\r\n"))) return;
  // A full disk or a vanished folder: tell once per file, and keep polling.
  if (m_failedWrites.contains(e.FileNumber)) return;
  m_failedWrites << e.FileNumber;
  AppendToDisplay(QStringLiteral("\r\nCannot write to the log file ") + LogFilePath(slot));
}

bool DataLoggerRun::sendToAll(const QString &command) {
  QPointer<DataLoggerRun> self(this);
  for (int i = 0; i < kDeviceCount; ++i) {
    if (!inUse(i)) continue;
    const QString reply = ZerlQuery(command, i, true);
    if (!self) return false;
    if (isErr(reply) || QuitRequested()) {
      StopRequested = true;
      return false;
    }
  }
  return true;
}

void DataLoggerRun::poll(const QString &command) {
  QPointer<DataLoggerRun> self(this);
  auto &table = LogFileTable();
  const QString stamp = LogFileDateStamp(now().date());
  for (int slot = 0; slot < kLogFileSlots; ++slot) {
    LogFileEntry &e = table[size_t(slot)];
    if (options.DailyFile && e.FileOpen && e.DateStamp != stamp) {
      e.DateStamp = stamp;
      if (slot == m_owner || !options.SingleFile) {
        CloseLogFileNumber(e.FileNumber);
        const QString path = LogFilePath(slot);
        QString error;
        if (!OpenLogFileNumber(e.FileNumber, path, &error))
          AppendToDisplay(QStringLiteral("\r\nCannot open the log file ") + path + QStringLiteral(" : ") + error);
      }
    }
    if (!inUse(slot)) continue;
    ShowDeviceConnection(slot);
    BuildLinePrefix(slot);
    const QString reply = ZerlQuery(command, slot, false);
    if (!self) return;
    // The program is ending: what this poll did not get is not logged as a failure.
    if (QuitRequested()) return;
    // Without Status the poll only asks whether a result is ready: its reply is not logged,
    // and a failed one is only shown.
    const bool passes = options.LogStatus && StatusTestPasses(reply, options.StatusTag,
                                                              options.StatusCondition,
                                                              options.StatusIfValue);
    if (passes) {
      AppendToDisplay(QStringLiteral("\r\n") + LinePrefix + reply);
      ++LogCount;
      if (options.ToFile) writeLine(slot, LinePrefix + ReplyToCsv(reply));
    } else if (commsState().CommsError != CommsOk) {
      AppendToDisplay(QStringLiteral("\r\n") + commsState().LastAddress + QStringLiteral(" : ") + reply);
    }
    if (options.LogResult && GetTaggedValue(reply, QLatin1Char('d')) == QLatin1String("1")) {
      const QString result = ZerlQuery(ResultCommand + kEnq, slot, false);
      if (!self) return;
      if (QuitRequested()) return;
      ZerlQuery(QStringLiteral("L000") + kEnq, slot, true);
      if (!self) return;
      AppendToDisplay(QStringLiteral("\r\n") + LinePrefix + result);
      ++LogCount;
      if (options.ToFile) writeLine(slot, LinePrefix + ReplyToCsv(result));
    }
  }
  ++PollCount;
  if (setStatusPanel) {
    setStatusPanel(2, QString::number(LogCount));
    m_heartbeat[0] = QChar(m_heartbeat[0].unicode() ^ 10);
    setStatusPanel(3, m_heartbeat);
  }
}

void DataLoggerRun::RunLogging() {
  if (m_running) return;
  auto &table = LogFileTable();
  for (int i = 0; i < kLogFileSlots; ++i)
    table[size_t(i)].FileOpen = (options.ToFile && inUse(i)) ? -1 : 0;
  for (int i = 0; i < kDeviceCount; ++i)
    if (inUse(i) && !OpenDevice(qint16(i))) return;

  if (options.ToFile) {
    if (options.LogFile.base.isEmpty()) {
      MsgBox(QStringLiteral("No Log File selected"), MsgButtons::Ok, MsgIcon::Critical);
      return;
    }
    if (!openLogFiles()) return;
  }

  QPointer<DataLoggerRun> self(this);
  m_running = true;
  m_failedWrites.clear();
  if (setRunningForm) setRunningForm(true);
  ClearDisplay();
  StopRequested = false;
  PollDue = false;
  StartDue = ResetDue = false;
  LogCount = 0;
  PollCount = 0;

  const qint32 cycleLimit = options.RepeatNum.trimmed().isEmpty() ? 0 : ReadInt32(options.RepeatNum);
  qint32 cycleCount = 0;
  bool finalPollPending = false;

  const bool start = options.Start && !StartDisabled;
  const bool reset = options.Reset && !StartDisabled;

  if (options.LogResult) {
    for (int i = 0; i < kDeviceCount; ++i) {
      if (!inUse(i)) continue;
      const QString r1 = ZerlQuery(ResultCommand + kEnq, i, true);
      if (!self) return;
      const QString r2 = ZerlQuery(QStringLiteral("L000") + kEnq, i, true);
      if (!self) return;
      if (isErr(r1) || isErr(r2)) StopRequested = true;
    }
  }

  StartDue = start;
  if (cycleLimit > 1 && start) {
    StartTicks = ToInt32(ReadLeadingNumber(options.StartInterval) * 10);
    StartTickCount = 0;
    tmrStart.start(100);
  }
  PollPeriodMs = options.LogStatus ? ToInt32(ReadLeadingNumber(options.StatusRate) * 1000) : 500;
  if (PollPeriodMs < 1) PollPeriodMs = 1; // a zero period would poll without pause

  // The first period starts at a whole second of the wall clock.
  {
    const QDateTime t0 = now();
    const int msec = t0.time().msec();
    if (msec < 995) SleepMs(995 - msec);
    QElapsedTimer guard;
    guard.start();
    while (now().time().second() == t0.time().second() && guard.elapsed() < 1100 &&
           !QuitRequested()) {
    }
  }
  tmrStatus.setInterval(kSchedulerTickMs);
  ScheduleRef = qint32(GetTickMs());
  tmrStatus.start();

  const QString pollCommand = (options.LogStatus ? StatusCommand : QStringLiteral("M001")) + kEnq;

  while (!StopRequested && !QuitRequested()) {
    if (StartDue) {
      StartDue = false;
      if (!sendToAll(QStringLiteral("G000") + kEtx)) break;
      if (reset) {
        ResetTicks = ToInt32(ReadLeadingNumber(options.ResetInterval) * 10);
        ResetTickCount = 0;
        tmrReset.start(100);
      } else {
        ++cycleCount;
      }
    }
    if (ResetDue) {
      ResetDue = false;
      if (!sendToAll(QStringLiteral("H000") + kEtx)) break;
      ++cycleCount;
      if (cycleCount >= cycleLimit) {
        tmrStatus.start(PollPeriodMs);
        m_pollWake->stop();
        PollDue = false;
        finalPollPending = true;
      }
    }
    if (PollDue) {
      PollDue = false;
      poll(pollCommand);
      if (!self) return;
      finalPollPending = false;
    }
    if (cycleLimit > 0 && cycleCount >= cycleLimit && !finalPollPending) break;
    // Waits in the event loop until a timer or End sets a flag; it reacts at once and leaves
    // the processor free meanwhile.
    pumpUntil([&] { return !self || StopRequested || StartDue || ResetDue || PollDue; }, 50);
    if (!self) return;
  }
  endRun();
}

void DataLoggerRun::endRun() {
  for (int i = 0; i < kDeviceCount; ++i) CloseDevice(qint16(i));
  if (options.ToFile) closeLogFiles();
  tmrStart.stop();
  tmrReset.stop();
  tmrStatus.stop();
  m_pollWake->stop();
  m_running = false;
  if (setRunningForm) setRunningForm(false);
}

} // namespace zerl
