// Writing rows into an existing database: append, rewrite and delete, with the table's defaults,
// AutoNumber, long values, usage maps and row counts kept as Access keeps them. Every change of
// one user action goes into one transaction that lands at commit (or not at all on rollback).
// Whatever the writer cannot do safely it refuses before changing anything, naming the file,
// the table and the reason.
//
// The writer's pages, allocator and catalog stay behind DatabaseWriterImpl
// (write/database_writer_impl.h), so that callers compile against this header alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mdb/file_backend.h"
#include "mdb/file_system.h"
#include "mdb/journal_recovery.h"
#include "mdb/read_request.h"
#include "mdb/status.h"
#include "mdb/table.h"
#include "mdb/value.h"
#include "mdb/write_request.h"

namespace mdb::write {

class DatabaseWriterImpl;

class DatabaseWriter {
 public:
  // Opens a file for writing; refuses one another program has open and keeps it locked. An
  // interrupted write left behind is undone first (recovery() says so). Every commit goes
  // through a rollback journal beside the file, made through `files`.
  static Result<std::unique_ptr<DatabaseWriter>> open(const std::string& path,
                                                      FileSystem& files = DiskFileSystem::instance());
  // Over a backend the caller owns (in-memory files, failing backends), without a lock or journal.
  static Result<std::unique_ptr<DatabaseWriter>> overBackend(FileBackend& file);
  ~DatabaseWriter();
  DatabaseWriter(const DatabaseWriter&) = delete;
  DatabaseWriter& operator=(const DatabaseWriter&) = delete;

  const std::string& fileName() const;
  // What opening did about an interrupted write left behind.
  const RecoveryOutcome& recovery() const;

  Result<std::vector<std::string>> tableNames();
  Result<std::vector<WritableColumn>> columns(std::string_view table);
  // Every live row in store order, values in column order (as columns() lists them).
  Result<std::vector<std::vector<Value>>> rows(std::string_view table);

  // Appends one row; fields not given take the column's literal default, else null. Returns
  // the AutoNumber handed out (0 when the table has none). Tables with indexes have them kept
  // in step; an index refusal (a duplicate in a unique index, a missing required key) comes
  // after the row was placed in the transaction, so the caller must roll back on any error.
  //
  // Relationships are enforced as Access enforces them, and refused before anything is written:
  // a child row's foreign key must name a parent row unless one of its columns is NULL; a parent
  // row with children is deleted only under cascade delete (the children go too, through their
  // own relationships) or cascade null (their key becomes NULL); a parent's key is rewritten only
  // under cascade update (the children follow). Relationships not enforced impose nothing. A table
  // in a relationship the writer cannot enforce exactly is refused whole, naming the relationship.
  Result<int32_t> insert(std::string_view table, const FieldValues& values);
  // Rewrites every row matching all conditions; returns how many.
  Result<size_t> update(std::string_view table, const std::vector<Condition>& where, const FieldValues& set);
  Result<size_t> remove(std::string_view table, const std::vector<Condition>& where);

  // The same edits on one row named by its RowId (its header slot, as the reader hands it out),
  // for callers that pick rows by reading first: equal rows stay distinguishable. A RowId that
  // names no live row of the table is an error and changes nothing.
  Result<RowId> insertRow(std::string_view table, const FieldValues& values);
  Status updateRow(std::string_view table, RowId row, const FieldValues& set);
  Status removeRow(std::string_view table, RowId row);

  // Makes this transaction's changes durable, in the order that keeps the file valid.
  Status commit();
  // Drops every change since the last commit.
  void rollback();

  // The file as this transaction sees it (its own changes included), for Database::open: the
  // reader's fast filtered reads inside an open transaction. Valid while the writer lives.
  std::unique_ptr<FileBackend> uncommittedView();

 private:
  explicit DatabaseWriter(std::unique_ptr<DatabaseWriterImpl> impl);
  static Result<std::unique_ptr<DatabaseWriter>> wrap(Result<std::unique_ptr<DatabaseWriterImpl>> opened);
  friend DatabaseWriterImpl& implOf(DatabaseWriter& writer);

  std::unique_ptr<DatabaseWriterImpl> impl_;
};

}  // namespace mdb::write
