// A deliberately small, read-only .mdb reader that exists only to check the key encoder against
// the keys Access wrote: catalog, table definitions (columns, real indexes), rows (fixed and
// variable columns, Jet 3 jump tables, overflow rows, long values) and index pages (entry mask,
// prefix compression). It trusts nothing: every offset is bounds-checked and a broken structure
// throws FixtureError, which the test turns into a failure. The engine's reader replaces it later.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "mdb/value.h"

namespace mdb_keys_test {

struct FixtureError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ColumnDef {
  mdb::ColumnType type{};
  uint16_t number = 0;
  uint16_t varIndex = 0;
  uint16_t fixedOffset = 0;
  uint16_t length = 0;
  uint8_t flags = 0;
  uint8_t extraFlags = 0;     // Jet 4 only
  uint16_t sortLcid = 0;
  uint8_t sortVersion = 0;    // Jet 4 only
  uint16_t codePage = 0;      // Jet 3 only
  uint8_t precision = 0, scale = 0;  // Jet 4 Numeric only
  std::string name;
  bool fixed() const { return flags & 0x01; }
};

struct IndexColumnRef {
  uint16_t columnNumber = 0;
  bool ascending = true;
};

struct RealIndex {
  int number = 0;
  std::vector<IndexColumnRef> columns;
  uint32_t rootPage = 0;
  uint8_t flags = 0;
  std::vector<std::string> names;  // logical indexes backed by this one
};

struct TableDef {
  std::string name;
  uint32_t page = 0;
  uint16_t maxColumns = 0;
  uint16_t varColumns = 0;
  std::vector<ColumnDef> columns;
  std::vector<RealIndex> indexes;
  const ColumnDef* column(uint16_t number) const;
};

struct LeafEntry {
  mdb::Bytes key;  // entry without its row pointer
  uint32_t dataPage = 0;
  uint8_t dataRow = 0;
  uint32_t leafPage = 0;
  bool prefixRestored = false;  // stored without the page's shared prefix
  bool underNode = false;       // reached through a node page
};

class FixtureDatabase {
 public:
  explicit FixtureDatabase(const std::filesystem::path& path);

  bool jet3() const { return jet3_; }
  // (name, TDEF page) of every local table in the catalog, system tables included.
  std::vector<std::pair<std::string, uint32_t>> tables() const;
  TableDef readTable(uint32_t tdefPage, const std::string& name) const;
  // Every leaf entry of the index, in tree order (node entries are followed to their children).
  std::vector<LeafEntry> leafEntries(const RealIndex& index) const;
  // The values of the given columns in the row an index entry points at.
  std::vector<mdb::Value> rowValues(const TableDef& table, uint32_t page, uint8_t row,
                                    const std::vector<const ColumnDef*>& columns) const;

 private:
  struct RowSpan {
    size_t start = 0, end = 0;  // absolute file offsets
  };
  const uint8_t* page(uint32_t number) const;
  uint8_t u8(size_t offset) const;
  uint16_t u16(size_t offset) const;
  uint32_t u32(size_t offset) const;
  RowSpan rowSpan(uint32_t page, uint8_t row, bool followOverflow) const;
  std::vector<std::pair<uint32_t, uint8_t>> tableRows(uint32_t tdefPage) const;
  mdb::Value decodeValue(const ColumnDef& column, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> longValue(const uint8_t* header, size_t size) const;
  std::string decodeText(const ColumnDef& column, const std::vector<uint8_t>& bytes) const;
  void collectLeaves(uint32_t page, std::vector<LeafEntry>& out, std::vector<bool>& seen,
                     bool underNode) const;

  std::vector<uint8_t> file_;
  bool jet3_ = false;
  size_t pageSize_ = 4096;
};

}  // namespace mdb_keys_test
