#include "mdb/write/journal_recovery.h"

#include <set>
#include <vector>

#include "mdb/write/jet_layout.h"
#include "mdb/write/journal_format.h"
#include "mdb/write/write_lock.h"

namespace mdb::write {

namespace {

// A journal we will not apply or remove: the file stays refused until someone looks at it.
Status refusedFor(const std::string& database, const std::string& journal, const std::string& why) {
  return Status::error(ErrorCode::Refused,
                       database + ": an interrupted write must be undone first, but its rollback journal " + journal +
                           " " + why + "; the journal was kept and the file was not changed");
}

}  // namespace

Result<RecoveryOutcome> JournalRecovery::recover(const std::string& databasePath, FileSystem& files) {
  const std::string journal = journalPathFor(databasePath);
  auto present = files.exists(journal);
  if (!present) return present.status();
  if (!*present) return RecoveryOutcome{};
  std::unique_ptr<WriteLock> lock;
  if (files.sharedWithOtherPrograms()) {
    auto acquired = WriteLock::acquire(databasePath);
    if (!acquired) {
      if (acquired.status().code() == ErrorCode::NotFound) return acquired.status();
      return Status::error(ErrorCode::Refused, databasePath + ": an interrupted write left the rollback journal " +
                                                   journal + " and must be undone first, but the file cannot be "
                                                   "locked for it (" + acquired.status().message() + ")");
    }
    lock = std::move(*acquired);
  }
  return recoverLocked(databasePath, files);
}

Result<RecoveryOutcome> JournalRecovery::recoverLocked(const std::string& databasePath, FileSystem& files) {
  const std::string journal = journalPathFor(databasePath);
  // Another opener may have undone it while we waited for the lock.
  auto present = files.exists(journal);
  if (!present) return present.status();
  if (!*present) return RecoveryOutcome{};
  auto database = files.open(databasePath, true);
  if (!database) {
    if (database.status().code() == ErrorCode::NotFound) return database.status();
    return refusedFor(databasePath, journal, "cannot be applied: " + database.status().message());
  }
  return apply(files, journal, **database);
}

Result<RecoveryOutcome> JournalRecovery::apply(FileSystem& files, const std::string& journalPath, FileBackend& database) {
  const std::string& dbName = database.name();
  auto opened = files.open(journalPath, false);
  if (!opened) return refusedFor(dbName, journalPath, "cannot be read: " + opened.status().message());
  FileBackend& journal = **opened;
  auto journalSize = journal.size();
  if (!journalSize) return refusedFor(dbName, journalPath, "cannot be read: " + journalSize.status().message());

  std::vector<uint8_t> head(std::min<uint64_t>(*journalSize, kJournalHeaderBytes));
  if (Status st = journal.read(0, head); !st.isOk())
    return refusedFor(dbName, journalPath, "cannot be read: " + st.message());
  JournalHeader header;
  switch (decodeJournalHeader(head, header)) {
    case JournalHeaderState::Uncommitted: {
      opened->reset();
      MDB_TRY(files.remove(journalPath));
      MDB_TRY(files.syncFolderOf(journalPath));
      return RecoveryOutcome{RecoveryOutcome::Action::DiscardedUnfinished, journalPath};
    }
    case JournalHeaderState::Damaged:
      return refusedFor(dbName, journalPath, "is damaged (its header fails its checksum)");
    case JournalHeaderState::Valid:
      break;
  }

  // Does it belong to this file?
  // Only the header's version decides the page size: the rest of the file may be cut mid-page
  // by the crash (a new page at the end half written), which the rollback itself repairs.
  uint8_t start[0x18];
  if (Status st = database.read(0, start); !st.isOk())
    return refusedFor(dbName, journalPath, "cannot be matched to the file: " + st.message());
  if (start[0] != 0 || std::string(reinterpret_cast<const char*>(start + 4), 15) != "Standard Jet DB" || start[0x14] > 1)
    return refusedFor(dbName, journalPath, "does not match the file (it is not a Jet 3 or Jet 4 database)");
  const uint32_t pageSize = JetLayout::forVersion(start[0x14] == 1).pageSize;
  if (header.pageSize != pageSize)
    return refusedFor(dbName, journalPath, "does not match the file (page size " + std::to_string(header.pageSize) +
                                               ", the file's is " + std::to_string(pageSize) + ")");
  auto fileSize = database.size();
  if (!fileSize) return fileSize.status();
  if (header.originalSize == 0 || header.originalSize % pageSize != 0 || *fileSize < header.originalSize)
    return refusedFor(dbName, journalPath, "does not match the file (it records a size of " +
                                               std::to_string(header.originalSize) + " bytes, the file has " +
                                               std::to_string(*fileSize) + ")");
  const uint64_t recordSize = kJournalRecordPrefix + pageSize;
  if (*journalSize != kJournalHeaderBytes + uint64_t{header.records} * recordSize)
    return refusedFor(dbName, journalPath, "is damaged (" + std::to_string(*journalSize) + " bytes for " +
                                               std::to_string(header.records) + " page records)");

  // Every record is read and checked before the first is applied: never a part of a journal.
  struct Record {
    uint32_t page;
    std::vector<uint8_t> bytes;
  };
  std::vector<Record> records;
  records.reserve(header.records);
  std::set<uint32_t> seen;
  const uint64_t originalPages = header.originalSize / pageSize;
  std::vector<uint8_t> raw(recordSize);
  for (uint32_t i = 0; i < header.records; ++i) {
    if (Status st = journal.read(kJournalHeaderBytes + uint64_t{i} * recordSize, raw); !st.isOk())
      return refusedFor(dbName, journalPath, "cannot be read: " + st.message());
    uint32_t page = raw[0] | raw[1] << 8 | raw[2] << 16 | uint32_t{raw[3]} << 24;
    uint32_t sum = raw[4] | raw[5] << 8 | raw[6] << 16 | uint32_t{raw[7]} << 24;
    std::span<const uint8_t> bytes(raw.data() + kJournalRecordPrefix, pageSize);
    if (sum != journalRecordChecksum(header.salt, page, bytes))
      return refusedFor(dbName, journalPath, "is damaged (page record " + std::to_string(i + 1) + " of " +
                                                 std::to_string(header.records) + " fails its checksum)");
    if (page == 0 || page >= originalPages || !seen.insert(page).second)
      return refusedFor(dbName, journalPath, "does not match the file (a record for page " + std::to_string(page) + ")");
    records.push_back(Record{page, std::vector<uint8_t>(bytes.begin(), bytes.end())});
  }
  opened->reset();

  for (const Record& r : records) MDB_TRY(database.write(uint64_t{r.page} * pageSize, r.bytes));
  if (*fileSize != header.originalSize) MDB_TRY(database.resize(header.originalSize));
  MDB_TRY(database.flush());
  // Only now is the journal no longer needed; a crash before this line repeats the rollback.
  MDB_TRY(files.remove(journalPath));
  MDB_TRY(files.syncFolderOf(journalPath));
  return RecoveryOutcome{RecoveryOutcome::Action::RolledBack, journalPath};
}

}  // namespace mdb::write
