#include "mdb/internal/page_channel.h"

#include <algorithm>
#include <array>

namespace mdb::internal {

namespace {

// The header mask is the RC4 key stream of the fixed key C7 DA 39 6B; generating it here keeps a
// 128-byte magic table out of the source.
std::array<uint8_t, 128> makeHeaderMask() {
  const uint8_t key[4] = {0xC7, 0xDA, 0x39, 0x6B};
  std::array<uint8_t, 256> s{};
  for (int i = 0; i < 256; ++i) s[i] = static_cast<uint8_t>(i);
  for (int i = 0, j = 0; i < 256; ++i) {
    j = (j + s[i] + key[i % 4]) & 0xFF;
    std::swap(s[i], s[j]);
  }
  std::array<uint8_t, 128> out{};
  for (int n = 0, i = 0, j = 0; n < 128; ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s[i]) & 0xFF;
    std::swap(s[i], s[j]);
    out[n] = s[(s[i] + s[j]) & 0xFF];
  }
  return out;
}

const std::array<uint8_t, 128>& headerMask() {
  static const std::array<uint8_t, 128> mask = makeHeaderMask();
  return mask;
}

}  // namespace

void PageChannel::applyHeaderMask(const JetFormat& format, std::span<uint8_t> page0) {
  const auto& mask = headerMask();
  for (size_t i = 0; i < format.headerMaskLength && format.headerMaskStart + i < page0.size(); ++i)
    page0[format.headerMaskStart + i] ^= mask[i];
}

Result<std::unique_ptr<PageChannel>> PageChannel::open(std::unique_ptr<FileBackend> file) {
  auto size = file->size();
  if (!size) return size.status();
  const std::string& name = file->name();
  // The smallest Jet file is a few pages; anything below one Jet 3 page has no header to read.
  if (*size < JetFormat::jet3().pageSize)
    return Status::error(ErrorCode::Corrupt,
                         name + ": not an Access database: file is only " + std::to_string(*size) + " bytes");
  std::array<uint8_t, 0x18> start{};
  MDB_TRY(file->read(0, start));
  static const char kEngine[] = "Standard Jet DB";
  if (start[0] != 0x00 || std::string_view(reinterpret_cast<const char*>(&start[4]), 15) != kEngine) {
    if (std::string_view(reinterpret_cast<const char*>(&start[4]), 15) == "Standard ACE DB")
      return Status::error(
          ErrorCode::Unsupported,
          name + ": an Access 2007 or later file (.accdb format); only Jet 3 and Jet 4 files are supported");
    return Status::error(ErrorCode::Corrupt, name + ": not an Access database (no Jet signature on page 0)");
  }
  uint8_t versionByte = start[JetFormat::jet3().headerVersionOffset];
  const JetFormat* format = JetFormat::forVersionByte(versionByte);
  if (!format)
    return Status::error(ErrorCode::Unsupported, name + ": database format version " + std::to_string(versionByte) +
                                                     " is not Jet 3 or Jet 4; refused");
  if (*size < format->pageSize)
    return Status::error(ErrorCode::Corrupt, name + ": file shorter than one " + format->name + " page");
  uint64_t pages = *size / format->pageSize;
  if (pages > 0xFFFFFF)  // page numbers are 3 bytes in row pointers
    return Status::error(ErrorCode::Unsupported, name + ": file too large for the Jet format");
  return std::unique_ptr<PageChannel>(new PageChannel(std::move(file), *format, static_cast<uint32_t>(pages)));
}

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
  if (page == 0) applyHeaderMask(*format_, out);
  return Status::ok();
}

Status PageChannel::readPages(uint32_t first, uint32_t count, std::vector<uint8_t>& out) const {
  if (count == 0 || (uint64_t{first} + count > pageCount_ && !reachesAfterGrowth(uint64_t{first} + count)))
    return corrupt("pages " + std::to_string(first) + "+" + std::to_string(count),
                   "page range past the end of the file (" + std::to_string(pageCount_) + " pages)");
  out.resize(size_t{count} * format_->pageSize);
  MDB_TRY(file_->read(uint64_t{first} * format_->pageSize, out));
  if (first == 0) applyHeaderMask(*format_, std::span<uint8_t>(out.data(), format_->pageSize));
  return Status::ok();
}

Status PageChannel::writePage(uint32_t page, std::span<const uint8_t> bytes) {
  if (bytes.size() != format_->pageSize)
    return Status::error(ErrorCode::InvalidArgument,
                         fileName() + ": page write of " + std::to_string(bytes.size()) + " bytes, not one page");
  if (page > pageCount_)
    return Status::error(ErrorCode::InvalidArgument,
                         fileName() + ": page " + std::to_string(page) + " written past the end of the file");
  if (page == 0) {
    std::vector<uint8_t> masked(bytes.begin(), bytes.end());
    applyHeaderMask(*format_, masked);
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
  ++pageCount_;
  return page;
}

Status PageChannel::corrupt(const std::string& where, const std::string& what) const {
  return Status::error(ErrorCode::Corrupt, fileName() + ": " + where + ": " + what);
}

}  // namespace mdb::internal
