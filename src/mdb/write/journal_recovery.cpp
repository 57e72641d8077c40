#include "mdb/journal_recovery.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "mdb/internal/database_header.h"
#include "mdb/write/format.h"
#include "mdb/write/journal_format.h"
#include "mdb/write/write_lock.h"

namespace mdb::write {

namespace {

// A journal we will not apply or remove: the file stays refused until someone looks at it.
Status refusedFor(const std::string& database, const std::string& journal, const std::string& why) {
  return Status::error(ErrorCode::Refused, ErrorKind::Damaged,
                       database + ": an interrupted write must be undone first, but its rollback journal " + journal +
                           " " + why + "; the journal was kept and the file was not changed");
}

}  // namespace

Result<RecoveryOutcome> JournalRecovery::recover(const std::string& givenPath, FileSystem& files) {
  // The journal and the lock belong to the file, not to the path that reached it.
  const std::string databasePath = files.resolve(givenPath);
  const std::string journal = journalPathFor(databasePath);
  auto present = files.exists(journal);
  if (!present) return present.status();
  if (!*present) return RecoveryOutcome{};
  std::unique_ptr<WriteLock> lock;
  if (files.sharedWithOtherPrograms()) {
    // A journal beside a file whose lock another writer holds is that writer's commit in
    // progress, not an interrupted one: wait for it to end. Once its journal is gone the file is
    // whole again and there is nothing to undo, even if the writer keeps the lock a while longer.
    const auto deadline = std::chrono::steady_clock::now() + WriteLock::busyTimeout();
    for (;;) {
      auto acquired = WriteLock::tryAcquire(databasePath);
      if (acquired) {
        lock = std::move(*acquired);
        break;
      }
      const Status& why = acquired.status();
      if (why.code() == ErrorCode::NotFound) return why;
      if (why.kind() == ErrorKind::Busy) {
        auto still = files.exists(journal);
        if (!still) return still.status();
        if (!*still) return RecoveryOutcome{};
        if (std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(WriteLock::kBusyPause);
          continue;
        }
        return Status::error(ErrorCode::Refused, ErrorKind::Busy,
                             databasePath +
                                 ": another program is saving to it right now (it holds the file's lock "
                                 "and its rollback journal " +
                                 journal + "); try again in a moment");
      }
      return Status::error(ErrorCode::Refused, why.kind(),
                           databasePath + ": an interrupted write left the rollback journal " + journal +
                               " and must be undone first, but the file cannot be locked for it (" + why.message() +
                               ")");
    }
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
    return refusedFor(databasePath, journal, "cannot be applied: " + database.status().message())
        .withKind(database.status().kind() == ErrorKind::RefusedUnsafe ? ErrorKind::RefusedUnsafe : ErrorKind::Damaged);
  }
  return apply(files, journal, **database);
}

Result<RecoveryOutcome> JournalRecovery::apply(FileSystem& files, const std::string& journalPath,
                                               FileBackend& database) {
  const std::string& dbName = database.name();
  auto opened = files.open(journalPath, false);
  if (!opened)
    return refusedFor(dbName, journalPath, "cannot be read: " + opened.status().message())
        .withKind(opened.status().kind() == ErrorKind::RefusedUnsafe ? ErrorKind::RefusedUnsafe : ErrorKind::Damaged);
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
    case JournalHeaderState::Valid: break;
  }

  // Does it belong to this file?
  // Only the header's version decides the page size: the rest of the file may be cut mid-page
  // by the crash (a new page at the end half written), which the rollback itself repairs.
  uint8_t start[internal::DatabaseHeader::kIdentityBytes];
  if (Status st = database.read(0, start); !st.isOk())
    return refusedFor(dbName, journalPath, "cannot be matched to the file: " + st.message());
  auto format = internal::DatabaseHeader::formatOf(start, dbName);
  if (!format) return refusedFor(dbName, journalPath, "does not match the file (it is not a Jet 3 or Jet 4 database)");
  const uint32_t pageSize = (*format)->pageSize;
  if (header.pageSize != pageSize)
    return refusedFor(dbName, journalPath,
                      "does not match the file (page size " + std::to_string(header.pageSize) + ", the file's is " +
                          std::to_string(pageSize) + ")");
  auto fileSize = database.size();
  if (!fileSize) return fileSize.status();
  if (header.originalSize == 0 || header.originalSize % pageSize != 0 || header.newSize < header.originalSize ||
      header.newSize % pageSize != 0)
    return refusedFor(dbName, journalPath,
                      "does not match the file (it records a size of " + std::to_string(header.originalSize) +
                          " bytes before the write and " + std::to_string(header.newSize) + " after it, the file has " +
                          std::to_string(*fileSize) + ")");
  const uint64_t recordSize = journalPageRecordBytes(pageSize);
  const uint64_t appendedSize = journalAppendedRecordBytes(pageSize);
  if (*journalSize !=
      kJournalHeaderBytes + uint64_t{header.records} * recordSize + uint64_t{header.appended} * appendedSize)
    return refusedFor(dbName, journalPath,
                      "is damaged (" + std::to_string(*journalSize) + " bytes for " + std::to_string(header.records) +
                          " page records and " + std::to_string(header.appended) + " appended-page records)");

  // Every record is read and checked before the first is applied: never a part of a journal.
  const uint32_t sectors = pageSize / kJournalSectorBytes;
  struct Record {
    uint32_t page;
    std::vector<uint8_t> newSums;  // 4 bytes a sector of the image the commit writes
    std::vector<uint8_t> bytes;    // the page before the commit; empty for an appended page
  };
  std::vector<Record> records;
  std::map<uint32_t, const Record*> appendedPages;
  records.reserve(uint64_t{header.records} + header.appended);
  std::set<uint32_t> seen;
  const uint64_t originalPages = header.originalSize / pageSize;
  const uint64_t newPages = header.newSize / pageSize;
  uint64_t at = kJournalHeaderBytes;
  for (uint32_t i = 0; i < header.records + header.appended; ++i) {
    const bool isAppended = i >= header.records;
    std::vector<uint8_t> raw(isAppended ? appendedSize : recordSize);
    if (Status st = journal.read(at, raw); !st.isOk())
      return refusedFor(dbName, journalPath, "cannot be read: " + st.message());
    at += raw.size();
    uint32_t page = raw[0] | raw[1] << 8 | raw[2] << 16 | uint32_t{raw[3]} << 24;
    uint32_t sum = raw[4] | raw[5] << 8 | raw[6] << 16 | uint32_t{raw[7]} << 24;
    std::span<const uint8_t> body(raw.data() + kJournalRecordPrefix, raw.size() - kJournalRecordPrefix);
    if (sum != journalRecordChecksum(header.salt, page, body))
      return refusedFor(dbName, journalPath,
                        "is damaged (record " + std::to_string(i + 1) + " of " +
                            std::to_string(header.records + header.appended) + " page records fails its checksum)");
    const bool fits = isAppended ? page >= originalPages && page < newPages : page != 0 && page < originalPages;
    if (!fits || !seen.insert(page).second)
      return refusedFor(dbName, journalPath,
                        "does not match the file (a record for page " + std::to_string(page) + ")");
    Record r{page, std::vector<uint8_t>(body.begin(), body.begin() + sectors * 4), {}};
    if (!isAppended) r.bytes.assign(body.begin() + sectors * 4, body.end());
    records.push_back(std::move(r));
  }
  opened->reset();
  for (uint32_t i = header.records; i < records.size(); ++i) appendedPages[records[i].page] = &records[i];

  // Is the file still as our interrupted commit left it? Accepted, and nothing else:
  // - its size lies between the old and the new size, in whole sectors (a torn write of an
  //   appended page can leave half a page);
  // - each sector of a page the commit overwrites holds its old bytes or the new image;
  // - each sector present past the old end holds the new image or zeros (the file was extended
  //   with zero pages before that page was written).
  // Anything else is another program's change made after the crash: rolling back would write old
  // pages over its newer ones and cut off what it appended. Pages the journal does not name
  // cannot be judged (the commit did not touch them, so a rollback does not either).
  const std::string changedByOther =
      "was left by an interrupted write, and the file was changed by another program "
      "after it (";
  if (*fileSize < header.originalSize || *fileSize > header.newSize || *fileSize % kJournalSectorBytes != 0)
    return refusedFor(dbName, journalPath,
                      changedByOther + "the file has " + std::to_string(*fileSize) +
                          " bytes, the interrupted write leaves between " + std::to_string(header.originalSize) +
                          " and " + std::to_string(header.newSize) + "); rolling it back would lose that change")
        .withKind(ErrorKind::RefusedUnsafe);
  auto sumAt = [](const std::vector<uint8_t>& sums, uint32_t s) {
    return sums[4 * s] | sums[4 * s + 1] << 8 | sums[4 * s + 2] << 16 | uint32_t{sums[4 * s + 3]} << 24;
  };
  auto changed = [&](uint64_t page, uint32_t sector) {
    return refusedFor(dbName, journalPath,
                      changedByOther + "page " + std::to_string(page) + ", sector " + std::to_string(sector) +
                          " is neither the old nor the new bytes)"
                          "; rolling it back would lose that change")
        .withKind(ErrorKind::RefusedUnsafe);
  };
  std::vector<uint8_t> current(pageSize);
  for (uint32_t i = 0; i < header.records; ++i) {
    const Record& r = records[i];
    if (Status st = database.read(uint64_t{r.page} * pageSize, current); !st.isOk())
      return refusedFor(dbName, journalPath, "cannot be matched to the file: " + st.message());
    for (uint32_t s = 0; s < sectors; ++s) {
      std::span<const uint8_t> now(current.data() + s * kJournalSectorBytes, kJournalSectorBytes);
      std::span<const uint8_t> old(r.bytes.data() + s * kJournalSectorBytes, kJournalSectorBytes);
      if (std::equal(now.begin(), now.end(), old.begin())) continue;
      if (crc32(now) != sumAt(r.newSums, s)) return changed(r.page, s);
    }
  }
  for (uint64_t offset = header.originalSize; offset < *fileSize; offset += kJournalSectorBytes) {
    const uint64_t page = offset / pageSize;
    const uint32_t s = static_cast<uint32_t>(offset % pageSize / kJournalSectorBytes);
    std::span<uint8_t> now(current.data(), kJournalSectorBytes);
    if (Status st = database.read(offset, now); !st.isOk())
      return refusedFor(dbName, journalPath, "cannot be matched to the file: " + st.message());
    if (std::all_of(now.begin(), now.end(), [](uint8_t b) { return b == 0; })) continue;
    auto it = appendedPages.find(static_cast<uint32_t>(page));
    if (it == appendedPages.end() || crc32(now) != sumAt(it->second->newSums, s)) return changed(page, s);
  }

  for (uint32_t i = 0; i < header.records; ++i) {
    const Record& r = records[i];
    MDB_TRY(database.write(uint64_t{r.page} * pageSize, r.bytes));
  }
  if (*fileSize != header.originalSize) MDB_TRY(database.resize(header.originalSize));
  MDB_TRY(database.flush());
  // Only now is the journal no longer needed; a crash before this line repeats the rollback.
  MDB_TRY(files.remove(journalPath));
  MDB_TRY(files.syncFolderOf(journalPath));
  return RecoveryOutcome{RecoveryOutcome::Action::RolledBack, journalPath};
}

}  // namespace mdb::write
