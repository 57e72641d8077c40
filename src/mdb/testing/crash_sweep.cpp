/*
 * Reruns an operation on a fresh disk with the crash set one change later each time, checking the
 * restarted disk after each crash, until a run completes.
 */
#include "mdb/testing/crash_sweep.h"

namespace mdb::testing {

SweepOutcome sweepCrashPoints(const std::function<std::unique_ptr<SimulatedDisk>()>& fresh,
                              const std::function<void(SimulatedDisk&)>& operation,
                              const std::function<void(SimulatedDisk&, uint64_t point)>& afterCrash,
                              const CrashPlan& plan, uint64_t limit) {
  SweepOutcome outcome;
  for (uint64_t point = 1; point <= limit; ++point) {
    std::unique_ptr<SimulatedDisk> disk = fresh();
    disk->crashAt(point, plan.kind);
    operation(*disk);
    // With three changes, points 1 to 3 crash and point 4 completes.
    if (!disk->crashed()) {
      outcome.changes = disk->steps();
      return outcome;
    }
    ++outcome.crashPoints;
    disk->restart(plan.after);
    afterCrash(*disk, point);
  }
  return outcome;
}

}  // namespace mdb::testing
