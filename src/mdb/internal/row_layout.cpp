#include "mdb/internal/row_layout.h"

namespace mdb::internal {

bool RowLayout::crack(const JetFormat& f, const TableDefinition& table, ByteView row, const char*& problem) {
  row_ = row;
  countSize_ = static_cast<uint16_t>(f.rowColumnCountSize);
  varCount_ = 0;
  offsetsInTable_ = false;
  if (row.size() < countSize_) {
    problem = "row shorter than its column count";
    return false;
  }
  columnCount_ = countSize_ == 1 ? row.u8Unchecked(0) : row.u16Unchecked(0);
  size_t maskSize = (size_t{columnCount_} + 7) / 8;
  if (maskSize + countSize_ > row.size()) {
    problem = "null mask does not fit the row";
    return false;
  }
  size_t maskStart = row.size() - maskSize;
  nullMask_ = *row.slice(maskStart, maskSize);
  fixedEnd_ = maskStart;
  if (table.varColumns == 0) return true;

  // Walk backwards from the null mask: var count, (Jet 3: jump table,) offsets, EOD.
  if (maskStart < size_t{countSize_} * 2) {
    problem = "variable column count does not fit the row";
    return false;
  }
  size_t countPos = maskStart - countSize_;
  varCount_ = countSize_ == 1 ? row.u8Unchecked(countPos) : row.u16Unchecked(countPos);

  if (countSize_ == 2) {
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
  offsetsInTable_ = false;
  // Jet 3: (row length - 1) / 256 jump entries sit next to the var count. When the offset table
  // itself ends below the last 256-byte boundary the last entry is a dummy and is not used.
  size_t rowLen = row.size();
  size_t jumps = (rowLen - 1) / 256;
  if (countPos < jumps + size_t{varCount_} + 1 + countSize_) {
    problem = "variable offset table does not fit the row";
    return false;
  }
  size_t firstOffsetPos = countPos - jumps - 1;  // var column 0's offset; later ones go down
  size_t usedJumps = jumps;
  if ((firstOffsetPos - varCount_) / 256 < usedJumps) --usedJumps;
  offsets_.resize(size_t{varCount_} + 1);
  size_t passed = 0;
  for (size_t k = 0; k <= varCount_; ++k) {
    while (passed < usedJumps && row.u8Unchecked(countPos - 1 - passed) == k) ++passed;
    offsets_[k] = static_cast<uint16_t>(row.u8Unchecked(firstOffsetPos - k) + 256 * passed);
  }
  fixedEnd_ = firstOffsetPos - varCount_;
  return true;
}

bool RowLayout::varExtent(uint16_t k, size_t& start, size_t& end) const {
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

bool RowLayout::column(const ColumnLayout& c, ColumnBytes& out, const char*& problem) const {
  uint16_t number = c.info.number;
  if (c.info.type == ColumnType::Boolean) {
    out.state = isPresent(number) ? ColumnBytes::State::BooleanTrue : ColumnBytes::State::BooleanFalse;
    return true;
  }
  if (!isPresent(number)) {
    out.state = ColumnBytes::State::Null;
    return true;
  }
  if (c.info.fixedLength) {
    size_t start = size_t{countSize_} + c.fixedOffset;
    if (start + c.info.length > fixedEnd_) {
      problem = "fixed column lies outside the row's fixed area";
      return false;
    }
    out.state = ColumnBytes::State::Present;
    out.bytes = *row_.slice(start, c.info.length);
    return true;
  }
  if (c.varIndex >= varCount_) {  // a column added after this row was written
    out.state = ColumnBytes::State::Null;
    return true;
  }
  size_t a = 0, b = 0;
  if (!varExtent(c.varIndex, a, b)) {
    problem = "variable column offsets out of order or outside the row";
    return false;
  }
  out.state = ColumnBytes::State::Present;
  out.bytes = *row_.slice(a, b - a);
  return true;
}

}  // namespace mdb::internal
