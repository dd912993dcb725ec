#pragma once
// Wires the user command buttons of the main window: the four btnUser, the set arrows,
// cmdEndRepeat and tmrCtrlN, to the send loop and the user-button dialog.
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "comms/DeferredBusAction.h"
#include "mainwindow/UserButtons.h"
#include "mainwindow/frmSetButtons.h"

class QPushButton;
class QTimer;
class QWidget;

namespace zerl {


// The program's link for the user buttons: the exchange engine for framed commands and the
// opened serial port or socket of the current device for raw ones.
class RealUserButtonLink : public UserButtonLink {
public:
  bool transact() override;
  void showCommsError() override;
  bool openDevice() override;
  bool writeRaw(const QByteArray &bytes) override;
};

class UserButtonController : public QObject, public UserButtonHost {
  Q_OBJECT
public:
  struct Controls {
    std::array<QPushButton *, 4> btnUser{};
    std::array<QPushButton *, 2> cmdSelUpDn{};
    QPushButton *cmdEndRepeat = nullptr;
    QTimer *tmrCtrlN = nullptr;
    // Where the main window keeps its user-button dialog (it hides and unloads it).
    QPointer<QWidget> *dialogSlot = nullptr;
  };
  struct Hooks {
    std::function<void()> disableControls, enableControls;
    std::function<bool()> busOperationRunning;
    std::function<void()> focusStatusMonitor;
    std::function<void(int)> openHelp;
  };

  // link: nullptr for the program's own (RealUserButtonLink).
  UserButtonController(QWidget *mainWindow, const Controls &controls, Hooks hooks,
                       UserButtonLink *link = nullptr);
  ~UserButtonController() override;

  // The buttons' captions for the set in use; a dialog showing another set shows the new one.
  void SetupUserButtons();
  // The dialog for button n (1..4): shown beside the main window and filled.
  void openDialog(int n);
  // A press of button n (1..4) that sends: clears txtRx, sends, hands the focus back.
  void pressSend(int n);
  // A click on arrow 0 (next set) or 1 (previous set).
  void selectSet(int arrowIndex);

  frmSetButtons *setButtonsDialog() const { return m_dialog; }
  UserButtonSender &sender() { return m_sender; }

  // UserButtonHost
  bool busOperationRunning() const override;
  void disableControls() override;
  void enableControls() override;
  void setEndRepeatVisible(bool visible) override;
  bool endRepeatVisible() const override;
  void refreshButtonDialog() override;
  void showRawSend(const QString &displayText) override;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void act(int n, ButtonAction action);

  QPointer<QWidget> m_main;
  Controls m_controls;
  Hooks m_hooks;
  std::unique_ptr<UserButtonLink> m_ownLink;
  UserButtonSender m_sender;
  // A press delivered while another window's exchange waits for its reply (the status
  // monitor's poll): sent once that exchange has ended.
  DeferredBusAction m_deferredPress;
  QPointer<frmSetButtons> m_dialog;
};

} // namespace zerl
