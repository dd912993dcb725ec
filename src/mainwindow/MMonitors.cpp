#include "mainwindow/MMonitors.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "mainwindow/MainWindowState.h"
#include "mainwindow/RunningCopies.h"
#include "platform/Colors.h"

namespace zerl {

namespace {

WinRect fromQRect(const QRect &r) {
  return WinRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

WinRect virtualScreenRect() {
  QRect all;
  for (QScreen *s : QGuiApplication::screens()) all = all.united(s->geometry());
  return fromQRect(all);
}

bool isEmpty(const WinRect &r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

bool intersects(const WinRect &a, const WinRect &b) {
  if (isEmpty(a) || isEmpty(b)) return false;
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

bool inside(const WinRect &w, const WinRect &s) {
  // The union of an empty rectangle with s is s.
  if (isEmpty(w)) return true;
  return w.Left >= s.Left && w.Top >= s.Top && w.Right <= s.Right && w.Bottom <= s.Bottom;
}

} // namespace

CMonitor::CMonitor() { Refresh(); }

void CMonitor::setHandle(QScreen *screen) {
  m_handle = screen;
  Refresh();
}

void CMonitor::setIndex(qint32 index) {
  m_index = index;
  if (!m_handle) SetFallbackMonitorInfo();
}

qint32 CMonitor::toTwipsX(qint32 v) const { return m_pixelsToTwips ? v * kTwipsPerPixel : v; }
qint32 CMonitor::toTwipsY(qint32 v) const { return m_pixelsToTwips ? v * kTwipsPerPixel : v; }

void CMonitor::Refresh() {
  m_monitor = m_work = WinRect{};
  m_device.clear();
  m_deviceId.clear();
  m_deviceKey.clear();
  m_deviceString.clear();
  m_primary = true;
  if (m_handle) {
    QScreen *s = m_handle;
    m_monitor = fromQRect(s->geometry());
    m_work = fromQRect(s->availableGeometry());
    m_primary = s == QGuiApplication::primaryScreen();
    m_device = s->name();
    m_deviceString = s->model().isEmpty() ? s->name() : s->model();
    m_deviceId = s->manufacturer();
    m_deviceKey = s->serialNumber();
    return;
  }
  if (!QGuiApplication::instance()) return;
  m_monitor = virtualScreenRect();
  SetFallbackMonitorInfo();
}

void CMonitor::SetFallbackMonitorInfo() {
  if (m_index == 0) {
    m_work = m_monitor;
    m_device = QStringLiteral("Virtual");
  } else {
    m_device = QStringLiteral("\\\\.\\DISPLAY1");
  }
}

void BuildMonitorList() {
  auto &st = mainWindowState();
  st.monitorList.clear();
  auto virt = std::make_unique<CMonitor>();
  virt->setIndex(0);
  st.monitorList.push_back(std::move(virt));
  if (QGuiApplication::instance()) {
    for (QScreen *s : QGuiApplication::screens()) {
      auto m = std::make_unique<CMonitor>();
      m->setHandle(s);
      m->setIndex(qint32(st.monitorList.size()));
      st.monitorList.push_back(std::move(m));
    }
  }
  st.monitorListBuilt = true;
}

const std::vector<std::unique_ptr<CMonitor>> &MonitorList() {
  if (!mainWindowState().monitorListBuilt) BuildMonitorList();
  return mainWindowState().monitorList;
}

WinRect GetMonitorBounds(qint32 index) {
  const auto &list = MonitorList();
  for (const auto &m : list)
    if (m->Index() == index) {
      m->Refresh();
      return m->monitorRect();
    }
  return WinRect{};
}

WinRect GetWindowBounds(const QWidget *window) { return fromQRect(window->frameGeometry()); }

void MoveWindowToRect(QWidget *window, const WinRect &r) {
  // The shift never changes the size, so only the frame's position moves; resizing by the frame
  // rectangle would shrink the client area by the frame.
  window->move(r.Left, r.Top);
  window->update();
}

qint16 KeepRectOnScreen(WinRect &w, const WinRect &s, bool acceptPartlyVisible) {
  if (inside(w, s)) return 0;
  if (acceptPartlyVisible && intersects(w, s)) return 0;
  qint32 dx = 0, dy = 0;
  if (w.Right > s.Right) dx = s.Right - w.Right;
  if (w.Bottom > s.Bottom) dy = s.Bottom - w.Bottom;
  w.Left += dx, w.Right += dx, w.Top += dy, w.Bottom += dy;
  dx = dy = 0;
  if (w.Left < s.Left) dx = s.Left - w.Left;
  if (w.Top < s.Top) dy = s.Top - w.Top;
  w.Left += dx, w.Right += dx, w.Top += dy, w.Bottom += dy;
  return -1;
}

qint16 KeepWindowOnScreen(QWidget *window, bool acceptPartlyVisible, bool move) {
  MonitorList();
  WinRect w = GetWindowBounds(window);
  const WinRect s = GetMonitorBounds(0);
  if (KeepRectOnScreen(w, s, acceptPartlyVisible) == 0) return 0;
  if (move) MoveWindowToRect(window, w);
  return -1;
}

QString TrimAtNull(const QString &text) {
  const qsizetype nul = text.indexOf(QChar(0));
  return nul < 0 ? text : text.left(nul);
}

namespace {

void considerMatch(const QString &rawTitle, const WinRect &normal) {
  auto &st = mainWindowState();
  const QString title = TrimAtNull(rawTitle.left(254));
  if (title.isEmpty()) return;
  const bool match = st.FinderExact ? title == st.FinderTitle : title.contains(st.FinderTitle);
  if (!match) return;
  ++st.FinderCount;
  if (normal.Top > st.TwinWindowRect.Top) st.TwinWindowRect = normal;
}

WinRect normalRect(const QWidget *w) {
  if (w->isMaximized() || w->isMinimized() || w->isFullScreen()) {
    // The normal geometry is the client area; the frame's offset is that of the frame now.
    const QRect n = w->normalGeometry();
    const QRect fg = w->frameGeometry(), g = w->geometry();
    return WinRect{n.x() - (g.x() - fg.x()), n.y() - (g.y() - fg.y()),
                   n.right() + 1 + (fg.right() - g.right()),
                   n.bottom() + 1 + (fg.bottom() - g.bottom())};
  }
  return fromQRect(w->frameGeometry());
}

} // namespace

qint16 CountWindowsWithTitle(const QString &text, bool exact) {
  auto &st = mainWindowState();
  st.FinderTitle = text;
  st.FinderExact = exact;
  st.FinderCount = 0;
  st.TwinWindowRect.Left = st.TwinWindowRect.Top = 0;
  if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (!w->isWindow()) continue;
      considerMatch(w->windowTitle(), normalRect(w));
    }
  }
  for (const RunningCopy &c : OtherRunningCopies()) considerMatch(c.caption, c.normalRect);
  return st.FinderCount;
}

WinRect TwinWindowRect() { return mainWindowState().TwinWindowRect; }

} // namespace zerl
