/*
 * Translates page numbers into byte offsets in one file that the channel owns. Opening measures
 * the file and picks the format, which fixes the page size for every later offset. Reads check the
 * remembered page count and measure the file again before refusing a page, while writes rely on
 * the remembered count and raise it by one when they extend the file. Page 0 passes through the
 * same mask routine in both directions.
 */
#include "mdb/internal/page_channel.h"

#include <algorithm>

#include "mdb/internal/database_header.h"

namespace mdb::internal {

Result<std::unique_ptr<PageChannel>> PageChannel::open(std::unique_ptr<FileBackend> file) {
  auto size = file->size();
  if (!size) return size.status();
  auto format = DatabaseHeader::identify(*file, *size);
  if (!format) return format.status();
  // Division drops a partial page at the end: 10000 bytes at 4096 per page count as 2 pages.
  uint64_t pages = *size / (*format)->pageSize;
  if (pages > 0xFFFFFF)  // page numbers are 3 bytes in row pointers
    return Status::error(ErrorCode::Unsupported, file->name() + ": file too large for the Jet format");
  return std::unique_ptr<PageChannel>(new PageChannel(std::move(file), **format, static_cast<uint32_t>(pages)));
}

// Raises the remembered count even though the method is const, so later checks pass without
// measuring again. If the size cannot be had the answer is false, and the caller treats the page
// as past the end.
bool PageChannel::reachesAfterGrowth(uint64_t pagesNeeded) const {
  auto size = file_->size();
  if (!size) return false;
  uint64_t pages = std::min<uint64_t>(*size / format_->pageSize, 0xFFFFFF);
  if (pages > pageCount_) pageCount_ = static_cast<uint32_t>(pages);
  return pagesNeeded <= pageCount_;
}

Status PageChannel::readPage(uint32_t page, std::vector<uint8_t>& out) const {
  if (!isValidPage(page))
    return corrupt("page " + std::to_string(page),
                   "page number past the end of the file (" + std::to_string(pageCount_) + " pages)");
  out.resize(format_->pageSize);
  MDB_TRY(file_->read(uint64_t{page} * format_->pageSize, out));
  if (page == 0) DatabaseHeader::applyMask(*format_, out);
  return Status::ok();
}

Status PageChannel::readPages(uint32_t first, uint32_t count, std::vector<uint8_t>& out) const {
  // The sum is taken in 64 bits so that a large first and count cannot wrap round to a small,
  // valid-looking end.
  if (count == 0 || (uint64_t{first} + count > pageCount_ && !reachesAfterGrowth(uint64_t{first} + count)))
    return corrupt("pages " + std::to_string(first) + "+" + std::to_string(count),
                   "page range past the end of the file (" + std::to_string(pageCount_) + " pages)");
  out.resize(size_t{count} * format_->pageSize);
  MDB_TRY(file_->read(uint64_t{first} * format_->pageSize, out));
  // Page 0 can only be the first of the run, so just the first page's worth of bytes is unmasked.
  if (first == 0) DatabaseHeader::applyMask(*format_, std::span<uint8_t>(out.data(), format_->pageSize));
  return Status::ok();
}

Status PageChannel::writePage(uint32_t page, std::span<const uint8_t> bytes) {
  if (bytes.size() != format_->pageSize)
    return Status::error(ErrorCode::InvalidArgument,
                         fileName() + ": page write of " + std::to_string(bytes.size()) + " bytes, not one page");
  // A page number equal to the count is allowed and extends the file by one page; anything higher
  // would leave a gap.
  if (page > pageCount_)
    return Status::error(ErrorCode::InvalidArgument,
                         fileName() + ": page " + std::to_string(page) + " written past the end of the file");
  if (page == 0) {
    // Masking works in place, so it is done on a copy and the caller's bytes stay unmasked.
    std::vector<uint8_t> masked(bytes.begin(), bytes.end());
    DatabaseHeader::applyMask(*format_, masked);
    MDB_TRY(file_->write(0, masked));
  } else {
    MDB_TRY(file_->write(uint64_t{page} * format_->pageSize, bytes));
  }
  if (page == pageCount_) ++pageCount_;
  return Status::ok();
}

Result<uint32_t> PageChannel::appendPage() {
  if (pageCount_ >= 0xFFFFFF)
    return Status::error(ErrorCode::Refused, fileName() + ": file has the most pages the format allows");
  uint32_t page = pageCount_;
  MDB_TRY(file_->resize(uint64_t{page + 1} * format_->pageSize));
  // Counted only once the resize has succeeded, so a failure leaves the count as it was.
  ++pageCount_;
  return page;
}

Status PageChannel::corrupt(const std::string& where, const std::string& what) const {
  return Status::error(ErrorCode::Corrupt, fileName() + ": " + where + ": " + what);
}

}  // namespace mdb::internal
