#pragma once
// The script tool's window: the script editor, the screen log, the options of a run and the
// buttons Begin, End, Open, Save, Select Log File, Settings, Help and Exit. The run itself is the
// ScriptEngine's; this window feeds it and shows what it reports.
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

#include "automation/ScriptEngine.h"
#include "comms/DeferredBusAction.h"

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace zerl {

class frmScript : public QWidget {
  Q_OBJECT
public:
  static constexpr int kHelpContext = 6;
  static constexpr quint32 kSaveModifiedColor = 0x0080FF; // orange (0x00BBGGRR)
  static constexpr quint32 kSaveNormalColor = 16110006;

  explicit frmScript(QWidget *parent = nullptr);
  ~frmScript() override;

  // Seams: help and the device setup dialog (the program wires them; tests replace them).
  std::function<void(int context)> openHelp;
  std::function<void(QWidget *owner)> openSetup;

  ScriptEngine &engine() { return m_engine; }

  // Buttons and the window's procedures. A run asked for while another exchange waits for its
  // reply (Begin delivered inside that wait) starts once that exchange has ended.
  void RunScript();
  bool runPending() const { return m_deferredRun.pending(); }
  void cmdStop_Click();
  void OpenScriptFile();
  void SaveScriptAs();
  void ChooseScriptLogFile();
  void LoadScriptFile();
  void ShowDeviceStatus(qint16 device);
  void ShowLogFileTemplate();
  void cmdComSettings_Click();
  // The first activation: autorun of a ".tavs" file or of "script begin".
  void FirstActivation();
  // The layout rule of the resize handler.
  void Form_Resize();

  // The script as the engine sees it (CR LF line ends).
  QString scriptText() const;
  void setScriptText(const QString &crlfText);
  bool scriptModified() const { return m_engine.ScriptModified; }

  float PaneRatio = 0.6f;
  QString ScriptFolder, ScriptFilePath;
  bool LoadingScript = false;
  bool ActivatedOnce = false;

  QPlainTextEdit *txtScript() const { return m_txtScript; }
  QPlainTextEdit *txtLog() const { return m_txtLog; }
  QLineEdit *txtPauseTime() const { return m_txtPauseTime; }
  QPushButton *button(const char *name) const;
  QCheckBox *chkLogToFile() const { return m_chkLogToFile; }
  QCheckBox *chkSingleFile() const { return m_chkSingleFile; }
  QCheckBox *chkDailyFile() const { return m_chkDailyFile; }
  QCheckBox *chkHRT() const { return m_chkHRT; }
  QLabel *lblFileName() const { return m_lblFileName; }
  QGroupBox *frameScript() const { return m_frameScript; }
  QGroupBox *frameLog() const { return m_frame2; }
  QString panelText(int panel) const; // 1..4

protected:
  void showEvent(QShowEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void syncEngine();
  void setRunning(bool running);
  void selectScript(int start, int length);
  void showScreenLog(const QString &text);
  void markModified(bool modified);
  void saveScriptFileSettings();
  void splitLogFileExtension();
  void pauseTextChanged();
  void stepDelay(int step);
  QString setting(const char *key, const QString &def) const;
  void saveSetting(const char *key, const QString &value) const;

  ScriptEngine m_engine;
  DeferredBusAction m_deferredRun;
  bool m_unloaded = false;
  bool m_constructing = true;
  bool m_splitterDragging = false;
  int m_splitterGrabY = 0; // twips
  bool m_normalisingDelay = false;

  QLabel *m_image1 = nullptr;
  QPushButton *m_cmdStart = nullptr, *m_cmdStop = nullptr, *m_cmdOpen = nullptr, *m_cmdSave = nullptr,
              *m_cmdFileSelect = nullptr, *m_cmdComSettings = nullptr, *m_cmdHelp = nullptr,
              *m_cmdExit = nullptr;
  QGroupBox *m_frameScript = nullptr, *m_frame2 = nullptr, *m_frameOptions = nullptr;
  QFrame *m_fraDivide = nullptr;
  QPlainTextEdit *m_txtScript = nullptr, *m_txtLog = nullptr;
  QLabel *m_lblDelay = nullptr;
  QLineEdit *m_txtPauseTime = nullptr;
  QToolButton *m_upDownUp = nullptr, *m_upDownDown = nullptr;
  QWidget *m_upDown1 = nullptr;
  QCheckBox *m_chkLogToFile = nullptr, *m_chkSingleFile = nullptr, *m_chkDailyFile = nullptr,
            *m_chkHRT = nullptr;
  QLabel *m_lblFileName = nullptr;
  QStatusBar *m_statusBar1 = nullptr;
  std::array<QLabel *, 4> m_panels{};
};

} // namespace zerl
