/*
 * Rebuilds a memo or OLE value from its row field, copying it from the field itself, from one LVAL
 * row or from a chain of them. The first word decides the path, and both row forms go through one
 * helper that checks the pointer, keeps the latest page in memory and records which page it used.
 * Form, row count and page list describe the latest read, so a caller takes them before reading
 * another value.
 */
#include "mdb/internal/long_value_reader.h"

#include <set>

#include "mdb/internal/data_page.h"

namespace mdb::internal {

namespace {
constexpr uint32_t kInline = 0x80000000u;
constexpr uint32_t kSingleRow = 0x40000000u;
constexpr uint32_t kLengthMask = 0x3FFFFFFFu;
constexpr size_t kHeaderSize = 12;
}  // namespace

Status LongValueReader::readRow(RowPointer at, ByteView& out) {
  std::string here = where_ + ", long value at page " + std::to_string(at.page) + " row " + std::to_string(at.row);
  if (at.page == 0 || !channel_.isValidPage(at.page)) return channel_.corrupt(here, "page number not in the file");
  // Neighbouring rows on one page cost a single page read; a change written to that page meanwhile
  // is not seen while it stays cached.
  if (!cached_ || cachedPage_ != at.page) {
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
  // A page is listed once per row followed, so a chain with two rows on one page lists it twice.
  lastPages_.push_back(at.page);
  return Status::ok();
}

// On success out holds exactly the stated length; a chain that fails midway leaves the parts
// copied so far.
Status LongValueReader::read(ByteView field, std::vector<uint8_t>& out) {
  out.clear();
  rowsFollowed_ = 0;
  lastPages_.clear();
  if (field.size() < kHeaderSize) return channel_.corrupt(where_, "long value header shorter than 12 bytes");
  uint32_t word = field.u32Unchecked(0);
  // A word of 0x40000010 gives length 16 with the single-row flag set.
  size_t length = word & kLengthMask;
  // No value can be longer than the file that holds it; this also bounds memory on hostile input.
  if (length > uint64_t{channel_.pageCount()} * channel_.pageSize())
    return channel_.corrupt(where_, "long value length " + std::to_string(length) + " exceeds the file");
  // Inline wins when both flags are set, here and in the branches below.
  lastForm_ = (word & kInline) ? Form::Inline : (word & kSingleRow) ? Form::SingleRow : Form::Chain;
  if (word & kInline) {
    // The header check above keeps this subtraction from wrapping; bytes beyond the length are
    // ignored.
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
  while (out.size() < length) {
    if (at.isNull()) return channel_.corrupt(where_, "long value chain ends before the value's length");
    if (!visited.insert({at.page, at.row}).second)
      return channel_.corrupt(where_ + ", long value at page " + std::to_string(at.page),
                              "long value chain forms a cycle");
    ByteView row;
    MDB_TRY(readRow(at, row));
    if (row.size() < 4) return channel_.corrupt(where_, "long value chain row shorter than its pointer");
    RowPointer next = RowPointer::fromStored(row.u32Unchecked(0));
    // The cap drops surplus bytes in the final row: with length 4500 and 4000 already copied, a
    // row carrying 2000 adds 500.
    size_t chunk = std::min(row.size() - 4, length - out.size());
    out.insert(out.end(), row.data() + 4, row.data() + 4 + chunk);
    at = next;
  }
  return Status::ok();
}

}  // namespace mdb::internal
