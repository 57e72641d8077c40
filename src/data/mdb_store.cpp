#include "data/mdb_store.h"

#include <filesystem>

#include "data/program_log.h"
#include "data/value_conversion.h"
#include "mdb/database.h"
#include "mdb/database_writer.h"
#include "mdb/journal_recovery.h"
#include "mdb/read_guard.h"

namespace data {

namespace {

// The engine's messages name the file already; make sure every message does, and that the
// failure carries the file for the sentence the operator reads (data/error_text.h).
Status namingFile(const std::string& path, const Status& status) {
  const std::string& why = status.message();
  return status.rephrased(why.find(path) == std::string::npos ? path + ": " + why : why).withFile(path);
}

Result<std::unique_ptr<mdb::Database>> openReadOnly(const std::string& path, mdb::FileSystem& files) {
  auto file = files.open(path, false);
  if (!file) return namingFile(path, file.status());
  auto database = mdb::Database::open(std::move(*file));
  if (!database) return namingFile(path, database.status());
  return std::move(*database);
}

void logRecovery(const mdb::write::RecoveryOutcome& outcome) {
  using Action = mdb::write::RecoveryOutcome::Action;
  if (outcome.action == Action::RolledBack)
    logProgramEvent("rolled back an interrupted write from " + outcome.journalPath);
  if (outcome.action == Action::DiscardedUnfinished)
    logProgramEvent("removed the unfinished rollback journal " + outcome.journalPath + " (the file was never touched)");
}

}  // namespace

MdbStore::MdbStore(std::string path, mdb::FileSystem& files, std::unique_ptr<mdb::Database> database)
    : path_(std::move(path)), files_(&files), database_(std::move(database)) {}

MdbStore::~MdbStore() {
  // An abandoned transaction lands nothing: a click that failed half-way must not be half-written.
  if (writer_) writer_->rollback();
}

Result<std::shared_ptr<MdbStore>> MdbStore::open(const std::string& path, mdb::FileSystem& files) {
  // A file a crash left half-written is put back before a byte of it is read, and no byte is read
  // while another program's commit is under way.
  auto guard = mdb::ReadGuard::acquire(path, files);
  if (!guard) return namingFile(path, guard.status());
  logRecovery((*guard)->recovery());
  auto database = openReadOnly((*guard)->path(), files);
  if (!database) return namingFile(path, database.status());
  return std::shared_ptr<MdbStore>(new MdbStore(path, files, std::move(*database)));
}

Result<std::unique_ptr<mdb::ReadGuard>> MdbStore::holdForReading() {
  auto guard = mdb::ReadGuard::acquire(path_, *files_);
  if (!guard) return namingFile(path_, guard.status());
  logRecovery((*guard)->recovery());
  // A file put back just now may differ from what the open handle read of its catalog.
  if ((*guard)->recovery().action != mdb::write::RecoveryOutcome::Action::None) database_.reset();
  if (!database_) {
    auto database = openReadOnly((*guard)->path(), *files_);
    if (!database) return namingFile(path_, database.status());
    database_ = std::move(*database);
  }
  return std::move(*guard);
}

Status MdbStore::reopenFile() {
  // A commit that failed may have left its journal behind (its own undo failed too): the file is
  // put back first, so reads never see a half-written file. Until that succeeds there is nothing
  // to read: the old handle would show the half-written pages.
  database_.reset();
  auto guard = holdForReading();
  return guard ? Status::ok() : guard.status();
}

Result<mdb::Database*> MdbStore::reader(std::unique_ptr<mdb::ReadGuard>& guard) {
  if (!writer_) {
    auto held = holdForReading();
    if (!held) return held.status();
    guard = std::move(*held);
    return database_.get();
  }
  if (!view_) {
    auto view = mdb::Database::open(writer_->uncommittedView());
    if (!view) return namingFile(path_, view.status());
    view_ = std::move(*view);
  }
  return view_.get();
}

Result<RowSet> MdbStore::select(const Query& query) {
  std::unique_ptr<mdb::ReadGuard> guard;  // held until every row is read
  auto db = reader(guard);
  if (!db) return db.status();
  auto table = (*db)->table(query.table);
  if (!table) return namingFile(path_, table.status());
  mdb::ReadRequest request;
  request.columns = query.columns;
  for (const Condition& c : query.where) request.where.push_back({c.field, c.value});
  for (const AnyOf& c : query.whereAnyOf) request.whereOneOf.push_back({c.field, c.values});
  auto rows = table->read(request);
  if (!rows) return namingFile(path_, rows.status());
  RowSet result;
  if (query.columns.empty()) {
    for (const mdb::ColumnInfo& column : table->columns()) result.columns.push_back(column.name);
  } else {
    result.columns = query.columns;
  }
  result.rows.reserve(rows->size());
  for (mdb::Row& row : *rows) result.rows.push_back({RowId{row.id.page, row.id.slot}, std::move(row.values)});
  return result;
}

Result<std::optional<char32_t>> MdbStore::unstorableCharacter(const std::string& text) {
  std::unique_ptr<mdb::ReadGuard> guard;
  auto db = reader(guard);
  if (!db) return db.status();
  return (*db)->firstUnstorableCharacter(text);
}

Result<mdb::ColumnType> MdbStore::fieldType(const std::string& tableName, const std::string& field) {
  std::unique_ptr<mdb::ReadGuard> guard;
  auto db = reader(guard);
  if (!db) return db.status();
  auto table = (*db)->table(tableName);
  if (!table) return namingFile(path_, table.status());
  int index = table->columnIndex(field);
  if (index < 0) {
    return Status::error(mdb::ErrorCode::NotFound, mdb::ErrorKind::FieldMissing,
                         path_ + ": table " + tableName + " has no column " + field)
        .withFile(path_);
  }
  return table->columns()[static_cast<size_t>(index)].type;
}

Result<std::vector<std::pair<std::string, Value>>> MdbStore::converted(const std::string& table,
                                                                       const std::vector<Field>& fields) {
  std::vector<std::pair<std::string, Value>> out;
  out.reserve(fields.size());
  for (const Field& f : fields) {
    auto type = fieldType(table, f.name);
    if (!type) return type.status();
    auto value = convertForField(f.value, *type, f.name);
    if (!value) return namingFile(path_, value.status());
    out.emplace_back(f.name, std::move(*value));
  }
  return out;
}

Status MdbStore::begin() {
  if (writer_) return Status::error(mdb::ErrorCode::InvalidArgument, path_ + ": a transaction is already open");
  auto writer = mdb::write::DatabaseWriter::open(path_, *files_);
  if (!writer) return namingFile(path_, writer.status());
  logRecovery((*writer)->recovery());
  writer_ = std::move(*writer);
  view_.reset();
  return Status::ok();
}

Status MdbStore::commit() {
  if (!writer_) return Status::error(mdb::ErrorCode::InvalidArgument, path_ + ": no transaction is open");
  Status committed = writer_->commit();
  view_.reset();
  writer_.reset();  // releases the file's lock
  if (!committed.isOk()) {
    // Reads go on from the file as it is now, through the same recovery as after a commit.
    Status reopened = reopenFile();
    if (!reopened.isOk())
      return namingFile(path_, committed.rephrased(committed.message() + "; " + reopened.message()));
    return namingFile(path_, committed);
  }
  // The rows have landed. A file that cannot be read again right now does not undo them: the
  // commit says so, and the next read tries to open the file again and reports what it meets.
  if (Status reopened = reopenFile(); !reopened.isOk())
    logProgramEvent("committed to " + path_ + ", but reading it again failed: " + reopened.message());
  return Status::ok();
}

Status MdbStore::rollback() {
  if (!writer_) return Status::ok();
  writer_->rollback();
  view_.reset();
  writer_.reset();
  return Status::ok();
}

Result<RowId> MdbStore::append(const std::string& table, const std::vector<Field>& fields) {
  const bool own = !writer_;
  if (own) MDB_TRY(begin());
  auto values = converted(table, fields);
  Result<mdb::RowId> row = values ? writer_->insertRow(table, *values) : Result<mdb::RowId>(values.status());
  view_.reset();
  if (!row) {
    // Drops the pages of this one change; it cannot fail, and the change's error is the one to report.
    if (own) (void)rollback();
    return namingFile(path_, row.status());
  }
  if (own) MDB_TRY(commit());
  return RowId{row->page, row->slot};
}

Status MdbStore::update(const std::string& table, RowId row, const std::vector<Field>& fields) {
  const bool own = !writer_;
  if (own) MDB_TRY(begin());
  auto values = converted(table, fields);
  Status done = values ? writer_->updateRow(table, mdb::RowId{row.page, row.slot}, *values) : values.status();
  view_.reset();
  if (!done.isOk()) {
    // Drops the pages of this one change; it cannot fail, and the change's error is the one to report.
    if (own) (void)rollback();
    return namingFile(path_, done);
  }
  return own ? commit() : Status::ok();
}

Status MdbStore::remove(const std::string& table, RowId row) {
  const bool own = !writer_;
  if (own) MDB_TRY(begin());
  Status done = writer_->removeRow(table, mdb::RowId{row.page, row.slot});
  view_.reset();
  if (!done.isOk()) {
    // Drops the pages of this one change; it cannot fail, and the change's error is the one to report.
    if (own) (void)rollback();
    return namingFile(path_, done);
  }
  return own ? commit() : Status::ok();
}

Result<std::shared_ptr<Store>> MdbStoreOpener::open(const std::string& path) {
  auto store = MdbStore::open(path, *files_);
  if (!store) return store.status();
  return std::shared_ptr<Store>(std::move(*store));
}

bool MdbStoreOpener::fileExists(const std::string& path) const {
  if (files_ != &mdb::DiskFileSystem::instance()) {
    auto present = files_->exists(path);
    return present && *present;
  }
  std::error_code error;
  return std::filesystem::is_regular_file(mdb::pathFromUtf8(path), error);
}

}  // namespace data
