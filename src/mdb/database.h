// An open .mdb file (Jet 3 or Jet 4): its header facts, its catalog, its tables.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mdb/file_backend.h"
#include "mdb/jet_version.h"
#include "mdb/status.h"
#include "mdb/table.h"

namespace mdb {

namespace internal {
struct DatabaseState;
}

// One table as the catalog (MSysObjects) lists it.
struct TableEntry {
  std::string name;
  uint32_t definitionPage = 0;
  int32_t catalogId = 0;
  int32_t flags = 0;
  bool system = false;  // MSys* and other tables Access hides as system objects
};

// What an integrity check found; empty problems means the file is sound as far as we can tell.
struct CheckReport {
  std::vector<std::string> problems;
  // What Access itself leaves in a sound file and the check does not count as damage: counts it
  // does not keep for some system tables, and the pages of dropped tables and deleted long values
  // that only compacting returns to the free pages. The engine's own writes leave none of these.
  std::vector<std::string> notes;
  uint32_t pages = 0;
  uint32_t tablesChecked = 0;
  uint64_t rowsChecked = 0;
  uint64_t longValuesChecked = 0;
  // How the long values checked were stored: in the row, in one LVAL row, in a chain of rows.
  uint64_t longValuesInline = 0;
  uint64_t longValuesSingleRow = 0;
  uint64_t longValuesChained = 0;
};

class Database {
 public:
  enum class Mode { ReadOnly, ReadWrite };

  static Result<std::unique_ptr<Database>> open(const std::string& path, Mode mode = Mode::ReadOnly);
  static Result<std::unique_ptr<Database>> open(std::unique_ptr<FileBackend> file);
  ~Database();

  const std::string& fileName() const;
  JetVersion version() const;
  bool isJet4() const;
  uint16_t codePage() const;
  uint16_t sortOrder() const;
  uint8_t sortVersion() const;
  uint32_t pageSize() const;
  uint32_t pageCount() const;

  // The catalog's tables, user and system, in catalog order.
  const std::vector<TableEntry>& tableEntries() const;
  std::vector<std::string> tableNames(bool includeSystem = false) const;
  // Opens a table by name, case-insensitively as Access does.
  Result<Table> table(std::string_view name) const;

  // Walks the whole file: every page accounted for once, row counts equal live rows, long-value
  // chains whole. Returns an error only when the walk itself cannot start.
  Result<CheckReport> check() const;

  const internal::DatabaseState& state() const { return *state_; }

 private:
  explicit Database(std::shared_ptr<internal::DatabaseState> state);
  std::shared_ptr<internal::DatabaseState> state_;
};

}  // namespace mdb
