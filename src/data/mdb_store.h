// The Store over a real .mdb file, through the project's engine.
//
// Reads go through the engine's filtered read (equality conditions and a projection, rows in the
// store's order). Writes go through the engine's writer inside a transaction: begin() locks the
// file against other programs, every change stays in memory until commit() writes it in an order
// that keeps the file valid, and rollback() drops it. Selects made inside a transaction see its
// own changes, as one click needs (a serial counted after a row of the same click was added).
// A write outside begin()/commit() runs in a transaction of its own.
#pragma once

#include <memory>
#include <string>

#include "data/store.h"
#include "mdb/file_system.h"

namespace mdb {
class Database;
class ReadGuard;
namespace write {
class DatabaseWriter;
}
}  // namespace mdb

namespace data {

class MdbStore : public Store {
 public:
  // Opens the file read-only; a missing, unreadable or refused file is an error naming it. An
  // interrupted write left behind (a rollback journal beside the file) is undone first and
  // logged; a journal that cannot be judged safe refuses the file. `files` is where the file and
  // its journal live (tests give an in-memory disk); it must outlive the store.
  static Result<std::shared_ptr<MdbStore>> open(const std::string& path,
                                                mdb::FileSystem& files = mdb::DiskFileSystem::instance());
  ~MdbStore() override;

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
  MdbStore(std::string path, mdb::FileSystem& files, std::unique_ptr<mdb::Database> database);
  // The database as reads should see it: the file, or the open transaction's view of it. Outside
  // a transaction, `guard` receives the hold on the file that the read must keep until it ends.
  Result<mdb::Database*> reader(std::unique_ptr<mdb::ReadGuard>& guard);
  // Waits for the file to be between commits (undoing an interrupted one) and holds it so; opens
  // the database handle when there is none.
  Result<std::unique_ptr<mdb::ReadGuard>> holdForReading();
  // Converts the fields to their columns' types, as the host's engine does on assignment.
  Result<std::vector<std::pair<std::string, Value>>> converted(const std::string& table,
                                                               const std::vector<Field>& fields);
  Status reopenFile();
  std::string withPath(const Status& status) const;

  std::string path_;
  mdb::FileSystem* files_;
  std::unique_ptr<mdb::Database> database_;             // the file as last committed
  std::unique_ptr<mdb::write::DatabaseWriter> writer_;  // open transaction, if any
  std::unique_ptr<mdb::Database> view_;                 // the transaction's view; reset by each write
};

// Opens MdbStores afresh on every call, as each handler opened its database afresh; a file exists
// when it is a regular file at that path.
class MdbStoreOpener : public StoreOpener {
 public:
  explicit MdbStoreOpener(mdb::FileSystem& files = mdb::DiskFileSystem::instance()) : files_(&files) {}
  Result<std::shared_ptr<Store>> open(const std::string& path) override;
  bool fileExists(const std::string& path) const override;

 private:
  mdb::FileSystem* files_;
};

}  // namespace data
