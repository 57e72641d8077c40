// Page number <-> bytes. Every page number is checked against the file before it is read, and the
// masked part of page 0 is unmasked on read (and masked again on write), so nothing above this
// layer sees the mask.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "mdb/file_backend.h"
#include "mdb/internal/jet_format.h"
#include "mdb/status.h"

namespace mdb::internal {

class PageChannel {
 public:
  // Takes the format page 0 names (DatabaseHeader::identify); refuses versions other than Jet 3/4.
  static Result<std::unique_ptr<PageChannel>> open(std::unique_ptr<FileBackend> file);

  const JetFormat& format() const { return *format_; }
  uint32_t pageSize() const { return format_->pageSize; }
  uint32_t pageCount() const { return pageCount_; }
  const std::string& fileName() const { return file_->name(); }
  FileBackend& file() { return *file_; }

  // A page past the end as the file was at open is looked for again in the file as it is now:
  // another program may have committed pages to it since (readers take no lock), and a page its
  // maps now list is not damage. The count only grows.
  bool isValidPage(uint32_t page) const { return page < pageCount_ || reachesAfterGrowth(uint64_t{page} + 1); }

  // Reads one page into out (resized to the page size). Page 0 comes back unmasked.
  Status readPage(uint32_t page, std::vector<uint8_t>& out) const;
  // Reads `count` consecutive pages from `first` in one call (out resized to count pages): a scan
  // that reads its pages one system call at a time spends more time in the kernel than on its rows.
  Status readPages(uint32_t first, uint32_t count, std::vector<uint8_t>& out) const;
  // Writes one whole page; page 0 is masked again on the way out.
  Status writePage(uint32_t page, std::span<const uint8_t> bytes);
  // Adds one zeroed page at the end and returns its number.
  Result<uint32_t> appendPage();
  Status flush() { return file_->flush(); }

  // A Corrupt error in the one-line form every engine message takes: file, where, what.
  Status corrupt(const std::string& where, const std::string& what) const;

 private:
  PageChannel(std::unique_ptr<FileBackend> file, const JetFormat& format, uint32_t pageCount)
      : file_(std::move(file)), format_(&format), pageCount_(pageCount) {}

  bool reachesAfterGrowth(uint64_t pagesNeeded) const;

  std::unique_ptr<FileBackend> file_;
  const JetFormat* format_;
  mutable uint32_t pageCount_;
};

}  // namespace mdb::internal
