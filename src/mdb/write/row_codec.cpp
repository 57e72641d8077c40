#include "mdb/write/row_codec.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace mdb::write {

namespace {

Status tooLong(const TableLayout& table, size_t size, size_t limit) {
  return Status::error(ErrorCode::InvalidArgument, "the row would take " + std::to_string(size) +
                                                       " bytes; a row holds at most " + std::to_string(limit));
}

// Jet 3 rows of 256 bytes or more carry a jump table: entry k is the first offset-table index
// (EOD = varCount) whose true offset is at least 256·(k+1). Readers (mdbtools, Jackcess, our own)
// take entries starting next to the variable count and treat one extra trailing entry as a dummy.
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

Result<std::vector<uint8_t>> encodeRow(const JetLayout& L, const TableLayout& table, const RawRow& row, size_t padTo) {
  const uint32_t colCount = table.maxColumns;
  const uint32_t varCount = table.varColumns;
  const uint32_t countSize = L.jet4 ? 2 : 1;
  const uint32_t maskSize = (colCount + 7) / 8;
  if (!L.jet4 && (colCount > 255 || varCount > 255))
    return Status::error(ErrorCode::Unsupported, "a Jet 3 row cannot describe more than 255 columns");

  std::vector<uint8_t> out(countSize + table.fixedAreaSize(), 0);
  if (L.jet4) put16(out.data(), static_cast<uint16_t>(colCount));
  else out[0] = static_cast<uint8_t>(colCount);
  std::vector<uint8_t> mask(maskSize, 0);

  std::vector<const RawField*> byVar(varCount, nullptr);
  for (size_t i = 0; i < table.columns.size(); ++i) {
    const ColumnLayout& c = table.columns[i];
    const RawField& f = row[i];
    if (c.isBoolean()) {
      if (!f.isNull && !f.bytes.empty() && f.bytes[0]) mask[c.number / 8] |= static_cast<uint8_t>(1u << (c.number % 8));
      continue;
    }
    if (!f.isNull) mask[c.number / 8] |= static_cast<uint8_t>(1u << (c.number % 8));
    if (c.isFixed()) {
      if (!f.isNull) {
        if (f.bytes.size() != c.length)
          return Status::error(ErrorCode::InvalidArgument, "column " + c.name + " needs exactly " +
                                                               std::to_string(c.length) + " bytes");
        std::memcpy(&out[countSize + c.fixedOffset], f.bytes.data(), f.bytes.size());
      }
    } else {
      byVar[c.varIndex] = &f;
    }
  }

  // Bytes after the data that the tail (offsets, jump table, counts, mask) will take.
  auto tailSize = [&](uint32_t jumps) { return (varCount > 0 ? (L.jet4 ? 2 * (varCount + 2) : varCount + 2 + jumps) : 0) + maskSize; };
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
        if (L.jet4 ? jumps > 0 : (padTo - 1) / 256 != jumps) continue;
        if (total <= padTo) out.resize(padTo - tailSize(jumps), 0);
        break;
      }
    }
    if (L.jet4) {
      for (size_t i = offsets.size(); i-- > 0;) {
        if (offsets[i] > 0xFFFF) return tooLong(table, offsets[i], L.maxRowSize);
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
  if (out.size() > L.maxRowSize) return tooLong(table, out.size(), L.maxRowSize);
  return out;
}

Result<RawRow> decodeRow(const JetLayout& L, const TableLayout& table, std::span<const uint8_t> r) {
  auto corrupt = [](const std::string& why) { return Status::error(ErrorCode::Corrupt, "row: " + why); };
  const uint32_t countSize = L.jet4 ? 2 : 1;
  if (r.size() < countSize + 1) return corrupt("too short");
  uint32_t colCount = L.jet4 ? get16(r.data()) : r[0];
  uint32_t maskSize = (colCount + 7) / 8;
  if (maskSize + countSize > r.size()) return corrupt("null mask past its end");
  const uint8_t* mask = r.data() + r.size() - maskSize;
  auto maskBit = [&](uint16_t n) { return n < colCount && (mask[n / 8] >> (n % 8) & 1); };

  // Variable offsets of this row (it may have been written when the table had fewer columns).
  std::vector<uint32_t> offsets;
  uint32_t rowVar = 0;
  if (table.varColumns > 0 && r.size() > maskSize + countSize) {
    size_t varCountPos = r.size() - maskSize - (L.jet4 ? 2 : 1);
    rowVar = L.jet4 ? get16(&r[varCountPos]) : r[varCountPos];
    if (L.jet4) {
      if (varCountPos < 2u * (rowVar + 1)) return corrupt("variable offsets past its start");
      for (uint32_t i = 0; i <= rowVar; ++i) offsets.push_back(get16(&r[varCountPos - 2 * (i + 1)]));
    } else {
      uint32_t rowLen = static_cast<uint32_t>(r.size());
      uint32_t numJumps = (rowLen - 1) / 256;
      if (varCountPos < numJumps + rowVar + 1) return corrupt("variable offsets past its start");
      size_t colPtr = varCountPos - numJumps - 1;  // offset of var 0
      if (colPtr < rowVar) return corrupt("variable offsets past its start");
      uint32_t eodPos = static_cast<uint32_t>(colPtr - rowVar);
      if (eodPos / 256 < numJumps) --numJumps;  // a trailing dummy entry
      uint32_t used = 0;
      for (uint32_t i = 0; i <= rowVar; ++i) {
        while (used < numJumps && i == r[varCountPos - used - 1]) ++used;
        offsets.push_back(r[colPtr - i] + 256 * used);
      }
    }
    for (uint32_t i = 0; i < offsets.size(); ++i)
      if (offsets[i] > r.size() || (i > 0 && offsets[i] < offsets[i - 1])) return corrupt("variable offsets out of order");
  }

  RawRow out(table.columns.size());
  for (size_t i = 0; i < table.columns.size(); ++i) {
    const ColumnLayout& c = table.columns[i];
    RawField& f = out[i];
    if (c.isBoolean()) {
      f.isNull = false;
      f.bytes = {static_cast<uint8_t>(maskBit(c.number) ? 1 : 0)};
      continue;
    }
    if (!maskBit(c.number)) continue;
    if (c.isFixed()) {
      size_t at = countSize + c.fixedOffset;
      if (at + c.length > r.size() - maskSize) return corrupt("column " + c.name + " past the fixed area");
      f.isNull = false;
      f.bytes.assign(r.begin() + at, r.begin() + at + c.length);
    } else {
      if (c.varIndex >= rowVar) continue;  // added after this row was written
      uint32_t s = offsets[c.varIndex], e = offsets[c.varIndex + 1];
      f.isNull = false;
      f.bytes.assign(r.begin() + s, r.begin() + e);
    }
  }
  return out;
}

}  // namespace mdb::write
