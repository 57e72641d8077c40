// Where Memo and OLE values go when written: the LVAL pages a column fills, allocated and listed
// in the column's own usage maps (named at the end of the table definition). The bytes of the
// field and of the LVAL rows are internal::LongValue's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mdb/status.h"
#include "mdb/write/format.h"
#include "mdb/write/page_allocator.h"
#include "mdb/write/page_transaction.h"

namespace mdb::write {

constexpr size_t kLongValueInlineLimit = 64;  // Jackcess keeps to this, and Access reads it

class LongValueWriter {
 public:
  LongValueWriter(PageTransaction& pages, PageAllocator& allocator) : pages_(pages), allocator_(allocator) {}
  // The bytes to store in the row for this content.
  Result<std::vector<uint8_t>> store(const TableDefinition& table, const ColumnLayout& column,
                                     const std::vector<uint8_t>& content);
  void reset() { current_.clear(); }

 private:
  Result<RowPointer> writeRow(const TableDefinition& table, const ColumnLayout& column, std::span<const uint8_t> row);
  PageTransaction& pages_;
  PageAllocator& allocator_;
  std::map<uint64_t, uint32_t> current_;  // (table, column) -> LVAL page being filled
};

}  // namespace mdb::write
