// The row layout of both formats: column count, the full fixed area, variable data with its
// offset table (Jet 3: one-byte offsets plus the jump table for rows of 256 bytes or more),
// and the null mask in which Boolean columns keep their value.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mdb/status.h"
#include "mdb/write/jet_layout.h"
#include "mdb/write/table_layout.h"

namespace mdb::write {

// One column's stored bytes. Booleans: not null, bytes = {0} or {1}.
struct RawField {
  bool isNull = true;
  std::vector<uint8_t> bytes;
};
// Indexed like TableLayout::columns.
using RawRow = std::vector<RawField>;

// padTo > 0 asks for a row of exactly that many bytes (for a rewrite in place); the extra bytes
// are zeros between the variable data and the offset table, where every reader skips them.
Result<std::vector<uint8_t>> encodeRow(const JetLayout& layout, const TableLayout& table, const RawRow& row,
                                       size_t padTo = 0);
Result<RawRow> decodeRow(const JetLayout& layout, const TableLayout& table, std::span<const uint8_t> row);

}  // namespace mdb::write
