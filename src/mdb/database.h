// An open .mdb file (Jet 3 or Jet 4): its header facts, its catalog, its tables.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mdb/check_report.h"
#include "mdb/file_backend.h"
#include "mdb/jet_version.h"
#include "mdb/status.h"
#include "mdb/table.h"
#include "mdb/table_entry.h"

namespace mdb {

namespace internal {
struct DatabaseState;
}

class Database {
 public:
  // Reading only: writes go through DatabaseWriter (database_writer.h), which takes the write
  // lock and the journal a write needs. Over a backend, the backend decides.
  static Result<std::unique_ptr<Database>> open(const std::string& path);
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
  // The first character of a text that a text field of this file cannot hold, so a caller can
  // refuse it in its own words before writing; none when it can be stored. Jet 4 holds any text;
  // a Jet 3 file holds its code page's characters and those Windows stores by best fit ("٣" as
  // '3' in code page 1256). U+FFFD stands for a text that is not UTF-8.
  std::optional<char32_t> firstUnstorableCharacter(std::string_view utf8) const;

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
