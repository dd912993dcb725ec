#include "platform/Pump.h"
#include "platform/QuitRequest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <ctime>

namespace zerl {

namespace {
std::function<quint32()> &tickSource() {
  static std::function<quint32()> source;
  return source;
}
qint64 monotonicMs() {
  static QElapsedTimer timer = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  // Start the clock at a realistic offset so that nothing relies on it starting at 0.
  return timer.elapsed() + 1000;
}
} // namespace

quint32 GetTickMs() {
  if (tickSource()) return tickSource()() & 0x7FFFFFFFu;
  return static_cast<quint32>(monotonicMs()) & 0x7FFFFFFFu;
}

qint32 ElapsedMs(qint32 start) {
  const qint64 d = static_cast<qint64>(GetTickMs()) - start;
  if (d < 0) return static_cast<qint32>((d & 0x7FFFFFFF) + 1);
  return static_cast<qint32>(d);
}

void setTickSource(std::function<quint32()> source) { tickSource() = std::move(source); }

void PumpEvents() {
  if (!QCoreApplication::instance()) return;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool pumpUntil(const std::function<bool()> &done, int timeoutMs) {
  if (done()) return true;
  if (QuitRequested()) {
    // No more waiting, but what is pending now is still delivered: the hand-over of a signal
    // that has marked the request runs the shut-down from here.
    PumpEvents();
    return done();
  }
  if (!QCoreApplication::instance()) {
    QDeadlineTimer deadline(timeoutMs < 0 ? -1 : timeoutMs);
    while (!done() && !deadline.hasExpired() && !QuitRequested()) QThread::msleep(1);
    return done();
  }
  QDeadlineTimer deadline = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                          : QDeadlineTimer(qint64(timeoutMs), Qt::PreciseTimer);
  // A precise single-shot timer wakes the blocking wait at the deadline; every other event
  // (a byte arriving, a socket state change) wakes it at once.
  QTimer wake;
  wake.setTimerType(Qt::PreciseTimer);
  wake.setSingleShot(true);
  while (!done()) {
    if (QuitRequested()) {
      // A signal marks the request before its hand-over is read: delivered now, so that the
      // shut-down runs before this wait's caller goes on.
      PumpEvents();
      return done();
    }
    if (deadline.hasExpired()) return done();
    if (!deadline.isForever()) {
      wake.start(int(qMax<qint64>(0, deadline.remainingTime())));
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

void pumpFor(int ms) {
  pumpUntil([] { return false; }, qMax(0, ms));
}

void SleepMs(int ms) {
  if (ms <= 0) return;
  // In short slices, so that the quit request (a signal marks it from its handler) cuts a long
  // sleep short.
  QDeadlineTimer deadline(qint64(ms), Qt::PreciseTimer);
  while (!QuitRequested()) {
    const qint64 left = deadline.remainingTimeNSecs();
    if (left <= 0) return;
    const qint64 slice = qMin<qint64>(left, 5'000'000);
    timespec ts{time_t(slice / 1'000'000'000), long(slice % 1'000'000'000)};
    ::nanosleep(&ts, nullptr); // a signal ends the slice early (EINTR): the loop looks again
  }
}

} // namespace zerl
