#pragma once
// Pieces both remote front panels share: their drawn pictures and button skin, the shift state
// of their key tables, and dragging the borderless window by its surfaces.
#include <QPixmap>
#include <QPoint>
#include <QString>
#include <functional>
#include <initializer_list>

class QEvent;
class QObject;
class QTimer;
class QWidget;

namespace zerl {

class DeferredBusAction;

enum class PanelShift;

PanelShift PanelShiftOf(Qt::KeyboardModifiers modifiers);

// The panel's body with the bezel round the LCD area.
QPixmap PanelBackgroundPixmap(const QSize &size, const QRect &lcd);
QPixmap PanelLedPixmap(const QColor &colour, bool lit, int diameter);
// A small plate with a word on it (connectors, pneumatic ports, the drop target).
QPixmap PanelIconPixmap(const QString &text, const QSize &size);
QString PanelButtonStyle();

// A press on one of `surfaces` starts dragging `window`; moves follow the pointer; the release
// ends it. Returns false so the event goes on.
bool PanelDragFilter(QWidget *window, QObject *o, QEvent *e, bool &dragging, QPoint &pressPoint,
                     std::initializer_list<QWidget *> surfaces);

// The drop target's drag and drop events: one ".tav" file is taken as a copy, never as the
// move a file manager may propose. Returns true for the events it handles; `dropped` receives
// the file of a drop that was taken.
bool PanelDropTargetEvent(QEvent *e, QString *dropped);

// A file dropped on a panel is sent to the instrument with one try per line (the panel's own
// ticks retry), then the progress window goes away.
void SendDroppedFileFromPanel(const QString &path);

// The state of a panel's poll that the shared steps below work with (all the panel's own).
struct PanelPoll {
  QWidget *panel = nullptr;
  QTimer *comms = nullptr;          // the poll's timer
  const bool *inTick = nullptr;     // a tick of the poll is running (it may wait for a reply)
  const bool *unloaded = nullptr;   // the panel has given its link back
  bool *z102Pending = nullptr;      // the next tick reads the instrument's state again
  bool *portFailed = nullptr;       // the rest of this tick sends nothing
  bool *closeRequested = nullptr;   // the panel closes at the end of the tick
  int *timeoutCount = nullptr;      // time-outs in a row
  QString *dropPath = nullptr;      // a dropped file waiting for the tick to end
  DeferredBusAction *dropSend = nullptr; // keeps the drop until then
};

// One exchange of `command` with the current device and its failure handling: after a port
// failure the rest of the tick sends nothing and the panel closes with the comms box; the end
// of the program stops the poll; five time-outs in a row look for the flash loader
// (`recoverFromFlashLoader`).
void PanelRemoteExchange(const PanelPoll &poll, const QString &command,
                         const std::function<void()> &recoverFromFlashLoader);

// Five time-outs in a row on a serial port: while the instrument answers as its flash loader
// (`detect`, probed with the port closed), the mode is stored for the next start, the panel
// hides (`beforeHide` first) and the comms terminal runs (`runTerminal`); then the panel shows
// again and polls on. The panel may be gone when it returns.
void PanelRecoverFromFlashLoader(const PanelPoll &poll, const std::function<bool()> &detect,
                                 const std::function<void()> &runTerminal,
                                 const std::function<void()> &beforeHide);

// Sends the waiting dropped file once the panel's tick and every exchange have ended and no box
// is open (a drop is delivered while a tick waits for a reply), so that the transfer never
// closes the link under a pending query; the program's end drops it. The panel, disabled by
// the drop, is enabled again after it; `blank` draws the empty LCD and puts the progress window
// in its place. Nothing is sent once the panel is unloaded; the panel may be gone when the
// transfer returns.
void SendPanelDropWhenIdle(const PanelPoll &poll, const std::function<void()> &blank);

// A panel gives the link back: the main window's link settings again, the main window where the
// panel stood, and the bus and the remote-panel flag released.
void ReleasePanelLink(const QWidget *panel);

} // namespace zerl
