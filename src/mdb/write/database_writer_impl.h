// The writer behind the public DatabaseWriter (database_writer.h): the transaction's pages, the
// page allocator, the catalog and the tables touched, and the entry points the database and table
// creators use (pages(), allocator(), insertSystemRow) that callers outside the engine must not.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "mdb/file_backend.h"
#include "mdb/file_system.h"
#include "mdb/index/index_maintainer.h"
#include "mdb/internal/database_header.h"
#include "mdb/internal/table_definition.h"
#include "mdb/read_request.h"
#include "mdb/recovery_outcome.h"
#include "mdb/status.h"
#include "mdb/value.h"
#include "mdb/write/format.h"
#include "mdb/write/long_value.h"
#include "mdb/write/page_allocator.h"
#include "mdb/write/page_transaction.h"
#include "mdb/write/property_blob.h"
#include "mdb/write/relationship.h"
#include "mdb/write/rollback_journal.h"
#include "mdb/write/table_scan.h"
#include "mdb/write/transaction_index_store.h"
#include "mdb/write/write_lock.h"
#include "mdb/write_request.h"

namespace mdb::write {

class DatabaseWriter;

class DatabaseWriterImpl {
 public:
  // What each of these does, and what it refuses, is told once, in database_writer.h.
  static Result<std::unique_ptr<DatabaseWriterImpl>> open(const std::string& path,
                                                          FileSystem& files = DiskFileSystem::instance());
  static Result<std::unique_ptr<DatabaseWriterImpl>> overBackend(FileBackend& file);
  ~DatabaseWriterImpl();

  const internal::DatabaseHeader& facts() const { return facts_; }
  const std::string& fileName() const { return file_->name(); }
  const RecoveryOutcome& recovery() const { return recovery_; }

  Result<std::vector<std::string>> tableNames();
  Result<std::vector<WritableColumn>> columns(std::string_view table);
  Result<std::vector<std::vector<Value>>> rows(std::string_view table);

  Result<int32_t> insert(std::string_view table, const FieldValues& values);
  Result<size_t> update(std::string_view table, const std::vector<Condition>& where, const FieldValues& set);
  Result<size_t> remove(std::string_view table, const std::vector<Condition>& where);
  Result<RowId> insertRow(std::string_view table, const FieldValues& values);
  Status updateRow(std::string_view table, RowId row, const FieldValues& set);
  Status removeRow(std::string_view table, RowId row);

  Status commit();
  void rollback();
  std::unique_ptr<FileBackend> uncommittedView();

  bool hasChanges() const { return pages_->hasChanges() || !tables_.empty(); }
  void setJournal(CommitJournal* journal) { pages_->setJournal(journal); }

  // For the table creator and checks: the engine-level pieces of this transaction.
  PageTransaction& pages() { return *pages_; }
  PageAllocator& allocator() { return *allocator_; }
  internal::ValueCodec valueCodec() const {
    return internal::ValueCodec::forDatabase(facts_.isJet4(), facts_.codePage);
  }
  // The id of the catalog's "Tables" container, under which this file lists its tables: a table
  // made here goes under the same one, or neither the reader nor the writer would list it.
  Result<int32_t> tablesContainer();
  // Forgets cached catalog knowledge (after a table was created in this transaction).
  void catalogChanged() {
    catalog_.reset();
    relationships_.reset();
  }
  // For the table creator only: appends a row to a system table (the catalog) without the
  // refusals that protect system and indexed tables; the caller rebuilds the indexes itself.
  Result<int32_t> insertSystemRow(std::string_view table, const FieldValues& values);

 private:
  struct TableState;
  // One end of an enforced relationship, seen from the table it is stored with.
  struct RelationEnd {
    Relationship relation;
    bool asParent = false;  // this table is the referenced one
    TableState* other = nullptr;
    std::vector<size_t> columns;       // this table's key columns, aligned with the relationship's
    std::vector<size_t> otherColumns;  // the other table's, in the same order
    // This table's index over its key columns (to see a key change) and the other table's, which
    // finds the parent row (child end) or the children (parent end) with Access's key equality.
    const index::IndexDescription* ownIndex = nullptr;
    const index::IndexDescription* otherIndex = nullptr;
  };
  enum class RelationState { Unchecked, Checking, Ready };
  // One row change of a user action with everything it cascades to, decided before any is made.
  struct RowChange {
    TableState* table = nullptr;
    RowId row;
    bool remove = false;
    std::vector<std::pair<size_t, Value>> sets;
  };
  struct ChangePlan {
    std::vector<RowChange> changes;
    std::map<std::tuple<uint32_t, uint32_t, uint16_t>, size_t> planned;  // (table, page, slot) -> change
  };
  struct TableState {
    std::string name;
    TableDefinition definition;
    PropertyBlob properties;
    std::vector<std::optional<Value>> defaults;  // by column index
    std::vector<bool> required;
    bool countersChanged = false;
    // Tables with indexes: the index code keeps their B-trees in step with the rows.
    std::unique_ptr<index::IndexMaintainer> indexes;
    bool system = false;
    RelationState relationState = RelationState::Unchecked;
    std::vector<RelationEnd> relations;  // enforced ones only
  };
  struct TableRef {
    std::string name;
    uint32_t tdefPage;
    std::vector<uint8_t> properties;
    bool system;
  };

  DatabaseWriterImpl(std::unique_ptr<FileBackend> owned, FileBackend& file, std::unique_ptr<WriteLock> lock,
                     internal::DatabaseHeader facts);
  static Result<std::unique_ptr<DatabaseWriterImpl>> make(std::unique_ptr<FileBackend> owned, FileBackend& file,
                                                          std::unique_ptr<WriteLock> lock);
  Result<const std::vector<TableRef>*> catalog();
  // Opens a table; forWrite adds the refusals (system table, index, unknown type).
  Result<TableState*> table(std::string_view name, bool forWrite);
  Status refuse(const std::string& table, const std::string& why) const;
  Result<RowLocation> locate(TableState& t, RowId row);
  // The columns and values of a rewrite, resolved and checked before any row is touched.
  Result<std::vector<std::pair<size_t, Value>>> checkedSets(TableState& t, const FieldValues& set);
  Status removeAt(TableState& t, const RowLocation& loc);
  Result<int32_t> insertRow(TableState& t, const FieldValues& values);
  Result<std::vector<uint8_t>> encodeField(TableState& t, size_t column, const Value& v);
  Result<RowPointer> placeRow(TableState& t, const std::vector<uint8_t>& row, uint16_t extraFlags = 0);
  Status openIndexes(TableState& t);
  Status checkWritable(TableState& t);

  // Relationships (database_writer_relations.cpp).
  Result<const std::vector<Relationship>*> relationships();
  Status loadRelations(TableState& t);
  Status bindRelation(TableState& t, const Relationship& r, bool asParent, std::vector<uint32_t>& explained);
  Status checkParents(TableState& t, std::span<const Value> row, const Relationship* skip);
  Result<std::vector<RowId>> rowsReferencing(const RelationEnd& end, std::span<const Value> row);
  Result<std::vector<Value>> valuesOf(TableState& t, RowId row);
  Result<std::vector<Value>> applySets(TableState& t, std::vector<Value> row,
                                       const std::vector<std::pair<size_t, Value>>& sets);
  Status planRemoval(ChangePlan& plan, TableState& t, RowId row, std::span<const Value> values);
  // What deleting a row (already in the plan) does to the rows that reference it.
  Status planCascades(ChangePlan& plan, TableState& t, std::span<const Value> values);
  Status planRewrite(ChangePlan& plan, TableState& t, RowId row, std::span<const Value> before,
                     std::span<const Value> after, std::vector<std::pair<size_t, Value>> sets,
                     const Relationship* drivenBy, int depth);
  Status carryOut(const ChangePlan& plan);
  std::string keyText(const TableState& t, const std::vector<size_t>& columns, std::span<const Value> row) const;
  Result<std::vector<Value>> decodeFull(TableState& t, std::span<const uint8_t> bytes);
  Result<bool> matches(TableState& t, std::span<const uint8_t> bytes,
                       const std::vector<std::pair<size_t, Value>>& where);
  Status rewrite(TableState& t, const RowLocation& loc, std::span<const uint8_t> old,
                 const std::vector<std::pair<size_t, Value>>& set);

  std::unique_ptr<FileBackend> ownedFile_;
  FileBackend* file_;
  std::unique_ptr<WriteLock> lock_;
  std::unique_ptr<RollbackJournal> journal_;
  RecoveryOutcome recovery_;
  internal::DatabaseHeader facts_;
  std::unique_ptr<PageTransaction> pages_;
  std::unique_ptr<PageAllocator> allocator_;
  std::unique_ptr<LongValueWriter> longValues_;
  std::unique_ptr<TransactionIndexStore> indexStore_;
  std::optional<std::vector<TableRef>> catalog_;
  int32_t tablesContainer_ = 0;  // read with catalog_
  std::optional<std::vector<Relationship>> relationships_;
  std::map<uint32_t, std::unique_ptr<TableState>> tables_;  // touched in this transaction
  RowPointer lastPlaced_;                                   // where the last insertRow put its row
};

// Reads a literal DefaultValue as Access writes it: a number, or text in double or single quotes.
// Anything else (an expression such as Date()) is not a literal and gives nullopt.
std::optional<Value> parseLiteralDefault(const std::string& text, const ColumnLayout& column);

// The engine's own view of a public writer, for the database and table creators and white-box tests.
DatabaseWriterImpl& implOf(DatabaseWriter& writer);

}  // namespace mdb::write
