// What a table definition says about a column and an index, as callers see it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mdb/value.h"

namespace mdb {

struct ColumnInfo {
  std::string name;
  ColumnType type = ColumnType::Text;
  uint16_t number = 0;             // the column's bit in the null mask; never reused after a delete
  uint16_t length = 0;             // bytes in the row: Jet 4 Text(n) is 2n, Memo/OLE 0
  bool fixedLength = false;        // lives in the row's fixed area (else in the variable part)
  bool autoNumber = false;         // Long AutoNumber
  bool autoGuid = false;           // GUID AutoNumber (replication id)
  bool hyperlink = false;          // Memo holding a hyperlink
  bool compressedUnicode = false;  // Jet 4 text may be stored compressed
  uint16_t sortOrder = 0;          // text collation LCID
  uint8_t sortVersion = 0;         // Jet 4: 0 General legacy, 1 General
  uint16_t codePage = 0;           // Jet 3 per-column code page as stored
  uint8_t precision = 0;           // Numeric
  uint8_t scale = 0;               // Numeric

  // The most characters a Text column holds (0 for other types).
  uint16_t maxCharacters(bool jet4) const {
    return type == ColumnType::Text ? static_cast<uint16_t>(jet4 ? length / 2 : length) : 0;
  }
};

struct IndexColumn {
  std::string column;
  bool ascending = true;
};

struct IndexInfo {
  std::string name;
  std::vector<IndexColumn> columns;
  bool primaryKey = false;
  bool foreignKey = false;  // an index Access keeps for a relationship
  bool unique = false;
  bool ignoreNulls = false;
  bool required = false;
  uint32_t realIndex = 0;  // the physical B-tree behind this name (several names may share one)
  uint32_t rootPage = 0;
};

}  // namespace mdb
