/*
 * Turns a table request into three things inside the writer's open transaction: a definition page,
 * a page of empty usage maps, and a catalog row in MSysObjects. createTable checks the request,
 * works out where each column lives, allocates both pages, fills the map page and then has
 * buildDefinition serialise the definition. Column properties and the catalog row come last,
 * because the row's Id is the definition's page number. buildDefinition touches no pages and also
 * accepts indexes, although createTable passes none. No commit or rollback is issued here, so
 * pages taken before a failure stay part of the caller's transaction.
 */
#include "mdb/table_creator.h"

#include <chrono>
#include <cmath>
#include <set>

#include "mdb/column_sizes.h"
#include "mdb/internal/data_page.h"
#include "mdb/internal/text_codec.h"
#include "mdb/internal/usage_map.h"
#include "mdb/write/catalog_rows.h"
#include "mdb/write/database_writer_impl.h"
#include "mdb/write/property_blob.h"
#include "mdb/write/table_definition_stream.h"

namespace mdb::write {

using internal::DataPage;

namespace {

// The length a table definition records for a fixed column: its bytes in the row, and 1 for a
// Boolean (stored in the null mask; Access still records 1).
uint16_t fixedSize(ColumnType t) { return factsOf(t).definedLength; }

// A defined length of zero marks a variable-length type. Boolean counts as fixed because its
// recorded length is 1, even though it takes no bytes in the row.
bool isFixedType(ColumnType t) { return fixedSize(t) != 0; }

// Names compare as Access compares them for uniqueness here: ASCII letters without case.
std::u16string foldAscii(const std::string& utf8) {
  // Works on UTF-16 units so that the bytes of a multi-byte character are not folded one by one.
  // Units from 0x80 up are left alone, so names differing only in the case of an accented letter
  // count as different.
  std::u16string s = internal::utf8ToUtf16(utf8);
  for (auto& ch : s)
    if (ch < 0x80) ch = static_cast<char16_t>(std::tolower(ch));
  return s;
}

// Today as Access stores a Date/Time, to the second.
double nowAsAccessDate() {
  using namespace std::chrono;
  // system_clock counts from the Unix epoch in UTC, and no time zone offset is applied.
  double seconds = static_cast<double>(
      duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count());
  // Days are the whole part and the time of day is the fraction: noon on 2 January 1970 is 129600
  // seconds, which gives 1.5 + 25569 = 25570.5.
  return std::floor(seconds) / 86400.0 + 25569.0;  // 1970-01-01 is day 25569
}

Status invalid(const std::string& file, const std::string& table, const std::string& why) {
  return Status::error(ErrorCode::InvalidArgument, file + ": table " + table + ": " + why);
}

}  // namespace

// Writes a default value as expression text rather than as raw data, which is the form createTable
// stores in the DefaultValue property.
std::string defaultExpression(const Value& v) {
  if (auto s = std::get_if<std::string>(&v)) {
    // The string becomes a quoted literal with each inner quote doubled, so it cannot end the
    // literal early: say "hi" becomes "say ""hi""".
    std::string out = "\"";
    for (char c : *s) {
      out.push_back(c);
      if (c == '"') out.push_back('"');
    }
    return out + "\"";
  }
  if (auto b = std::get_if<bool>(&v)) return *b ? "Yes" : "No";
  if (auto d = std::get_if<double>(&v)) {
    char buf[64];
    // Seventeen significant digits are enough to read the same double back, at the price of forms
    // such as 0.10000000000000001 for 0.1.
    std::snprintf(buf, sizeof buf, "%.17g", *d);
    return buf;
  }
  return describeValue(v);
}

// Builds the stream by appending sections in a fixed order: header, index statistics, column
// descriptors, column names, real index blocks, logical index blocks, index names, long value maps
// and an end mark. The sections carry no offsets to one another, so a reader finds each one from
// the counts and sizes before it, and moving one breaks all that follow. The result is only as
// long as its content; the caller copies it into a page.
Result<std::vector<uint8_t>> buildDefinition(const JetFormat& L, const TableDefinition& table,
                                             const std::vector<IndexSpec>& indexes, uint16_t codePage) {
  // Header fields not set below stay zero.
  std::vector<uint8_t> t(L.tdefVariablePartStart, 0);
  t[0] = 0x02;
  t[1] = 0x01;
  if (!L.isJet4()) {
    t[2] = 'V';
    t[3] = 'C';
  } else {
    put32(&t[12], 1625);
    t[24] = 1;  // lets AutoNumber work, set in every Access file
  }
  t[L.tdefTableTypeOffset] = table.tableType ? table.tableType : 'N';
  put16(&t[L.tdefMaxColumnsOffset], table.maxColumns);
  put16(&t[L.tdefVarColumnsOffset], table.varColumns);
  put16(&t[L.tdefColumnCountOffset], static_cast<uint16_t>(table.columns.size()));
  put32(&t[L.tdefOwnedPagesMapOffset], table.ownedPages.stored());
  put32(&t[L.tdefFreeSpaceMapOffset], table.freeSpacePages.stored());
  // Both counts are the same because each spec yields one real index and one logical index over
  // it.
  put32(&t[L.tdefLogicalIndexCountOffset], static_cast<uint32_t>(indexes.size()));
  put32(&t[L.tdefRealIndexCountOffset], static_cast<uint32_t>(indexes.size()));
  // Statistics of each real index: no rows yet.
  t.resize(t.size() + indexes.size() * L.tdefRealIndexStatsSize, 0);
  for (const auto& c : table.columns) {
    std::vector<uint8_t> d(L.columnDescriptorSize, 0);
    d[L.colTypeOffset] = static_cast<uint8_t>(c.info.type);
    put16(&d[L.colNumberOffset], c.info.number);
    put16(&d[L.colVarIndexOffset], c.varIndex);
    put16(&d[L.colNumberAgainOffset], c.info.number);
    if (L.isJet4()) {
      put32(&d[1], 1625);
      // A Numeric column records its precision and scale in place of a sort order.
      if (c.info.type == ColumnType::Numeric) {
        d[L.colPrecisionOffset] = c.info.precision;
        d[L.colScaleOffset] = c.info.scale;
      } else {
        put16(&d[L.colSortOrderOffset], c.info.sortOrder);
        d[L.colSortVersionOffset] = c.info.sortVersion;
      }
      d[L.colExtraFlagsOffset] = c.extraFlags;
    } else {
      put16(&d[7], 1);
      put16(&d[L.colSortOrderOffset], c.info.sortOrder);
      put16(&d[L.colCodePageOffset], c.info.codePage);
    }
    d[L.colFlagsOffset] = c.flags;
    put16(&d[L.colFixedOffsetOffset], c.fixedOffset);
    put16(&d[L.colLengthOffset], c.info.length);
    t.insert(t.end(), d.begin(), d.end());
  }
  // Names follow only after the last descriptor and carry no column number, so both loops must
  // walk the columns in the same order.
  for (const auto& c : table.columns) {
    std::vector<uint8_t> name;
    if (L.isJet4()) {
      // Names are stored without compression, and the two-byte prefix counts bytes, not
      // characters: "Id" has a prefix of 4.
      name = internal::encodeJet4Text(internal::utf8ToUtf16(c.info.name), false);
      uint8_t len[2];
      put16(len, static_cast<uint16_t>(name.size()));
      t.insert(t.end(), len, len + 2);
    } else {
      // Jet 3 names are in the database's code page with a one-byte length. A name the page cannot
      // hold fails the whole definition.
      auto encoded = internal::encodeCodePage(c.info.name, codePage);
      if (!encoded)
        return Status::error(ErrorCode::InvalidArgument, "column " + c.info.name + ": " + encoded.status().message());
      name = *encoded;
      t.push_back(static_cast<uint8_t>(name.size()));
    }
    t.insert(t.end(), name.begin(), name.end());
  }
  for (const auto& ix : indexes) {
    std::vector<uint8_t> b(L.realIndexBlockSize, 0);
    const size_t o = L.realIndexColumnsOffset;
    if (L.isJet4()) put32(&b[0], 1923);
    // The block always has ten column slots of three bytes, a number and then a direction. An
    // index on column 4 ascending gives 4 and 0x01, followed by nine slots of 0xFFFF and 0x00.
    for (size_t k = 0; k < 10; ++k) {
      bool used = k < ix.columns.size();
      put16(&b[o + 3 * k], used ? ix.columns[k].first : 0xFFFF);
      b[o + 3 * k + 2] = used && ix.columns[k].second ? 0x01 : 0x00;
    }
    put32(&b[L.realIndexUsageMapOffset], ix.usageMap.stored());
    put32(&b[L.realIndexRootPageOffset], ix.rootPage);
    // Access 2000 and later set 0x80 on every index of a Jet 4 file.
    b[L.realIndexFlagsOffset] = static_cast<uint8_t>(ix.flags | (L.isJet4() ? 0x80 : 0x00));
    t.insert(t.end(), b.begin(), b.end());
  }
  // Logical blocks come after all the real ones and point to them by position, so both loops must
  // keep the order of the specs.
  for (size_t i = 0; i < indexes.size(); ++i) {
    std::vector<uint8_t> b(L.logicalIndexBlockSize, 0);
    if (L.isJet4()) put32(&b[0], 1625);
    put32(&b[L.logicalIndexNumberOffset], static_cast<uint32_t>(i));      // logical number
    put32(&b[L.logicalIndexRealNumberOffset], static_cast<uint32_t>(i));  // backed by the real index of the same number
    b[L.logicalIndexRelatedRoleOffset] = 0;
    put32(&b[L.logicalIndexRelatedIndexOffset], 0xFFFFFFFF);  // no related index
    put32(&b[L.logicalIndexRelatedTableOffset], 0);
    b[L.logicalIndexCascadeUpdatesOffset] = 4;  // as Access writes them for plain indexes
    b[L.logicalIndexCascadeDeletesOffset] = 4;
    b[L.logicalIndexTypeOffset] = indexes[i].primary ? 1 : 0;
    t.insert(t.end(), b.begin(), b.end());
  }
  // Index names are matched to the logical blocks by position, with the same length prefixes as
  // column names.
  for (const auto& ix : indexes) {
    if (L.isJet4()) {
      std::vector<uint8_t> name = internal::encodeJet4Text(internal::utf8ToUtf16(ix.name), false);
      uint8_t len[2];
      put16(len, static_cast<uint16_t>(name.size()));
      t.insert(t.end(), len, len + 2);
      t.insert(t.end(), name.begin(), name.end());
    } else {
      auto name = internal::encodeCodePage(ix.name, codePage);
      if (!name) return name.status();
      t.push_back(static_cast<uint8_t>(name->size()));
      t.insert(t.end(), name->begin(), name->end());
    }
  }
  // Each entry takes 10 bytes: the column number in 2, then the pointers to the column's owned and
  // free maps in 4 each.
  for (const auto& m : table.longValueMaps) {
    uint8_t entry[10];
    put16(entry, m.columnNumber);
    put32(entry + 2, m.owned.stored());
    put32(entry + 6, m.free.stored());
    t.insert(t.end(), entry, entry + 10);
  }
  // 0xFFFF stands where the next entry's column number would be and ends the list, so it is
  // written even when there are no entries.
  t.push_back(0xFF);
  t.push_back(0xFF);
  // Jet 4 keeps 8 bytes of the page back, so with a 4096-byte page a stream of 4088 bytes still
  // fits. This check must precede the free space calculation below, which would otherwise wrap
  // around.
  if (t.size() + (L.isJet4() ? 8 : 0) > L.pageSize)
    return Status::error(ErrorCode::InvalidArgument,
                         "the definition does not fit one page; use fewer or shorter-named columns");
  // The length is filled in last because it is known only once every section is in place.
  put32(&t[L.tdefLengthOffset], static_cast<uint32_t>(t.size()));
  // Free space left on the page: a 600-byte stream on a 4096-byte page leaves 4096 - 600 - 8 =
  // 3488.
  if (L.isJet4()) put16(&t[2], static_cast<uint16_t>(L.pageSize - t.size() - 8));
  return t;
}

// Returns the page number of the new definition, which is also the table's Id in the catalog.
Result<uint32_t> createTable(DatabaseWriter& publicWriter, const TableSpec& layoutSpec) {
  DatabaseWriterImpl& writer = implOf(publicWriter);
  PageTransaction& pages = writer.pages();
  PageAllocator& allocator = writer.allocator();
  const JetFormat& L = pages.layout();
  const internal::DatabaseHeader& facts = writer.facts();
  const std::string& file = writer.fileName();

  // Check the whole request before touching a page.
  if (layoutSpec.name.empty() || layoutSpec.name.size() > 64)
    return invalid(file, layoutSpec.name, "a table name has 1 to 64 characters");
  if (layoutSpec.columns.empty()) return invalid(file, layoutSpec.name, "a table needs at least one column");
  if (layoutSpec.columns.size() > 255) return invalid(file, layoutSpec.name, "a table has at most 255 columns");
  auto existing = writer.tableNames();
  if (!existing) return existing.status();
  // The comparison ignores ASCII case, so "ORDERS" is refused when "Orders" exists.
  for (const auto& n : *existing)
    if (foldAscii(n) == foldAscii(layoutSpec.name))
      return Status::error(ErrorCode::Refused, file + ": table " + layoutSpec.name + ": a table of that name exists");
  std::set<std::u16string> seen;
  int autoNumbers = 0;
  for (const auto& c : layoutSpec.columns) {
    if (c.name.empty() || c.name.size() > 64)
      return invalid(file, layoutSpec.name, "a column name has 1 to 64 characters");
    // insert reports false when the folded name is already in the set, which catches "Id" next to
    // "ID".
    if (!seen.insert(foldAscii(c.name)).second)
      return invalid(file, layoutSpec.name, "column " + c.name + " appears twice");
    if (c.autoNumber && c.type != ColumnType::Long)
      return invalid(file, layoutSpec.name, "only a Long column can be an AutoNumber");
    if (c.autoNumber) ++autoNumbers;
    // A size of 0 passes here and is taken as 255 when the columns are laid out.
    if (c.type == ColumnType::Text && c.size > 255)
      return invalid(file, layoutSpec.name, "a Text column holds at most 255 characters");
    if (c.type == ColumnType::Binary && c.size > 255)
      return invalid(file, layoutSpec.name, "a Binary column holds at most 255 bytes");
    if (c.type == ColumnType::Numeric &&
        (!facts.isJet4() || c.precision == 0 || c.precision > 28 || c.scale > c.precision))
      return invalid(
          file, layoutSpec.name,
          "column " + c.name + ": Numeric needs Jet 4, a precision of 1 to 28 and a scale no larger than it");
    if (!factsOf(c.type).writable)
      return invalid(file, layoutSpec.name, "column " + c.name + " has a type the writer cannot create");
  }
  if (autoNumbers > 1) return invalid(file, layoutSpec.name, "a table has at most one AutoNumber column");
  if (!facts.isJet4()) {
    // The encoded name is thrown away; the call only finds out, before any page is allocated,
    // whether the code page can hold it.
    auto encoded = internal::encodeCodePage(layoutSpec.name, facts.codePage);
    if (!encoded) return invalid(file, layoutSpec.name, "the name: " + encoded.status().message());
  }

  // Column layout: numbers in the given order, fixed columns packed in that order.
  TableDefinition layout;
  uint16_t fixedOffset = 0, varIndex = 0;
  for (size_t i = 0; i < layoutSpec.columns.size(); ++i) {
    const ColumnSpec& s = layoutSpec.columns[i];
    ColumnLayout c;
    c.info.name = s.name;
    c.info.type = s.type;
    c.info.number = static_cast<uint16_t>(i);
    // A header without a sort order falls back to 1033, so no column is given a sort order of
    // zero.
    c.info.sortOrder = facts.sortOrder ? facts.sortOrder : 1033;
    c.info.sortVersion = facts.sortVersion;
    c.info.codePage = facts.codePage;
    c.flags = 0x02;
    if (isFixedType(s.type)) {
      c.flags |= 0x01;
      c.info.length = fixedSize(s.type);
      c.fixedOffset = fixedOffset;
      // A Boolean records the current offset but does not advance it, as its value lives in the
      // null mask. Long, Boolean, Double get offsets 0, 4 and 4, and the next fixed column starts
      // at 12.
      if (s.type != ColumnType::Boolean) fixedOffset = static_cast<uint16_t>(fixedOffset + c.info.length);
      // Setting this only for fixed types is enough, since the checks above allow AutoNumber on
      // Long alone.
      if (s.autoNumber) c.flags |= 0x04;
      if (s.type == ColumnType::Numeric) {
        c.info.precision = s.precision;
        c.info.scale = s.scale;
      }
    } else {
      // Slots are counted over variable columns only: Long, Text, Memo gives Text slot 0 and Memo
      // slot 1, and varColumns ends as 2.
      c.varIndex = varIndex++;
      uint16_t size = s.size ? s.size : 255;
      // Lengths are in bytes, and Jet 4 text takes two per character: 50 characters are recorded
      // as 100 and the default 255 as 510. Memo and OLE columns record 0.
      if (s.type == ColumnType::Text) c.info.length = facts.isJet4() ? static_cast<uint16_t>(2 * size) : size;
      else if (s.type == ColumnType::Binary) c.info.length = size;
      else c.info.length = 0;
      if (facts.isJet4() && (s.type == ColumnType::Text || s.type == ColumnType::Memo)) c.extraFlags = 0x01;
    }
    layout.columns.push_back(c);
  }
  layout.maxColumns = static_cast<uint16_t>(layoutSpec.columns.size());
  layout.varColumns = varIndex;
  layout.tableType = 'N';

  // Pages: the definition, and the holder of its usage maps.
  auto tdefPage = allocator.newPage(PageRole::TableDefinition, {});
  if (!tdefPage) return tdefPage.status();
  auto holderPage = allocator.newPage(PageRole::UsageMap, {});
  if (!holderPage) return holderPage.status();
  {
    auto holder = pages.modify(*holderPage, PageRole::UsageMap);
    if (!holder) return holder.status();
    DataPage::initialise(**holder, L, 0);
    DataPage dp(**holder, L);
    const std::vector<uint8_t> emptyMap = internal::UsageMap::newInline(L).encodeRow();
    // Two maps serve the table itself, owned pages and free space, and each Memo or OLE column
    // needs two of its own. Two such columns make 6 maps.
    size_t maps = 2;
    for (const auto& c : layout.columns)
      if (c.isLongValue()) maps += 2;
    // Each row costs its own bytes plus 2 for its entry in the page's row table.
    if (maps * (emptyMap.size() + 2) > L.emptyPageFree())
      return invalid(file, layoutSpec.name, "too many Memo/OLE columns for one map page");
    // Rows are numbered in the order they are appended, and the pointers set below depend on it:
    // rows 0 and 1 belong to the table, the rest go in pairs to the long value columns.
    for (size_t i = 0; i < maps; ++i) dp.append(emptyMap);
  }
  layout.ownedPages = RowPointer{*holderPage, 0};
  layout.freeSpacePages = RowPointer{*holderPage, 1};
  uint8_t nextMapRow = 2;
  for (const auto& c : layout.columns)
    if (c.isLongValue()) {
      // Pairs are handed out in column order: with Memo columns 1 and 3, column 1 gets rows 2 and
      // 3, and column 3 gets rows 4 and 5.
      layout.longValueMaps.push_back(
          LongValueColumnMaps{c.info.number, RowPointer{*holderPage, nextMapRow},
                              RowPointer{*holderPage, static_cast<uint8_t>(nextMapRow + 1)}});
      nextMapRow = static_cast<uint8_t>(nextMapRow + 2);
    }

  // The map pointers must be in the layout by now, because the definition embeds them. The new
  // table starts without indexes.
  auto definition = buildDefinition(L, layout, {}, facts.codePage);
  if (!definition) return invalid(file, layoutSpec.name, definition.status().message());
  const std::vector<uint8_t>& t = *definition;
  {
    auto page = pages.modify(*tdefPage, PageRole::TableDefinition);
    if (!page) return page.status();
    // The copy stays within the page because buildDefinition refuses a stream longer than that.
    std::copy(t.begin(), t.end(), (*page)->begin());
  }

  // Properties Access enforces but the definition does not hold.
  PropertyBlob blob;
  blob.jet4 = facts.isJet4();
  blob.codePage = facts.codePage;
  for (const auto& c : layoutSpec.columns) {
    PropertyBlock block;
    block.name = c.name;
    if (c.required) {
      Property p = boolProperty(true);
      p.flags = 1;
      block.properties.emplace_back("Required", p);
    }
    // A default that is present but null is treated like no default at all.
    if (c.defaultValue && !isNull(*c.defaultValue)) {
      Property p = textProperty(defaultExpression(*c.defaultValue), facts.isJet4(), facts.codePage);
      p.type = 12;  // Access stores the expression as a memo
      p.flags = 1;
      block.properties.emplace_back("DefaultValue", p);
    }
    // Columns without properties get no block, and if no column has one, LvProp is left out of the
    // catalog row altogether.
    if (!block.properties.empty()) blob.blocks.push_back(std::move(block));
  }
  auto container = writer.tablesContainer();
  if (!container) return container.status();
  FieldValues catalogRow;
  // The Id ties the catalog row to the definition: it is the number of the page just written.
  catalogRow.emplace_back("Id", Value(static_cast<int32_t>(*tdefPage)));
  catalogRow.emplace_back("ParentId", Value(*container));
  catalogRow.emplace_back("Name", Value(layoutSpec.name));
  catalogRow.emplace_back("Type", Value(Catalog::kTypeLocalTable));
  catalogRow.emplace_back("DateCreate", Value(DateTime{nowAsAccessDate()}));
  catalogRow.emplace_back("DateUpdate", Value(DateTime{nowAsAccessDate()}));
  catalogRow.emplace_back("Flags", Value(int32_t{0}));
  if (!blob.blocks.empty()) {
    auto bytes = buildPropertyBlob(blob);
    if (!bytes) return bytes.status();
    catalogRow.emplace_back("LvProp", Value(Bytes(*bytes)));
  }
  // The owner SID is masked per database; new objects take the one the database object carries.
  auto catalogColumns = writer.columns("MSysObjects");
  if (!catalogColumns) return catalogColumns.status();
  auto catalogRows = writer.rows("MSysObjects");
  if (!catalogRows) return catalogRows.status();
  // -1 means the catalog has no such column, in which case no owner is copied. Row values are
  // looked up by the column's position in this list.
  int ownerAt = -1, nameAt = -1;
  for (size_t i = 0; i < catalogColumns->size(); ++i) {
    if ((*catalogColumns)[i].name == "Owner") ownerAt = static_cast<int>(i);
    if ((*catalogColumns)[i].name == "Name") nameAt = static_cast<int>(i);
  }
  if (ownerAt >= 0 && nameAt >= 0)
    for (const auto& r : *catalogRows)
      if (auto n = std::get_if<std::string>(&r[nameAt]); n && *n == "MSysDb" && !isNull(r[ownerAt]))
        catalogRow.emplace_back("Owner", r[ownerAt]);
  // Keep only the columns this catalog has (Jet 3 and Jet 4 catalogs differ slightly).
  FieldValues present;
  // Values whose name matches no catalog column are dropped here without an error.
  for (auto& [n, v] : catalogRow)
    for (const auto& c : *catalogColumns)
      if (c.name == n) present.emplace_back(n, v);
  auto inserted = writer.insertSystemRow("MSysObjects", present);
  if (!inserted) return inserted.status();
  // Signalled only after the row has gone in; a failed insert returns before this point.
  writer.catalogChanged();
  return *tdefPage;
}

}  // namespace mdb::write
