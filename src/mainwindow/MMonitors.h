#pragma once
// The display monitors and the placement of the main window on them: the monitor model over
// QScreen, the repair of a window lying wholly off the screen, and the count of windows with a
// given caption (this process's own and the other running copies').
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include <QScreen>
class QWidget;

namespace zerl {

// A screen rectangle in pixels with exclusive right and bottom edges.
struct WinRect {
  qint32 Left = 0, Top = 0, Right = 0, Bottom = 0;
  qint32 width() const { return Right - Left; }
  qint32 height() const { return Bottom - Top; }
  bool operator==(const WinRect &o) const = default;
};

// One display monitor; the object with Index 0 and no handle stands for the whole virtual
// screen (the bounding rectangle of all monitors).
class CMonitor {
public:
  CMonitor();

  QScreen *Handle() const { return m_handle; }
  void setHandle(QScreen *screen);
  qint32 Index() const { return m_index; }
  void setIndex(qint32 index);
  bool PixelsToTwips() const { return m_pixelsToTwips; }
  void setPixelsToTwips(bool on) { m_pixelsToTwips = on; }

  bool AttachedToDesktop() const { return true; }
  QString Device() const { return m_device; }
  QString DeviceID() const { return m_deviceId; }
  QString DeviceKey() const { return m_deviceKey; }
  QString DeviceString() const { return m_deviceString; }
  bool DiminishedWorkarea() const { return !(m_work == m_monitor); }
  bool MultiMonitorSupport() const { return m_multiMonitorSupport; }
  bool Primary() const { return m_primary; }
  bool Removable() const { return false; }
  bool VgaCompatible() const { return true; }
  bool Visible() const { return true; }

  qint32 Left() const { return toTwipsX(m_monitor.Left); }
  qint32 Top() const { return toTwipsY(m_monitor.Top); }
  qint32 Right() const { return toTwipsX(m_monitor.Right); }
  qint32 Bottom() const { return toTwipsY(m_monitor.Bottom); }
  qint32 Width() const { return toTwipsX(m_monitor.width()); }
  qint32 Height() const { return toTwipsY(m_monitor.height()); }
  qint32 WorkLeft() const { return toTwipsX(m_work.Left); }
  qint32 WorkTop() const { return toTwipsY(m_work.Top); }
  qint32 WorkRight() const { return toTwipsX(m_work.Right); }
  qint32 WorkBottom() const { return toTwipsY(m_work.Bottom); }
  qint32 WorkWidth() const { return toTwipsX(m_work.width()); }
  qint32 WorkHeight() const { return toTwipsY(m_work.height()); }

  // Reloads the rectangles and names from the screen (or from all screens for Index 0).
  void Refresh();

  // The monitor rectangle in pixels, whatever PixelsToTwips says.
  WinRect monitorRect() const { return m_monitor; }

private:
  qint32 toTwipsX(qint32 v) const;
  qint32 toTwipsY(qint32 v) const;
  void SetFallbackMonitorInfo();

  QPointer<QScreen> m_handle;
  qint32 m_index = 0;
  bool m_pixelsToTwips = false;
  bool m_multiMonitorSupport = true;
  bool m_primary = true;
  WinRect m_monitor, m_work;
  QString m_device, m_deviceId, m_deviceKey, m_deviceString;
};

// The monitor list: item 0 the virtual screen, 1.. the screens in Qt's order. Built on first
// use and kept; a screen removed later reads as an empty rectangle, never as a dangling one.
const std::vector<std::unique_ptr<CMonitor>> &MonitorList();
void BuildMonitorList();
// Rectangle of the item with that index; all zero for a missing item.
WinRect GetMonitorBounds(qint32 index);

// The frame rectangle of a top-level window on the screen.
WinRect GetWindowBounds(const QWidget *window);
void MoveWindowToRect(QWidget *window, const WinRect &r);

// The rule on rectangles: returns -1 and shifts w when it lies wholly outside s (or only partly
// inside, unless that is accepted); 0 when w is left alone.
qint16 KeepRectOnScreen(WinRect &w, const WinRect &s, bool acceptPartlyVisible);
qint16 KeepWindowOnScreen(QWidget *window, bool acceptPartlyVisible, bool move);

// Counts the top-level windows whose caption equals (exact) or contains the text: this
// process's own windows, hidden ones included, and the main windows of the other running
// copies of the program. TwinWindowRect() is then the normal rectangle of the match with the
// largest top (left and top 0 when no match had a top above 0).
qint16 CountWindowsWithTitle(const QString &text, bool exact);
WinRect TwinWindowRect();
// The text before the first NUL.
QString TrimAtNull(const QString &text);

} // namespace zerl
