/*
 * Reads Jet 3 and Jet 4 database files straight from their bytes, apart from the engine's own page
 * and row code. The constructor loads the whole file and settles the format and page size, on
 * which nearly all later offsets depend. From there tables() lists the catalog, readTable() parses
 * one definition, leafEntries() walks one of its indexes and rowValues() decodes the row an entry
 * points at. Nothing changes the loaded bytes afterwards, so the calls share no other state.
 * Malformed input is reported by throwing FixtureError.
 */
#include "fixture_reader.h"

#include <algorithm>
#include <bit>
#include <fstream>
#include <iterator>

#include "mdb/keys/utf16_text.h"

namespace mdb_keys_test {

namespace {

// CP1252 0x80-0x9F. The five bytes CP1252 leaves undefined map to the C1 control of the same
// number, as Windows' own conversion does.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Bytes outside 0x80-0x9F have the same number in Unicode, so E9 becomes U+00E9, while 80 goes
// through the table and becomes U+20AC.
std::u16string decodeCp1252(const std::vector<uint8_t>& bytes) {
  std::u16string out;
  for (uint8_t b : bytes) out.push_back(b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : b);
  return out;
}

// Units are little-endian: 41 00 is "A". An odd last byte is dropped.
std::u16string decodeUcs2(const uint8_t* p, size_t n) {
  std::u16string out;
  for (size_t i = 0; i + 1 < n; i += 2) out.push_back(static_cast<char16_t>(p[i] | p[i + 1] << 8));
  return out;
}

// Jet 4 "compressed unicode": FF FE, then one byte per character, a 00 switching to two bytes
// per character and back.
std::u16string decodeCompressed(const uint8_t* p, size_t n) {
  // For example FF FE 41 00 AC 20 00 42 gives "A", then the 00 switches to two bytes, AC 20 gives
  // the euro sign, the next 00 switches back and 42 gives "B".
  std::u16string out;
  bool compressed = true;
  // Starts behind the FF FE mark, which decodeText has already checked.
  size_t i = 2;
  while (i < n) {
    if (p[i] == 0x00) {
      compressed = !compressed;
      ++i;
    } else if (compressed) {
      out.push_back(p[i++]);
    } else {
      if (i + 1 >= n) break;
      out.push_back(static_cast<char16_t>(p[i] | p[i + 1] << 8));
      i += 2;
    }
  }
  return out;
}

}  // namespace

// Searches by the stored column number, not by position. The pointer stays valid as long as
// columns is not changed; a null result may be handed to rowValues, which turns it into a
// FixtureError.
const ColumnDef* TableDef::column(uint16_t number) const {
  for (const ColumnDef& c : columns)
    if (c.number == number) return &c;
  return nullptr;
}

FixtureDatabase::FixtureDatabase(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FixtureError("cannot open " + path.string());
  file_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // 0x800 is one Jet 3 page, which also guarantees that the version byte at 0x14 exists.
  if (file_.size() < 0x800) throw FixtureError("file too small");
  const uint8_t version = file_[0x14];
  if (version > 1) throw FixtureError("not a Jet 3/4 file");
  jet3_ = version == 0;
  pageSize_ = jet3_ ? 2048 : 4096;
}

// Returns a pointer with a full page of bytes behind it, which lets callers index within the page
// unchecked. Page 0 is refused, so a zero page pointer raises an error. The sum is done in 64 bits
// so that page 0xFFFFFFFF cannot wrap to 0.
const uint8_t* FixtureDatabase::page(uint32_t number) const {
  if (number == 0 || (number + 1ull) * pageSize_ > file_.size())
    throw FixtureError("page " + std::to_string(number) + " outside the file");
  return file_.data() + size_t(number) * pageSize_;
}

// The bounds check for absolute file offsets; u16 and u32 are built from it, low byte first, and
// so inherit the check.
uint8_t FixtureDatabase::u8(size_t offset) const {
  if (offset >= file_.size()) throw FixtureError("read past the end of the file");
  return file_[offset];
}
uint16_t FixtureDatabase::u16(size_t offset) const { return u8(offset) | u8(offset + 1) << 8; }
uint32_t FixtureDatabase::u32(size_t offset) const {
  return u16(offset) | uint32_t(u16(offset + 2)) << 16;
}

// Finds a row's bytes as absolute file offsets. Rows are packed from the page end downwards, so a
// row ends where the previous one starts, and row 0 ends at the page end. With entries 0x0FC0 and
// 0x0F80, row 1 covers 0xF80 up to 0xFC0, which is 64 bytes. The low 13 bits of an entry are the
// offset and the top bits are flags.
FixtureDatabase::RowSpan FixtureDatabase::rowSpan(uint32_t pageNo, uint8_t row,
                                                  bool followOverflow) const {
  for (int hop = 0; hop < 4; ++hop) {
    const size_t base = size_t(pageNo) * pageSize_;
    const uint8_t* p = page(pageNo);
    if (p[0] != 0x01) throw FixtureError("row pointer to a non-data page");
    const size_t countAt = jet3_ ? 8 : 12;
    const uint16_t count = u16(base + countAt);
    if (row >= count) throw FixtureError("row number past the page's row count");
    const size_t tableAt = countAt + 2;
    const uint16_t entry = u16(base + tableAt + 2 * row);
    const size_t start = entry & 0x1FFF;
    const size_t end = row == 0 ? pageSize_ : (u16(base + tableAt + 2 * (row - 1)) & 0x1FFF);
    if (start > end || end > pageSize_) throw FixtureError("row extent outside the page");
    // 0x4000 without 0x8000 marks a row that moved: its bytes hold a pointer, row number first,
    // then a 3-byte little-endian page. Bytes 05 2C 01 00 mean row 5 on page 300. The hop limit
    // ends a chain that loops.
    if ((entry & 0x4000) && !(entry & 0x8000) && followOverflow) {
      if (end - start < 4) throw FixtureError("short overflow pointer");
      row = p[start];
      pageNo = u32(base + start) >> 8;
      continue;
    }
    return {base + start, base + end};
  }
  throw FixtureError("overflow chain too long");
}

// Scans every whole page for data pages whose owner field, at offset 4, names this definition. A
// moved row is listed once, under the position of its header, which rowSpan then follows.
std::vector<std::pair<uint32_t, uint8_t>> FixtureDatabase::tableRows(uint32_t tdefPage) const {
  std::vector<std::pair<uint32_t, uint8_t>> rows;
  const size_t pages = file_.size() / pageSize_;
  for (uint32_t n = 1; n < pages; ++n) {
    const uint8_t* p = page(n);
    if (p[0] != 0x01 || u32(size_t(n) * pageSize_ + 4) != tdefPage) continue;
    const uint16_t count = u16(size_t(n) * pageSize_ + (jet3_ ? 8 : 12));
    const size_t tableAt = size_t(n) * pageSize_ + (jet3_ ? 10 : 14);
    // Row numbers are stored in one byte in row pointers, hence the stop at 256.
    for (uint16_t r = 0; r < count && r < 256; ++r) {
      // Deleted rows and the targets of overflow pointers carry 0x8000; their headers do not.
      if (u16(tableAt + 2 * r) & 0x8000) continue;
      rows.emplace_back(n, static_cast<uint8_t>(r));
    }
  }
  return rows;
}

TableDef FixtureDatabase::readTable(uint32_t tdefPage, const std::string& name) const {
  // Concatenate the definition's pages: the first whole, continuations from offset 8.
  std::vector<uint8_t> d;
  uint32_t next = tdefPage;
  for (int guard = 0; next != 0; ++guard) {
    // A chain that points back into itself would otherwise never end.
    if (guard > 64) throw FixtureError("table definition chain too long");
    const uint8_t* p = page(next);
    if (p[0] != 0x02) throw FixtureError("not a table definition page");
    // The first page keeps its header, so the offsets used below count from the start of that
    // page. Continuations lose their 8-byte header to make fields that straddle two pages
    // contiguous.
    d.insert(d.end(), p + (d.empty() ? 0 : 8), p + pageSize_);
    next = p[4] | p[5] << 8 | p[6] << 16 | uint32_t(p[7]) << 24;
  }
  // Every read of the joined definition goes through this check, including those made by r8, r16
  // and r32.
  auto at = [&](size_t off, size_t n) {
    if (off + n > d.size()) throw FixtureError("table definition cut short");
    return d.data() + off;
  };
  auto r8 = [&](size_t off) { return *at(off, 1); };
  auto r16 = [&](size_t off) { const uint8_t* q = at(off, 2); return uint16_t(q[0] | q[1] << 8); };
  auto r32 = [&](size_t off) { return uint32_t(r16(off)) | uint32_t(r16(off + 2)) << 16; };

  TableDef table;
  table.name = name;
  table.page = tdefPage;
  const bool j3 = jet3_;
  table.maxColumns = r16(j3 ? 21 : 41);
  table.varColumns = r16(j3 ? 23 : 43);
  const uint16_t columnCount = r16(j3 ? 25 : 45);
  const uint32_t logicalCount = r32(j3 ? 27 : 47);
  const uint32_t realCount = r32(j3 ? 31 : 51);
  // Checked before the counts are used to compute positions and to drive loops.
  if (columnCount > 256 || logicalCount > 1000 || realCount > 1000)
    throw FixtureError("implausible counts in table definition");
  // From here pos moves through the sections in stored order: column records, column names, real
  // indexes, logical indexes, logical index names. Each must be consumed in full or all later ones
  // are misread. A Jet 4 table with 2 real indexes and 3 columns has its columns at 63 + 24 = 87
  // and its names at 87 + 75 = 162.
  size_t pos = (j3 ? 43 : 63) + realCount * (j3 ? 8 : 12);

  for (uint16_t i = 0; i < columnCount; ++i, pos += j3 ? 18 : 25) {
    ColumnDef c;
    c.type = static_cast<mdb::ColumnType>(r8(pos));
    if (j3) {
      c.number = r16(pos + 1);
      c.varIndex = r16(pos + 3);
      c.sortLcid = r16(pos + 9);
      c.codePage = r16(pos + 11);
      c.flags = r8(pos + 13);
      c.fixedOffset = r16(pos + 14);
      c.length = r16(pos + 16);
    } else {
      c.number = r16(pos + 5);
      c.varIndex = r16(pos + 7);
      c.sortLcid = r16(pos + 11);
      c.sortVersion = r8(pos + 14);
      // Shares its bytes with sortLcid. Both readings are stored, and the column type decides
      // which one means anything: the sort order for text, precision and scale for Numeric.
      c.precision = r8(pos + 11);
      c.scale = r8(pos + 12);
      c.flags = r8(pos + 15);
      c.extraFlags = r8(pos + 16);
      c.fixedOffset = r16(pos + 21);
      c.length = r16(pos + 23);
    }
    table.columns.push_back(c);
  }
  // Reads one name at pos and moves past it. Jet 3 has a one-byte length and CP1252 text; Jet 4
  // has a two-byte length, counted in bytes and not characters, and UCS-2 text.
  auto readName = [&]() {
    if (j3) {
      const uint8_t n = r8(pos);
      const uint8_t* q = at(pos + 1, n);
      pos += 1 + n;
      std::vector<uint8_t> bytes(q, q + n);
      return mdb::keys::utf16ToUtf8(decodeCp1252(bytes));
    }
    const uint16_t n = r16(pos);
    const uint8_t* q = at(pos + 2, n);
    pos += 2 + n;
    return mdb::keys::utf16ToUtf8(decodeUcs2(q, n));
  };
  // The names follow all the column records, in the same order.
  for (ColumnDef& c : table.columns) c.name = readName();

  for (uint32_t i = 0; i < realCount; ++i, pos += j3 ? 39 : 52) {
    RealIndex index;
    index.number = static_cast<int>(i);
    const size_t cols = pos + (j3 ? 0 : 4);
    // There are ten slots of three bytes: a column number and a flag byte whose lowest bit means
    // ascending. 0xFFFF marks an unused slot. Slot order is kept, because it is the order of the
    // columns in the key.
    for (int k = 0; k < 10; ++k) {
      const uint16_t number = r16(cols + 3 * k);
      if (number == 0xFFFF) continue;
      index.columns.push_back({number, (r8(cols + 3 * k + 2) & 0x01) != 0});
    }
    index.rootPage = r32(pos + (j3 ? 34 : 38));
    index.flags = r8(pos + (j3 ? 38 : 46));
    table.indexes.push_back(index);
  }
  // The names come after all the logical records, so the real index numbers are collected first
  // and matched up by position.
  std::vector<uint32_t> logicalToReal;
  for (uint32_t i = 0; i < logicalCount; ++i, pos += j3 ? 20 : 28)
    logicalToReal.push_back(r32(pos + (j3 ? 4 : 8)));
  for (uint32_t i = 0; i < logicalCount; ++i) {
    // The name is read even if its real index number is out of range, since skipping it would
    // shift every name after it.
    std::string logicalName = readName();
    if (logicalToReal[i] < table.indexes.size())
      table.indexes[logicalToReal[i]].names.push_back(logicalName);
  }
  return table;
}

std::vector<std::pair<std::string, uint32_t>> FixtureDatabase::tables() const {
  // The catalog is itself a table with its definition on page 2, so it can be read with the same
  // code as the tables it lists.
  const TableDef catalog = readTable(2, "MSysObjects");
  const ColumnDef *id = nullptr, *name = nullptr, *type = nullptr;
  for (const ColumnDef& c : catalog.columns) {
    if (c.name == "Id") id = &c;
    if (c.name == "Name") name = &c;
    if (c.name == "Type") type = &c;
  }
  if (!id || !name || !type) throw FixtureError("catalog lacks Id/Name/Type");
  std::vector<std::pair<std::string, uint32_t>> out;
  for (auto [page, row] : tableRows(2)) {
    // The order of this list fixes the positions used below: 0 is Id, 1 is Name, 2 is Type.
    auto values = rowValues(catalog, page, row, {id, name, type});
    const auto* t = std::get_if<int16_t>(&values[2]);
    const auto* i = std::get_if<int32_t>(&values[0]);
    const auto* n = std::get_if<std::string>(&values[1]);
    // Type 1 marks a table, and the low 24 bits of its Id are its definition page. A null or
    // unexpected type in one of the three columns makes get_if return null, and the row is
    // skipped.
    if (t && *t == 1 && i && n) out.emplace_back(*n, static_cast<uint32_t>(*i) & 0x00FFFFFF);
  }
  return out;
}

// Decodes the requested columns, giving one value per pointer in the same order. A row holds its
// column count, the fixed columns, the variable data, the variable offsets with their count, and
// last the null mask, so the variable part is located backwards from the end.
std::vector<mdb::Value> FixtureDatabase::rowValues(
    const TableDef& table, uint32_t pageNo, uint8_t row,
    const std::vector<const ColumnDef*>& columns) const {
  const RowSpan span = rowSpan(pageNo, row, true);
  const size_t len = span.end - span.start;
  const size_t countSize = jet3_ ? 1 : 2;
  if (len < countSize) throw FixtureError("row shorter than its column count");
  const size_t rowColumns = jet3_ ? u8(span.start) : u16(span.start);
  // One bit per column, rounded up to bytes: 10 columns take 2.
  const size_t maskSize = (rowColumns + 7) / 8;
  if (len < countSize + maskSize) throw FixtureError("row shorter than its null mask");
  const size_t maskAt = span.end - maskSize;

  // Variable-column offsets (from the row start), EOD last.
  std::vector<size_t> varOffsets;
  if (table.varColumns > 0) {
    if (jet3_) {
      // Jet 3 offsets are one byte, so a jump table says at which variable column each further 256
      // bytes begin. In a 300-byte row there is one jump; if it holds 1, a stored offset of 4 for
      // column 1 means 260.
      const size_t varCount = u8(maskAt - 1);
      size_t jumps = (len - 1) / 256;
      const size_t tableEnd = maskAt - 1 - jumps;  // the offset bytes sit below the jump table
      // The slot farthest from the var count can be a filler (0xFF) rather than a boundary.
      if (jumps > 0 && (tableEnd - span.start - varCount - 1) / 256 < jumps) --jumps;
      size_t jumpsUsed = 0;
      // One more offset than there are columns: the last is the end of the data, which bounds the
      // last column.
      for (size_t k = 0; k <= varCount; ++k) {
        while (jumpsUsed < jumps && u8(maskAt - 2 - jumpsUsed) == k) ++jumpsUsed;
        varOffsets.push_back(u8(tableEnd - 1 - k) + 256 * jumpsUsed);
      }
    } else {
      const size_t varCount = u16(maskAt - 2);
      for (size_t k = 0; k <= varCount; ++k) varOffsets.push_back(u16(maskAt - 4 - 2 * k));
    }
  }

  std::vector<mdb::Value> values;
  for (const ColumnDef* c : columns) {
    if (!c) throw FixtureError("index names a column the table does not have");
    // A set bit means the column has a value. A column numbered past the row's own count has no
    // bit and reads as absent.
    const bool present = c->number < rowColumns &&
                         ((u8(maskAt + c->number / 8) >> (c->number % 8)) & 1);
    // The mask bit is the Boolean's value, so this must come before the null check; otherwise
    // false would read as null.
    if (c->type == mdb::ColumnType::Boolean) {
      values.emplace_back(present);
      continue;
    }
    if (!present) {
      values.emplace_back();
      continue;
    }
    std::vector<uint8_t> bytes;
    if (c->fixed()) {
      const size_t at = span.start + countSize + c->fixedOffset;
      if (at + c->length > maskAt) throw FixtureError("fixed column outside the row");
      bytes.assign(file_.begin() + at, file_.begin() + at + c->length);
    } else {
      // A value needs its own offset and the following one; a row that stores fewer variable
      // columns yields null for the rest.
      if (c->varIndex + 1u >= varOffsets.size()) {
        values.emplace_back();
        continue;
      }
      const size_t from = span.start + varOffsets[c->varIndex];
      const size_t to = span.start + varOffsets[c->varIndex + 1];
      if (from > to || to > maskAt) throw FixtureError("variable column outside the row");
      bytes.assign(file_.begin() + from, file_.begin() + to);
    }
    values.push_back(decodeValue(*c, bytes));
  }
  return values;
}

// Resolves a long value from its 12-byte header. The low 30 bits of the first word are the length
// and the top bit means the data follows inline: 0x80000005 is 5 bytes right after the header.
// Otherwise bytes 4 to 7 point at a row, which holds the whole value if 0x40000000 is set, or else
// the first piece of a chain.
std::vector<uint8_t> FixtureDatabase::longValue(const uint8_t* h, size_t size) const {
  if (size < 12) throw FixtureError("long value header too short");
  const uint32_t word = h[0] | h[1] << 8 | h[2] << 16 | uint32_t(h[3]) << 24;
  const size_t total = word & 0x3FFFFFFF;
  if (word & 0x80000000) {
    if (12 + total > size) throw FixtureError("inline long value cut short");
    return std::vector<uint8_t>(h + 12, h + 12 + total);
  }
  uint8_t row = h[4];
  uint32_t pageNo = h[5] | h[6] << 8 | uint32_t(h[7]) << 16;
  std::vector<uint8_t> out;
  const bool single = word & 0x40000000;
  for (int guard = 0; out.size() < total; ++guard) {
    if (guard > 10000) throw FixtureError("long value chain too long");
    // Overflow is not followed here, since the pieces are linked by their own pointers.
    const RowSpan span = rowSpan(pageNo, row, false);
    size_t from = span.start;
    if (!single) {
      if (span.end - span.start < 4) throw FixtureError("long value link too short");
      // Each chained piece starts with a link to the next one, a row byte and a 3-byte page; page
      // 0 ends the chain. The link is removed so that it does not end up in the value.
      row = file_[from];
      pageNo = file_[from + 1] | file_[from + 2] << 8 | uint32_t(file_[from + 3]) << 16;
      from += 4;
    }
    out.insert(out.end(), file_.begin() + from, file_.begin() + span.end);
    if (single || pageNo == 0) break;
  }
  // Too little data is an error, while surplus bytes in the last piece are cut off.
  if (out.size() < total) throw FixtureError("long value shorter than its header says");
  out.resize(total);
  return out;
}

std::string FixtureDatabase::decodeText(const ColumnDef& c, const std::vector<uint8_t>& b) const {
  if (jet3_) {
    // Code page 0 is read as 1252. Any other is refused, because decoding it with the wrong table
    // would give wrong text without an error.
    if (c.codePage != 0 && c.codePage != 1252)
      throw FixtureError("code page " + std::to_string(c.codePage) + " not handled here");
    return mdb::keys::utf16ToUtf8(decodeCp1252(b));
  }
  if (b.size() >= 2 && b[0] == 0xFF && b[1] == 0xFE)
    return mdb::keys::utf16ToUtf8(decodeCompressed(b.data(), b.size()));
  return mdb::keys::utf16ToUtf8(decodeUcs2(b.data(), b.size()));
}

mdb::Value FixtureDatabase::decodeValue(const ColumnDef& c, const std::vector<uint8_t>& b) const {
  // Reads n little-endian bytes: 34 12 gives 0x1234. The casts below then restore the sign, so an
  // Integer stored as FF FF is -1.
  auto le = [&](size_t n) {
    if (b.size() < n) throw FixtureError("value shorter than its type");
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v |= uint64_t(b[i]) << (8 * i);
    return v;
  };
  using mdb::ColumnType;
  switch (c.type) {
    case ColumnType::Byte: return static_cast<uint8_t>(le(1));
    case ColumnType::Integer: return static_cast<int16_t>(le(2));
    case ColumnType::Long: return static_cast<int32_t>(le(4));
    case ColumnType::Currency: return mdb::Currency{static_cast<int64_t>(le(8))};
    case ColumnType::Single: return std::bit_cast<float>(static_cast<uint32_t>(le(4)));
    case ColumnType::Double: return std::bit_cast<double>(le(8));
    case ColumnType::DateTime: return mdb::DateTime{std::bit_cast<double>(le(8))};
    case ColumnType::Text: return decodeText(c, b);
    // A Memo's row bytes are a long value header, so the text has to be fetched before it can be
    // decoded; Text is stored in the row directly.
    case ColumnType::Memo: return decodeText(c, longValue(b.data(), b.size()));
    case ColumnType::Binary:
    case ColumnType::Unknown11: return mdb::Bytes(b);
    case ColumnType::Ole: return longValue(b.data(), b.size());
    case ColumnType::Guid: {
      if (b.size() < 16) throw FixtureError("GUID shorter than 16 bytes");
      mdb::Guid g;
      std::copy(b.begin(), b.begin() + 16, g.bytes.begin());
      return g;
    }
    // Byte 0 holds the sign, and the 16 bytes after it the magnitude as an integer. Precision and
    // scale come from the column, not the value: a last word of 39 30 00 00 is 12345, which with
    // scale 2 stands for 123.45.
    case ColumnType::Numeric: {
      if (b.size() < 17) throw FixtureError("Numeric shorter than 17 bytes");
      mdb::Numeric n;
      n.negative = (b[0] & 0x80) != 0;
      // Four little-endian 32-bit words, most significant word first.
      for (int w = 0; w < 4; ++w) {
        uint32_t word = b[1 + 4 * w] | b[2 + 4 * w] << 8 | b[3 + 4 * w] << 16 |
                        uint32_t(b[4 + 4 * w]) << 24;
        n.magnitude = n.magnitude << 32 | word;
      }
      n.precision = c.precision;
      n.scale = c.scale;
      return n;
    }
    // Falls to the throw below, because rowValues answers Boolean columns from the null mask and
    // does not come here for them.
    case ColumnType::Boolean: break;
  }
  throw FixtureError("column type " + std::to_string(int(c.type)) + " not handled here");
}

std::vector<LeafEntry> FixtureDatabase::leafEntries(const RealIndex& index) const {
  std::vector<LeafEntry> out;
  if (index.rootPage == 0) return out;
  // One flag per whole page in the file, shared by the entire walk, so that a damaged tree cannot
  // send it round in circles.
  std::vector<bool> seen(file_.size() / pageSize_, false);
  collectLeaves(index.rootPage, out, seen, false);
  return out;
}

// Appends the leaf entries below a page in stored order by descending depth first. A set bit b in
// the entry mask means an entry ends b bytes into the entry area: bits 9 and 18 give entries at
// bytes 0-8 and 9-17. page() runs before the seen lookup and so keeps that index in range.
void FixtureDatabase::collectLeaves(uint32_t pageNo, std::vector<LeafEntry>& out,
                                    std::vector<bool>& seen, bool underNode) const {
  const uint8_t* p = page(pageNo);
  if (seen[pageNo]) throw FixtureError("index page visited twice");
  seen[pageNo] = true;
  const bool leaf = p[0] == 0x04;
  if (!leaf && p[0] != 0x03) throw FixtureError("not an index page");
  const size_t maskAt = jet3_ ? 22 : 27;
  const size_t maskBytes = jet3_ ? 226 : 453;
  const size_t entriesAt = jet3_ ? 248 : 480;
  const size_t prefixLength = jet3_ ? p[20] : (p[24] | p[25] << 8);
  const uint32_t tail = p[jet3_ ? 16 : 20] | p[jet3_ ? 17 : 21] << 8 |
                        p[jet3_ ? 18 : 22] << 16 | uint32_t(p[jet3_ ? 19 : 23]) << 24;
  // A leaf entry ends in a 4-byte row pointer; a node entry adds a 4-byte child page after it.
  const size_t pointerSize = leaf ? 4 : 8;

  std::vector<uint8_t> first;
  size_t start = 0;
  for (size_t bit = 0; bit < maskBytes * 8; ++bit) {
    if (!((p[maskAt + bit / 8] >> (bit % 8)) & 1)) continue;
    // The mask has 8 more bits than the entry area has bytes, 1808 against 1800 in Jet 3 and 3624
    // against 3616 in Jet 4, so its last bits could point outside the page.
    if (entriesAt + bit > pageSize_) throw FixtureError("entry mask past the page end");
    std::vector<uint8_t> entry;
    // The first entry is stored whole, and later ones omit the prefix they share with it. With a
    // prefix length of 3 and a first entry starting 7F 60 61, a stored 70 is restored to 7F 60 61
    // 70.
    const bool restored = !first.empty() && prefixLength > 0;
    if (restored) entry.assign(first.begin(), first.begin() + prefixLength);
    entry.insert(entry.end(), p + entriesAt + start, p + entriesAt + bit);
    if (first.empty()) {
      if (entry.size() < prefixLength) throw FixtureError("first entry shorter than the prefix");
      first = entry;
    }
    start = bit;
    if (entry.size() < pointerSize) throw FixtureError("index entry shorter than its pointers");
    const size_t keyEnd = entry.size() - pointerSize;
    if (leaf) {
      LeafEntry e;
      e.key.assign(entry.begin(), entry.begin() + keyEnd);
      e.dataPage = entry[keyEnd] << 16 | entry[keyEnd + 1] << 8 | entry[keyEnd + 2];
      e.dataRow = entry[keyEnd + 3];
      e.leafPage = pageNo;
      e.prefixRestored = restored;
      e.underNode = underNode;
      out.push_back(std::move(e));
    } else {
      // Pointers inside entries are big-endian, unlike the tail and the other page fields.
      const uint32_t child = uint32_t(entry[keyEnd + 4]) << 24 | entry[keyEnd + 5] << 16 |
                             entry[keyEnd + 6] << 8 | entry[keyEnd + 7];
      collectLeaves(child, out, seen, true);
    }
  }
  // The tail names the last child, which has no entry of its own. Visiting it after the others
  // keeps the leaves in key order.
  if (!leaf && tail != 0) collectLeaves(tail, out, seen, true);
}

}  // namespace mdb_keys_test
