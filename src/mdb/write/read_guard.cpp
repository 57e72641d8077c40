/*
 * Opens a database for reading only once no rollback journal lies beside it. Each round takes the
 * shared lock first, if other programs can reach the file, and then looks for the journal. If
 * there is none, the guard leaves with that lock; otherwise the lock is dropped, recovery runs and
 * the round starts over.
 */
#include "mdb/read_guard.h"

#include <chrono>
#include <thread>

#include "mdb/write/journal_format.h"
#include "mdb/write/write_lock.h"

namespace mdb {

ReadGuard::ReadGuard(std::string path, std::unique_ptr<write::ReadLock> lock, write::RecoveryOutcome recovery)
    : path_(std::move(path)), lock_(std::move(lock)), recovery_(std::move(recovery)) {}

ReadGuard::~ReadGuard() = default;

Result<std::unique_ptr<ReadGuard>> ReadGuard::acquire(const std::string& givenPath, FileSystem& files) {
  const std::string path = files.resolve(givenPath);
  const std::string journal = write::journalPathFor(path);
  write::RecoveryOutcome recovered;
  // One deadline covers all rounds, but it is tested only after a recovery, so even a zero timeout
  // allows one attempt.
  const auto deadline = std::chrono::steady_clock::now() + write::WriteLock::busyTimeout();
  for (;;) {
    std::unique_ptr<write::ReadLock> lock;
    if (files.sharedWithOtherPrograms()) {
      auto held = write::ReadLock::acquire(path);
      if (!held) {
        if (held.status().kind() != ErrorKind::Busy) return held.status();
        // Say which file the writer is in the middle of, when its journal is there to name.
        auto journaled = files.exists(journal);
        if (!journaled || !*journaled) return held.status();
        return Status::error(ErrorCode::Refused, ErrorKind::Busy,
                             path + ": another program is saving to it right now (it holds the file's lock and its "
                                    "rollback journal " + journal + "); try again in a moment");
      }
      lock = std::move(*held);
    }
    auto present = files.exists(journal);
    if (!present) return present.status();
    if (!*present)
      return std::unique_ptr<ReadGuard>(new ReadGuard(path, std::move(lock), std::move(recovered)));
    // The writer that left this journal is gone: undoing its commit needs the file to ourselves.
    lock.reset();
    // Another program may get in while the lock is released, so success here does not end the
    // loop: the next round locks and looks again.
    auto outcome = write::JournalRecovery::recover(path, files);
    if (!outcome) return outcome.status();
    // A later round that finds nothing to undo must not erase what an earlier one reported.
    if (outcome->action != write::RecoveryOutcome::Action::None) recovered = *outcome;
    if (std::chrono::steady_clock::now() >= deadline)
      return Status::error(ErrorCode::Refused, ErrorKind::Busy,
                           path + ": another program keeps saving to it; try again in a moment");
  }
}

}  // namespace mdb
