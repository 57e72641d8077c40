#include "mdb/write/rollback_journal.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>

#include "mdb/journal_recovery.h"
#include "mdb/write/journal_format.h"

namespace mdb::write {

namespace {
// The salt only has to differ between journals, so a stale record of an earlier journal can
// never pass for one of this. std::random_device may throw when the system has no entropy
// source it can open; then the clock and an address (different per process) serve.
uint32_t randomSalt() {
  try {
    static std::random_device device;
    return device();
  } catch (...) {
    static int anchor = 0;
    const uint64_t now = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                         static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    const uint64_t mixed = (now ^ reinterpret_cast<uintptr_t>(&anchor)) * 0x9E3779B97F4A7C15ull;
    return static_cast<uint32_t>(mixed >> 32) ^ static_cast<uint32_t>(mixed);
  }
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
    return Status::error(ErrorCode::Refused, created.status().kind(),
                         file.name() + ": nothing was written: the rollback journal " + path_ + " cannot be created (" +
                             created.status().message() + ")");
  journal_ = std::move(*created);

  JournalHeader header{pageSize, *originalSize, 0, randomSalt()};
  header.newSize = *originalSize;
  for (const PageImage& img : pages) header.newSize = std::max(header.newSize, (uint64_t{img.number} + 1) * pageSize);
  Status st = files_.syncFolderOf(path_);
  if (st.isOk()) st = journal_->write(0, std::vector<uint8_t>(kJournalHeaderBytes, 0));
  // One record per page the commit overwrites, with its old bytes; then one per page past the
  // old end, without (recovery cuts the file back to its old size). Both carry the checksums of
  // the new image's sectors so recovery can tell our half-done commit from another program's
  // change made after the crash.
  std::vector<const PageImage*> existing, appended;
  for (const PageImage& img : pages)
    (img.isNew || uint64_t{img.number + 1} * pageSize > *originalSize ? appended : existing).push_back(&img);
  uint64_t at = kJournalHeaderBytes;
  auto writeRecord = [&](const PageImage& img, bool withOriginal) {
    std::vector<uint8_t> record(kJournalRecordPrefix);
    std::vector<uint8_t> sums = sectorChecksums(*img.bytes);
    record.insert(record.end(), sums.begin(), sums.end());
    if (withOriginal) {
      record.resize(record.size() + pageSize);
      std::span<uint8_t> original(record.data() + record.size() - pageSize, pageSize);
      if (Status read = file.read(uint64_t{img.number} * pageSize, original); !read.isOk()) return read;
    }
    uint32_t sum = journalRecordChecksum(header.salt, img.number,
                                         std::span<const uint8_t>(record).subspan(kJournalRecordPrefix));
    for (int i = 0; i < 4; ++i) {
      record[i] = static_cast<uint8_t>(img.number >> (8 * i));
      record[4 + i] = static_cast<uint8_t>(sum >> (8 * i));
    }
    Status written = journal_->write(at, record);
    at += record.size();
    return written;
  };
  for (const PageImage* img : existing) {
    if (!st.isOk()) break;
    st = writeRecord(*img, true);
    ++header.records;
  }
  for (const PageImage* img : appended) {
    if (!st.isOk()) break;
    st = writeRecord(*img, false);
    ++header.appended;
  }
  // The header goes last, and only once the records are durable: a journal with a valid header
  // is complete, and one without is provably from before the database was touched.
  if (st.isOk()) st = journal_->flush();
  if (st.isOk()) st = journal_->write(0, encodeJournalHeader(header));
  if (st.isOk()) st = journal_->flush();
  if (!st.isOk()) {
    discardUnfinished();
    return st.rephrased(file.name() + ": nothing was written: the rollback journal " + path_ +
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
  // The change is made. A folder flush can fail for a passing reason, so it is tried twice; if it
  // still fails the commit stands (the file holds it): a power cut before the folder reaches the
  // disk may bring the journal back, and the next opener then rolls this commit back, which still
  // leaves a whole transaction, never a half one. So the failure is not the commit's failure.
  if (!files_.syncFolderOf(path_).isOk()) (void)files_.syncFolderOf(path_);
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
    return undone.status().rephrased("the rollback journal " + path_ +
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
