#pragma once
// The data logger's run: polls every device whose log flag is set on a fixed period, shows each
// reply and appends it as a CSV line to a log file per device (or one file for all), and
// optionally drives a start/reset test cycle and reads results as they become ready.
// It needs no window: frmLogging fills the options from its controls and shows what the run
// reports through the hooks.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "automation/LogFileTable.h"

namespace zerl {

// The choices of a run, as the window's controls hold them (box texts are read by the run).
struct DataLoggerOptions {
  bool Start = false;          // chkStart: "G000" at the start and every start interval
  bool Reset = false;          // chkReset: "H000" the reset delay after each start
  QString StartInterval = QStringLiteral("10"); // seconds
  QString ResetInterval = QStringLiteral("15"); // seconds
  QString RepeatNum;           // cycles; empty = no limit
  bool LogDate = true, LogTime = true, LogAddress = false;
  bool LogResult = true;       // chkResult
  bool LogStatus = false;      // chkStatus
  QString StatusRate = QStringLiteral("0.5"); // seconds
  QString StatusTag;           // one letter, or empty: unconditional
  int StatusCondition = 2;     // 0 "<", 1 "<=", 2 "=", 3 ">=", 4 ">", 5 "<>"; -1 none
  QString StatusIfValue = QStringLiteral("0");
  bool ToFile = false, SingleFile = false, DailyFile = false;
  QString LogPath;             // folder of the log files
  LogFileName LogFile;         // base and extension
};

// One tick of the drift-free scheduler: when a whole period has passed since scheduleRef, the
// reference advances by exactly one period (across the 31-bit clock's wrap) and a poll is due.
bool ScheduleTick(qint32 &scheduleRef, qint32 periodMs, qint32 elapsedMs);

// The conditional status test: an empty tag always passes; otherwise the number of the tagged
// field is compared with the value by the operator; no operator (-1 or out of range) passes.
bool StatusTestPasses(const QString &reply, const QString &tag, int condition, const QString &value);

// The display rule: the buffer keeps at most maxLength characters, cut after a line end.
void TrimDisplayBuffer(QString &buffer, int maxLength);

class DataLoggerRun : public QObject {
  Q_OBJECT
public:
  static constexpr int kDisplayMaxLength = 8192;
  static constexpr int kSchedulerTickMs = 10; // tmrStatus during a run

  explicit DataLoggerRun(QObject *parent = nullptr);
  ~DataLoggerRun() override;

  DataLoggerOptions options;
  QString StatusCommand = QStringLiteral("M000");
  QString ResultCommand = QStringLiteral("L001");
  // "DisableStart": the start and reset commands are never sent.
  bool StartDisabled = false;

  // Hooks to the window (any may be empty).
  std::function<void(bool running)> setRunningForm;
  std::function<void(const QString &buffer)> showDisplay;
  std::function<void(int panel, const QString &text)> setStatusPanel;
  // The wall clock (date and time columns, daily files, the whole-second start).
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

  // The Begin handler; returns when the run has ended.
  void RunLogging();
  bool running() const { return m_running; }
  // End.
  void cmdStop_Click() { StopRequested = true; }

  QString LogFilePath(int device) const;
  void BuildLinePrefix(int device);
  void ShowDeviceConnection(int device);
  void AppendToDisplay(const QString &text);
  void ClearDisplay();

  // Timer events (public so tests can drive them with a clock of their own).
  void tmrStatus_Timer();
  void tmrStart_Timer();
  void tmrReset_Timer();

  // Run state.
  bool StopRequested = false, StartDue = false, ResetDue = false, PollDue = false;
  qint32 StartTicks = 0, StartTickCount = 0, ResetTicks = 0, ResetTickCount = 0;
  qint32 ScheduleRef = 0;
  qint32 PollPeriodMs = 500;
  QString LinePrefix;
  QString DisplayBuffer;
  qint32 LogCount = 0;
  // The number of polls made in the run (tests and the heartbeat).
  qint32 PollCount = 0;

  QTimer tmrStart, tmrReset, tmrStatus;

private:
  bool inUse(int device) const;
  bool sendToAll(const QString &command); // false on an "Err" reply
  void poll(const QString &command);
  void writeLine(int slot, const QString &text);
  bool openLogFiles();
  void closeLogFiles();
  void endRun();

  bool m_running = false;
  int m_owner = -1; // the one-file owner slot
  QString m_heartbeat = QStringLiteral(" ");
  QList<qint16> m_failedWrites;
  QTimer *m_pollWake = nullptr; // wakes the scheduler at a poll's instant between two ticks
};

} // namespace zerl
