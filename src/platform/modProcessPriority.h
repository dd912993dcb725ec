#pragma once
// The process priority class of an exchange. Classes keep their customary values; on Linux
// they map to nice values, and a class the process may not take (above normal without the
// privilege) is simply not taken: the call never fails.
#include <QtGlobal>

namespace zerl {

constexpr qint32 kIdlePriorityClass = 0x40;
constexpr qint32 kBelowNormalPriorityClass = 0x4000;
constexpr qint32 kNormalPriorityClass = 0x20;
constexpr qint32 kAboveNormalPriorityClass = 0x8000;
constexpr qint32 kHighPriorityClass = 0x80;
constexpr qint32 kRealtimePriorityClass = 0x100;

// processId 0 means this process (a window handle is not used on this platform). Returns the
// class in force afterwards, or 0 when the process cannot be queried.
qint32 SetProcessPriority(qint32 processId, qint64 windowHandle, qint32 priorityClass);
// The class a nice value stands for.
qint32 PriorityClassOfNice(int nice);

} // namespace zerl
