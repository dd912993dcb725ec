#pragma once
// Pieces both remote front panels share: their drawn pictures and button skin, the shift state
// of their key tables, and dragging the borderless window by its surfaces.
#include <QPixmap>
#include <QPoint>
#include <initializer_list>

class QEvent;
class QObject;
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

// A panel gives the link back: the main window's link settings again, the main window where the
// panel stood, and the bus and the remote-panel flag released.
void ReleasePanelLink(const QWidget *panel);

} // namespace zerl
