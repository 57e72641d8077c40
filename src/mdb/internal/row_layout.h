// Where each column's bytes are inside one stored row:
//   Jet 4: [column count u16][fixed area][var data][EOD u16][var offsets u16, last first][var count u16][null mask]
//   Jet 3: [column count u8 ][fixed area][var data][EOD u8 ][var offsets u8, last first][jump table][var count u8][null mask]
// Jet 3 offsets are one byte; rows of 256 bytes or more carry a jump table that says at which
// offset entries a further 256 must be added.
#pragma once

#include <cstdint>
#include <vector>

#include "mdb/internal/byte_view.h"
#include "mdb/internal/jet_format.h"
#include "mdb/internal/table_definition.h"

namespace mdb::internal {

struct ColumnBytes {
  enum class State : uint8_t { Null, Present, BooleanTrue, BooleanFalse };
  State state = State::Null;
  ByteView bytes;
};

class RowLayout {
 public:
  // Cracks the row's column count, null mask and variable offsets. False (with a reason) when the
  // row's own bookkeeping does not fit inside it.
  bool crack(const JetFormat& format, const TableDefinition& table, ByteView row, const char*& problem);

  uint16_t columnCount() const { return columnCount_; }
  uint16_t varCount() const { return varCount_; }

  // The bytes of one column in this row; false (with a reason) when they would lie outside the row.
  bool column(const ColumnLayout& column, ColumnBytes& out, const char*& problem) const;

 private:
  // Start and end of variable column k (Jet 4 reads the table in place; Jet 3 uses offsets_).
  bool varExtent(uint16_t k, size_t& start, size_t& end) const;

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
