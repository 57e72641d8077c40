#include "mdb/internal/row_codec.h"

#include <cstring>
#include <string>

#include "mdb/internal/little_endian.h"

namespace mdb::internal {

bool RowCodec::crackJet3Offsets(size_t countPos, const char*& problem) {
  // (row length - 1) / 256 jump entries sit next to the var count. When the offset table itself
  // ends below the last 256-byte boundary the last entry is a dummy and is not used.
  const ByteView row = row_;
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

Result<RawRow> RowCodec::decode(const RowShape& shape, std::span<const RowColumn> columns,
                                std::span<const uint8_t> bytes) {
  RowCodec row;
  const char* problem = "";
  auto corrupt = [&] { return Status::error(ErrorCode::Corrupt, std::string("row: ") + problem); };
  if (!row.crack(shape.jet4, shape.varColumns, ByteView(bytes.data(), bytes.size()), problem)) return corrupt();
  RawRow out(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    ColumnBytes cb;
    if (!row.column(columns[i], cb, problem)) return corrupt();
    RawField& f = out[i];
    switch (cb.state) {
      case ColumnBytes::State::Null: break;
      case ColumnBytes::State::BooleanTrue:
      case ColumnBytes::State::BooleanFalse:
        f.isNull = false;
        f.bytes = {static_cast<uint8_t>(cb.state == ColumnBytes::State::BooleanTrue ? 1 : 0)};
        break;
      case ColumnBytes::State::Present:
        f.isNull = false;
        f.bytes.assign(cb.bytes.data(), cb.bytes.data() + cb.bytes.size());
        break;
    }
  }
  return out;
}

namespace {

Status tooLong(size_t size, size_t limit) {
  return Status::error(ErrorCode::InvalidArgument, "the row would take " + std::to_string(size) +
                                                       " bytes; a row holds at most " + std::to_string(limit));
}

// Jet 3 rows of 256 bytes or more carry a jump table: entry k is the first offset-table index
// (EOD = varCount) whose true offset is at least 256·(k+1). Readers (mdbtools, Jackcess, crack
// above) take entries starting next to the variable count and treat one extra trailing entry as
// a dummy.
std::vector<uint8_t> jumpTable(const std::vector<uint32_t>& offsets, uint32_t rowLength) {
  uint32_t entries = (rowLength - 1) / 256;
  std::vector<uint8_t> jumps;
  for (uint32_t k = 0; k < entries; ++k) {
    uint32_t boundary = 256 * (k + 1);
    uint8_t idx = 0xFF;  // no offset crosses this boundary: a dummy entry
    for (size_t i = 0; i < offsets.size(); ++i)
      if (offsets[i] >= boundary) {
        idx = static_cast<uint8_t>(i);
        break;
      }
    jumps.push_back(idx);
  }
  return jumps;
}

}  // namespace

Result<std::vector<uint8_t>> RowCodec::encode(const RowShape& shape, std::span<const RowColumn> columns,
                                              const RawRow& row, size_t padTo) {
  const bool jet4 = shape.jet4;
  const uint32_t colCount = shape.maxColumns;
  const uint32_t varCount = shape.varColumns;
  const uint32_t countSize = jet4 ? 2 : 1;
  const uint32_t maskSize = (colCount + 7) / 8;
  if (!jet4 && (colCount > 255 || varCount > 255))
    return Status::error(ErrorCode::Unsupported, "a Jet 3 row cannot describe more than 255 columns");

  std::vector<uint8_t> out(countSize + shape.fixedAreaSize, 0);
  if (jet4) put16(out.data(), static_cast<uint16_t>(colCount));
  else out[0] = static_cast<uint8_t>(colCount);
  std::vector<uint8_t> mask(maskSize, 0);

  std::vector<const RawField*> byVar(varCount, nullptr);
  for (size_t i = 0; i < columns.size(); ++i) {
    const RowColumn& c = columns[i];
    const RawField& f = row[i];
    if (c.boolean) {
      if (!f.isNull && !f.bytes.empty() && f.bytes[0]) mask[c.number / 8] |= static_cast<uint8_t>(1u << (c.number % 8));
      continue;
    }
    if (!f.isNull) mask[c.number / 8] |= static_cast<uint8_t>(1u << (c.number % 8));
    if (c.fixedLength) {
      if (!f.isNull) {
        if (f.bytes.size() != c.length)
          return Status::error(ErrorCode::InvalidArgument, "column number " + std::to_string(c.number) +
                                                               " needs exactly " + std::to_string(c.length) + " bytes");
        std::memcpy(&out[countSize + c.fixedOffset], f.bytes.data(), f.bytes.size());
      }
    } else {
      byVar[c.varIndex] = &f;
    }
  }

  // Bytes after the data that the tail (offsets, jump table, counts, mask) will take.
  auto tailSize = [&](uint32_t jumps) {
    return (varCount > 0 ? (jet4 ? 2 * (varCount + 2) : varCount + 2 + jumps) : 0) + maskSize;
  };
  if (varCount > 0) {
    std::vector<uint32_t> offsets;  // var 0..n-1, then EOD
    for (uint32_t v = 0; v < varCount; ++v) {
      offsets.push_back(static_cast<uint32_t>(out.size()));
      if (byVar[v] && !byVar[v]->isNull) out.insert(out.end(), byVar[v]->bytes.begin(), byVar[v]->bytes.end());
    }
    offsets.push_back(static_cast<uint32_t>(out.size()));
    if (padTo > 0) {
      // Jet 3's jump table grows with the row, so find the padding that lands exactly on padTo.
      for (uint32_t jumps = 0; jumps < 16; ++jumps) {
        size_t total = out.size() + tailSize(jumps);
        if (jet4 ? jumps > 0 : (padTo - 1) / 256 != jumps) continue;
        if (total <= padTo) out.resize(padTo - tailSize(jumps), 0);
        break;
      }
    }
    if (jet4) {
      for (size_t i = offsets.size(); i-- > 0;) {
        if (offsets[i] > 0xFFFF) return tooLong(offsets[i], shape.maxRowSize);
        uint8_t b[2];
        put16(b, static_cast<uint16_t>(offsets[i]));
        out.insert(out.end(), b, b + 2);
      }
      uint8_t b[2];
      put16(b, static_cast<uint16_t>(varCount));
      out.insert(out.end(), b, b + 2);
    } else {
      uint32_t base = static_cast<uint32_t>(out.size()) + static_cast<uint32_t>(offsets.size()) + 1 + maskSize;
      uint32_t jumps = 0;
      while ((base + jumps - 1) / 256 != jumps) ++jumps;  // the table counts its own bytes
      // Entries for boundaries no offset reaches hold 0xFF, which no reader matches to an index.
      std::vector<uint8_t> table3 = jumpTable(offsets, base + jumps);
      for (size_t i = offsets.size(); i-- > 0;) out.push_back(static_cast<uint8_t>(offsets[i] & 0xFF));
      for (size_t k = table3.size(); k-- > 0;) out.push_back(table3[k]);
      out.push_back(static_cast<uint8_t>(varCount));
    }
  }
  if (varCount == 0 && padTo > out.size() + maskSize) out.resize(padTo - maskSize, 0);
  out.insert(out.end(), mask.begin(), mask.end());
  if (padTo > 0 && out.size() != padTo)
    return Status::error(ErrorCode::Refused, "the row does not fit in its old place");
  if (out.size() > shape.maxRowSize) return tooLong(out.size(), shape.maxRowSize);
  return out;
}

namespace {

RowShape rowShapeOf(const JetFormat& format, const TableDefinition& table) {
  return RowShape{format.isJet4(), static_cast<uint32_t>(format.maxRowSize), table.maxColumns, table.varColumns,
                  table.fixedAreaSize()};
}

std::vector<RowColumn> rowColumnsOf(const TableDefinition& table) {
  std::vector<RowColumn> out;
  out.reserve(table.columns.size());
  for (const auto& c : table.columns) out.push_back(rowColumnOf(c));
  return out;
}

}  // namespace

Result<RawRow> RowCodec::decode(const JetFormat& format, const TableDefinition& table, std::span<const uint8_t> row) {
  return decode(rowShapeOf(format, table), rowColumnsOf(table), row);
}

Result<std::vector<uint8_t>> RowCodec::encode(const JetFormat& format, const TableDefinition& table, const RawRow& row,
                                              size_t padTo) {
  return encode(rowShapeOf(format, table), rowColumnsOf(table), row, padTo);
}

}  // namespace mdb::internal
