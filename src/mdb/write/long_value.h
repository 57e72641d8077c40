// Memo and OLE values: the 12-byte header kept in the row, and the content either inline after
// it, in one row on a long-value (LVAL) page, or chained over several such rows. LVAL pages are
// listed in the column's own usage maps, named at the end of the table definition.
#pragma once

#include <cstdint>
#include <vector>

#include "mdb/status.h"
#include "mdb/write/format.h"
#include "mdb/write/page_allocator.h"
#include "mdb/write/page_transaction.h"

namespace mdb::write {

constexpr uint32_t kLongValueInline = 0x80000000;
constexpr uint32_t kLongValueSingleRow = 0x40000000;
constexpr uint32_t kLongValueLengthMask = 0x3FFFFFFF;
constexpr size_t kLongValueInlineLimit = 64;  // Jackcess keeps to this, and Access reads it

class LongValueWriter {
 public:
  LongValueWriter(PageTransaction& pages, PageAllocator& allocator) : pages_(pages), allocator_(allocator) {}
  // The bytes to store in the row for this content.
  Result<std::vector<uint8_t>> store(const TableDefinition& table, const ColumnLayout& column,
                                     const std::vector<uint8_t>& content);
  void reset() { current_.clear(); }

 private:
  Result<RowPointer> writeRow(const TableDefinition& table, const ColumnLayout& column,
                              const std::vector<uint8_t>& row);
  PageTransaction& pages_;
  PageAllocator& allocator_;
  std::map<uint64_t, uint32_t> current_;  // (table, column) -> LVAL page being filled
};

// Collects the content a row's long-value header describes; guards against loops.
Result<std::vector<uint8_t>> readLongValue(PageTransaction& pages, const std::vector<uint8_t>& header);

}  // namespace mdb::write
