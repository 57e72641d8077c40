/*
 * Decodes a table definition into a TableLayout and writes its two counters back. readTableLayout
 * joins the chain of definition pages into one stream, then walks it from front to back with a
 * bounds-checked cursor, because the variable sections can be found only by passing those before
 * them. The result is a copy: later changes to it reach the file only through storeTableCounters,
 * and only for the row count and last AutoNumber.
 */
#include "mdb/write/table_layout.h"
#include "mdb/names.h"

#include <algorithm>
#include <set>

#include "mdb/internal/text_codec.h"

namespace mdb::write {

namespace {

// Bounds-checked cursor over the concatenated definition.
struct Cursor {
  const std::vector<uint8_t>& b;
  size_t pos;
  bool ok = true;
  // Tests that n bytes remain without moving pos. A failure sticks, and it also catches a pos that
  // an unchecked skip has already carried past the end.
  bool need(size_t n) {
    if (pos + n > b.size()) ok = false;
    return ok;
  }
};

}  // namespace

// The pointer refers into columns, so it is good only while that vector is unchanged. Null means
// no such column.
const ColumnLayout* TableLayout::column(std::string_view name) const {
  for (const auto& c : columns)
    if (sameName(c.name, name)) return &c;
  return nullptr;
}

// Null when the definition lists no maps for the column, as when the stream ends before the list.
const LongValueMaps* TableLayout::mapsFor(uint16_t columnNumber) const {
  for (const auto& m : longValueMaps)
    if (m.column == columnNumber) return &m;
  return nullptr;
}

// Takes the furthest end and not the sum of lengths, so gaps count: a 4-byte column at 0 and an
// 8-byte one at 8 give 16. Booleans are skipped because they live in the null mask. Without fixed
// columns the result is 0.
uint32_t TableLayout::fixedAreaSize() const {
  uint32_t end = 0;
  for (const auto& c : columns)
    if (c.isFixed() && !c.isBoolean()) end = std::max<uint32_t>(end, c.fixedOffset + c.length);
  return end;
}

Result<TableLayout> readTableLayout(PageTransaction& pages, uint32_t tdefPage, uint16_t codePage) {
  const JetFormat& L = pages.layout();
  const std::string& file = pages.file().name();
  auto corrupt = [&](const std::string& why) {
    return Status::error(ErrorCode::Corrupt,
                         file + ": table definition at page " + std::to_string(tdefPage) + ": " + why);
  };
  TableLayout t;
  t.tdefPage = tdefPage;
  std::vector<uint8_t> stream;
  std::set<uint32_t> seen;
  uint32_t page = tdefPage;
  while (page != 0) {
    // A page number met twice would keep this loop running forever.
    if (!seen.insert(page).second) return corrupt("its page chain loops");
    auto bytes = pages.read(page);
    if (!bytes) return bytes.status();
    const auto& p = **bytes;
    if (p[0] != 0x02) return corrupt("page " + std::to_string(page) + " is not a table definition page");
    // The first page is kept whole so that the layout's offsets, counted from the page start, work
    // on the stream. Continuations lose their 8-byte header: with 4096-byte pages, stream byte
    // 4096 is byte 8 of the second page.
    if (stream.empty()) stream.insert(stream.end(), p.begin(), p.end());
    else stream.insert(stream.end(), p.begin() + 8, p.end());
    t.pages.push_back(page);
    page = get32(&p[4]);
  }
  const uint8_t* s = stream.data();
  // The header fields below are read without the cursor, so this length check must come first. It
  // also catches a tdefPage of 0, which leaves the stream empty.
  if (stream.size() < L.tdefVariablePartStart) return corrupt("too short");
  t.rowCount = get32(s + L.tdefRowCountOffset);
  t.lastAutoNumber = get32(s + L.tdefAutoNumberOffset);
  t.tableType = s[L.tdefTableTypeOffset];
  t.maxColumns = get16(s + L.tdefMaxColumnsOffset);
  t.varColumns = get16(s + L.tdefVarColumnsOffset);
  uint16_t columnCount = get16(s + L.tdefColumnCountOffset);
  t.logicalIndexes = get32(s + L.tdefLogicalIndexCountOffset);
  t.realIndexes = get32(s + L.tdefRealIndexCountOffset);
  t.ownedMap = RowPointer::fromStored(get32(s + L.tdefOwnedPagesMapOffset));
  t.freeMap = RowPointer::fromStored(get32(s + L.tdefFreeSpaceMapOffset));
  // Limits the counts before they are multiplied into stream positions.
  if (t.realIndexes > 1000 || t.logicalIndexes > 1000) return corrupt("implausible index count");

  // Descriptors start after one statistics block for each real index.
  Cursor c{stream, L.tdefVariablePartStart + size_t{t.realIndexes} * L.tdefRealIndexStatsSize};
  for (uint16_t i = 0; i < columnCount; ++i) {
    if (!c.need(L.columnDescriptorSize)) return corrupt("column descriptors run past its end");
    const uint8_t* d = s + c.pos;
    ColumnLayout col;
    col.type = d[L.colTypeOffset];
    col.number = get16(d + L.colNumberOffset);
    col.varIndex = get16(d + L.colVarIndexOffset);
    col.sortOrder = get16(d + L.colSortOrderOffset);
    if (L.isJet4()) {
      // Read for all Jet 4 columns alike; precision and scale mean something only for Numeric,
      // which in turn has no sort order of its own.
      col.precision = d[L.colPrecisionOffset];
      col.scale = d[L.colScaleOffset];
      col.sortVersion = d[L.colSortVersionOffset];
      col.extraFlags = d[L.colExtraFlagsOffset];
    } else {
      col.codePage = get16(d + L.colCodePageOffset);
    }
    col.flags = d[L.colFlagsOffset];
    col.fixedOffset = get16(d + L.colFixedOffsetOffset);
    col.length = get16(d + L.colLengthOffset);
    t.columns.push_back(col);
    c.pos += L.columnDescriptorSize;
  }
  // Names are stored in descriptor order, so they must be attached before the sort below.
  for (auto& col : t.columns) {
    size_t len;
    if (L.isJet4()) {
      if (!c.need(2)) return corrupt("column names run past its end");
      len = get16(s + c.pos);
      c.pos += 2;
    } else {
      if (!c.need(1)) return corrupt("column names run past its end");
      len = s[c.pos];
      c.pos += 1;
    }
    if (!c.need(len)) return corrupt("column names run past its end");
    if (L.isJet4()) {
      col.name.clear();
      internal::decodeJet4Text({s + c.pos, len}, col.name);
    } else {
      auto name = internal::decodeCodePage({s + c.pos, len}, codePage);
      if (!name) return corrupt("a column name does not decode");
      col.name = *name;
    }
    c.pos += len;
  }
  // Sorted by number, but numbers may have gaps, so a column's position here need not equal its
  // number.
  std::sort(t.columns.begin(), t.columns.end(), [](const auto& a, const auto& b) { return a.number < b.number; });
  for (const auto& col : t.columns) {
    if (col.number >= t.maxColumns) return corrupt("column " + col.name + " has a number past the column count");
    // Booleans are exempt because their value is in the null mask and needs no variable slot.
    if (!col.isFixed() && !col.isBoolean() && col.varIndex >= t.varColumns)
      return corrupt("column " + col.name + " has a variable slot past the variable column count");
  }

  for (uint32_t i = 0; i < t.realIndexes; ++i) {
    if (!c.need(L.realIndexBlockSize)) return corrupt("index blocks run past its end");
    const uint8_t* b = s + c.pos + L.realIndexColumnsOffset;
    RealIndexLayout ri;
    // Unused slots hold 0xFFFF and are skipped, so columns has only the real key columns, in key
    // order.
    for (int k = 0; k < 10; ++k) {
      uint16_t number = get16(b + 3 * k);
      if (number != 0xFFFF) ri.columns.emplace_back(number, (b[3 * k + 2] & 0x01) != 0);
    }
    ri.usageMap = RowPointer::fromStored(get32(s + c.pos + L.realIndexUsageMapOffset));
    ri.rootPage = get32(s + c.pos + L.realIndexRootPageOffset);
    ri.flags = s[c.pos + L.realIndexFlagsOffset];
    // An offset into the stream equals one into the first page, which was copied whole: index 2
    // lies two statistics blocks after the variable part starts.
    ri.statsOffset = L.tdefVariablePartStart + size_t{i} * L.tdefRealIndexStatsSize;
    t.realIndexBlocks.push_back(ri);
    c.pos += L.realIndexBlockSize;
  }
  // Logical index blocks and names: walked so the long-value map list after them is found.
  c.pos += size_t{t.logicalIndexes} * L.logicalIndexBlockSize;
  // The block skip just above is not checked itself; the first need here fails if it went past the
  // end.
  for (uint32_t i = 0; i < t.logicalIndexes; ++i) {
    size_t len;
    if (L.isJet4()) {
      if (!c.need(2)) return corrupt("index names run past its end");
      len = get16(s + c.pos);
      c.pos += 2;
    } else {
      if (!c.need(1)) return corrupt("index names run past its end");
      len = s[c.pos];
      c.pos += 1;
    }
    if (!c.need(len)) return corrupt("index names run past its end");
    c.pos += len;
  }
  // Long-value column maps, terminated by 0xFFFF; older files may end before the list.
  while (c.pos + 2 <= stream.size()) {
    uint16_t colNumber = get16(s + c.pos);
    if (colNumber == 0xFFFF) break;
    if (!c.need(10)) return corrupt("long-value map list runs past its end");
    LongValueMaps m;
    m.column = colNumber;
    m.owned = RowPointer::fromStored(get32(s + c.pos + 2));
    m.free = RowPointer::fromStored(get32(s + c.pos + 6));
    t.longValueMaps.push_back(m);
    c.pos += 10;
  }
  return t;
}

// Patches two 4-byte fields on the first definition page and leaves its other bytes alone. The
// layout must come from the same table, since tdefPage decides which page is changed.
Status storeTableCounters(PageTransaction& pages, const TableLayout& table) {
  const JetFormat& L = pages.layout();
  auto page = pages.modify(table.tdefPage, PageRole::TableDefinition);
  if (!page) return page.status();
  put32((*page)->data() + L.tdefRowCountOffset, table.rowCount);
  put32((*page)->data() + L.tdefAutoNumberOffset, table.lastAutoNumber);
  return Status::ok();
}

}  // namespace mdb::write
