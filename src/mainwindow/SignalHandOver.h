#pragma once
// SIGTERM and SIGINT end the program through the main window's shut-down, so the settings are
// saved then too. The signal handler only writes one byte to a socket pair; the event loop
// reads it and runs the callback, where anything may be done. The handler also marks the quit
// request at once, so waits and loops end before the hand-over is read; a second signal once
// the program is ending ends the process at once.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace zerl {

class SignalHandOver : public QObject {
  Q_OBJECT
public:
  explicit SignalHandOver(std::function<void(int signal)> onSignal, QObject *parent = nullptr);
  ~SignalHandOver() override;
  // Called first thing in main(): SIGTERM and SIGINT are held until the hand-over is in place,
  // so that one that comes while the program is still starting is handled like any other
  // instead of ending the process on the signal's default.
  static void holdUntilInstalled();
  bool installed() const { return m_notifier != nullptr; }

private:
  void readSignal();
  std::function<void(int)> m_onSignal;
  QSocketNotifier *m_notifier = nullptr;
};

} // namespace zerl
