// The one layer every change of the writer goes through. A transaction keeps each page it
// changes in memory (reads inside it see those copies) and puts them on disk only at commit,
// in an order chosen so that a failure part-way leaves a file as valid as before the failed
// write: first the pages nothing points at yet (rows, long values), then index pages, then the
// usage maps, then the table definitions that count the rows. Rollback just drops the copies.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "mdb/file_backend.h"
#include "mdb/status.h"
#include "mdb/write/format.h"

namespace mdb::internal {
class PageChannel;
}

namespace mdb::write {

// What a changed page holds decides when it is written at commit.
enum class PageRole : uint8_t { Data = 0, LongValue = 0, Index = 1, UsageMap = 2, TableDefinition = 3 };

// The page images of one commit, in write order. A journal sees them before the first write
// and is told when the last one is durable; recovery from a crash in between is its business.
// When a write or flush fails after beforeWrites succeeded, afterFailure puts the file back (or
// leaves what the next opener needs to do so) before the transaction reports the failure.
struct PageImage {
  uint32_t number = 0;
  const std::vector<uint8_t>* bytes = nullptr;
  bool isNew = false;  // lies past the end of the file as it was before this commit
};

class CommitJournal {
 public:
  virtual ~CommitJournal() = default;
  virtual Status beforeWrites(FileBackend& file, const std::vector<PageImage>& pages) = 0;
  virtual Status afterFlush(FileBackend& file) = 0;
  virtual Status afterFailure(FileBackend& file) = 0;
};

class PageTransaction {
 public:
  PageTransaction(FileBackend& file, const JetFormat& layout);
  ~PageTransaction();

  const JetFormat& layout() const { return layout_; }
  FileBackend& file() { return file_; }

  // Number of pages including those allocated in this transaction.
  uint32_t pageCount() const { return pageCount_; }

  // The current bytes of a page (this transaction's copy if it changed it).
  Result<const std::vector<uint8_t>*> read(uint32_t page);
  // Pages first .. first+count-1 as this transaction sees them, into out (count whole pages).
  // Unchanged pages come straight from the file, adjacent ones in one read, and are not cached:
  // a scan inside a transaction should cost what it costs outside one.
  Status readPages(uint32_t first, uint32_t count, std::span<uint8_t> out);
  // A page to change; its role decides when it is written. Page 0 is never handed out.
  Result<std::vector<uint8_t>*> modify(uint32_t page, PageRole role);
  // A new zero-filled page at the end of the file.
  Result<uint32_t> allocate(PageRole role);

  // The reader's page channel over the file as this transaction sees it (transaction_view.h),
  // through which the writer reads definitions, maps, rows and long values with the reader's
  // code. Made on first use and kept; it follows the transaction's growth by itself, and a
  // rollback, which can shrink the file back, drops it.
  Result<const internal::PageChannel*> channel();

  bool hasChanges() const { return !dirty_.empty(); }
  void setJournal(CommitJournal* journal) { journal_ = journal; }

  // Writes every changed page (see the order above) and flushes. After a failure the
  // transaction is spent: the caller must roll back. With a journal the file is as before the
  // commit (or is put back by the next opener); without one it holds a valid prefix.
  Status commit();
  void rollback();

  // Commits so far in this object's life (for callers that group many commands).
  uint64_t commits() const { return commits_; }

 private:
  struct DirtyPage {
    std::vector<uint8_t> bytes;
    PageRole role = PageRole::Data;
  };
  Status loadFileSize();

  FileBackend& file_;
  const JetFormat& layout_;
  uint32_t filePages_ = 0;  // pages on disk
  uint32_t pageCount_ = 0;  // pages on disk plus those allocated here
  std::map<uint32_t, DirtyPage> dirty_;
  std::map<uint32_t, std::vector<uint8_t>> clean_;  // read cache of unchanged pages
  CommitJournal* journal_ = nullptr;
  uint64_t commits_ = 0;
  bool failed_ = false;
  Status sizeStatus_;  // why the file's page count is unknown (or 0); allocate and commit refuse then
  std::unique_ptr<internal::PageChannel> channel_;
};

}  // namespace mdb::write
