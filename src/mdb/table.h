// One table of an open database: its definition, and reads of its rows in the store's order
// (pages in the order the owned-pages map lists them, then slot order).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mdb/column.h"
#include "mdb/read_request.h"
#include "mdb/status.h"
#include "mdb/value.h"

namespace mdb {

namespace internal {
struct TableState;
}

class Table {
 public:
  Table(std::shared_ptr<internal::TableState> state);
  ~Table();
  Table(const Table&);
  Table& operator=(const Table&);

  const std::string& name() const;
  uint32_t definitionPage() const;
  bool isSystem() const;
  const std::vector<ColumnInfo>& columns() const;  // in column-number order
  const std::vector<IndexInfo>& indexes() const;   // logical indexes, in definition order
  int columnIndex(std::string_view name) const;    // case-insensitive; -1 when absent
  // The row count the table definition keeps (Access keeps it equal to the live rows).
  uint32_t storedRowCount() const;
  uint32_t lastAutoNumber() const;

  // Counts live rows by walking the table.
  Result<uint64_t> countRows() const;

  Result<PreparedRead> prepare(const ReadRequest& request) const;
  // Calls visit for each matching row in store order until it returns false. The Row passed is
  // reused between calls; copy what you keep.
  Status scan(const PreparedRead& read, const std::function<bool(const Row&)>& visit) const;
  Result<std::vector<Row>> read(const ReadRequest& request = {}) const;
  Result<std::vector<Row>> read(const PreparedRead& read) const;
  // Reads one row by its RowId (every column, or the prepared read's columns).
  Result<Row> readRow(RowId id) const;

  const internal::TableState& state() const { return *state_; }

 private:
  std::shared_ptr<internal::TableState> state_;
};

}  // namespace mdb
