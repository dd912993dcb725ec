#pragma once
// Clocks and waits. Every wait of the program goes through here so that timing, CPU use and
// re-entrancy live in one place. All of it runs on the GUI thread. Once the quit request is
// raised (QuitRequest.h) no wait waits: pumpUntil and pumpFor deliver what is pending and
// return, SleepMs returns at once.
#include <QtGlobal>
#include <functional>

namespace zerl {

// The millisecond clock with its highest bit cleared (31 bits).
quint32 GetTickMs();
// Time since an earlier GetTickMs() value, corrected for the 31-bit wrap.
qint32 ElapsedMs(qint32 start);
// Tests replace the clock; pass an empty function to restore the real one.
void setTickSource(std::function<quint32()> source);

// Delivers the events that are pending now and returns at once.
void PumpEvents();
// Blocks in the event loop (no spinning) until done() is true or timeoutMs has passed; returns
// done()'s last value. A negative timeout waits without limit. Events are delivered throughout.
bool pumpUntil(const std::function<bool()> &done, int timeoutMs);
// Delivers events for ms milliseconds (the program's "sleep while pumping").
void pumpFor(int ms);
// A plain sleep that delivers no events.
void SleepMs(int ms);

} // namespace zerl
