// A read that sees a database file as a commit left it, never half-way through one.
//
// A writer holds the file's exclusive lock from the start of its transaction to its end, and the
// pages it changes reach the file only inside that span. A reader holds a shared lock that the
// writer's excludes, for as long as it reads; so either the reader waits for the commit to end or
// the writer waits for the read. Under the shared lock, a rollback journal beside the file can
// only be an interrupted commit (a live writer would hold the file), so it is undone before the
// read starts. A reader waits for a writer as long as a writer waits for another writer, then
// refuses with ErrorKind::Busy.
#pragma once

#include <memory>
#include <string>

#include "mdb/file_system.h"
#include "mdb/journal_recovery.h"
#include "mdb/status.h"

namespace mdb {

namespace write {
class ReadLock;
}

class ReadGuard {
 public:
  // Holds the file at `path` (its one name, FileSystem::resolve) for reading. Files that no other
  // program sees (an in-memory disk) take no lock, but a journal left on them is still undone.
  static Result<std::unique_ptr<ReadGuard>> acquire(const std::string& path,
                                                    FileSystem& files = DiskFileSystem::instance());
  ~ReadGuard();
  ReadGuard(const ReadGuard&) = delete;
  ReadGuard& operator=(const ReadGuard&) = delete;

  // The resolved path: open the file by this name while the guard is held.
  const std::string& path() const { return path_; }
  // What was done about an interrupted write found on the way in.
  const write::RecoveryOutcome& recovery() const { return recovery_; }

 private:
  ReadGuard(std::string path, std::unique_ptr<write::ReadLock> lock, write::RecoveryOutcome recovery);
  std::string path_;
  std::unique_ptr<write::ReadLock> lock_;
  write::RecoveryOutcome recovery_;
};

}  // namespace mdb
