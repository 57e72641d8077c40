#include "mdb/write/rollback_journal.h"

#include <random>

#include "mdb/write/journal_format.h"
#include "mdb/write/journal_recovery.h"

namespace mdb::write {

namespace {
uint32_t randomSalt() {
  static std::random_device device;
  return device();
}
}  // namespace

Status RollbackJournal::beforeWrites(FileBackend& file, const std::vector<PageImage>& pages) {
  headerDurable_ = false;
  if (pages.empty()) return Status::ok();
  const uint32_t pageSize = static_cast<uint32_t>(pages.front().bytes->size());
  auto originalSize = file.size();
  if (!originalSize) return originalSize.status();

  auto created = files_.create(path_);
  if (!created)
    return Status::error(ErrorCode::Refused, file.name() + ": nothing was written: the rollback journal " + path_ +
                                                 " cannot be created (" + created.status().message() + ")");
  journal_ = std::move(*created);

  JournalHeader header{pageSize, *originalSize, 0, randomSalt()};
  Status st = files_.syncFolderOf(path_);
  if (st.isOk()) st = journal_->write(0, std::vector<uint8_t>(kJournalHeaderBytes, 0));
  // One record per page the commit overwrites; pages past the old end need none, since
  // recovery cuts the file back to its old size.
  std::vector<uint8_t> record(kJournalRecordPrefix + pageSize);
  std::span<uint8_t> original(record.data() + kJournalRecordPrefix, pageSize);
  for (const PageImage& img : pages) {
    if (!st.isOk()) break;
    if (img.isNew || uint64_t{img.number + 1} * pageSize > *originalSize) continue;
    st = file.read(uint64_t{img.number} * pageSize, original);
    if (!st.isOk()) break;
    uint32_t sum = journalRecordChecksum(header.salt, img.number, original);
    for (int i = 0; i < 4; ++i) {
      record[i] = static_cast<uint8_t>(img.number >> (8 * i));
      record[4 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
    st = journal_->write(kJournalHeaderBytes + uint64_t{header.records} * record.size(), record);
    ++header.records;
  }
  // The header goes last, and only once the records are durable: a journal with a valid header
  // is complete, and one without is provably from before the database was touched.
  if (st.isOk()) st = journal_->flush();
  if (st.isOk()) st = journal_->write(0, encodeJournalHeader(header));
  if (st.isOk()) st = journal_->flush();
  if (!st.isOk()) {
    discardUnfinished();
    return Status::error(st.code(), file.name() + ": nothing was written: the rollback journal " + path_ +
                                        " could not be written (" + st.message() + ")");
  }
  headerDurable_ = true;
  return Status::ok();
}

Status RollbackJournal::afterFlush(FileBackend& file) {
  if (!journal_) return Status::ok();
  journal_.reset();
  // The commit point: with the journal gone the new pages are the file.
  MDB_TRY(files_.remove(path_));
  headerDurable_ = false;
  // The change is made; if the folder cannot be flushed, a power cut may bring the journal
  // back and the next opener rolls this commit back, which still leaves a whole transaction.
  (void)files_.syncFolderOf(path_);
  return Status::ok();
}

Status RollbackJournal::afterFailure(FileBackend& file) {
  if (!headerDurable_) {
    discardUnfinished();
    return Status::ok();
  }
  journal_.reset();
  headerDurable_ = false;
  auto undone = JournalRecovery::apply(files_, path_, file);
  if (!undone)
    return Status::error(undone.status().code(), "the rollback journal " + path_ +
                                                     " is kept and undoes this write when the file is next opened (" +
                                                     undone.status().message() + ")");
  return Status::ok();
}

void RollbackJournal::discardUnfinished() {
  if (!journal_) return;
  journal_.reset();
  // Best effort: a journal left here has a zero or damaged header and the next opener judges it.
  if (files_.remove(path_).isOk()) (void)files_.syncFolderOf(path_);
}

}  // namespace mdb::write
