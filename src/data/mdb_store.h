// The Store over a real .mdb file, through the project's engine.
//
// Reads go through the engine's filtered read (equality conditions and a projection, rows in the
// store's order). Writes are refused with a clear "not yet writable" error until the engine's
// writer is wired in here: a click then fails at its start and nothing in the file changes.
#pragma once

#include <memory>
#include <string>

#include "data/store.h"

namespace mdb {
class Database;
}

namespace data {

class MdbStore : public Store {
 public:
  // Opens the file read-only; a missing, unreadable or refused file is an error naming it.
  static Result<std::shared_ptr<MdbStore>> open(const std::string& path);
  ~MdbStore() override;

  const std::string& path() const override { return path_; }
  Result<RowSet> select(const Query& query) override;
  Result<mdb::ColumnType> fieldType(const std::string& table, const std::string& field) override;
  Result<RowId> append(const std::string& table, const std::vector<Field>& fields) override;
  Status update(const std::string& table, RowId row, const std::vector<Field>& fields) override;
  Status remove(const std::string& table, RowId row) override;
  Status begin() override;
  Status commit() override;
  Status rollback() override;

 private:
  MdbStore(std::string path, std::unique_ptr<mdb::Database> database);
  Status notWritable() const;

  std::string path_;
  std::unique_ptr<mdb::Database> database_;
};

// Opens MdbStores afresh on every call, as each handler opened its database afresh; a file exists
// when it is a regular file at that path.
class MdbStoreOpener : public StoreOpener {
 public:
  Result<std::shared_ptr<Store>> open(const std::string& path) override;
  bool fileExists(const std::string& path) const override;
};

}  // namespace data
