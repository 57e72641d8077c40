// A table definition (TDEF) as the writer needs it: where each column lives in a row, the
// counters a write must keep (row count, last AutoNumber) and the usage maps it must update.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mdb/status.h"
#include "mdb/value.h"
#include "mdb/write/format.h"
#include "mdb/write/page_transaction.h"

namespace mdb::write {

struct ColumnLayout {
  std::string name;  // UTF-8
  uint8_t type = 0;
  uint16_t number = 0;    // null-mask bit; never reused
  uint16_t varIndex = 0;  // slot in the row's variable-offset table
  uint16_t fixedOffset = 0;
  uint16_t length = 0;
  uint8_t flags = 0;
  uint8_t extraFlags = 0;  // Jet 4: 0x01 compressed unicode allowed
  uint16_t sortOrder = 0;
  uint8_t sortVersion = 0;  // Jet 4: 0 General legacy, 1 General
  uint16_t codePage = 0;    // Jet 3
  uint8_t precision = 0;    // Jet 4 Numeric
  uint8_t scale = 0;

  bool isFixed() const { return flags & 0x01; }
  bool isAutoNumber() const { return (flags & 0x04) && type == static_cast<uint8_t>(ColumnType::Long); }
  bool isLongValue() const {
    return type == static_cast<uint8_t>(ColumnType::Memo) || type == static_cast<uint8_t>(ColumnType::Ole);
  }
  bool isBoolean() const { return type == static_cast<uint8_t>(ColumnType::Boolean); }
};

struct LongValueMaps {
  uint16_t column = 0;
  RowPointer owned;
  RowPointer free;
};

// One physical index (B-tree) as its definition block describes it.
struct RealIndexLayout {
  std::vector<std::pair<uint16_t, bool>> columns;  // column number, ascending
  RowPointer usageMap;
  uint32_t rootPage = 0;
  uint8_t flags = 0;
  size_t statsOffset = 0;  // in the first TDEF page: this index's statistics block
};

struct TableLayout {
  uint32_t tdefPage = 0;
  std::vector<uint32_t> pages;  // first page and continuations
  uint32_t rowCount = 0;
  uint32_t lastAutoNumber = 0;
  uint8_t tableType = 0;
  uint16_t maxColumns = 0;
  uint16_t varColumns = 0;
  uint32_t logicalIndexes = 0;
  uint32_t realIndexes = 0;
  RowPointer ownedMap;
  RowPointer freeMap;
  std::vector<ColumnLayout> columns;  // by column number
  std::vector<LongValueMaps> longValueMaps;
  std::vector<RealIndexLayout> realIndexBlocks;

  const ColumnLayout* column(std::string_view name) const;  // case-insensitive (ASCII)
  const LongValueMaps* mapsFor(uint16_t columnNumber) const;
  // Fixed area size of a new row: the end of the furthest fixed column.
  uint32_t fixedAreaSize() const;
};

// Reads the definition at tdefPage. Text of Jet 3 names is in codePage.
Result<TableLayout> readTableLayout(PageTransaction& pages, uint32_t tdefPage, uint16_t codePage);

// Writes the row count and last AutoNumber back into the first TDEF page.
Status storeTableCounters(PageTransaction& pages, const TableLayout& table);

}  // namespace mdb::write
