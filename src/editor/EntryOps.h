#pragma once
// Check/Repair over a whole data file, and the operations on the shown entry: Copy To, Set
// Default Data, Delete Data.
#include <QString>

namespace zerl {

class ProgressSink;

constexpr quint32 kRepairLogOrange = 0x80C0FF;
constexpr quint32 kRepairLogGreen = 0xC0FFC0;

// The save question before a run. Returns DataChanged as it was before the question.
bool BeginCheckRepair();
struct CheckRepairOutcome {
  bool aborted = false;
  bool stored = false; // some entry was fixed and stored
  quint32 logColour = kRepairLogGreen;
};
// Walks every entry of every enabled tab in repair mode; the log is left in RepairLog.
// showTab is told each tab as the walk reaches it. Closing the progress window aborts.
// CheckRepairMode stays on until EndCheckRepair.
CheckRepairOutcome WalkCheckRepair(ProgressSink &progress, void (*showTab)(int, void *),
                                   void *context);
// After the log was closed: repair mode off; DataChanged on when it was on before the run's
// question or at its end.
void EndCheckRepair(bool changedBefore);

// Copies entry `from` of the shown tab into entry `to`. False when nothing was copied.
bool CopyEntryTo(int from, int to);
// Replaces the shown entry by the template's defaults (asks first unless it is empty).
bool ApplyDefaultData();
// Empties the shown entry when it is above entry 1 of a tab of many entries (asks first).
bool DeleteEntryData();

} // namespace zerl
