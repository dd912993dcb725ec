#pragma once
// The data logger's window: the options of a logging run and their settings (section
// "Datalog"), the in-use devices, the display of the replies, Begin/End, and the hand-over to
// the main window when it closes.
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "automation/DataLoggerRun.h"
#include "comms/DeferredBusAction.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace zerl {

// The corrections the window's boxes make when they lose the focus (numbers read with ".").
QString ClampedSecondsText(const QString &text, double min, double max);
QString RepeatCountText(const QString &text);
QString StatusTagText(const QString &text);
QString StatusValueText(const QString &text);

class frmLogging : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 7;
  static constexpr int kMinWidthTw = 8070, kMinHeightTw = 4600;

  explicit frmLogging(QWidget *parent = nullptr);
  ~frmLogging() override;

  std::function<void(int context)> openHelp;
  // The device setup dialog, shown modally over this window (tests replace it).
  std::function<void(QWidget *owner)> showSetupDialog;

  DataLoggerRun &run() { return m_run; }

  // Begin: the run with the options the controls hold.
  void RunLogging();
  void cmdStop_Click() { m_run.cmdStop_Click(); }
  void ChooseLoggerLogFile();
  void ShowLogFileName();
  void ShowLoggingDevices();
  void SaveLoggerSettings();
  void CheckResetInterval();
  void cmdComSettings_Click();
  // Activation: the enquiries again; the first one also looks at the command line.
  void Form_Activate();
  // The rule of a box, as when it loses the focus.
  void boxLostFocus(QLineEdit *box);

  const LogFileName &logFileName() const { return m_logFile; }
  QString logPath() const { return m_logPath; }
  bool resetIntervalRed() const { return m_resetRed; }
  bool popShown() const;

  QPushButton *cmdStart() const { return m_cmdStart; }
  QPushButton *cmdStop() const { return m_cmdStop; }
  QPushButton *cmdFileSelect() const { return m_cmdFileSelect; }
  QPushButton *cmdComSettings() const { return m_cmdComSettings; }
  QPushButton *cmdHelp() const { return m_cmdHelp; }
  QPushButton *cmdExit() const { return m_cmdExit; }
  QGroupBox *fraControl() const { return m_fraControl; }
  QCheckBox *chkStart() const { return m_chkStart; }
  QCheckBox *chkReset() const { return m_chkReset; }
  QLineEdit *txtResetInterval() const { return m_txtResetInterval; }
  QLineEdit *txtRepeatNum() const { return m_txtRepeatNum; }
  QLineEdit *txtStartInterval() const { return m_txtStartInterval; }
  QLabel *LblDisabled() const { return m_lblDisabled; }
  QCheckBox *chkDate() const { return m_chkDate; }
  QCheckBox *chkTime() const { return m_chkTime; }
  QCheckBox *chkAddress() const { return m_chkAddress; }
  QCheckBox *chkResult() const { return m_chkResult; }
  QCheckBox *chkStatus() const { return m_chkStatus; }
  QLineEdit *txtLogStatusRate() const { return m_txtLogStatusRate; }
  QLineEdit *txtStatusOptionTag() const { return m_txtStatusOptionTag; }
  QComboBox *ComboStatusCondition() const { return m_comboStatusCondition; }
  QLineEdit *txtStatusIfValue() const { return m_txtStatusIfValue; }
  QCheckBox *chkLogToFile() const { return m_chkLogToFile; }
  QCheckBox *chkSingleFile() const { return m_chkSingleFile; }
  QCheckBox *chkDailyFile() const { return m_chkDailyFile; }
  QLabel *lblFileName() const { return m_lblFileName; }
  QCheckBox *chkDevice(int i) const { return m_chkDevice[size_t(i)]; }
  QPlainTextEdit *P1() const { return m_p1; }
  QLabel *panel(int n) const { return m_panels[size_t(n - 1)]; }
  QLabel *lblPop() const { return m_lblPop; }

protected:
  void showEvent(QShowEvent *event) override;
  void changeEvent(QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void loadSettings();
  void setRunningForm(bool running);
  DataLoggerOptions optionsFromControls() const;

  DataLoggerRun m_run;
  // A Start delivered while another exchange waits for its reply runs once that has ended.
  DeferredBusAction m_deferredRun;
  QString m_logPath;
  LogFileName m_logFile;
  bool m_activatedOnce = false;
  bool m_popDone = false;
  bool m_resetRed = false;
  bool m_unloaded = false;
  bool m_activatePending = false;
  QTimer m_tmrPop;

  QPushButton *m_cmdStart = nullptr, *m_cmdStop = nullptr, *m_cmdFileSelect = nullptr,
              *m_cmdComSettings = nullptr, *m_cmdHelp = nullptr, *m_cmdExit = nullptr;
  QLabel *m_image1 = nullptr;
  QGroupBox *m_fraControl = nullptr, *m_fraLog = nullptr, *m_fraFile = nullptr, *m_fraDevices = nullptr;
  QCheckBox *m_chkStart = nullptr, *m_chkReset = nullptr;
  QLineEdit *m_txtResetInterval = nullptr, *m_txtRepeatNum = nullptr, *m_txtStartInterval = nullptr;
  QLabel *m_lblDisabled = nullptr;
  QCheckBox *m_chkDate = nullptr, *m_chkTime = nullptr, *m_chkAddress = nullptr, *m_chkResult = nullptr,
            *m_chkStatus = nullptr;
  QLineEdit *m_txtLogStatusRate = nullptr, *m_txtStatusOptionTag = nullptr, *m_txtStatusIfValue = nullptr;
  QComboBox *m_comboStatusCondition = nullptr;
  QCheckBox *m_chkLogToFile = nullptr, *m_chkSingleFile = nullptr, *m_chkDailyFile = nullptr;
  QLabel *m_lblFileName = nullptr;
  std::array<QCheckBox *, 32> m_chkDevice{};
  QPlainTextEdit *m_p1 = nullptr;
  QStatusBar *m_statusBar = nullptr;
  std::array<QLabel *, 4> m_panels{};
  QLabel *m_lblPop = nullptr;
};

} // namespace zerl
