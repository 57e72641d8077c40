// One stored row to and from its columns' bytes, for the reader and the writer alike. A row:
//   Jet 4: [column count u16][fixed area][var data][EOD u16][var offsets u16, last first][var count u16][null mask]
//   Jet 3: [column count u8 ][fixed area][var data][EOD u8 ][var offsets u8, last first][jump table][var count u8][null
//   mask]
// Jet 3 offsets are one byte; rows of 256 bytes or more carry a jump table that says at which
// offset entries a further 256 must be added. Boolean columns keep their value in the null mask.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "mdb/internal/byte_view.h"
#include "mdb/internal/jet_format.h"
#include "mdb/internal/table_definition.h"
#include "mdb/status.h"

namespace mdb::internal {

struct ColumnBytes {
  enum class State : uint8_t { Null, Present, BooleanTrue, BooleanFalse };
  State state = State::Null;
  ByteView bytes;
};

// Where one column lives in a row: what the row codec needs from a table definition.
struct RowColumn {
  uint16_t number = 0;       // the column's bit in the null mask
  uint16_t varIndex = 0;     // its slot in the variable-offset table
  uint16_t fixedOffset = 0;  // in the fixed area, after the column count
  uint16_t length = 0;       // bytes a fixed column takes
  bool fixedLength = false;
  bool boolean = false;
};

inline RowColumn rowColumnOf(const ColumnLayout& c) {
  return RowColumn{c.info.number, c.varIndex,         c.fixedOffset,
                   c.info.length, c.info.fixedLength, c.info.type == ColumnType::Boolean};
}

// What a row of one table looks like as a whole.
struct RowShape {
  bool jet4 = true;
  uint32_t maxRowSize = 4060;  // the format's limit
  uint16_t maxColumns = 0;     // the null mask's bits: the highest column number ever + 1
  uint16_t varColumns = 0;     // entries of a new row's variable-offset table
  uint32_t fixedAreaSize = 0;  // bytes of a new row's fixed area
};

// One column's bytes, owned. Booleans: not null, bytes = {0} or {1}.
struct RawField {
  bool isNull = true;
  std::vector<uint8_t> bytes;
};
// Indexed like the column list the row was coded with.
using RawRow = std::vector<RawField>;

class RowCodec {
 public:
  // Cracks the row's column count, null mask and variable offsets. False (with a reason) when the
  // row's own bookkeeping does not fit inside it. tableVarColumns is 0 when the table has no
  // variable columns (the row then has no offset table).
  // Inline with column(): a scan calls both for every row it looks at.
  bool crack(bool jet4, uint16_t tableVarColumns, ByteView row, const char*& problem) {
    row_ = row;
    countSize_ = jet4 ? 2 : 1;
    varCount_ = 0;
    offsetsInTable_ = false;
    if (row.size() < countSize_) {
      problem = "row shorter than its column count";
      return false;
    }
    columnCount_ = jet4 ? row.u16Unchecked(0) : row.u8Unchecked(0);
    size_t maskSize = (size_t{columnCount_} + 7) / 8;
    if (maskSize + countSize_ > row.size()) {
      problem = "null mask does not fit the row";
      return false;
    }
    size_t maskStart = row.size() - maskSize;
    nullMask_ = ByteView(row.data() + maskStart, maskSize);
    fixedEnd_ = maskStart;
    if (tableVarColumns == 0) return true;

    // Walk backwards from the null mask: var count, (Jet 3: jump table,) offsets, EOD.
    if (maskStart < size_t{countSize_} * 2) {
      problem = "variable column count does not fit the row";
      return false;
    }
    size_t countPos = maskStart - countSize_;
    varCount_ = jet4 ? row.u16Unchecked(countPos) : row.u8Unchecked(countPos);
    if (!jet4) return crackJet3Offsets(countPos, problem);
    // Jet 4 offsets are read in place when a column asks for them; only their table's extent is
    // checked here, so a filter that looks at two columns does not pay for twenty.
    size_t tableBytes = (size_t{varCount_} + 1) * 2;
    if (countPos < countSize_ + tableBytes) {
      problem = "variable offset table does not fit the row";
      return false;
    }
    countPos_ = countPos;
    offsetsInTable_ = true;
    fixedEnd_ = countPos - tableBytes;
    return true;
  }
  bool crack(const JetFormat& format, const TableDefinition& table, ByteView row, const char*& problem) {
    return crack(format.rowColumnCountSize == 2, table.varColumns, row, problem);
  }

  uint16_t columnCount() const { return columnCount_; }
  uint16_t varCount() const { return varCount_; }

  // The bytes of one column in this row, in place; false (with a reason) when they would lie
  // outside the row.
  bool column(const RowColumn& c, ColumnBytes& out, const char*& problem) const {
    return columnAt(c.number, c.boolean, c.fixedLength, c.fixedOffset, c.length, c.varIndex, out, problem);
  }
  // The same for the reader's own column description (read in place: the scans' hot path).
  bool column(const ColumnLayout& c, ColumnBytes& out, const char*& problem) const {
    return columnAt(c.info.number, c.info.type == ColumnType::Boolean, c.info.fixedLength, c.fixedOffset, c.info.length,
                    c.varIndex, out, problem);
  }

  // A whole row's fields, copied out (Corrupt when the row's bookkeeping is damaged).
  static Result<RawRow> decode(const RowShape& shape, std::span<const RowColumn> columns, std::span<const uint8_t> row);

  // The stored row of these fields (indexed like columns). padTo > 0 asks for a row of exactly
  // that many bytes (for a rewrite in place); the extra bytes are zeros between the variable data
  // and the offset table, where every reader skips them. Refused when the row would be too long.
  static Result<std::vector<uint8_t>> encode(const RowShape& shape, std::span<const RowColumn> columns,
                                             const RawRow& row, size_t padTo = 0);
  // The same for the rows of one table, the fields indexed like table.columns.
  static Result<RawRow> decode(const JetFormat& format, const TableDefinition& table, std::span<const uint8_t> row);
  static Result<std::vector<uint8_t>> encode(const JetFormat& format, const TableDefinition& table, const RawRow& row,
                                             size_t padTo = 0);

 private:
  // Jet 3: reads the one-byte offsets (with the jump table) into offsets_.
  bool crackJet3Offsets(size_t countPos, const char*& problem);

  bool columnAt(uint16_t number, bool boolean, bool fixedLength, uint16_t fixedOffset, uint16_t length,
                uint16_t varIndex, ColumnBytes& out, const char*& problem) const {
    if (boolean) {
      out.state = isPresent(number) ? ColumnBytes::State::BooleanTrue : ColumnBytes::State::BooleanFalse;
      return true;
    }
    if (!isPresent(number)) {
      out.state = ColumnBytes::State::Null;
      return true;
    }
    if (fixedLength) {
      size_t start = size_t{countSize_} + fixedOffset;
      if (start + length > fixedEnd_) {
        problem = "fixed column lies outside the row's fixed area";
        return false;
      }
      out.state = ColumnBytes::State::Present;
      out.bytes = ByteView(row_.data() + start, length);
      return true;
    }
    if (varIndex >= varCount_) {  // a column added after this row was written
      out.state = ColumnBytes::State::Null;
      return true;
    }
    size_t a = 0, b = 0;
    if (!varExtent(varIndex, a, b)) {
      problem = "variable column offsets out of order or outside the row";
      return false;
    }
    out.state = ColumnBytes::State::Present;
    out.bytes = ByteView(row_.data() + a, b - a);
    return true;
  }

  // Start and end of variable column k (Jet 4 reads the table in place; Jet 3 uses offsets_).
  bool varExtent(uint16_t k, size_t& start, size_t& end) const {
    if (offsetsInTable_) {
      start = row_.u16Unchecked(countPos_ - 2 - 2 * size_t{k});
      end = row_.u16Unchecked(countPos_ - 4 - 2 * size_t{k});
    } else {
      start = offsets_[k];
      end = offsets_[size_t{k} + 1];
    }
    // A var column spans [off[k], off[k+1]) inside the data area.
    return start >= countSize_ && start <= end && end <= fixedEnd_;
  }

  bool isPresent(uint16_t number) const {
    return number < columnCount_ && (nullMask_.u8Unchecked(number / 8) >> (number % 8) & 1);
  }

  ByteView row_;
  ByteView nullMask_;
  uint16_t columnCount_ = 0;
  uint16_t countSize_ = 0;
  uint16_t varCount_ = 0;
  size_t fixedEnd_ = 0;            // the first byte that cannot belong to the fixed area
  size_t countPos_ = 0;            // where the var count sits; Jet 4 offsets are read back from it
  bool offsetsInTable_ = false;    // Jet 4: offsets read in place, on demand
  std::vector<uint16_t> offsets_;  // Jet 3: varCount_ + 1 entries, the last one is EOD
};

}  // namespace mdb::internal
