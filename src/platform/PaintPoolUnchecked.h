// For a ThreadSanitizer build only: Qt's raster paint engine splits long fills over the global
// thread pool and orders the parts with Qt's own locks, which ThreadSanitizer cannot see (Qt is
// not built with it): what Qt allocates for a part on the painting thread and frees on a pool
// thread looks like a race. Only Qt's code runs on that pool, so its threads are all started
// before anything is painted and kept for the whole run, each told first to let
// ThreadSanitizer ignore its memory accesses. Nothing else is ignored: every other thread is
// checked in full. In any other build this does nothing.
#pragma once

#ifdef ZERL_TSAN
#include <QThreadPool>
#include <condition_variable>
#include <mutex>

extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace zerl {

inline void StartPaintPoolUnchecked() {
#ifdef ZERL_TSAN
  struct UncheckedThread {
    UncheckedThread() { __tsan_ignore_thread_begin(); }
    // At the thread's exit, after Qt's own end of it: a thread must not end ignored.
    ~UncheckedThread() { __tsan_ignore_thread_end(); }
  };
  constexpr int kThreads = 2;
  QThreadPool *pool = QThreadPool::globalInstance();
  pool->setExpiryTimeout(-1);
  pool->setMaxThreadCount(kThreads);
  std::mutex mu;
  std::condition_variable cv;
  int started = 0, ended = 0;
  for (int i = 0; i < kThreads; ++i)
    pool->start([&] {
      thread_local UncheckedThread unchecked;
      std::unique_lock<std::mutex> lock(mu);
      ++started;
      cv.notify_all();
      // Held until every thread has one, so that the pool starts a thread for each.
      cv.wait(lock, [&] { return started == kThreads; });
      ++ended;
      cv.notify_all();
    });
  std::unique_lock<std::mutex> lock(mu);
  cv.wait(lock, [&] { return ended == kThreads; });
#endif
}

} // namespace zerl
