/*
 * Assembles a whole database image in memory, one 4096-byte page at a time. The rows are encoded
 * and packed into data pages first, because the number of those pages sets the image size and the
 * range marked in the usage bitmap. The fixed pages are then copied to page numbers that other
 * pages repeat: catalog ids, page owners and usage map pointers all name them, so moving a page
 * means changing each place that refers to it. Column descriptors and row bytes are also written
 * separately and must agree on order and offsets.
 */
#include "synthetic_database.h"

#include <cstring>
#include <string>

#include "mdb/database_creator.h"

namespace bench {

namespace {

constexpr uint32_t kPage = 4096;

// The Jet 4 offsets this image needs (the engine's format class names the same ones): the
// image is a hand-made fixture, built byte by byte so that a benchmark of millions of rows takes
// no time to make; the engine reading it is what the benchmark measures.
struct Jet4Offsets {
  size_t dataPageFreeSpaceOffset = 2;
  size_t dataPageOwnerOffset = 4;
  size_t dataPageRowCountOffset = 12;
  size_t dataPageRowTableOffset = 14;
  size_t tdefLengthOffset = 8;
  size_t tdefRowCountOffset = 16;
  size_t tdefTableTypeOffset = 40;
  size_t tdefMaxColumnsOffset = 41;
  size_t tdefVarColumnsOffset = 43;
  size_t tdefColumnCountOffset = 45;
  size_t tdefOwnedPagesMapOffset = 55;
  size_t tdefFreeSpaceMapOffset = 59;
  size_t tdefVariablePartStart = 63;
  size_t columnDescriptorSize = 25;
  size_t colTypeOffset = 0;
  size_t colNumberOffset = 5;
  size_t colVarIndexOffset = 7;
  size_t colSortOrderOffset = 11;
  size_t colFlagsOffset = 15;
  size_t colExtraFlagsOffset = 16;
  size_t colFixedOffsetOffset = 21;
  size_t colLengthOffset = 23;
};
constexpr Jet4Offsets kJet4;
constexpr uint8_t kPageData = 0x01;
constexpr uint8_t kPageTableDefinition = 0x02;
constexpr uint8_t kPageUsageMap = 0x05;

// Writes the low byte first: 0x0302 at offset 10 puts 0x02 in byte 10 and 0x03 in byte 11. Both
// bytes must already exist, since indexing does not grow the vector.
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void append16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void append32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Text becomes an FF FE mark followed by one byte per character, so "late bus" takes 10 bytes. The
// input must be ASCII for a byte to equal a character.
std::vector<uint8_t> compressed(const std::string& ascii) {
  // Built in one go: growing a two-byte vector trips gcc 12's -Warray-bounds in the copy.
  const std::string marked = "\xFF\xFE" + ascii;
  return std::vector<uint8_t>(marked.begin(), marked.end());
}

// fixedOffset counts from the start of the fixed area, which begins after the row's two-byte
// column count. varIndex is the position in the list of variable values given to row(). Whichever
// of the two does not apply is left at 0.
struct Column {
  uint8_t type;
  uint16_t number;
  uint16_t varIndex;
  uint16_t fixedOffset;
  uint16_t length;
  bool fixed;
  std::string name;
};

// Each map argument packs a page number above a one-byte row number, so 3 << 8 | 2 means row 2 of
// page 3. Everything must fit in a single page, as no continuation page is produced.
std::vector<uint8_t> tableDefinition(const std::vector<Column>& columns, uint32_t rows, uint32_t ownedMap,
                                     uint32_t freeMap, uint8_t tableType) {
  const Jet4Offsets& f = kJet4;
  std::vector<uint8_t> p(kPage, 0);
  p[0] = kPageTableDefinition;
  p[1] = 1;
  put32(p, 12, 1625);
  put32(p, f.tdefRowCountOffset, rows);
  p[f.tdefTableTypeOffset] = tableType;
  uint16_t var = 0;
  for (const auto& c : columns) var += c.fixed ? 0 : 1;
  put16(p, f.tdefMaxColumnsOffset, static_cast<uint16_t>(columns.size()));
  put16(p, f.tdefVarColumnsOffset, var);
  put16(p, f.tdefColumnCountOffset, static_cast<uint16_t>(columns.size()));
  put32(p, f.tdefOwnedPagesMapOffset, ownedMap);
  put32(p, f.tdefFreeSpaceMapOffset, freeMap);
  size_t pos = f.tdefVariablePartStart;
  for (const auto& c : columns) {
    p[pos + f.colTypeOffset] = c.type;
    put32(p, pos + 1, 1625);
    put16(p, pos + f.colNumberOffset, c.number);
    put16(p, pos + f.colVarIndexOffset, c.varIndex);
    put16(p, pos + f.colSortOrderOffset, 1033);
    p[pos + f.colFlagsOffset] = static_cast<uint8_t>(0x02 | (c.fixed ? 0x01 : 0));
    p[pos + f.colExtraFlagsOffset] = c.type == 0x0A ? 0x01 : 0;
    put16(p, pos + f.colFixedOffsetOffset, c.fixedOffset);
    put16(p, pos + f.colLengthOffset, c.length);
    pos += f.columnDescriptorSize;
  }
  // Names come after all the descriptors and in the same order. The length counts bytes, not
  // characters: "Id" is written as 4, then 49 00 64 00. This widening assumes ASCII names.
  for (const auto& c : columns) {
    put16(p, pos, static_cast<uint16_t>(c.name.size() * 2));
    pos += 2;
    for (char ch : c.name) {
      p[pos++] = static_cast<uint8_t>(ch);
      p[pos++] = 0;
    }
  }
  put16(p, pos, 0xFFFF);
  pos += 2;
  // The length is known once the names are written. For the nine-column table, 63 + 9 * 25 = 288,
  // the names add 9 * 2 + 64 * 2 = 146 and the end mark 2, giving 436.
  put32(p, f.tdefLengthOffset, static_cast<uint32_t>(pos));
  return p;
}

// Packs rows into data pages of the given owner; returns the pages.
std::vector<std::vector<uint8_t>> dataPages(const std::vector<std::vector<uint8_t>>& rows, uint32_t owner) {
  const Jet4Offsets& f = kJet4;
  std::vector<std::vector<uint8_t>> pages;
  std::vector<uint8_t> page;
  uint16_t count = 0;
  // Rows fill the page from its end downward while the row table grows upward; low is where the
  // lowest row so far begins.
  size_t low = kPage;
  auto start = [&] {
    page.assign(kPage, 0);
    page[0] = kPageData;
    page[1] = 1;
    put32(page, f.dataPageOwnerOffset, owner);
    count = 0;
    low = kPage;
  };
  auto finish = [&] {
    put16(page, f.dataPageRowCountOffset, count);
    put16(page, f.dataPageFreeSpaceOffset, static_cast<uint16_t>(low - (f.dataPageRowTableOffset + 2 * count)));
    pages.push_back(page);
  };
  start();
  for (const auto& r : rows) {
    // A row needs its own bytes plus a two-byte table entry. With 76-byte rows, 52 fit: low is
    // then 144, and 144 - 76 = 68 is below 14 + 2 * 53 = 120, so a new page starts. The cap of 255
    // keeps row numbers within the single byte a map pointer gives them.
    if (low - r.size() < f.dataPageRowTableOffset + 2 * (count + 1) || count == 255) {
      finish();
      start();
    }
    low -= r.size();
    std::memcpy(page.data() + low, r.data(), r.size());
    put16(page, f.dataPageRowTableOffset + 2 * count, static_cast<uint16_t>(low));
    ++count;
  }
  // Closes the page still being filled. An empty row list therefore yields one page with a count
  // of 0.
  finish();
  return pages;
}

// A Jet 4 row: column count, fixed area, variable data, EOD, offsets (last first), var count, mask.
std::vector<uint8_t> row(uint16_t columnCount, const std::vector<uint8_t>& fixedArea,
                         const std::vector<std::vector<uint8_t>>& vars, uint32_t nullMask) {
  std::vector<uint8_t> r;
  append16(r, columnCount);
  r.insert(r.end(), fixedArea.begin(), fixedArea.end());
  std::vector<uint16_t> offsets;
  for (const auto& v : vars) {
    // Offsets count from the start of the row, column count included: a 16-byte fixed area puts
    // the first text at 18.
    offsets.push_back(static_cast<uint16_t>(r.size()));
    r.insert(r.end(), v.begin(), v.end());
  }
  if (!vars.empty()) {
    append16(r, static_cast<uint16_t>(r.size()));  // EOD
    for (size_t k = vars.size(); k-- > 0;) append16(r, offsets[k]);
    append16(r, static_cast<uint16_t>(vars.size()));
  }
  // Nine columns need (9 + 7) / 8 = 2 bytes, so 0x1FF is written as FF 01. Callers set a bit for
  // each column because these rows hold no nulls.
  for (uint16_t i = 0; i < (columnCount + 7) / 8; ++i) r.push_back(static_cast<uint8_t>(nullMask >> (8 * i)));
  return r;
}

// The append order must match the offsets in catalogColumns: Id at 0, ParentId at 4, Type at 8,
// Flags at 10.
std::vector<uint8_t> catalogRow(int32_t id, int32_t parent, const std::string& name, int16_t type, int32_t flags) {
  std::vector<uint8_t> fixed;
  append32(fixed, static_cast<uint32_t>(id));
  append32(fixed, static_cast<uint32_t>(parent));
  append16(fixed, static_cast<uint16_t>(type));
  append32(fixed, static_cast<uint32_t>(flags));
  return row(5, fixed, {compressed(name)}, 0x1F);
}

}  // namespace

std::vector<uint8_t> makeSyntheticDatabase(const SyntheticShape& shape) {
  // Fixed pages: 0 header, 1 global map, 2 catalog definition, 3 usage maps, 4 catalog rows,
  // 5 table definition, 6 bitmap page of the table's reference map, 7.. the table's rows.
  std::vector<std::vector<uint8_t>> rows;
  rows.reserve(size_t{shape.employees} * shape.rowsPerEmployee);
  // With k in the outer loop, one employee's rows lie shape.employees rows apart instead of side
  // by side.
  for (uint32_t k = 0; k < shape.rowsPerEmployee; ++k) {
    for (uint32_t e = 1; e <= shape.employees; ++e) {
      std::vector<uint8_t> fixed;
      double serial = k + 1;
      uint64_t bits;
      std::memcpy(&bits, &serial, 8);
      append32(fixed, static_cast<uint32_t>(bits));
      append32(fixed, static_cast<uint32_t>(bits >> 32));
      // For k = 400 this gives day 11, month 2 and year 1441: months have 30 days and years 360.
      append16(fixed, static_cast<uint16_t>(k % 30 + 1));
      append16(fixed, static_cast<uint16_t>(k / 30 % 12 + 1));
      append16(fixed, static_cast<uint16_t>(1440 + k / 360));
      append16(fixed, static_cast<uint16_t>(k % 2 + 1));
      rows.push_back(row(9, fixed,
                         {compressed(std::to_string(e)), compressed("0:20 1900/01/01"), compressed("late bus"),
                          compressed("1445-1446")},
                         0x1FF));
    }
  }
  auto tablePages = dataPages(rows, 5);
  uint32_t firstDataPage = 7;
  // A shape without rows still gets one data page, so the smallest image has eight pages.
  uint32_t pageCount = firstDataPage + static_cast<uint32_t>(tablePages.size());

  std::vector<uint8_t> image(size_t{pageCount} * kPage, 0);
  auto place = [&](uint32_t n, const std::vector<uint8_t>& page) {
    std::memcpy(&image[size_t{n} * kPage], page.data(), kPage);
  };

  // The header a new Jet 4 database gets (code page 1252, General sort order), masked.
  place(0, mdb::write::newDatabaseHeader({true, 1252}));

  // An inline map is a zero type byte, a four-byte first page number and 64 bitmap bytes, enough
  // for 512 pages.
  std::vector<uint8_t> emptyInline = {0, 0, 0, 0, 0};
  emptyInline.resize(5 + 64, 0);
  place(1, dataPages({emptyInline}, 1).front());  // nothing free

  std::vector<Column> catalogColumns = {{0x04, 0, 0, 0, 4, true, "Id"},
                                        {0x04, 1, 0, 4, 4, true, "ParentId"},
                                        {0x03, 2, 0, 8, 2, true, "Type"},
                                        {0x04, 3, 0, 10, 4, true, "Flags"},
                                        {0x0A, 4, 0, 0, 510, false, "Name"}};
  // A table's id is the page number of its definition, here 2 and 5. The entries must fit in one
  // page, as a single catalog page is placed.
  std::vector<std::vector<uint8_t>> catalog = {catalogRow(0x0F000001, 0x0F000000, "Tables", 3, 0),
                                               catalogRow(2, 0x0F000001, "MSysObjects", 1, int32_t(0x80000000)),
                                               catalogRow(5, 0x0F000001, "em_takhir", 1, 0)};
  place(2, tableDefinition(catalogColumns, static_cast<uint32_t>(catalog.size()), 3u << 8 | 0, 3u << 8 | 1, 'S'));

  std::vector<uint8_t> catalogOwned = emptyInline;
  catalogOwned[5] = 1u << 4;  // page 4
  std::vector<uint8_t> tableOwned = {1};
  append32(tableOwned, 6);  // bitmap page 6 covers pages 0 .. 32735
  tableOwned.resize(1 + 4 * 17, 0);
  // The order is fixed by the pointers in the definitions: rows 0 and 1 serve the catalog, rows 2
  // and 3 the table.
  place(3, dataPages({catalogOwned, emptyInline, tableOwned, emptyInline}, 0).front());
  place(4, dataPages(catalog, 2).front());

  std::vector<Column> columns = {{0x0A, 0, 0, 0, 20, false, "numberh"},  {0x07, 1, 0, 0, 8, true, "mosalsal"},
                                 {0x03, 2, 0, 8, 2, true, "date1_d"},    {0x03, 3, 0, 10, 2, true, "date1_m"},
                                 {0x03, 4, 0, 12, 2, true, "date1_y"},   {0x03, 5, 0, 14, 2, true, "alnow"},
                                 {0x0A, 6, 1, 0, 100, false, "almodah"}, {0x0A, 7, 2, 0, 100, false, "alsabab"},
                                 {0x0A, 8, 3, 0, 40, false, "aamderasi"}};
  place(5, tableDefinition(columns, static_cast<uint32_t>(rows.size()), 3u << 8 | 2, 3u << 8 | 3, 'N'));

  std::vector<uint8_t> bitmap(kPage, 0);
  bitmap[0] = kPageUsageMap;
  bitmap[1] = 1;
  // Bits start after a four-byte prefix: page 7 sets 0x80 in byte 4, page 8 sets 0x01 in byte 5.
  // The other 4092 bytes hold 32736 bits, so pageCount must not exceed that.
  for (uint32_t p = firstDataPage; p < pageCount; ++p) bitmap[4 + p / 8] |= static_cast<uint8_t>(1u << (p % 8));
  place(6, bitmap);
  for (size_t i = 0; i < tablePages.size(); ++i) place(firstDataPage + static_cast<uint32_t>(i), tablePages[i]);
  return image;
}

}  // namespace bench
