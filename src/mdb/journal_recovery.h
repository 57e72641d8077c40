// Undoing an interrupted write. A commit leaves `<database>-journal` behind only when it was cut
// short; whoever opens the database next puts the file back as it was before that commit, under
// the write lock, before reading a byte of it. The rule for judging a journal left behind:
//
// - header all zeros (or the file shorter than a header and all zeros): the crash came while the
//   journal itself was being written; the header is written only after every record is durable
//   and the database is touched only after the header is durable, so the file was never touched.
//   The journal is removed and the file is used as it is.
// - header valid: every record must pass its checksum, name a page inside the file's old size
//   (appended-page records: between the old and the new size), and the journal must be exactly as
//   long as its record counts say, with the database's page size. Then the file must still be as
//   the interrupted commit left it: size between old and new in whole sectors, each journaled
//   page's sectors old or new (by CRC-32), each sector past the old end new or zero. A file changed
//   by another program after the crash is refused (a rollback would undo that program's change).
//   Only then are the original pages written back, the file cut to its old size, flushed, and the
//   journal removed. A crash during this is harmless: the journal is still there.
// - anything else (a header or record failing its checksum, a journal that does not fit the
//   file): the journal is kept, nothing is written, and the file is refused with a message that
//   names the journal. Applying part of it, or deleting it, could lose the only good copy of a page.
#pragma once

#include <string>

#include "mdb/file_backend.h"
#include "mdb/file_system.h"
#include "mdb/recovery_outcome.h"
#include "mdb/status.h"

namespace mdb::write {

class JournalRecovery {
 public:
  // The entry point for every opener of a database path: when a journal lies beside the file,
  // takes the write lock (for files other programs see) and undoes the interrupted write. Refuses
  // when another program holds the file, since the journal cannot be applied under it.
  static Result<RecoveryOutcome> recover(const std::string& databasePath,
                                         FileSystem& files = DiskFileSystem::instance());

  // The same for a caller that already holds the write lock.
  static Result<RecoveryOutcome> recoverLocked(const std::string& databasePath, FileSystem& files);

  // Judges the journal at `journalPath` against the open database and applies or discards it.
  static Result<RecoveryOutcome> apply(FileSystem& files, const std::string& journalPath, FileBackend& database);
};

}  // namespace mdb::write
