// The commit journal every writer over a path uses: before a page of the database is overwritten
// its original bytes are made durable in `<database>-journal` (format in journal_format.h), and
// removing that file once the new pages are durable is the commit point. The steps:
//   1. create the journal (refusing to write anything when it cannot be created) and flush its folder;
//   2. write a zero header, one record per page that already exists in the file (its old bytes
//      and the checksums of its new sectors) and one per appended page (checksums only); flush;
//   3. write the header with the record count and checksums; flush;
//   4. (the transaction writes and flushes the database's pages);
//   5. remove the journal and flush the folder.
// A crash before 3 is durable leaves a journal with a zero header and an untouched file; a crash
// after it leaves a journal that puts the file back (journal_recovery.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mdb/file_system.h"
#include "mdb/write/page_transaction.h"

namespace mdb::write {

class RollbackJournal final : public CommitJournal {
 public:
  RollbackJournal(FileSystem& files, std::string journalPath) : files_(files), path_(std::move(journalPath)) {}

  const std::string& path() const { return path_; }

  Status beforeWrites(FileBackend& file, const std::vector<PageImage>& pages) override;
  Status afterFlush(FileBackend& file) override;
  Status afterFailure(FileBackend& file) override;

 private:
  // Removes a journal whose header never became durable (the file is untouched).
  void discardUnfinished();

  FileSystem& files_;
  std::string path_;
  std::unique_ptr<FileBackend> journal_;
  bool headerDurable_ = false;
};

}  // namespace mdb::write
