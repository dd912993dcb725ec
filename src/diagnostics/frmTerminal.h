#pragma once
// The comms terminal: a character terminal on the current device over a serial port or socket
// of its own, with local echo, automatic line feeds, file sending, a capture file, the review
// text, the bus sniffer and the instrument's flash loader. RunCommsTerminal() runs it.
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>

#include "diagnostics/SnifferDecoder.h"
#include "diagnostics/clsStringBuilder.h"
#include "platform/MSComm.h"
#include "platform/Winsock.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QKeyEvent;

namespace zerl {

class TerminalScreen;
struct DeviceConfig;

// Runs the terminal on the current device until it closes without asking for a restart. It
// closes the current device's link itself; the caller decides whether to show the main window.
void RunCommsTerminal();

class frmTerminal : public QWidget {
  Q_OBJECT
public:
  explicit frmTerminal(QWidget *parent = nullptr);
  ~frmTerminal() override;

  // Load: placement, size, then the port; ChildFormOpen is cleared when the port stays closed.
  void Form_Load();
  void Form_Activate();
  // Unload: closes the port and the capture file and hands the position to the main window.
  void Form_Unload();
  // Closes the terminal's own link (used by the Settings button).
  void TerminalPortClose();

  // ---- receive and display path ----
  void QueueForDisplay(const QString &text);
  void ProcessReceived();
  void Timer2_Timer();
  void MSCommTerm_OnComm();
  void WinsockTerm_DataArrival();
  // Typed key codes as the screen's KeyPress gives them (22 = Ctrl+V).
  void P1_KeyPress(int code);
  void P1_DblClick();
  void showReview();

  // ---- commands ----
  void SendFile();
  void cmdCapture_Click();
  void cmdEndCapture_Click();
  void cmdSettings_Click();
  void cmdPause_Click();
  void cmdZerlFlash_Click();
  void selectMode(int mode);

  // ---- state (for tests and the pieces of the terminal) ----
  qint16 TerminalMode = 2;
  qint32 ReviewLimit = 32000;
  qint16 Column = 0;
  qint16 LoaderE0Count = 0;
  qint16 QuickFlashRetries = 5;
  bool DelayTick = false, AbortSend = false, LineAcked = false, SendDone = false;
  bool Capturing = false;
  bool DisplayPaused = false;
  bool TerminalLoaded = false;

  clsStringBuilder &DisplayQueue() { return *m_displayQueue; }
  clsStringBuilder &ReviewBuffer() { return *m_reviewBuffer; }
  SnifferDecoder &sniffer() { return m_sniffer; }
  MSComm &MSCommTerm() { return m_comm; }
  Winsock &WinsockTerm() { return m_sock; }
  TerminalScreen *screen() const { return m_P1; }
  QTimer &Timer2() { return m_timer2; }
  QString captureFileName() const { return m_capture.fileName(); }

  // The layout rule; public so that a test can apply a size at once.
  void applyLayout();

protected:
  void changeEvent(QEvent *e) override;
  void resizeEvent(QResizeEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;

private:
  const DeviceConfig &device() const;
  bool network() const;
  QString setting(const char *key, const QString &def) const;
  void saveSetting(const char *key, const QString &value);

  int TerminalPortOpen();
  void CheckFlashAllowed();
  int PortErrorPrompt(int number, const QString &description);
  void ShowPortStatus();
  void ShowHandshakeLamps();
  void ShowPauseState();
  void showCaptureButton();
  void modeChange();
  bool handshake(QString &loaderSettings, int &errNo, QString &errText);
  void LoaderEscape();
  bool loaderWatch(const QByteArray &block);
  void PutDisplayChar(QChar ch);
  void lineFeed();
  void flushCapture();
  void endCaptureAfterFailure();
  void delay(int ms);
  // Pumps events until done() or the window is closing.
  void waitUntil(const std::function<bool()> &done);
  bool sendBytes(const QByteArray &bytes);
  void readSocket();
  void onKey(QKeyEvent *e);
  void onSnifferToggled(bool on);
  void onOption(int index, bool checked);

  std::unique_ptr<clsStringBuilder> m_displayQueue, m_reviewBuffer;
  SnifferDecoder m_sniffer;
  MSComm m_comm;
  Winsock m_sock;
  QTimer m_timer1, m_timer2;
  QFile m_capture;
  QByteArray m_captureOut;
  char m_captureLast = '\n'; // the last byte written to the capture file
  // The program is ending: the send and the capture stop, the capture ends its last line.
  void endOnQuit();
  QString m_lastSendFile;
  bool m_closing = false;
  bool m_activatedOnce = false;
  bool m_inModeChange = false;
  bool m_sending = false;
  bool m_socketHeld = false; // the socket is left unread while the display catches up
  int m_lastScreenHeight = -1;

  TerminalScreen *m_P1 = nullptr;
  std::array<QRadioButton *, 3> m_Option1{};
  QCheckBox *m_chkAlf = nullptr, *m_chkAlfOut = nullptr, *m_ChkEcho = nullptr,
            *m_chkSniffer = nullptr;
  QPushButton *m_cmdSend = nullptr, *m_cmdAbort = nullptr, *m_cmdCapture = nullptr,
              *m_cmdEndCapture = nullptr, *m_cmdSettings = nullptr, *m_cmdHelp = nullptr,
              *m_cmdExit = nullptr, *m_cmdZerlFlash = nullptr, *m_cmdPause = nullptr;
  QLabel *m_lblError = nullptr, *m_Image1 = nullptr;
  QLineEdit *m_Text1 = nullptr, *m_Text2 = nullptr;
  QStatusBar *m_StatusBar1 = nullptr;
  QLabel *m_panel1 = nullptr, *m_panel2 = nullptr;
};

} // namespace zerl
