// The crash-at-every-change loop: run an operation on a fresh disk, stop it at change 1, 2, 3…
// until it completes without reaching the crash, and after each crash let the caller check what
// the next process finds.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "mdb/testing/simulated_disk.h"

namespace mdb::testing {

// How the process ends at the crash point, and what the disk keeps of it.
struct CrashPlan {
  CrashKind kind;
  AfterCrash after;
  const char* name;
};

inline constexpr CrashPlan kCrashPlans[] = {
    {CrashKind::Stop, AfterCrash::KeepWritten, "killed"},
    {CrashKind::Stop, AfterCrash::DropUnflushed, "power cut"},
    {CrashKind::TearWrite, AfterCrash::KeepWritten, "torn write"},
};

struct SweepOutcome {
  uint64_t crashPoints = 0;  // runs that reached their crash point
  uint64_t changes = 0;      // changes the operation makes when nothing stops it
};

// `fresh` makes the disk as it is before the operation; `operation` runs it (its errors are the
// crash's, so it just returns); `afterCrash` gets the restarted disk and the crash point.
// Stops after `limit` crash points, which a test treats as a failure.
SweepOutcome sweepCrashPoints(const std::function<std::unique_ptr<SimulatedDisk>()>& fresh,
                              const std::function<void(SimulatedDisk&)>& operation,
                              const std::function<void(SimulatedDisk&, uint64_t point)>& afterCrash,
                              const CrashPlan& plan, uint64_t limit = 5000);

}  // namespace mdb::testing
