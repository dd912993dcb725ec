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

// The parts of a panel that sending its dropped file works with (all the panel's own).
struct PanelDrop {
  QWidget *panel = nullptr;      // disabled while the file waits, enabled again after it
  QTimer *comms = nullptr;       // the poll: stopped for the transfer, started again after it
  const bool *inTick = nullptr;  // a tick of the poll is running (it may wait for a reply)
  const bool *unloaded = nullptr;
  bool *z102Pending = nullptr;   // set after the transfer: the next tick reads the state again
  QString *path = nullptr;       // the file waiting
  std::function<void()> blank;   // the empty LCD and the progress window in its place
};
// Sends the waiting file once the panel's tick and every exchange have ended, looking again
// every 10 ms until then (a drop is delivered while a tick waits for a reply), so that the
// transfer never closes the link under a pending query. Nothing is sent once the panel is
// unloaded; the panel may be gone when the transfer returns.
void SendPanelDropWhenIdle(const PanelDrop &drop);

// A panel gives the link back: the main window's link settings again, the main window where the
// panel stood, and the bus and the remote-panel flag released.
void ReleasePanelLink(const QWidget *panel);

} // namespace zerl
