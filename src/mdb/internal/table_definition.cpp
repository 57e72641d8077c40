/*
 * Parses the definition pages of a table into a TableDefinition and answers lookups by column
 * number or name. The read joins the page chain into one stream, takes the counts from the header,
 * and walks the rest in stored order: index statistics, column descriptors, column names, physical
 * indexes, logical indexes, index names, long-value maps. Sections are found purely by what was
 * consumed before them, so each must be read or skipped at its exact size. Columns are sorted and
 * indexes resolved after the walk. Broken structure returns a corruption status, and an unknown
 * column type returns Unsupported.
 */
#include "mdb/internal/table_definition.h"

#include <algorithm>
#include <unordered_set>

#include "mdb/internal/little_endian.h"
#include "mdb/names.h"

namespace mdb::internal {

namespace {

// A forward reader over the joined definition stream; every read is checked and a failure
// remembers what was being read, so one message says where the definition broke.
class StreamReader {
 public:
  explicit StreamReader(ByteView v) : v_(v) {}
  size_t position() const { return pos_; }
  // Moves without a check; the next need() tells whether the new position is usable.
  void seek(size_t pos) { pos_ = pos; }
  bool need(size_t n) const { return v_.fits(pos_, n); }
  ByteView take(size_t n) {
    // The slice is dereferenced untested, so the caller must first have had need() succeed for
    // these bytes.
    ByteView out = *v_.slice(pos_, n);
    pos_ += n;
    return out;
  }

 private:
  ByteView v_;
  size_t pos_ = 0;
};

// An unknown code reads as Binary (its bytes kept) and is marked so the writer leaves the table alone.
ColumnType toColumnType(uint8_t t, bool& known) {
  auto facts = columnTypeOfCode(t);
  known = facts.has_value();
  // The Binary fallback does not reach a finished definition, because the read returns an error
  // when known is false.
  return known ? facts->type : ColumnType::Binary;
}

}  // namespace

// Searches by stored number, which can differ from the position in columns. The pointer refers
// into that vector and goes stale when the vector is changed; null means no such column.
const ColumnLayout* TableDefinition::columnByNumber(uint16_t number) const {
  for (const auto& c : columns)
    if (c.info.number == number) return &c;
  return nullptr;
}

const ColumnLayout* TableDefinition::column(std::string_view name) const {
  for (const auto& c : columns)
    if (sameName(c.info.name, name)) return &c;
  return nullptr;
}

// Null is an ordinary answer: the definition may end before its list of maps.
const LongValueColumnMaps* TableDefinition::mapsFor(uint16_t columnNumber) const {
  for (const auto& m : longValueMaps)
    if (m.columnNumber == columnNumber) return &m;
  return nullptr;
}

// Takes the furthest end and not the sum, so gaps between columns count: a column of length 4 at
// offset 0 and one of length 8 at offset 8 give 16. Booleans are left out because their value is
// the null-mask bit. The row's leading column count is not included, and without fixed columns the
// result is 0.
uint32_t TableDefinition::fixedAreaSize() const {
  uint32_t end = 0;
  for (const auto& c : columns)
    if (c.info.fixedLength && !c.isBoolean()) end = std::max<uint32_t>(end, c.fixedOffset + c.info.length);
  return end;
}

// Writes both counters at the offsets from which the read loads them. The buffer must be the first
// definition page, since continuation pages do not carry these fields, and must reach past both
// offsets.
void TableDefinition::storeCounters(const JetFormat& format, std::span<uint8_t> firstPage) const {
  put32(firstPage.data() + format.tdefRowCountOffset, rowCount);
  put32(firstPage.data() + format.tdefAutoNumberOffset, lastAutoNumber);
}

// jet3Text may be null; Jet 3 names are then copied as raw bytes without conversion.
Result<TableDefinition> TableDefinition::read(const PageChannel& channel, const CodePageText* jet3Text, uint32_t page,
                                              const std::string& tableName) {
  const JetFormat& f = channel.format();
  std::string where = "table " + tableName;
  TableDefinition t;
  t.name = tableName;
  t.firstPage = page;

  // Join the definition pages; the chain is followed at most once per page of the file.
  std::vector<uint8_t> stream;
  std::vector<uint8_t> buf;
  std::unordered_set<uint32_t> visited;
  uint32_t next = page;
  while (next != 0) {
    std::string here = where + ", definition page " + std::to_string(next);
    if (!channel.isValidPage(next)) return channel.corrupt(here, "page number past the end of the file");
    if (!visited.insert(next).second) return channel.corrupt(here, "definition pages form a cycle");
    MDB_TRY(channel.readPage(next, buf));
    if (buf[0] != kPageTableDefinition)
      return channel.corrupt(here, "expected a table definition page, found page type " + std::to_string(buf[0]));
    // Kept in chain order, so the first entry is firstPage.
    t.pages.push_back(next);
    // The first page goes in whole, which makes its header offsets valid as stream offsets. Later
    // pages lose their own header, so a section that crosses a page boundary becomes contiguous.
    if (stream.empty()) stream.insert(stream.end(), buf.begin(), buf.end());
    else stream.insert(stream.end(), buf.begin() + static_cast<long>(f.tdefContinuationDataStart), buf.end());
    next = ByteView(buf.data(), buf.size()).u32Unchecked(f.tdefNextPageOffset);
  }
  ByteView v(stream.data(), stream.size());
  std::string here = where + ", definition page " + std::to_string(page);

  // The stated length is used later to bound the list of long-value maps; the other sections are
  // checked against the joined bytes.
  t.length = v.u32Unchecked(f.tdefLengthOffset);
  t.rowCount = v.u32Unchecked(f.tdefRowCountOffset);
  t.lastAutoNumber = v.u32Unchecked(f.tdefAutoNumberOffset);
  t.tableType = v.u8Unchecked(f.tdefTableTypeOffset);
  t.maxColumns = v.u16Unchecked(f.tdefMaxColumnsOffset);
  t.varColumns = v.u16Unchecked(f.tdefVarColumnsOffset);
  t.columnCount = v.u16Unchecked(f.tdefColumnCountOffset);
  t.logicalIndexCount = v.u32Unchecked(f.tdefLogicalIndexCountOffset);
  t.realIndexCount = v.u32Unchecked(f.tdefRealIndexCountOffset);
  // The low byte is the row and the upper three are the page: 0x00000502 is page 5, row 2.
  t.ownedPages = RowPointer::fromStored(v.u32Unchecked(f.tdefOwnedPagesMapOffset));
  t.freeSpacePages = RowPointer::fromStored(v.u32Unchecked(f.tdefFreeSpaceMapOffset));

  // Counts are bounded by the bytes that would describe them; a huge count is a broken definition,
  // not a reason to allocate.
  if (size_t{t.columnCount} * f.columnDescriptorSize > stream.size() ||
      size_t{t.realIndexCount} * f.realIndexBlockSize > stream.size() ||
      size_t{t.logicalIndexCount} * f.logicalIndexBlockSize > stream.size())
    return channel.corrupt(here, "column or index counts larger than the definition");

  StreamReader r(v);
  r.seek(f.tdefVariablePartStart);
  auto truncated = [&](const char* what) {
    return channel.corrupt(here, std::string("definition ends inside the ") + what);
  };

  if (!r.need(size_t{t.realIndexCount} * f.tdefRealIndexStatsSize)) return truncated("index statistics");
  // The statistics are skipped, not parsed. Each physical index records below where its own block
  // starts.
  r.take(size_t{t.realIndexCount} * f.tdefRealIndexStatsSize);

  // One check covers all descriptors, so the loop can take them without testing each.
  if (!r.need(size_t{t.columnCount} * f.columnDescriptorSize)) return truncated("column descriptors");
  for (uint16_t i = 0; i < t.columnCount; ++i) {
    ByteView d = r.take(f.columnDescriptorSize);
    ColumnLayout c;
    bool known = false;
    uint8_t rawType = d.u8Unchecked(f.colTypeOffset);
    c.info.type = toColumnType(rawType, known);
    if (!known)
      return Status::error(ErrorCode::Unsupported, channel.fileName() + ": " + here + ": column " + std::to_string(i) +
                                                       " has unknown type " + std::to_string(rawType));
    c.info.number = d.u16Unchecked(f.colNumberOffset);
    c.varIndex = d.u16Unchecked(f.colVarIndexOffset);
    c.flags = d.u8Unchecked(f.colFlagsOffset);
    c.fixedOffset = d.u16Unchecked(f.colFixedOffsetOffset);
    c.info.length = d.u16Unchecked(f.colLengthOffset);
    c.info.fixedLength = c.flags & kColumnFixedLength;
    c.info.autoNumber = c.flags & kColumnAutoNumber;
    // The flag bit counts only together with the matching type; on any other type it is ignored
    // here. The hyperlink flag is treated the same way.
    c.info.autoGuid = c.info.type == ColumnType::Guid && (c.flags & kColumnAutoGuid);
    c.info.hyperlink = c.info.type == ColumnType::Memo && (c.flags & kColumnHyperlink);
    if (c.info.type == ColumnType::Numeric) {
      c.info.precision = d.u8Unchecked(f.colPrecisionOffset);
      c.info.scale = d.u8Unchecked(f.colScaleOffset);
    } else {
      c.info.sortOrder = d.u16Unchecked(f.colSortOrderOffset);
    }
    if (f.isJet4()) {
      c.extraFlags = d.u8Unchecked(f.colExtraFlagsOffset);
      c.info.compressedUnicode = c.extraFlags & kColumnCompressedUnicode;
      if (c.info.type != ColumnType::Numeric) c.info.sortVersion = d.u8Unchecked(f.colSortVersionOffset);
    } else {
      c.info.codePage = d.u16Unchecked(f.colCodePageOffset);
    }
    t.columns.push_back(std::move(c));
  }

  // The stored length counts bytes, not characters: "Id" as plain UCS-2 has length 4. False means
  // that the length or the name itself runs past the stream.
  auto readName = [&](std::string& out) -> bool {
    if (!r.need(f.nameLengthSize)) return false;
    ByteView lenBytes = r.take(f.nameLengthSize);
    size_t len = f.nameLengthSize == 1 ? lenBytes.u8Unchecked(0) : lenBytes.u16Unchecked(0);
    if (!r.need(len)) return false;
    ByteView name = r.take(len);
    out.clear();
    if (f.isJet4()) decodeJet4Text(name.span(), out);
    else if (jet3Text) jet3Text->decode(name.span(), out);
    else out.assign(reinterpret_cast<const char*>(name.data()), name.size());
    return true;
  };
  // Names carry no column number and belong to the descriptors by position, so the columns must
  // still be in stored order here.
  for (auto& c : t.columns)
    if (!readName(c.info.name)) return truncated("column names");

  for (uint32_t i = 0; i < t.realIndexCount; ++i) {
    if (!r.need(f.realIndexBlockSize)) return truncated("index definitions");
    ByteView b = r.take(f.realIndexBlockSize);
    RealIndex ri;
    // There are ten slots of three bytes, a column number and then a flag byte: slot 2 has its
    // number at +6 and its flags at +8. An unused slot is passed over without ending the loop, so
    // used slots may follow it.
    for (int k = 0; k < 10; ++k) {
      uint16_t col = b.u16Unchecked(f.realIndexColumnsOffset + size_t(k) * 3);
      uint8_t flags = b.u8Unchecked(f.realIndexColumnsOffset + size_t(k) * 3 + 2);
      if (col == 0xFFFF) continue;
      ri.columns.push_back({col, (flags & 0x01) != 0});
    }
    ri.usageMap = RowPointer::fromStored(b.u32Unchecked(f.realIndexUsageMapOffset));
    ri.rootPage = b.u32Unchecked(f.realIndexRootPageOffset);
    ri.flags = b.u8Unchecked(f.realIndexFlagsOffset);
    // An offset into the joined stream, not into a page. Index 2 starts two statistics blocks
    // after the variable part's start.
    ri.statsOffset = f.tdefVariablePartStart + size_t{i} * f.tdefRealIndexStatsSize;
    t.realIndexes.push_back(std::move(ri));
  }
  for (uint32_t i = 0; i < t.logicalIndexCount; ++i) {
    if (!r.need(f.logicalIndexBlockSize)) return truncated("index names");
    ByteView b = r.take(f.logicalIndexBlockSize);
    LogicalIndex li;
    li.number = b.u32Unchecked(f.logicalIndexNumberOffset);
    li.realIndex = b.u32Unchecked(f.logicalIndexRealNumberOffset);
    li.relatedTablePage = b.u32Unchecked(f.logicalIndexRelatedTableOffset);
    li.relatedRole = b.u8Unchecked(f.logicalIndexRelatedRoleOffset);
    // The cast keeps negative values: stored 0xFFFFFFFF reads as -1.
    li.relatedIndex = static_cast<int32_t>(b.u32Unchecked(f.logicalIndexRelatedIndexOffset));
    li.cascadeUpdates = b.u8Unchecked(f.logicalIndexCascadeUpdatesOffset);
    li.cascadeDeletes = b.u8Unchecked(f.logicalIndexCascadeDeletesOffset);
    li.type = b.u8Unchecked(f.logicalIndexTypeOffset);
    t.logicalIndexes.push_back(std::move(li));
  }
  // The names follow after all the logical blocks, hence a second pass in the same order.
  for (auto& li : t.logicalIndexes)
    if (!readName(li.name)) return truncated("index names");

  // The long-value column maps: (column, owned map, free map) until column 0xFFFF. Older files may
  // end the definition before the list; its absence is not an error.
  // The list ends with column 0xFFFF, and never past the definition's stated length.
  size_t end = std::min<size_t>(stream.size(), t.length);
  while (r.position() + 2 <= end && r.need(2)) {
    ByteView colBytes = r.take(2);
    uint16_t col = colBytes.u16Unchecked(0);
    if (col == 0xFFFF) break;
    // An entry cut off after its column number ends the list quietly and is dropped; the maps
    // already read are kept.
    if (r.position() + 8 > end || !r.need(8)) break;
    ByteView m = r.take(8);
    t.longValueMaps.push_back(
        {col, RowPointer::fromStored(m.u32Unchecked(0)), RowPointer::fromStored(m.u32Unchecked(4))});
    // Checked after the entry is added, so as many maps as columns are accepted and one more is an
    // error.
    if (t.longValueMaps.size() > t.columnCount) return channel.corrupt(here, "more long-value maps than columns");
  }

  // Must come after the names are read. Sorting also puts equal numbers side by side, which is
  // what lets the next loop find duplicates by comparing neighbours.
  std::stable_sort(t.columns.begin(), t.columns.end(),
                   [](const ColumnLayout& a, const ColumnLayout& b) { return a.info.number < b.info.number; });
  for (size_t i = 1; i < t.columns.size(); ++i)
    if (t.columns[i].info.number == t.columns[i - 1].info.number)
      return channel.corrupt(here, "two columns share number " + std::to_string(t.columns[i].info.number));
  // A row has a null-mask bit per column number and an offset slot per variable column; a
  // definition that puts a column outside them describes rows no one can write.
  for (const auto& c : t.columns) {
    // The bound is maxColumns and not the number of descriptors, so gaps are accepted: with
    // maxColumns 5, the numbers 0, 1 and 4 are valid and 5 is not.
    if (c.info.number >= t.maxColumns)
      return channel.corrupt(here, "column " + c.info.name + " has a number past the column count");
    // Fixed-length and Boolean columns use no variable slot, so their varIndex is not checked.
    if (!c.info.fixedLength && !c.isBoolean() && c.varIndex >= t.varColumns)
      return channel.corrupt(here, "column " + c.info.name + " has a variable slot past the variable column count");
  }

  for (const auto& li : t.logicalIndexes) {
    IndexInfo info;
    info.name = li.name;
    info.realIndex = li.realIndex;
    // Types other than 1 and 2 leave both flags false, which describes an ordinary index.
    info.primaryKey = li.type == 1;
    info.foreignKey = li.type == 2;
    if (li.realIndex >= t.realIndexes.size())
      return channel.corrupt(here, "index " + li.name + " names physical index " + std::to_string(li.realIndex) +
                                       " of " + std::to_string(t.realIndexes.size()));
    // The range check above must come first. Several logical indexes may name the same physical
    // one, and each then gets its own copy of the root page, flags and columns.
    const RealIndex& ri = t.realIndexes[li.realIndex];
    info.rootPage = ri.rootPage;
    // The flags are independent bits: 0x09 means unique and required, with nulls not ignored.
    info.unique = ri.flags & 0x01;
    info.ignoreNulls = ri.flags & 0x02;
    info.required = ri.flags & 0x08;
    for (const auto& ic : ri.columns) {
      const ColumnLayout* col = t.columnByNumber(ic.number);
      // An index column without a matching definition is not an error; it is listed by number, for
      // example "#7".
      info.columns.push_back({col ? col->info.name : "#" + std::to_string(ic.number), ic.ascending});
    }
    t.indexes.push_back(std::move(info));
  }
  return t;
}

}  // namespace mdb::internal
