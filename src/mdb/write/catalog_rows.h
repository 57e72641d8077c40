// The catalog (MSysObjects, TDEF at page 2) as the writer reads it: which TDEF page a table
// name stands for, and the table's property blob (defaults, Required).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mdb/status.h"
#include "mdb/write/format.h"
#include "mdb/write/page_allocator.h"
#include "mdb/write/page_transaction.h"
#include "mdb/write/table_scan.h"

namespace mdb::write {

constexpr uint32_t kCatalogPage = 2;
constexpr int32_t kTablesContainerId = 0x0F000001;
constexpr int16_t kObjectTypeTable = 1;

struct CatalogEntry {
  int32_t id = 0;
  int32_t parentId = 0;
  std::string name;
  int16_t type = 0;
  uint32_t flags = 0;
  std::vector<uint8_t> properties;  // LvProp content
  RowLocation location;
  bool isUserTable() const { return type == kObjectTypeTable && (flags & 0x80000002u) == 0; }
};

Result<std::vector<CatalogEntry>> readCatalog(PageTransaction& pages, PageAllocator& allocator,
                                              const ValueCodec& values);

}  // namespace mdb::write
