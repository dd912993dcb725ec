#pragma once
// The script interpreter: runs the script text line by line against the instruments of the
// device table, inside the caller's event handler, pumping events between lines so that the
// window stays live and End can stop the run. It needs no window: the script window feeds it
// the text and its option boxes and shows what it signals (status panels, screen log, the
// running line).
#include "automation/expression/ScriptRandom.h"
#include "automation/expression/ScriptValue.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace zerl {

struct ScriptVariable {
  QString VarName; // upper case; "" marks a free entry
  ScriptValue VarValue;
  qint32 RepeatLimit = 0;
};

struct GosubFrame {
  qint32 StartPos = 0;  // first character of the jumping line (1-based)
  qint32 ResumePos = 0; // first character of the line after it
  std::array<QString, 10> Params; // 1..9 used
};

class ScriptEngine : public QObject {
  Q_OBJECT
public:
  static constexpr int kMaxGosubDepth = 5;
  static constexpr int kScreenLogMax = 8192;
  static constexpr int kMaxScriptLength = 32767;

  explicit ScriptEngine(QObject *parent = nullptr);
  ~ScriptEngine() override;

  // ---- What the window feeds in ----
  QString ScriptText;             // CR LF line ends
  QString PauseText = QStringLiteral("500"); // the Delay box
  bool LogToFile = false, SingleFile = false, DailyFile = false, HighResTime = false;
  QString LogPath, LogFileBase, LogFileExt;
  QString Caption; // title of the input boxes
  bool ScriptModified = false;
  bool ScreenLogOn = true;
  QChar LocaleDecimal = QLatin1Char('.');

  // Seams (tests replace them).
  std::function<void(int frequency, int durationMs)> beep;
  std::function<QDateTime()> localNow;  // the local clock: TIME, DATE, daily files, SYNC 0
  std::function<double()> secondsOfDay; // the seconds-since-midnight clock of ELAPSED
  // Rnd in VAR expressions; seeded from the clock when the engine is made, so that each
  // session throws differently (tests seed it).
  ScriptRandom Random;

  // ---- Run ----
  // Not started while another exchange waits for its reply (a call from an event handler
  // inside that wait): its exchanges would be refused, and the run's receive and link handling
  // would disturb that exchange. The window starts it once the line is free.
  void RunScript();
  void requestStop() { StopRequested = true; }
  bool running() const { return ScriptRunning; }

  // The Delay box's rule: above 5000 becomes 5000, then the plain text of its number.
  static QString NormaliseDelayText(const QString &text);
  // A reading of the millisecond clock as an unsigned value.
  static double SignedLongToUnsigned(qint32 value) {
    return value < 0 ? double(value) + 4294967296.0 : double(value);
  }

  // ---- Run state (read by the window and by tests) ----
  bool ScriptRunning = false, StopRequested = false, ScriptError = false, SkipNextLine = false;
  QString JumpLabel;
  bool GotoPending = false, GosubPending = false, ReturnPending = false;
  bool OnNakArmed = false;
  QString OnNakLabel;
  bool RawSent = false;
  qint16 GosubDepth = 0;
  bool UnloadAfterRun = false;
  std::vector<ScriptVariable> ScriptVariables; // entries 0..ScriptVariableTop
  std::array<GosubFrame, kMaxGosubDepth + 1> GosubFrames;
  QString ErrorLine; // the line a script error reports

  std::vector<qint32> ElapsedOnceTable; // -1 = free
  double ElapsedSeconds = 0;
  QString ElapsedText = QStringLiteral("00:00:00"), ElapsedHundredths = QStringLiteral(".00");
  double ElapsedStart = 0, ElapsedDayOffset = 0;
  double SyncPoint = 0;
  qint32 PauseTicks = 0;
  QString ScreenLogText;
  bool ScreenAtLineStart = true;
  qint16 LastLogSlot = -1;
  // The log files of a run are slots of LogFileTable (slot 1 for every device in one-file
  // mode).

  // The variable of an upper-case name, or nullptr.
  ScriptVariable *findVariable(const QString &upperName);
  // The table after the window loads: two free entries.
  void resetVariableTable();
  void resetOnceTable();

  // Screen log.
  void AppendScreenLog(const QString &text);
  void EndScreenLine();
  void ClearScreenLog();

  // Procedures exposed for the window and tests.
  void PrescanScript();
  void RegisterScriptName(const QString &keyword, const QString &name);
  QString SubstituteVariables(const QString &line);
  QString SubstituteGosubParameters(const QString &line);
  void ExecuteScriptLine(const QString &line);
  void ResetElapsedClock();
  void UpdateElapsedClock();
  void ShowElapsedClock();
  void setPauseText(const QString &text); // with the Delay box's rule
  QString logFilePath(int device) const;  // the file a device's values go to now
  qint32 GetTimeoutArgument() const;      // of the words in CommandArgs

signals:
  void statusPanel(int panel, const QString &text); // panels 1..4
  void screenLogChanged(const QString &text);
  void selectRequested(int start, int length); // 0-based, in ScriptText
  void runningChanged(bool running);
  void pauseTextChanged(const QString &text);
  void optionsChanged(); // LogToFile or HighResTime set by the script
  void logFontRequested(const QString &name, double size); // size 0: unchanged
  void minimiseRequested();
  void deviceStatusRequested(int device);
  void focusScriptRequested();

private:
  // Statements.
  void dispatch(const QString &keyword);
  void executeScriptStatement();
  void executeRepeat();
  void executeGosub();
  void executeDevice();
  void executeProduct();
  void executeBeep();
  // Conditions, waits and receiving.
  void EvaluateIf();
  void ExecuteWait();
  void ReceiveLine();
  void FlushReceive();
  bool waitReceive();
  void pollWait(const QString &command, const QString &tag, qint32 target);
  // Output and timing.
  void ExecuteLog(bool screenOnly);
  void ExecuteDelay();
  void ExecuteSync();
  void PauseAfterLine();
  void EndLogFileLine(int slot);
  void closeSlot(int slot);
  bool openSlot(int slot);
  void writeSlot(int slot, const QString &text);
  bool logFlush(int slot);
  // Assignment and raw send.
  void ExecuteVar();
  void ExecuteSend();

  void runLoop();
  void endRun();
  // A raw SEND's hold on the line, and its end (the statement after it is no RECEIVE, the run
  // ends, or the engine goes); only the engine that took the hold lets it go.
  void holdLine();
  void releaseLine();
  // The line is the script's while a receive waits: a poll or button of another window due
  // meanwhile waits for its end rather than sending on the line and clearing the receiver.
  struct LineHold {
    ScriptEngine *engine;
    ~LineHold() { engine->releaseLine(); }
  };
  LineHold holdLineWhileWaiting() {
    holdLine();
    return LineHold{this};
  }
  // One exchange of a command in display notation with the current device; true when it was
  // answered. A refused exchange (another one waits for its reply) is this statement's failure
  // and leaves every cell of the running exchange as it is.
  bool exchange(const QString &command);
  QString word(int k) const; // CommandArgs(k), "" beyond the count
  int wordCount() const;
  double tickNow() const;
  double msSince(double start) const;
  QDateTime nowLocal() const { return localNow ? localNow() : QDateTime::currentDateTime(); }
  double dayClock() const;

  QString m_queued; // command queued by the statement, in display notation
  QTimer m_timer1;  // pause and WAIT steps
  bool m_holdsLine = false; // this engine holds the line (CommsState::LineHeld)
  QTimer m_timer2;  // elapsed clock
  bool m_waitStar = false;
  bool m_refused = false; // the statement's exchange was refused
};

} // namespace zerl
