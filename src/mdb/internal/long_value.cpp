/*
 * Stores memo and OLE content as a 12-byte field plus LVAL rows, and rebuilds the content from
 * such a field. Encoding keeps no state: it hands finished rows to the caller's callback and links
 * them with the pointers that come back. Reading picks the form from the field's first word and
 * fetches rows one at a time through a one-page buffer, so a row's bytes are copied out before the
 * next row is fetched.
 */
#include "mdb/internal/long_value.h"

#include <algorithm>
#include <set>

#include "mdb/internal/data_page.h"

namespace mdb::internal {

namespace {
constexpr uint32_t kInline = 0x80000000u;
constexpr uint32_t kSingleRow = 0x40000000u;
constexpr uint32_t kLengthMask = LongValue::kMaxLength;
constexpr size_t kHeaderSize = LongValue::kFieldSize;
constexpr size_t kChainPointerSize = 4;

std::vector<uint8_t> field(uint32_t flagsAndLength, RowPointer first) {
  std::vector<uint8_t> out(kHeaderSize, 0);
  put32(out.data(), flagsAndLength);
  put32(out.data() + 4, first.stored());
  return out;
}
}  // namespace

Result<std::vector<uint8_t>> LongValue::encode(const JetFormat& format, std::span<const uint8_t> content,
                                               size_t inlineLimit, const PlaceRow& place) {
  // The length shares its word with the two flag bits, which is why content may not exceed
  // kMaxLength.
  const uint32_t length = static_cast<uint32_t>(content.size());
  if (content.size() <= inlineLimit) {
    std::vector<uint8_t> out = field(length | kInline, RowPointer{});
    out.insert(out.end(), content.begin(), content.end());
    return out;
  }
  // A lone row carries no next pointer, so it may use the full row size; a chain row gives up four
  // bytes of it.
  if (content.size() <= format.maxLongValueRowSize) {
    auto at = place(content);
    if (!at) return at.status();
    return field(length | kSingleRow, *at);
  }
  const size_t chunk = format.maxLongValueRowSize - kChainPointerSize;
  RowPointer next{};  // the last row names no next row
  std::vector<uint8_t> row;
  // Rounds up to whole chunks and counts down, so the short part is placed first. With a chunk of
  // 2000, 4500 bytes make 6499 / 2000 = 3 rows: 500 bytes from offset 4000, then 2000 from offset
  // 2000, then 2000 from offset 0.
  for (size_t i = (content.size() + chunk - 1) / chunk; i-- > 0;) {
    auto part = content.subspan(i * chunk, std::min(chunk, content.size() - i * chunk));
    row.assign(kChainPointerSize, 0);
    put32(row.data(), next.stored());
    row.insert(row.end(), part.begin(), part.end());
    auto at = place(row);
    if (!at) return at.status();
    next = *at;
  }
  // Neither flag bit is set for a chain, and next now points at the row with the start of the
  // content.
  return field(length, next);
}

// The view left in out points into page_, so it holds only until a later call loads another page.
Status LongValue::readRow(RowPointer at, ByteView& out) {
  std::string here = where_ + ", long value at page " + std::to_string(at.page) + " row " + std::to_string(at.row);
  if (at.page == 0 || !channel_.isValidPage(at.page)) return channel_.corrupt(here, "page number not in the file");
  if (!cached_ || cachedPage_ != at.page) {
    // Cleared before the read, because a failed read may leave page_ partly overwritten while
    // cachedPage_ still names the old page.
    cached_ = false;
    MDB_TRY(channel_.readPage(at.page, page_));
    cachedPage_ = at.page;
    cached_ = true;
  }
  auto page = DataPage::parse(channel_, at.page, page_, pageWhere_);
  if (!page) return page.status();
  if (page->owner() != kLongValuePageMarker) return channel_.corrupt(here, "page is not a long-value page");
  if (at.row >= page->rowCount()) return channel_.corrupt(here, "row does not exist");
  auto slot = page->slot(at.row);
  if (!slot) return slot.status();
  out = slot->bytes;
  ++rowsFollowed_;
  lastPages_.push_back(at.page);
  return Status::ok();
}

Status LongValue::read(ByteView field, std::vector<uint8_t>& out) {
  out.clear();
  rowsFollowed_ = 0;
  lastPages_.clear();
  if (field.size() < kHeaderSize) return channel_.corrupt(where_, "long value header shorter than 12 bytes");
  uint32_t word = field.u32Unchecked(0);
  size_t length = word & kLengthMask;
  // No value can be longer than the file that holds it; this also bounds memory on hostile input.
  if (length > uint64_t{channel_.pageCount()} * channel_.pageSize())
    return channel_.corrupt(where_, "long value length " + std::to_string(length) + " exceeds the file");
  lastForm_ = (word & kInline) ? Form::Inline : (word & kSingleRow) ? Form::SingleRow : Form::Chain;
  if (word & kInline) {
    if (field.size() - kHeaderSize < length) return channel_.corrupt(where_, "inline long value longer than its field");
    auto data = *field.slice(kHeaderSize, length);
    out.assign(data.data(), data.data() + data.size());
    return Status::ok();
  }
  RowPointer at = RowPointer::fromStored(field.u32Unchecked(4));
  if (word & kSingleRow) {
    ByteView row;
    MDB_TRY(readRow(at, row));
    if (row.size() < length) return channel_.corrupt(where_, "long value row shorter than the value's length");
    out.assign(row.data(), row.data() + length);
    return Status::ok();
  }
  // A chain: each row holds the pointer to the next row, then a chunk. Rows are visited once.
  std::set<std::pair<uint32_t, uint8_t>> visited;
  out.reserve(length);
  // The length ends the walk, not a null pointer: a chain of length 0 follows no row, and the last
  // row's own pointer is not followed.
  while (out.size() < length) {
    if (at.isNull()) return channel_.corrupt(where_, "long value chain ends before the value's length");
    // A row holding just its pointer adds no bytes, so without this check a loop of such rows
    // would never reach the length.
    if (!visited.insert({at.page, at.row}).second)
      return channel_.corrupt(where_ + ", long value at page " + std::to_string(at.page),
                              "long value chain forms a cycle");
    ByteView row;
    MDB_TRY(readRow(at, row));
    if (row.size() < kChainPointerSize)
      return channel_.corrupt(where_, "long value chain row shorter than its pointer");
    RowPointer next = RowPointer::fromStored(row.u32Unchecked(0));
    size_t chunk = std::min(row.size() - kChainPointerSize, length - out.size());
    out.insert(out.end(), row.data() + kChainPointerSize, row.data() + kChainPointerSize + chunk);
    at = next;
  }
  return Status::ok();
}

}  // namespace mdb::internal
