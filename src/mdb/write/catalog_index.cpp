/*
 * Rebuilds the catalog's indexes from its rows. The live rows are decoded once and kept; then each
 * index in turn gets a key per row, a sort, and checks for duplicates and size before its root
 * page is overwritten as a single leaf. The entry counts are stored in the table definition
 * afterwards. Page changes go through the PageTransaction, so committing them is left to the
 * caller.
 */
#include "mdb/write/catalog_index.h"

#include <algorithm>
#include <string>

#include "mdb/keys/index_key_encoder.h"
#include "mdb/write/catalog_rows.h"
#include "mdb/write/row_codec.h"
#include "mdb/write/table_scan.h"

namespace mdb::write {

namespace {

// Byte offsets within an index page, and the room for entries. Entries run from firstEntry to the
// page end: 480 + 3616 = 4096 for Jet 4, 248 + 1800 = 2048 for Jet 3.
struct IndexPageLayout {
  uint32_t prefixOffset, nodeMarkerOffset, maskOffset, firstEntry, usable;
};
IndexPageLayout indexPageLayout(bool jet4) {
  if (jet4) return {24, 26, 27, 480, 3616};
  return {20, 21, 22, 248, 1800};
}

struct Entry {
  Bytes key;
  RowPointer row;
};

}  // namespace

Status rebuildCatalogIndexes(PageTransaction& pages, PageAllocator& allocator, const TextRules& rules,
                             uint16_t sortOrder, uint8_t sortVersion) {
  const JetLayout& L = pages.layout();
  const std::string& file = pages.file().name();
  auto table = readTableLayout(pages, kCatalogPage, rules.codePage);
  if (!table) return table.status();
  IndexPageLayout P = indexPageLayout(L.jet4);

  // Decode every live catalog row once.
  std::vector<std::pair<RowPointer, std::vector<Value>>> rows;
  // The scan callback can only answer whether to go on, so a decoding error leaves it through this
  // variable and is checked after the scan's own status.
  Status inner;
  Status st = scanTable(pages, allocator, *table, [&](const RowLocation& loc, std::span<const uint8_t> b) {
    auto raw = decodeRow(L, *table, b);
    if (!raw) {
      inner = raw.status();
      return false;
    }
    std::vector<Value> values(table->columns.size());
    for (size_t i = 0; i < table->columns.size(); ++i) {
      const ColumnLayout& c = table->columns[i];
      // A null or long value keeps its default Value. The slot still exists, so values stays
      // indexed like table->columns, which the key building below relies on.
      if ((*raw)[i].isNull || c.isLongValue()) continue;
      auto v = decodeValue(c, (*raw)[i].bytes, rules);
      if (!v) {
        inner = v.status();
        return false;
      }
      values[i] = std::move(*v);
    }
    rows.emplace_back(loc.header, std::move(values));
    return true;
  });
  if (!st.isOk()) return st;
  if (!inner.isOk()) return inner;

  for (size_t ix = 0; ix < table->realIndexBlocks.size(); ++ix) {
    const RealIndexLayout& index = table->realIndexBlocks[ix];
    std::vector<keys::IndexKeyColumn> keyColumns;
    std::vector<size_t> positions;
    // The index names its columns by number, which need not equal their position. positions
    // records where each key column sits in the decoded rows, in key order.
    for (auto [number, ascending] : index.columns) {
      auto it = std::find_if(table->columns.begin(), table->columns.end(),
                             [&](const ColumnLayout& c) { return c.number == number; });
      if (it == table->columns.end())
        return Status::error(ErrorCode::Corrupt, file + ": a catalog index names a column that does not exist");
      keys::IndexKeyColumn kc;
      kc.type = static_cast<ColumnType>(it->type);
      kc.ascending = ascending;
      kc.name = it->name;
      // A column whose sort order is 0 takes the caller's sort order, and on Jet 4 the caller's
      // version with it; the two are never mixed.
      uint16_t lcid = it->sortOrder ? it->sortOrder : sortOrder;
      kc.sortOrder = L.jet4 ? keys::TextSortOrder::forJet4(lcid, it->sortOrder ? it->sortVersion : sortVersion)
                            : keys::TextSortOrder::forJet3(lcid);
      keyColumns.push_back(kc);
      positions.push_back(static_cast<size_t>(it - table->columns.begin()));
    }
    Status enc = keys::IndexKeyEncoder::checkEncodable(keyColumns);
    if (!enc.isOk()) return Status::error(ErrorCode::Unsupported, file + ": table MSysObjects: " + enc.message());

    std::vector<Entry> entries;
    for (const auto& [where, values] : rows) {
      std::vector<Value> keyValues;
      for (size_t p : positions) keyValues.push_back(values[p]);
      auto key = keys::IndexKeyEncoder::encode(keyColumns, keyValues);
      if (!key)
        return Status::error(key.status().code(), file + ": table MSysObjects: cannot build an index key: " +
                                                      key.status().message());
      entries.push_back(Entry{std::move(*key), where});
    }
    // Equal keys are ordered by page and then row, so the same rows give the same entry order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      if (a.key != b.key) return a.key < b.key;
      if (a.row.page != b.row.page) return a.row.page < b.row.page;
      return a.row.row < b.row.row;
    });
    // Sorting has put equal keys side by side, so comparing neighbours finds any duplicate. This
    // applies only to indexes with flag 0x01.
    if ((index.flags & 0x01) != 0)
      for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].key == entries[i - 1].key)
          return Status::error(ErrorCode::Refused, file + ": table MSysObjects: the name is already in use");

    // The rebuilt index lives on its root page alone; a larger tree is beyond this rebuild.
    auto map = allocator.map(index.usageMap);
    if (!map) return map.status();
    for (uint32_t p : (*map)->pages())
      if (p != index.rootPage)
        return Status::error(ErrorCode::Unsupported, file + ": the catalog's index spans several pages; "
                                                            "rebuilding it is not supported");
    std::vector<uint8_t> area;
    std::vector<uint32_t> ends;
    // An entry is its key, the row's page as three bytes with the high byte first, and the row
    // number. Page 0x000123, row 5 is stored as 00 01 23 05. ends holds the offset just past each
    // entry, counted from the first entry.
    for (const Entry& e : entries) {
      area.insert(area.end(), e.key.begin(), e.key.end());
      area.push_back(static_cast<uint8_t>(e.row.page >> 16));
      area.push_back(static_cast<uint8_t>(e.row.page >> 8));
      area.push_back(static_cast<uint8_t>(e.row.page));
      area.push_back(e.row.row);
      ends.push_back(static_cast<uint32_t>(area.size()));
    }
    // This limit also keeps the mask in bounds: on Jet 4 an end of 3616 falls in mask byte 452, at
    // page offset 479, just before the entries at 480.
    if (area.size() > P.usable)
      return Status::error(ErrorCode::Unsupported, file + ": the catalog's index would need more than one page; "
                                                          "rebuilding it is not supported");
    auto root = pages.modify(index.rootPage, PageRole::Index);
    if (!root) return root.status();
    auto& pg = **root;
    if (pg[0] != 0x04 && pg[0] != 0x03)
      return Status::error(ErrorCode::Corrupt, file + ": the catalog index root is not an index page");
    // Old mask bits must go, because the loop below only adds bits.
    std::fill(pg.begin(), pg.end(), 0);
    pg[0] = 0x04;
    pg[1] = 0x01;
    put32(&pg[4], kCatalogPage);
    // The mask has one bit for each entry end. Two entries of 9 bytes end at 9 and 18, which sets
    // bit 1 of mask byte 1 and bit 2 of mask byte 2.
    for (uint32_t end : ends) pg[P.maskOffset + end / 8] |= static_cast<uint8_t>(1u << (end % 8));
    std::copy(area.begin(), area.end(), pg.begin() + P.firstEntry);
    put16(&pg[2], static_cast<uint16_t>(L.pageSize - P.firstEntry - area.size()));
    (*map)->add(index.rootPage);

    // Statistics: Jet 4 keeps the distinct-key count in the second dword; Jet 3 also the rows.
    auto tdef = pages.modify(kCatalogPage, PageRole::TableDefinition);
    if (!tdef) return tdef.status();
    // Counts the changes of key along the sorted list: keys A, A, B give 2, and an empty catalog
    // gives 0.
    size_t distinct = entries.empty() ? 0 : 1;
    for (size_t i = 1; i < entries.size(); ++i)
      if (entries[i].key != entries[i - 1].key) ++distinct;
    if (!L.jet4) put32(&(**tdef)[index.statsOffset], static_cast<uint32_t>(entries.size()));
    put32(&(**tdef)[index.statsOffset + 4], static_cast<uint32_t>(distinct));
  }
  return Status::ok();
}

}  // namespace mdb::write
