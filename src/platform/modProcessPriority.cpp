#include "platform/modProcessPriority.h"

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace zerl {

static int niceOfClass(qint32 cls) {
  switch (cls) {
  case kIdlePriorityClass:
    return 19;
  case kBelowNormalPriorityClass:
    return 5;
  case kAboveNormalPriorityClass:
    return -5;
  case kHighPriorityClass:
    return -10;
  case kRealtimePriorityClass:
    return -20;
  case kNormalPriorityClass:
  default:
    return 0;
  }
}

qint32 PriorityClassOfNice(int nice) {
  if (nice <= -15) return kRealtimePriorityClass;
  if (nice <= -10) return kHighPriorityClass;
  if (nice < 0) return kAboveNormalPriorityClass;
  if (nice == 0) return kNormalPriorityClass;
  if (nice < 15) return kBelowNormalPriorityClass;
  return kIdlePriorityClass;
}

qint32 SetProcessPriority(qint32 processId, qint64 windowHandle, qint32 priorityClass) {
  (void)windowHandle;
  const id_t who = processId == 0 ? id_t(0) : id_t(processId);
  errno = 0;
  const int before = getpriority(PRIO_PROCESS, who);
  if (before == -1 && errno != 0) return 0;
  const int wanted = niceOfClass(priorityClass);
  int after = before;
  // Raising the priority needs a privilege we usually lack; the refusal leaves the class as it
  // was, which is all the caller needs.
  if (wanted != before && setpriority(PRIO_PROCESS, who, wanted) == 0) after = wanted;
  return PriorityClassOfNice(after);
}

} // namespace zerl
