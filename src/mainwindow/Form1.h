#pragma once
// The main window: start-up and shut-down of the program, the device list, the echo lines of
// the bus traffic and the hub from which every tool is opened.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>

#include "common/MainForm.h"
#include "comms/DeferredBusAction.h"
#include "comms/LinkHost.h"
#include "mainwindow/StartupDecision.h"
#include "platform/Help.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QAction;
class QMimeData;
class QTimer;
class QDialog;

namespace zerl {

class MyButton;
class UserButtonController;
class LineControl;
class DropFrame;
class ClickLabel;

class Form1 : public QWidget, public IMainForm, public IEchoBoxes {
  Q_OBJECT
public:
  explicit Form1(QWidget *parent = nullptr);
  ~Form1() override;

  // Start-up with the program's arguments (at most 10 are looked at; each stays one word, so a
  // path with blanks needs no quotes). Returns true when the main window is shown and the event
  // loop should run; false when the program has already ended (a command-line tool ran).
  bool Form_Load(const QStringList &arguments);
  bool Form_Load(const StartupDecision &decision);
  // Shut-down; runs once, whatever caused it.
  void Form_Unload();
  bool unloaded() const { return m_unloaded; }
  // What ends the process after the shut-down (the event loop's exit by default; tests record).
  void setEndProcess(std::function<void()> end) { m_endProcess = std::move(end); }

  // IMainForm
  QWidget *widget() override { return this; }
  void Form_Resize() override;
  void RefreshDeviceDisplay() override;
  void ShowPortSettings(qint16 device) override;
  void DisableControls() override;
  void EnableControls() override;
  bool BusOperationRunning() const override { return m_busyDepth > 0; }
  void SetupUserButtons() override;

  void FillDeviceList();

  // IEchoBoxes: the exchange engine writes the traffic into txtTx and txtRx.
  quint32 txtTxColor() const override { return m_txColor; }
  void setTxtTx(const QString &text, quint32 colorBgr) override;
  void setTxtRx(const QString &text) override;

  // Awaiting a tool: set ChildFormOpen (RemoteUiOpen), show the tool unless it is shown, and
  // pump events until the flag is cleared. The flag is set before the tool is shown, and the
  // wait also ends when the tool window is gone or hidden, so a tool that closes while it is
  // being shown cannot leave the program hidden and waiting forever.
  void WaitChildClosed(QWidget *tool);
  void WaitRemoteUiClosed(QWidget *tool);
  // Builds a tool with a factory, lets place() put it (and hide the main window) before it is
  // shown, awaits it and releases it; returns false when the tool is not built.
  bool RunAwaitedTool(const std::function<QWidget *(QWidget *)> &factory, bool remoteUi = false,
                      const std::function<void(QWidget *tool)> &place = {});
  void ShowScriptTool();
  void OpenEditor();
  static bool CheckFramework4();

  // The drop on the button area.
  bool acceptsDrop(const QMimeData *data) const;
  void handleDrop(const QString &path);

  // Button and menu actions.
  void cmdSetup_Click();
  void cmdTools_Click();
  void cmdHelp_Click();
  void cmdEdit_Click();
  void cmdDlog_Click();
  void cmd64xLog_Click();
  void cmdReadInstrument_Click();
  void cmdSetInstrument_Click();
  void cmdInstrument_Click();
  void mnuStats_Click();
  void mnuTerminal_Click(int mode);
  void mnuCalcSum_Click();
  void mnuScript_Click();
  void mnuRemoteUI_Click();
  void mnuStatusMonitor_Click();
  void mnuSetupMulti_Click();
  void mnuHelpAbout_Click();
  void mnuHelpContents_Click();
  void mnuGetUpdate_Click();

  // Controls, by their design names.
  MyButton *button(const char *name) const;
  MyButton *btnUser(int i) const { return m_btnUser[i]; }
  QComboBox *cbDevice() const { return m_cbDevice; }
  QLineEdit *txtTx() const { return m_txtTx; }
  QLineEdit *txtRx() const { return m_txtRx; }
  QLineEdit *txtCurrentPort() const { return m_txtCurrentPort; }
  QMenu *mnuTools() const { return m_mnuTools; }
  QMenu *mnuHelp() const { return m_mnuHelp; }
  QTimer *tmrCtrlN() const { return m_tmrCtrlN; }
  UserButtonController *userButtons() const { return m_userButtons; }
  QWidget *statusMonitor() const { return m_statusMonitor; }

  // The user-button module plugs in here: its caption set-up (run at start-up and when the set
  // changes) and its dialog, which the shut-down unloads. Until then the user buttons, the set
  // arrows and cmdEndRepeat stay disabled.
  void setUserButtonModule(std::function<void()> setupUserButtons,
                           std::function<QWidget *()> setButtonsDialog);
  bool userButtonsWired() const { return bool(m_setupUserButtons); }

  // Enables the buttons and menu items whose tools are wired (call after WireTools()).
  void updateToolAvailability();
  // Hands the focus to the status monitor when it is open.
  void focusStatusMonitor();

protected:
  void resizeEvent(QResizeEvent *e) override;
  void changeEvent(QEvent *e) override;
  void moveEvent(QMoveEvent *e) override;
  void closeEvent(QCloseEvent *e) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildControls();
  void buildMenus();
  void readStartupSettings();
  void saveShutdownSettings();
  void placeAtStartup();
  void publishCopy();
  void onDeviceSelected(int row);
  void runDecision(const StartupDecision &d);
  void afterTerminal();
  void unloadStatusMonitor();
  void unloadSideWindow(QPointer<QWidget> &w);
  void showModeless(QPointer<QWidget> &slot, const std::function<QWidget *(QWidget *)> &factory,
                    bool besideMain);
  void notBuilt(const QString &what);
  // Shows the window again after a tool, unless the program is ending.
  void showAgain();
  // A button, menu entry or drop that talks to the bus or opens a tool, delivered while another
  // exchange waits for its reply (the status monitor's poll beside this window): true when it
  // was kept to run once that exchange has ended; the handler returns then.
  bool deferred(std::function<void()> action) {
    // The exchange is this window's own operation's (its controls are disabled): a handler
    // reached anyway is turned away, as the disabled control would turn the click away.
    if (ExchangeWaiting() && BusOperationRunning()) return true;
    return m_deferredAction.deferWhileExchangeWaits(std::move(action));
  }

  bool m_inResize = false;
  bool m_unloaded = false;
  bool m_settingsRead = false;
  QTimer *m_publishTimer = nullptr;
  bool m_filling = false;
  int m_busyDepth = 0;
  DeferredBusAction m_deferredAction;
  // A device chosen in the list while another exchange waits for its reply: the list shows it
  // at once; the device in use changes (closing its link) once that exchange has ended, to the
  // row the list shows then.
  DeferredBusAction m_deferredDevice;
  quint32 m_txColor = 0xFFFFFF;
  std::function<void()> m_endProcess;
  std::function<void()> m_setupUserButtons;
  std::function<QWidget *()> m_setButtonsDialog;

  DropFrame *m_frame1 = nullptr;
  QWidget *m_image1 = nullptr, *m_image2 = nullptr;
  ClickLabel *m_image3 = nullptr;
  QComboBox *m_cbDevice = nullptr;
  QLineEdit *m_txtTx = nullptr, *m_txtRx = nullptr, *m_txtCurrentPort = nullptr;
  std::array<MyButton *, 4> m_btnUser{};
  std::array<MyButton *, 2> m_cmdSelUpDn{};
  MyButton *m_cmdEndRepeat = nullptr;
  std::vector<LineControl *> m_lines;
  LineControl *m_btn1Line = nullptr, *m_btn2Line = nullptr, *m_UBLine = nullptr;
  QMenu *m_mnuTools = nullptr, *m_mnuHelp = nullptr;
  QTimer *m_tmrCtrlN = nullptr;
  UserButtonController *m_userButtons = nullptr; // owned as a child

  QPointer<QWidget> m_stats, m_setButtons, m_chkSum, m_setComms, m_statusMonitor, m_about;
};

// Opens the program's help file at a context when one is installed beside the program; does
// nothing otherwise.

} // namespace zerl
