// What a read asks for and what it hands back: row names, rows, equality conditions, a read
// request and its compiled form. Apart from table.h so that the engine's internals can speak of
// rows and conditions without including the public Table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mdb/value.h"

namespace mdb {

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
  std::vector<std::string> columns;             // empty: every column in column-number order
  std::vector<Condition> where;                 // all must hold
  size_t limit = 0;                             // 0: no limit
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

}  // namespace mdb
