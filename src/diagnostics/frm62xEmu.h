/*
 * Declares a widget whose event handlers and comms tick meet in a few private flags, with
 * read-only getters for that state. Callers create it, may replace the two function members, and
 * then call Form_Load to start it.
 */
#pragma once
// The remote front panel of the 62x family and of the TRM610: two LCD lines of 16 characters
// and five LED states. Built like the 64x panel: handlers only record the command to send, one
// periodic tick does all the bus traffic.
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "comms/DeferredBusAction.h"
#include "diagnostics/frm64xEmuScreen.h"

class QFrame;
class QPushButton;

namespace zerl {

// A forward declaration is enough here, because poll() only names the type as its return value;
// the source file needs the full definition.
struct PanelPoll;

class frm62xEmu : public QWidget {
  Q_OBJECT
public:
  explicit frm62xEmu(QWidget *parent = nullptr);
  ~frm62xEmu() override;

  // Call after construction: the constructor builds the widgets but leaves the comms timer
  // stopped.
  void Form_Load();
  void tmrComms_Timer();
  void tmrMouseRepeat_Timer();
  void keyDown(int vkey, PanelShift shift);
  void keyUp(int vkey);
  void btnNav_MouseDown(int index, PanelShift shift);
  void btnNav_MouseUp(int index);
  // Expects the closing ETX or ENQ as part of the command. The answer is found in
  // commsState().ReplyText, not in a return value.
  void RemoteExchange(const QString &command);
  void RecoverFromFlashLoader();
  void DropFile(const QString &path);
  void sendDroppedFile();

  QString keyCommand() const { return m_KeyCommand; }
  bool keyPending() const { return m_KeyPending; }
  bool releasePending() const { return m_ReleasePending; }
  bool closeRequested() const { return m_CloseRequested; }
  bool screenValid() const { return m_ScreenValid; }
  bool unloaded() const { return m_unloaded; }
  int ledState() const { return m_LedState; }
  int pollCountdown() const { return m_PollCountdown; }
  int timeoutCount() const { return m_TimeoutCount; }
  QString lcdLine1() const { return m_LcdLine1; }
  QString lcdLine2() const { return m_LcdLine2; }
  QImage lcdImage() const { return m_lcdImage; }
  QTimer &tmrComms() { return m_tmrComms; }
  QTimer &tmrMouseRepeat() { return m_tmrMouseRepeat; }

  // Passed on at the moment of a recovery, so a replacement takes effect from the next one.
  std::function<bool()> detectFlashLoader;
  std::function<void()> runCommsTerminal;

protected:
  void keyPressEvent(QKeyEvent *e) override;
  void keyReleaseEvent(QKeyEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  void paintEvent(QPaintEvent *e) override;
  void mousePressEvent(QMouseEvent *e) override;
  void mouseMoveEvent(QMouseEvent *e) override;
  void mouseReleaseEvent(QMouseEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  void PaintLcd();
  void blankScreen();
  void errorStep();
  void unloadNow();
  void queue(const QString &command);
  PanelPoll poll();
  QPushButton *skinButton(QWidget *parent, const char *name, const QString &caption, int l, int t,
                          int w, int h);

  // Keeps its text after sending, which lets the repeat timer send it again by setting
  // m_KeyPending alone.
  QString m_KeyCommand;
  bool m_KeyPending = false, m_ReleasePending = false, m_Z102Pending = false;
  bool m_CloseRequested = false, m_ScreenValid = false, m_RepaintPending = false;
  QString m_LcdLine1, m_LcdLine2;
  int m_LedState = 0;
  // Ticks left until the full screen is fetched again even without a reported change.
  int m_PollCountdown = 1;
  int m_TimeoutCount = 0;
  // Repeat timer ticks still to pass before a held arrow repeats.
  int m_RepeatDelay = 0;
  bool m_Dragging = false;
  QPoint m_Drag;
  QImage m_lcdImage;
  // m_inTick blocks a nested tick; m_unloaded, once set, ends polling and lets the window close.
  bool m_inTick = false, m_unloaded = false, m_portFailed = false;
  QString m_dropPath; // a dropped file waiting for the tick to end
  DeferredBusAction m_dropSend;

  QTimer m_tmrComms, m_tmrMouseRepeat;
  QPixmap m_background;
  // Child widgets belong to their Qt parents, so these plain pointers are not deleted by hand.
  QFrame *m_Frame1 = nullptr, *m_fraKeypad = nullptr, *m_Frame2 = nullptr;
  QLabel *m_picLCD = nullptr, *m_Image4 = nullptr, *m_Image1 = nullptr, *m_imgFaultSymbol = nullptr;
  std::array<QPushButton *, 4> m_btnNav{};
  // N-fail, pass, P-fail, fault; index 0 dark, 1 lit.
  std::array<std::array<QLabel *, 2>, 4> m_leds{};
};

} // namespace zerl
