// The database operations the registers and history windows use, over one open database file.
//
// The registers never talk to the engine directly: they talk to a Store. The real one works on an
// .mdb file through the engine (MdbStore); MemoryStore holds tables in memory for logic tests.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mdb/names.h"
#include "mdb/status.h"
#include "mdb/value.h"

namespace data {

using mdb::Result;
using mdb::Status;
using mdb::Value;

// Names one stored row for rewriting and deleting: in an .mdb file, its page and slot. RowIds
// order as the store's order does (page, then slot); a rewrite keeps a row's RowId.
struct RowId {
  uint32_t page = 0;
  uint16_t slot = 0;
  auto operator<=>(const RowId&) const = default;
};

// A field written by name. The store converts the value (a text, a double or a 16-bit integer, as
// the host program hands them over) to the field's own type, as the host's engine would.
struct Field {
  std::string name;
  Value value;
};

// An equality condition. A text value is compared with the field's text exactly (case-sensitive);
// a numeric value with the field as a number, whatever the field's numeric type; a text field
// holding digits compared with a number is converted the way the store converts.
struct Condition {
  std::string field;
  Value value;
};

// The field equals any one of the values, each compared as a Condition compares it; no values
// selects no row. The rows of many employees in one pass over the table.
struct AnyOf {
  std::string field;
  std::vector<Value> values;
};

struct Query {
  std::string table;
  std::vector<Condition> where;        // all must hold; empty selects every row
  std::vector<std::string> columns;    // fields to return; empty returns every field
  std::vector<AnyOf> whereAnyOf = {};  // all must hold, besides `where`
};

struct StoredRow {
  RowId id;
  std::vector<Value> values;  // parallel to RowSet::columns
};

// Rows in the store's order: the order in which the table's pages and slots hold them.
struct RowSet {
  std::vector<std::string> columns;
  std::vector<StoredRow> rows;

  // Position of a field in `columns`, or -1. Without regard to case, as the file's own spelling
  // of a field ("Almodah") may differ from the program's.
  int column(const std::string& name) const {
    for (size_t i = 0; i < columns.size(); ++i)
      if (mdb::sameName(columns[i], name)) return static_cast<int>(i);
    return -1;
  }
  // The value of a field in row r; a null Value when the field was not selected.
  const Value& at(size_t r, const std::string& name) const {
    static const Value null;
    int c = column(name);
    return c < 0 ? null : rows[r].values[static_cast<size_t>(c)];
  }
};

class Store {
 public:
  virtual ~Store() = default;

  // The file this store works on, for messages.
  virtual const std::string& path() const = 0;

  virtual Result<RowSet> select(const Query& query) = 0;

  // The declared type of a field, for writers that must choose a form by type.
  virtual Result<mdb::ColumnType> fieldType(const std::string& table, const std::string& field) = 0;

  // The first character of a text that the store's text fields cannot hold (an old file keeps
  // text in one code page); none when the text can be stored. Lets a caller refuse in words that
  // name the box before anything is written.
  virtual Result<std::optional<char32_t>> unstorableCharacter(const std::string& text) = 0;

  // Appends a row; fields not given keep the table's defaults.
  virtual Result<RowId> append(const std::string& table, const std::vector<Field>& fields) = 0;
  virtual Status update(const std::string& table, RowId row, const std::vector<Field>& fields) = 0;
  virtual Status remove(const std::string& table, RowId row) = 0;

  // One user action is one transaction: every change between begin and commit lands, or none.
  // Changes made inside a transaction are visible to this store's own selects at once.
  virtual Status begin() = 0;
  virtual Status commit() = 0;
  virtual Status rollback() = 0;
};

// Opens stores by path and answers whether a file exists; the windows get one of these.
class StoreOpener {
 public:
  virtual ~StoreOpener() = default;
  virtual Result<std::shared_ptr<Store>> open(const std::string& path) = 0;
  virtual bool fileExists(const std::string& path) const = 0;
};

}  // namespace data
