#include "mainwindow/UserButtonController.h"

#include "common/AppState.h"
#include "comms/CommsState.h"
#include "comms/LinkHost.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "mainwindow/frmSetButtons.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

namespace zerl {

namespace {
constexpr quint32 kWhite = 0xFFFFFF, kPaleBlue = 16773550;
} // namespace

bool RealUserButtonLink::transact() {
  ZerlTransact(kCurrentDeviceArg);
  return commsState().CommsError == CommsOk;
}

void RealUserButtonLink::showCommsError() { ShowCommsError(true, false); }

bool RealUserButtonLink::openDevice() { return OpenDevice(CurrentDevice()); }

bool RealUserButtonLink::writeRaw(const QByteArray &bytes) {
  const qint16 d = CurrentDevice();
  if (d < 0 || d >= kDeviceCount) return false;
  if (Devices()[size_t(d)].UseTcp) return linkHost().Winsock1(d).SendData(bytes);
  return linkHost().MSComm1(deviceState().CurrentComPort).Output(bytes);
}

UserButtonController::UserButtonController(QWidget *mainWindow, const Controls &controls,
                                           Hooks hooks, UserButtonLink *link)
    : QObject(mainWindow), m_main(mainWindow), m_controls(controls), m_hooks(std::move(hooks)),
      m_ownLink(link ? nullptr : std::make_unique<RealUserButtonLink>()),
      m_sender(*this, link ? *link : *m_ownLink) {
  for (int i = 0; i < 4; ++i)
    if (QPushButton *b = m_controls.btnUser[size_t(i)]) {
      b->installEventFilter(this);
      b->setToolTip(QStringLiteral("Right Click to set"));
    }
  for (int i = 0; i < 2; ++i)
    if (QPushButton *b = m_controls.cmdSelUpDn[size_t(i)])
      connect(b, &QPushButton::clicked, this, [this, i] { selectSet(i); });
  if (m_controls.cmdEndRepeat && m_controls.cmdEndRepeat->text().isEmpty())
    m_controls.cmdEndRepeat->setText(QStringLiteral("End Repeat")); // the design gives it no caption
  if (m_controls.cmdEndRepeat)
    connect(m_controls.cmdEndRepeat, &QPushButton::clicked, this, [this] { m_sender.EndRepeat(); });
  if (m_controls.tmrCtrlN)
    connect(m_controls.tmrCtrlN, &QTimer::timeout, this, [this] { m_sender.ServiceInsertEnter(); });
}

UserButtonController::~UserButtonController() {
  if (m_dialog) delete m_dialog.data();
}

void UserButtonController::SetupUserButtons() {
  AppState &st = appState();
  const qint16 s = st.UserButtonSet >= 1 && st.UserButtonSet <= 3 ? st.UserButtonSet : 1;
  for (int i = 0; i < 4; ++i)
    if (QPushButton *b = m_controls.btnUser[size_t(i)])
      b->setText(st.UserButtons[size_t(i)].ButtonCaption[size_t(s)]);
  if (m_dialog) m_dialog->refreshIfStale();
}

void UserButtonController::openDialog(int n) {
  appState().UserButtonIndex = qint16(n);
  if (!m_dialog) {
    m_dialog = new frmSetButtons(m_main);
    m_dialog->setupUserButtons = [this] { SetupUserButtons(); };
    m_dialog->openHelp = m_hooks.openHelp;
    if (m_controls.dialogSlot) *m_controls.dialogSlot = m_dialog.data();
  }
  m_dialog->showFor();
}

void UserButtonController::pressSend(int n) {
  // A press that came in just before the controls were disabled: refused without touching the
  // button in use or the reply line.
  if (m_sender.sending() || busOperationRunning()) return;
  if (m_deferredPress.deferWhileExchangeWaits([this, n] { pressSend(n); })) return;
  appState().UserButtonIndex = qint16(n);
  if (IEchoBoxes *echo = linkHost().echoBoxes()) echo->setTxtRx(QString());
  QPointer<UserButtonController> self(this);
  m_sender.SendUserButton(n);
  if (self && m_hooks.focusStatusMonitor && appState().StatusMonitorOpen) m_hooks.focusStatusMonitor();
}

void UserButtonController::selectSet(int arrowIndex) {
  AppState &st = appState();
  st.UserButtonSet = NextButtonSet(st.UserButtonSet, arrowIndex);
  SetupUserButtons();
  if (m_hooks.focusStatusMonitor && st.StatusMonitorOpen) m_hooks.focusStatusMonitor();
}

bool UserButtonController::busOperationRunning() const {
  return m_hooks.busOperationRunning && m_hooks.busOperationRunning();
}
void UserButtonController::disableControls() {
  if (m_hooks.disableControls) m_hooks.disableControls();
  if (m_controls.cmdEndRepeat) m_controls.cmdEndRepeat->setEnabled(true);
}
void UserButtonController::enableControls() {
  if (m_hooks.enableControls) m_hooks.enableControls();
}
void UserButtonController::setEndRepeatVisible(bool visible) {
  if (!m_controls.cmdEndRepeat) return;
  m_controls.cmdEndRepeat->setVisible(visible);
  if (visible) {
    m_controls.cmdEndRepeat->setEnabled(true);
    m_controls.cmdEndRepeat->raise();
  }
}
bool UserButtonController::endRepeatVisible() const {
  // Shown on its window, whether or not the window itself is shown at the moment.
  return m_controls.cmdEndRepeat && !m_controls.cmdEndRepeat->isHidden();
}
void UserButtonController::refreshButtonDialog() {
  if (m_dialog && m_dialog->isVisible()) m_dialog->fillMeUp();
}
void UserButtonController::showRawSend(const QString &displayText) {
  IEchoBoxes *echo = linkHost().echoBoxes();
  if (!echo) return;
  // Two equal sends in a row are told apart by the colour.
  echo->setTxtTx(displayText, echo->txtTxColor() == kWhite ? kPaleBlue : kWhite);
}

void UserButtonController::act(int n, ButtonAction action) {
  if (action == ButtonAction::OpenDialog) openDialog(n);
  else if (action == ButtonAction::Send) pressSend(n);
}

bool UserButtonController::eventFilter(QObject *watched, QEvent *event) {
  int n = 0;
  for (int i = 0; i < 4; ++i)
    if (watched == m_controls.btnUser[size_t(i)]) n = i + 1;
  // qobject_cast: a button being destroyed still sends events, and is no button by then.
  auto *button = n ? qobject_cast<QPushButton *>(watched) : nullptr;
  if (!button) return QObject::eventFilter(watched, event);
  QPointer<UserButtonController> self(this);
  // The action runs after the event has been handled, so the button is released before a
  // send loop starts.
  auto later = [self, n](ButtonAction a) {
    QTimer::singleShot(0, self, [self, n, a] {
      if (self) self->act(n, a);
    });
  };
  switch (event->type()) {
  case QEvent::MouseButtonRelease: {
    auto *me = static_cast<QMouseEvent *>(event);
    if (button->isEnabled() && button->rect().contains(me->position().toPoint()))
      later(MouseReleaseAction(me->button(), me->modifiers()));
    break;
  }
  case QEvent::KeyPress: {
    auto *ke = static_cast<QKeyEvent *>(event);
    const ButtonAction a = KeyPressAction(VirtualKeyCode(ke->key(), ke->modifiers()), ke->modifiers());
    if (a != ButtonAction::Ignore) {
      if (button->isEnabled()) later(a);
      return true; // the button's own Space handling would click it a second way
    }
    break;
  }
  case QEvent::KeyRelease: {
    auto *ke = static_cast<QKeyEvent *>(event);
    if (ke->key() == Qt::Key_Space) return true;
    break;
  }
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}

} // namespace zerl
