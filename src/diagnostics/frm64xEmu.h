#pragma once
// The remote front panel of the 64x family (and of the TRM330 and TRM310): the instrument's LCD,
// LEDs and keys over the bus. Key, button and mouse handlers only record what to send; one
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

struct PanelPoll;

class frm64xEmu : public QWidget {
  Q_OBJECT
public:
  explicit frm64xEmu(QWidget *parent = nullptr);
  ~frm64xEmu() override;

  void Form_Load();
  // One tick of tmrComms.
  void tmrComms_Timer();
  void tmrBlink_Timer();
  void tmrMouseRepeat_Timer();
  void keyDown(int vkey, PanelShift shift);
  void btnNav_MouseDown(int index, PanelShift shift);
  void btnNav_MouseUp(int index);
  // One exchange of CommandText's text with the current device and its failure handling.
  void RemoteExchange(const QString &command);
  void RecoverFromFlashLoader();
  void DropFile(const QString &path);
  void sendDroppedFile();

  // State, for the tests.
  QString keyCommand() const { return m_KeyCommand; }
  bool keyPending() const { return m_KeyPending; }
  bool releasePending() const { return m_ReleasePending; }
  bool z102Pending() const { return m_Z102Pending; }
  bool closeRequested() const { return m_CloseRequested; }
  bool screenValid() const { return m_ScreenValid; }
  bool unloaded() const { return m_unloaded; }
  int ledState() const { return m_LedState; }
  int timeoutCount() const { return m_TimeoutCount; }
  int repaintCount() const { return m_repaints; }
  const Lcd64xScreen &screen() const { return m_screen; }
  const Panel64xBlink &blink() const { return m_blink; }
  QImage lcdImage() const { return m_lcdImage; }
  QTimer &tmrComms() { return m_tmrComms; }
  QTimer &tmrBlink() { return m_tmrBlink; }
  QTimer &tmrMouseRepeat() { return m_tmrMouseRepeat; }

  // Seams: the flash-loader probe and the comms terminal (tests plan them).
  std::function<bool()> detectFlashLoader;
  std::function<void()> runCommsTerminal;

protected:
  void keyPressEvent(QKeyEvent *e) override;
  void keyReleaseEvent(QKeyEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  bool eventFilter(QObject *o, QEvent *e) override;

private:
  void layoutByModel();
  void paintLcd();
  void unloadNow();
  void queue(const QString &command);
  PanelPoll poll();
  QPushButton *skinButton(QWidget *parent, const char *name, const QString &caption, int l, int t,
                          int w, int h, const char *tip = nullptr);

  QString m_KeyCommand;
  bool m_KeyPending = false, m_ReleasePending = false, m_Z102Pending = false;
  bool m_CloseRequested = false, m_ScreenValid = false, m_RepaintPending = false,
       m_LedChanged = false;
  int m_LedState = 0;
  int m_TimeoutCount = 0;
  int m_RepeatDelay = 0;
  bool m_Dragging = false;
  QPoint m_Drag;
  Lcd64xScreen m_screen;
  Panel64xBlink m_blink;
  QImage m_lcdImage;
  bool m_inTick = false, m_unloaded = false, m_portFailed = false;
  QString m_dropPath; // a dropped file waiting for the tick to end
  DeferredBusAction m_dropSend;
  int m_repaints = 0;
  bool m_ledsShown = true;

  QTimer m_tmrComms, m_tmrBlink, m_tmrMouseRepeat;
  QLabel *m_ImageBg = nullptr, *m_picLCD = nullptr, *m_Image1 = nullptr, *m_Image2 = nullptr;
  QFrame *m_fraKeypadL = nullptr, *m_fraKeypadR = nullptr, *m_Frame2 = nullptr;
  std::array<QPushButton *, 5> m_btnNav{};
  std::array<std::array<QLabel *, 2>, 3> m_leds{}; // N-fail, pass, P-fail; index 0 dark, 1 lit
};

} // namespace zerl
