#include "mdb/database_creator.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "mdb/file_system.h"
#include "mdb/internal/data_page.h"
#include "mdb/internal/database_header.h"
#include "mdb/internal/text_codec.h"
#include "mdb/internal/usage_map.h"
#include "mdb/table_creator.h"
#include "mdb/write/catalog_rows.h"
#include "mdb/write/database_writer_impl.h"
#include "mdb/write/property_blob.h"
#include "mdb/write/table_definition_stream.h"

namespace mdb::write {

using internal::DataPage;

namespace {

// A system column as Jet defines it: flags 0x13 (fixed) / 0x12 (variable), 0x32 for SIDs.
struct SystemColumn {
  const char* name;
  ColumnType type;
  uint8_t flags;
  uint16_t textChars;  // Text/Binary size in characters/bytes
};

// columns holds positions in the owning table's column list, counted from 0, which also become the
// column numbers. In MSysObjects, {1, 2} means ParentId and Name.
struct SystemIndex {
  const char* name;
  std::vector<uint16_t> columns;
  uint8_t flags;
  bool primary;
};

// tdefPage must be one of pages 2 to 5: createDatabase sets those aside before anything else, and
// the header lists the same four. The number also becomes the table's Id in the catalog.
struct SystemTable {
  const char* name;
  uint32_t tdefPage;
  std::vector<SystemColumn> columns;  // in column-number order
  std::vector<SystemIndex> indexes;
};

// Reordering or inserting columns here changes their numbers, so the index column lists have to
// change with them.
std::vector<SystemTable> systemTables(bool jet4) {
  std::vector<SystemTable> t;
  t.push_back({"MSysObjects",
               2,
               {{"Id", ColumnType::Long, 0x13, 0},
                {"ParentId", ColumnType::Long, 0x13, 0},
                {"Name", ColumnType::Text, 0x12, 255},
                {"Type", ColumnType::Integer, 0x13, 0},
                {"DateCreate", ColumnType::DateTime, 0x13, 0},
                {"DateUpdate", ColumnType::DateTime, 0x13, 0},
                {"Owner", ColumnType::Binary, 0x32, 255},
                {"Flags", ColumnType::Long, 0x13, 0},
                {"Database", ColumnType::Memo, 0x12, 0},
                {"Connect", ColumnType::Memo, 0x12, 0},
                {"ForeignName", ColumnType::Text, 0x12, 255},
                {"RmtInfoShort", ColumnType::Binary, 0x12, 255},
                {"RmtInfoLong", ColumnType::Ole, 0x12, 0},
                {"Lv", ColumnType::Ole, 0x12, 0},
                {"LvProp", ColumnType::Ole, 0x12, 0},
                {"LvModule", ColumnType::Ole, 0x12, 0},
                {"LvExtra", ColumnType::Ole, 0x12, 0}},
               {{"ParentIdName", {1, 2}, 0x01, false}, {"Id", {0}, 0x01, true}}});
  t.push_back({"MSysACEs",
               3,
               {{"ObjectId", ColumnType::Long, 0x13, 0},
                {"SID", ColumnType::Binary, 0x32, 255},
                {"ACM", ColumnType::Long, 0x13, 0},
                {"FInheritable", ColumnType::Boolean, 0x13, 0}},
               {{"ObjectId", {0}, 0x08, false}}});
  SystemTable queries{"MSysQueries",
                      4,
                      {{"ObjectId", ColumnType::Long, 0x13, 0},
                       {"Attribute", ColumnType::Byte, 0x13, 0},
                       {"Order", ColumnType::Binary, 0x12, 255},
                       {"Name1", ColumnType::Text, 0x12, 255},
                       {"Name2", ColumnType::Text, 0x12, 255},
                       {"Expression", ColumnType::Memo, 0x12, 0},
                       {"Flag", ColumnType::Integer, 0x13, 0}},
                      {{"ObjectIdAttribute", {0, 1, 2}, 0x01, false}}};
  // Added at the end, so the column numbers used by the index above stay the same. This LvExtra is
  // a Long, unlike the Ole column of that name in MSysObjects.
  if (jet4) queries.columns.push_back({"LvExtra", ColumnType::Long, 0x13, 0});
  t.push_back(queries);
  t.push_back({"MSysRelationships",
               5,
               {{"szRelationship", ColumnType::Text, 0x12, 255},
                {"grbit", ColumnType::Long, 0x13, 0},
                {"ccolumn", ColumnType::Long, 0x13, 0},
                {"icolumn", ColumnType::Long, 0x13, 0},
                {"szObject", ColumnType::Text, 0x12, 255},
                {"szColumn", ColumnType::Text, 0x12, 255},
                {"szReferencedObject", ColumnType::Text, 0x12, 255},
                {"szReferencedColumn", ColumnType::Text, 0x12, 255}},
               {{"szObject", {4}, 0x02, false},
                {"szReferencedObject", {6}, 0x02, false},
                {"szRelationship", {0}, 0x02, false}}});
  return t;
}

// Access counts dates in days from 30 December 1899, and 1 January 1970 is day 25569. A clock
// reading of 43200 seconds therefore gives 25569.5, noon on that day.
double nowAsAccessDate() {
  using namespace std::chrono;
  double seconds = static_cast<double>(
      duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count());
  return seconds / 86400.0 + 25569.0;
}

std::vector<uint8_t> headerPage(const JetFormat& L, const NewDatabase& o, double created) {
  std::vector<uint8_t> p(L.pageSize, 0);
  p[1] = 0x01;
  // Constants every Access-made header carries; the dwords at 0x20 name the system TDEF pages.
  p[0x19] = 1;
  p[0x1C] = 1;
  p[0x1D] = 1;
  // Writes 2, 3, 4 and 5 at 0x20, 0x24, 0x28 and 0x2C, matching the tdefPage values in
  // systemTables.
  for (uint32_t i = 0; i < 4; ++i) put32(&p[0x20 + 4 * i], 2 + i);
  // General sort order, version 0 ("General - legacy"); no password.
  internal::DatabaseHeader header{.version = L.version, .codePage = o.codePage, .sortOrder = 1033};
  if (L.isJet4()) header.creationDate = created;
  header.encode(p);
  if (L.isJet4()) {
    const uint8_t version[8] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0};
    std::memcpy(&p[0x98], version, 8);
  } else {
    put16(&p[0x38], 1);
  }
  // The mask goes on last, since the fields above are set as plain values; one written later would
  // stay unmasked.
  internal::DatabaseHeader::applyMask(L, p);
  return p;
}

}  // namespace

// Gives only the header page, stamped with the current time, and touches no file.
std::vector<uint8_t> newDatabaseHeader(const NewDatabase& options) {
  return headerPage(JetFormat::forJet4(options.jet4), options, nowAsAccessDate());
}

Status createDatabase(const std::string& path, const NewDatabase& o) {
  const JetFormat& L = JetFormat::forJet4(o.jet4);
  if (!o.jet4) {
    auto probe = internal::encodeCodePage("MSysObjects", o.codePage);
    if (!probe) return Status::error(ErrorCode::InvalidArgument, path + ": " + probe.status().message());
  }
  auto there = DiskFileSystem::instance().exists(path);
  if (!there) return there.status();
  if (*there) return Status::error(ErrorCode::Refused, path + ": the file exists already");

  auto tables = systemTables(o.jet4);
  const double created = nowAsAccessDate();
  std::vector<std::vector<uint8_t>> pages(6, std::vector<uint8_t>(L.pageSize, 0));
  pages[0] = headerPage(L, o, created);

  // Page 1: the global map (a set bit = a free page), then the second map Access keeps empty.
  DataPage::initialise(pages[1], L, 1);
  const std::vector<uint8_t> emptyMap = internal::UsageMap::newInline(L).encodeRow();
  // Map rows go on holder pages, a new one when the current is full (Jet 3 pages hold 15).
  uint32_t holder = 0;
  auto newMapRow = [&](const std::vector<uint32_t>& listed) {
    const std::vector<uint8_t> row = internal::UsageMap::newInline(L, listed).encodeRow();
    if (holder == 0 || !DataPage(pages[holder], L).fits(row.size())) {
      holder = static_cast<uint32_t>(pages.size());
      pages.emplace_back(L.pageSize, 0);
      DataPage::initialise(pages[holder], L, 0);
    }
    DataPage dp(pages[holder], L);
    uint16_t n = dp.append(row);
    return RowPointer{holder, static_cast<uint8_t>(n)};
  };

  for (const auto& st : tables) {
    TableDefinition layout;
    layout.tableType = 'S';
    uint16_t fixed = 0, var = 0;
    for (size_t i = 0; i < st.columns.size(); ++i) {
      const SystemColumn& s = st.columns[i];
      ColumnLayout c;
      c.info.name = s.name;
      c.info.type = s.type;
      c.info.number = static_cast<uint16_t>(i);
      c.flags = s.flags;
      c.info.sortOrder = 1033;
      c.info.codePage = o.codePage;
      if (uint16_t size = factsOf(s.type).definedLength) {
        c.info.length = size;
        c.fixedOffset = fixed;
        if (s.type != ColumnType::Boolean) fixed = static_cast<uint16_t>(fixed + size);
      } else {
        c.varIndex = var++;
        if (s.type == ColumnType::Text) c.info.length = o.jet4 ? static_cast<uint16_t>(2 * s.textChars) : s.textChars;
        else if (s.type == ColumnType::Binary) c.info.length = s.textChars;
      }
      layout.columns.push_back(c);
    }
    layout.maxColumns = static_cast<uint16_t>(st.columns.size());
    layout.varColumns = var;
    layout.ownedPages = newMapRow({});
    layout.freeSpacePages = newMapRow({});
    for (const auto& c : layout.columns)
      if (c.isLongValue()) {
        RowPointer owned = newMapRow({});
        RowPointer free = newMapRow({});
        layout.longValueMaps.push_back(LongValueColumnMaps{c.info.number, owned, free});
      }
    std::vector<IndexSpec> indexes;
    for (const auto& si : st.indexes) {
      IndexSpec ix;
      ix.name = si.name;
      for (uint16_t n : si.columns) ix.columns.emplace_back(n, true);
      ix.flags = si.flags;
      ix.primary = si.primary;
      ix.rootPage = static_cast<uint32_t>(pages.size());
      pages.emplace_back(L.pageSize, 0);
      ix.usageMap = newMapRow({ix.rootPage});
      // An empty leaf: no entries, all of its space free.
      std::vector<uint8_t> leaf(L.pageSize, 0);
      leaf[0] = 0x04;
      leaf[1] = 0x01;
      put32(&leaf[4], st.tdefPage);
      put16(&leaf[2], static_cast<uint16_t>(L.pageSize - L.indexPage.firstEntryOffset));
      pages[ix.rootPage] = std::move(leaf);
      indexes.push_back(std::move(ix));
    }
    auto definition = buildDefinition(L, layout, indexes, o.codePage);
    if (!definition) return Status::error(definition.status().code(), path + ": " + definition.status().message());
    std::copy(definition->begin(), definition->end(), pages[st.tdefPage].begin());
  }
  // Every page so far is in use; the map covers 8 × its bytes, and marks the rest free.
  std::vector<uint32_t> unused;
  for (uint32_t p = static_cast<uint32_t>(pages.size()); p < L.inlineMapBitmapBytes * 8; ++p) unused.push_back(p);
  DataPage pageOne(pages[1], L);
  pageOne.append(internal::UsageMap::newInline(L, unused).encodeRow());
  pageOne.append(emptyMap);

  // Write the skeleton, then add the catalog rows through the ordinary writer.
  {
    auto created = DiskFileBackend::create(path);
    if (!created) return created.status();
    Status written = Status::ok();
    uint64_t offset = 0;
    for (const auto& p : pages) {
      if (written) written = (*created)->write(offset, p);
      offset += p.size();
    }
    if (written) written = (*created)->flush();
    created->reset();  // closed before it is removed: Windows removes no file that is still open
    if (!written) {
      (void)DiskFileSystem::instance().remove(path);
      return Status::error(ErrorCode::Io, written.kind(), path + ": cannot write the new database: " + written.message());
    }
  }

  auto writer = DatabaseWriterImpl::open(path);
  if (!writer) return writer.status();
  DatabaseWriterImpl& w = **writer;
  const int32_t rootId = Catalog::kRootId;
  auto row = [&](int32_t id, int32_t parent, const std::string& name, int16_t type, uint32_t flags,
                 std::optional<Bytes> props = std::nullopt) {
    FieldValues v{{"Id", Value(id)},
                  {"ParentId", Value(parent)},
                  {"Name", Value(name)},
                  {"Type", Value(type)},
                  {"DateCreate", Value(DateTime{created})},
                  {"DateUpdate", Value(DateTime{created})},
                  {"Flags", Value(static_cast<int32_t>(flags))}};
    if (props) v.emplace_back("LvProp", Value(*props));
    return w.insertSystemRow("MSysObjects", v);
  };
  // Database-level properties live in MSysDb's LvProp: the version Access checks first.
  PropertyBlob db;
  db.jet4 = o.jet4;
  db.codePage = o.codePage;
  PropertyBlock block;
  block.properties.emplace_back("AccessVersion", textProperty(o.jet4 ? "08.50" : "07.53", o.jet4, o.codePage));
  db.blocks.push_back(block);
  auto dbProps = buildPropertyBlob(db);
  if (!dbProps) return dbProps.status();
  const uint32_t system = 0x80000000u;
  std::vector<Result<int32_t>> results;
  results.push_back(row(Catalog::kTablesContainerId, rootId, "Tables", Catalog::kTypeContainer, system));
  results.push_back(row(0x0F000002, rootId, "Databases", 3, system));
  results.push_back(row(0x0F000003, rootId, "Relationships", 3, system));
  results.push_back(row(0x10000000, 0x0F000002, "MSysDb", 2, system, *dbProps));
  for (const auto& st : tables)
    results.push_back(row(static_cast<int32_t>(st.tdefPage), Catalog::kTablesContainerId, st.name, Catalog::kTypeLocalTable, system));
  for (auto& r : results)
    if (!r) {
      w.rollback();
      return r.status();
    }
  return w.commit();
}

}  // namespace mdb::write
