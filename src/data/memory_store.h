// A school database held in memory, for tests of the registers and the history windows.
//
// It keeps what the logic relies on in a real file: typed columns with defaults, the engine's
// value conversions on write (shared with the file store), the store's order (append order, a
// deleted row's slot skipped), and transactions that land whole or roll back. Tests can make the
// n-th write fail, to show that one click is one transaction.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "data/store.h"

namespace data {

struct ColumnSpec {
  ColumnSpec(std::string name, mdb::ColumnType type = mdb::ColumnType::Text, mdb::Value defaultValue = {},
             int maxLength = 255)
      : name(std::move(name)), type(type), defaultValue(std::move(defaultValue)), maxLength(maxLength) {}

  std::string name;
  mdb::ColumnType type = mdb::ColumnType::Text;
  mdb::Value defaultValue;  // what a row gets when the field is not written; null by default
  int maxLength = 255;      // characters, for Text columns
};

class MemoryStore : public Store {
 public:
  explicit MemoryStore(std::string path);

  // Adds an empty table (replacing one of the same name). Table and field names are found
  // without regard to case, as in a file.
  void addTable(const std::string& name, std::vector<ColumnSpec> columns);
  bool hasTable(const std::string& name) const;

  // Makes the n-th write from now fail with an Io error (1 = the very next append, update or
  // remove); 0 turns the failure off. A failed write changes nothing.
  void failWriteNumber(int n);
  // Makes every select of `table` fail with an Io error (empty name: none).
  void failSelectsOf(std::string table);

  // Number of appends, updates and removes that succeeded since the store was made (rolled back
  // ones included), for tests that check that nothing was written.
  int writeCount() const { return writes_; }
  bool inTransaction() const { return snapshot_ != nullptr; }

  // Store
  const std::string& path() const override { return path_; }
  Result<RowSet> select(const Query& query) override;
  Result<mdb::ColumnType> fieldType(const std::string& table, const std::string& field) override;
  Result<std::optional<char32_t>> unstorableCharacter(const std::string& text) override;
  Result<RowId> append(const std::string& table, const std::vector<Field>& fields) override;
  Status update(const std::string& table, RowId row, const std::vector<Field>& fields) override;
  Status remove(const std::string& table, RowId row) override;
  Status begin() override;
  Status commit() override;
  Status rollback() override;

 private:
  struct Table {
    std::vector<ColumnSpec> columns;
    std::vector<std::unique_ptr<std::vector<mdb::Value>>> slots;  // null slot: deleted row
  };
  using Tables = std::map<std::string, Table>;  // keyed by the name in lower case (keyOf)

  Result<Table*> table(const std::string& name);
  static std::string keyOf(const std::string& name);
  static long columnOf(const Table& t, const std::string& name);
  Status countWrite();
  Status convertFields(const Table& t, const std::string& table, const std::vector<Field>& fields,
                       std::vector<std::pair<size_t, mdb::Value>>& out) const;
  static Tables copyOf(const Tables& tables);

  std::string path_;
  Tables tables_;
  std::unique_ptr<Tables> snapshot_;
  int failAt_ = 0;
  int writes_ = 0;
  std::string failingSelectTable_;
};

// Opens MemoryStores by path; a path that holds no store does not exist. Each open hands out the
// same store, as reopening a file sees the same rows.
class MemoryStoreOpener : public StoreOpener {
 public:
  // Makes an empty store at `path` (replacing one there) and returns it.
  std::shared_ptr<MemoryStore> create(const std::string& path);
  void put(std::shared_ptr<MemoryStore> store);
  void erase(const std::string& path);
  std::shared_ptr<MemoryStore> find(const std::string& path) const;
  // How many times `path` was opened (successfully or not).
  int openCount(const std::string& path) const;

  // Safe from several threads at once, as the period report opens its store on its own thread.
  Result<std::shared_ptr<Store>> open(const std::string& path) override;
  bool fileExists(const std::string& path) const override;

 private:
  mutable std::mutex mutex_;  // guards the maps below
  std::map<std::string, std::shared_ptr<MemoryStore>> stores_;
  mutable std::map<std::string, int> opens_;
};

}  // namespace data
