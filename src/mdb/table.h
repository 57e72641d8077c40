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
#include "mdb/status.h"
#include "mdb/value.h"

namespace mdb {

namespace internal {
struct TableState;
}

// Names one stored row (its header row when the row overflowed) for a later rewrite or delete.
struct RowId {
  uint32_t page = 0;
  uint16_t slot = 0;
  bool operator==(const RowId&) const = default;
};

struct Row {
  RowId id;
  std::vector<Value> values;  // parallel to the read's columns
};

// An equality condition. Text equals text exactly (case-sensitive). A number equals a numeric
// column as a number whatever its type. A text column holding digits and a number, or a numeric
// column and a text holding a number, compare as numbers after converting the text the way Jet
// does (surrounding blanks allowed; text that is not a number matches nothing). NULL matches nothing.
struct Condition {
  std::string column;
  Value value;
};

// A column equal to any one of several values, each compared as a Condition compares it: one
// scan for the rows of many keys instead of one scan per key. No values: no row matches.
struct OneOfCondition {
  std::string column;
  std::vector<Value> values;
};

struct ReadRequest {
  std::vector<std::string> columns;  // empty: every column in column-number order
  std::vector<Condition> where;      // all must hold
  size_t limit = 0;                  // 0: no limit
  std::vector<OneOfCondition> whereOneOf = {};  // all must hold, besides `where`
};

// A read compiled against one table: column names resolved, condition values converted once.
// Reusing it for many scans saves that work. It may be used with any Table object of the same
// table of the same open database, while that table's definition is unchanged.
class PreparedRead {
 public:
  PreparedRead();
  ~PreparedRead();
  PreparedRead(PreparedRead&&) noexcept;
  PreparedRead& operator=(PreparedRead&&) noexcept;
  const std::vector<std::string>& columnNames() const;

  struct Compiled;
  const Compiled& compiled() const { return *compiled_; }

 private:
  friend class Table;
  std::unique_ptr<Compiled> compiled_;
};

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
