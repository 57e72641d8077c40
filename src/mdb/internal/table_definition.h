// A table definition (TDEF, page type 0x02, possibly continued over several pages): counts,
// usage-map pointers, columns, indexes and the long-value column maps. The reader and the writer
// both decode it here; the writer changes only the counters (row count, last AutoNumber) of a
// definition it did not make, and encodes them here too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mdb/column.h"
#include "mdb/internal/byte_view.h"
#include "mdb/internal/page_channel.h"
#include "mdb/internal/text_codec.h"

namespace mdb::internal {

struct ColumnLayout {
  ColumnInfo info;
  uint16_t varIndex = 0;     // entry in the row's variable-offset table (variable columns)
  uint16_t fixedOffset = 0;  // offset in the row's fixed area (fixed columns)
  uint8_t flags = 0;
  uint8_t extraFlags = 0;

  bool isBoolean() const { return info.type == ColumnType::Boolean; }
  bool isLongValue() const { return info.type == ColumnType::Memo || info.type == ColumnType::Ole; }
  // The AutoNumber the writer counts on (a GUID AutoNumber is made otherwise).
  bool isAutoNumber() const { return info.autoNumber && info.type == ColumnType::Long; }
};

struct RealIndex {
  struct Column {
    uint16_t number = 0;
    bool ascending = true;
  };
  std::vector<Column> columns;
  RowPointer usageMap;
  uint32_t rootPage = 0;
  uint8_t flags = 0;
  size_t statsOffset = 0;  // this index's statistics block, in the definition's first page
};

struct LogicalIndex {
  std::string name;
  uint32_t number = 0;
  uint32_t realIndex = 0;
  uint8_t type = 0;  // 1 primary key, 2 relationship (foreign key), 0 other
  uint32_t relatedTablePage = 0;
  // The relationship end a foreign-key index stands for: 1 this table is the referenced (parent)
  // side, 2 the referencing (child) side, 0 none; the other end's logical index number (-1 none);
  // and the cascade bytes (updates: 1 cascade; deletes: 1 cascade, 2 set null), which ordinary
  // indexes fill with 4.
  uint8_t relatedRole = 0;
  int32_t relatedIndex = -1;
  uint8_t cascadeUpdates = 0;
  uint8_t cascadeDeletes = 0;
};

struct LongValueColumnMaps {
  uint16_t columnNumber = 0;
  RowPointer owned;
  RowPointer free;
};

struct TableDefinition {
  std::string name;
  uint32_t firstPage = 0;
  std::vector<uint32_t> pages;  // the definition's pages, first one first
  uint32_t length = 0;
  uint32_t rowCount = 0;
  uint32_t lastAutoNumber = 0;
  uint8_t tableType = 0;  // 'N' user, 'S' system
  uint16_t maxColumns = 0;
  uint16_t varColumns = 0;
  uint16_t columnCount = 0;
  uint32_t logicalIndexCount = 0;
  uint32_t realIndexCount = 0;
  RowPointer ownedPages;
  RowPointer freeSpacePages;

  std::vector<ColumnLayout> columns;  // sorted by column number
  std::vector<RealIndex> realIndexes;
  std::vector<LogicalIndex> logicalIndexes;
  std::vector<LongValueColumnMaps> longValueMaps;
  std::vector<IndexInfo> indexes;  // what callers see, built from the two lists above

  // Reads the whole definition starting at `page`. Jet 3 names are decoded with `jet3Text`.
  static Result<TableDefinition> read(const PageChannel& channel, const CodePageText* jet3Text, uint32_t page,
                                      const std::string& tableName);
  // Writes the row count and last AutoNumber into the definition's first page.
  void storeCounters(const JetFormat& format, std::span<uint8_t> firstPage) const;

  const ColumnLayout* columnByNumber(uint16_t number) const;
  const ColumnLayout* column(std::string_view name) const;  // as mdb/names.h matches names
  const LongValueColumnMaps* mapsFor(uint16_t columnNumber) const;
  // Bytes of a new row's fixed area: the end of the furthest fixed column.
  uint32_t fixedAreaSize() const;
};

}  // namespace mdb::internal
