#pragma once
// The program's one request to end: raised by the main window's close, SIGTERM, SIGINT and the
// end of the desktop session. Once it is raised every wait of Pump.h returns at once, every
// sleep is cut short, no port or socket sends or connects any more, no dialog is shown, and
// every loop of the program stops at its next check. The main window's shut-down then runs
// once and the process ends.
#include <QtGlobal>
#include <functional>

class QObject;

namespace zerl {

// GUI thread. The first call closes any dialog that is open (its exec() returns as if
// cancelled) and runs the listeners; later calls do nothing.
void RequestQuit();
// True once the request has been raised, also by a signal whose hand-over has not yet
// reached the event loop.
bool QuitRequested();
// For a signal handler: only marks the request (async-signal-safe). Returns true when a
// request was already marked before, so the handler can end the process on a second signal.
bool MarkQuitFromSignal();

// Runs fn once when the request is raised (at once when it already is), while context lives.
// Tools use it to stop their runs and to close their files with their last line whole.
void onQuitRequested(QObject *context, std::function<void()> fn);

// Tests: forgets the request and the listeners.
void resetQuitRequest();

} // namespace zerl
