#include "diagnostics/frmPanelParts.h"

#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "common/AppState.h"
#include "common/MainForm.h"
#include "common/frmProgress.h"
#include "comms/CommsState.h"
#include "comms/DeferredBusAction.h"
#include "comms/FileTransfer.h"
#include "comms/ZerlRoutines.h"
#include "config/DeviceTable.h"
#include "diagnostics/frm64xEmuScreen.h"
#include "platform/Pump.h"
#include "platform/SettingsStore.h"

namespace zerl {

PanelShift PanelShiftOf(Qt::KeyboardModifiers m) {
  m &= ~Qt::KeypadModifier;
  if (m == Qt::NoModifier) return PanelShift::None;
  if (m == (Qt::ShiftModifier | Qt::ControlModifier)) return PanelShift::ShiftCtrl;
  if (m == Qt::AltModifier) return PanelShift::Alt;
  return PanelShift::Other;
}

QPixmap PanelBackgroundPixmap(const QSize &size, const QRect &lcd) {
  QPixmap p(size);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  QLinearGradient body(0, 0, 0, size.height());
  body.setColorAt(0, QColor(92, 96, 104));
  body.setColorAt(1, QColor(52, 55, 60));
  g.fillRect(p.rect(), body);
  g.setPen(QPen(QColor(30, 30, 34), 3));
  g.setBrush(Qt::NoBrush);
  g.drawRoundedRect(QRectF(p.rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
  g.setPen(Qt::NoPen);
  g.setBrush(QColor(24, 24, 28));
  g.drawRoundedRect(QRectF(lcd.adjusted(-8, -8, 8, 8)), 6, 6);
  return p;
}

QPixmap PanelLedPixmap(const QColor &colour, bool lit, int d) {
  QPixmap p(d, d);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  const QRectF r(1, 1, d - 2.0, d - 2.0);
  QRadialGradient grad(r.center() - QPointF(d / 6.0, d / 6.0), d / 1.5);
  grad.setColorAt(0, lit ? colour.lighter(175) : colour.darker(260));
  grad.setColorAt(1, lit ? colour : colour.darker(420));
  g.setPen(QPen(QColor(20, 20, 20), 1.5));
  g.setBrush(grad);
  g.drawEllipse(r);
  return p;
}

QPixmap PanelIconPixmap(const QString &text, const QSize &size) {
  QPixmap p(size.expandedTo(QSize(4, 4)));
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  g.setPen(QPen(QColor(200, 200, 205), 1.2));
  g.setBrush(QColor(70, 74, 80));
  g.drawRoundedRect(QRectF(p.rect()).adjusted(1, 1, -1, -1), 4, 4);
  QFont f = g.font();
  f.setPixelSize(qMax(8, qMin(p.height() / 2, 13)));
  g.setFont(f);
  g.setPen(QColor(235, 235, 235));
  g.drawText(p.rect(), Qt::AlignCenter, text);
  return p;
}

QString PanelButtonStyle() {
  return QStringLiteral(
      "QPushButton { color: #f0f0f0; border: 1px solid #1a1a1a; border-radius: 6px;"
      " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6a6e76, stop:1 #34373c); }"
      "QPushButton:pressed { background: #25272b; }");
}

bool PanelDragFilter(QWidget *window, QObject *o, QEvent *e, bool &dragging, QPoint &pressPoint,
                     std::initializer_list<QWidget *> surfaces) {
  bool ours = false;
  for (QWidget *w : surfaces) ours = ours || (w && o == w);
  if (!ours) return false;
  switch (e->type()) {
  case QEvent::MouseButtonPress:
    pressPoint = static_cast<QMouseEvent *>(e)->position().toPoint();
    dragging = true;
    break;
  case QEvent::MouseMove:
    if (dragging) {
      const QPoint at = static_cast<QMouseEvent *>(e)->position().toPoint();
      window->move(window->pos() + at - pressPoint);
    }
    break;
  case QEvent::MouseButtonRelease: dragging = false; break;
  default: break;
  }
  return false;
}

bool PanelDropTargetEvent(QEvent *e, QString *dropped) {
  const QEvent::Type t = e->type();
  if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) return false;
  auto *d = static_cast<QDropEvent *>(e);
  QString path;
  if (!(d->possibleActions() & Qt::CopyAction) || !PanelAcceptsDrop(d->mimeData(), &path)) {
    d->ignore();
    return true;
  }
  d->setDropAction(Qt::CopyAction);
  d->accept();
  if (t == QEvent::Drop && dropped) *dropped = path;
  return true;
}

void SendDroppedFileFromPanel(const QString &path) {
  const qint16 retries = commsState().ActiveRetries;
  commsState().ActiveRetries = 1;
  SetInstrumentFromFile(path, nullptr);
  commsState().ActiveRetries = retries;
  HideProgressWindow();
}

void PanelRemoteExchange(const PanelPoll &poll, const QString &command,
                         const std::function<void()> &recoverFromFlashLoader) {
  // After a port failure the rest of the tick sends nothing: each send would only fail again.
  if (*poll.portFailed) return;
  commsState().CommandText = command;
  ZerlTransact(kCurrentDeviceArg);
  const qint32 e = commsState().CommsError;
  if (e == CommsOk) return;
  if (e == CommsCancelled) {
    // The program is ending: the panel polls no more.
    *poll.portFailed = true;
    poll.comms->stop();
    return;
  }
  *poll.z102Pending = true;
  if (e == CommsTimeout && ++*poll.timeoutCount >= 5) {
    *poll.timeoutCount = 0;
    recoverFromFlashLoader();
  }
  if (e == CommsGeneralError || e == CommsPortUnavailable || e == CommsPortError) {
    *poll.portFailed = true;
    *poll.closeRequested = true;
    poll.comms->stop();
    ShowCommsError(false, false);
    PumpEvents();
  }
}

void PanelRecoverFromFlashLoader(const PanelPoll &poll, const std::function<bool()> &detect,
                                 const std::function<void()> &runTerminal,
                                 const std::function<void()> &beforeHide) {
  const qint16 cur = CurrentDevice();
  if (cur < 0 || cur >= kDeviceCount || Devices()[cur].UseTcp) return;
  const QPointer<QWidget> self(poll.panel);
  poll.comms->stop();
  for (;;) {
    // The probe wants the port closed.
    CloseDevice(cur);
    if (!detect || !detect()) break;
    SaveSetting(appState().SettingsAppName, QStringLiteral("Startup"), QStringLiteral("TMode"), QStringLiteral("1"));
    beforeHide();
    poll.panel->hide();
    if (runTerminal) runTerminal();
    if (!self) return;
  }
  CloseDevice(cur);
  pumpFor(100);
  if (!self) return;
  poll.panel->show();
  if (!*poll.unloaded) poll.comms->start();
}

void SendPanelDropWhenIdle(const PanelPoll &poll, const std::function<void()> &blank) {
  if (*poll.inTick || ExchangeWaiting()) {
    poll.dropSend->holdWhile([inTick = poll.inTick] { return *inTick; });
    poll.dropSend->keep([poll, blank] { SendPanelDropWhenIdle(poll, blank); });
    return;
  }
  const QString path = *poll.dropPath;
  poll.dropPath->clear();
  if (*poll.unloaded) return;
  poll.comms->stop(); // a recovery during that tick may have started it again
  const QPointer<QWidget> self(poll.panel);
  CloseDevice(CurrentDevice());
  blank();
  SendDroppedFileFromPanel(path);
  if (!self) return;
  *poll.z102Pending = true;
  if (!*poll.unloaded) poll.comms->start();
  poll.panel->setEnabled(true);
}

void ReleasePanelLink(const QWidget *panel) {
  LoadLinkSettings();
  AppState &s = appState();
  if (s.MainForm && s.MainForm->widget()) s.MainForm->widget()->move(panel->pos());
  s.CommsBusy = false;
  s.RemoteUiOpen = false;
}

} // namespace zerl
