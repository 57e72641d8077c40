/*
 * Reads and changes the tables of one database file inside a single page transaction, so that
 * nothing counts as written until commit. A call names a table; the name is looked up in a cached
 * catalog, and the table's definition, defaults, indexes and relationships are loaded once per
 * transaction and shared by later calls. Rows travel as raw fields, encoded bytes or decoded
 * values, and every page change goes through the same transaction object. Tables with
 * relationships have their updates and removals planned in full before being carried out. Commit
 * and rollback both drop the loaded tables, so pointers to them end there.
 */
#include "mdb/write/database_writer_impl.h"

#include "mdb/names.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

#include "mdb/internal/data_page.h"
#include "mdb/internal/long_value.h"
#include "mdb/internal/page_channel.h"
#include "mdb/internal/text_codec.h"
#include "mdb/journal_recovery.h"
#include "mdb/value_equality.h"
#include "mdb/write/catalog_rows.h"
#include "mdb/write/row_placer.h"
#include "mdb/write/journal_format.h"
#include "mdb/write/transaction_view.h"

namespace mdb::write {

using internal::DataPage;

namespace {

// A Memo or OLE value as this transaction sees it (its own new LVAL rows included).
Status longValueContent(PageTransaction& pages, const std::string& where, const std::vector<uint8_t>& field,
                        std::vector<uint8_t>& out) {
  auto channel = pages.channel();
  if (!channel) return channel.status();
  return internal::LongValue(**channel, where).read(internal::ByteView(field), out);
}

}  // namespace

// Handles literals alone: an expression such as Date() fails the number parse and gives no
// default, rather than a wrong one. The outcome depends on the order of the tests: quoted text
// first, then the boolean words, then numbers.
std::optional<Value> parseLiteralDefault(const std::string& raw, const ColumnLayout& column) {
  std::string s = raw;
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  size_t b = 0;
  while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  s = s.substr(b);
  // Defaults may be stored as formulas, so ="abc" and "abc" mean the same. One equals sign is
  // dropped.
  if (!s.empty() && s[0] == '=') s = s.substr(1);
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    char q = s.front();
    std::string out;
    // The bounds leave out the outer quotes. For "a""b", six characters, the loop takes a, then
    // one quote while skipping its twin, then b, giving a"b.
    for (size_t i = 1; i + 1 < s.size(); ++i) {
      out.push_back(s[i]);
      if (s[i] == q && i + 2 < s.size() && s[i + 1] == q) ++i;  // a doubled quote stands for one
    }
    return Value(out);
  }
  if (s.empty()) return std::nullopt;
  if (sameName(s, "true") || sameName(s, "yes")) return Value(true);
  if (sameName(s, "false") || sameName(s, "no")) return Value(false);
  double d = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  // The whole string must be consumed: 12 passes, while 12abc stops after two characters and is
  // turned down.
  if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
  auto type = column.info.type;
  // A text column keeps the digits as they were spelled, so 007 stays 007 and does not become 7.
  if (type == ColumnType::Text || type == ColumnType::Memo) return Value(s);
  // Whole numbers inside the 32-bit range become integers: 5.0 gives 5, while 1.5 and 3000000000
  // stay doubles. The range test must come before the cast, since converting an out-of-range
  // double to int32_t is undefined.
  if (d == std::floor(d) && std::fabs(d) < 2147483648.0) return Value(static_cast<int32_t>(d));
  return Value(d);
}

DatabaseWriterImpl::DatabaseWriterImpl(std::unique_ptr<FileBackend> owned, FileBackend& file,
                                       std::unique_ptr<WriteLock> lock, internal::DatabaseHeader facts)
    : ownedFile_(std::move(owned)), file_(&file), lock_(std::move(lock)), facts_(facts) {
  // The order matters: the allocator is built on the page transaction, and the long value writer
  // and index store on both.
  pages_ = std::make_unique<PageTransaction>(*file_, facts_.format());
  allocator_ = std::make_unique<PageAllocator>(*pages_);
  longValues_ = std::make_unique<LongValueWriter>(*pages_, *allocator_);
  indexStore_ = std::make_unique<TransactionIndexStore>(*pages_, *allocator_);
}

DatabaseWriterImpl::~DatabaseWriterImpl() = default;

// Shared by both ways of opening. The header is read before the object exists, so a file whose
// header cannot be accepted for writing yields an error and no half-built writer.
Result<std::unique_ptr<DatabaseWriterImpl>> DatabaseWriterImpl::make(std::unique_ptr<FileBackend> owned,
                                                                     FileBackend& file,
                                                                     std::unique_ptr<WriteLock> lock) {
  auto facts = internal::DatabaseHeader::readForWriting(file);
  if (!facts) return facts.status();
  return std::unique_ptr<DatabaseWriterImpl>(new DatabaseWriterImpl(std::move(owned), file, std::move(lock), *facts));
}

// The steps depend on each other: the lock comes before recovery, so no other locker is at work
// while a leftover journal is dealt with, and recovery comes before the header is read, so the
// format facts come from the recovered file.
Result<std::unique_ptr<DatabaseWriterImpl>> DatabaseWriterImpl::open(const std::string& givenPath, FileSystem& files) {
  // One name for the file whatever path reached it: the lock, the lock file and the journal of a
  // write through a link must be the ones a later opener through the real path finds.
  const std::string path = files.resolve(givenPath);
  std::unique_ptr<WriteLock> lock;
  // Without other programs to keep out, lock stays null and the writer holds none.
  if (files.sharedWithOtherPrograms()) {
    auto acquired = WriteLock::acquire(path);
    if (!acquired) return acquired.status();
    lock = std::move(*acquired);
  }
  auto recovery = JournalRecovery::recoverLocked(path, files);
  if (!recovery) return recovery.status();
  auto backend = files.open(path, true);
  if (!backend) return backend.status();
  // Taken before the unique_ptr is moved from. The move hands over the pointer and leaves the
  // object where it is, so the reference stays good.
  FileBackend& ref = **backend;
  auto writer = make(std::move(*backend), ref, std::move(lock));
  if (!writer) return writer.status();
  (*writer)->recovery_ = *recovery;
  (*writer)->journal_ = std::make_unique<RollbackJournal>(files, journalPathFor(path));
  (*writer)->pages_->setJournal((*writer)->journal_.get());
  return writer;
}

// Works on a backend the caller keeps owning, which must outlive the writer. No lock is taken, no
// recovery is run and no journal is attached on this path.
Result<std::unique_ptr<DatabaseWriterImpl>> DatabaseWriterImpl::overBackend(FileBackend& file) {
  return make(nullptr, file, nullptr);
}

Status DatabaseWriterImpl::refuse(const std::string& table, const std::string& why) const {
  return Status::error(ErrorCode::Refused, file_->name() + ": table " + table + ": " + why);
}

// Reads the catalog on first use and then answers from the cached copy. The returned pointer looks
// into catalog_, so it holds until rollback resets that; a commit leaves it in place.
Result<const std::vector<DatabaseWriterImpl::TableRef>*> DatabaseWriterImpl::catalog() {
  if (catalog_) return &*catalog_;
  auto entries = readCatalog(*pages_, *allocator_, valueCodec());
  if (!entries) return entries.status();
  // All objects are gathered before any is judged, because the test for a local table needs the
  // container's id, which is itself found among them.
  std::vector<internal::CatalogObject> objects;
  for (const auto& e : *entries) objects.push_back(e.object);
  const int32_t container = Catalog::tablesContainer(objects);
  std::vector<TableRef> refs;
  for (auto& e : *entries) {
    if (!Catalog::isLocalTable(e.object, container)) continue;
    TableEntry t = Catalog::entryOf(e.object);
    refs.push_back(TableRef{t.name, t.definitionPage, std::move(e.properties), t.system});
  }
  catalog_ = std::move(refs);
  // Set together with catalog_, which is why tablesContainer() calls catalog() first and then
  // reads this field.
  tablesContainer_ = container;
  return &*catalog_;
}

Result<int32_t> DatabaseWriterImpl::tablesContainer() {
  auto cat = catalog();
  if (!cat) return cat.status();
  return tablesContainer_;
}

// System tables are listed too, since catalog() keeps them and only marks them.
Result<std::vector<std::string>> DatabaseWriterImpl::tableNames() {
  auto cat = catalog();
  if (!cat) return cat.status();
  std::vector<std::string> names;
  for (const auto& r : **cat) names.push_back(r.name);
  return names;
}

// Gives the loaded state of a table, loading it on first use. States are held by unique_ptr and
// keyed by definition page, so loading another table does not move this one; the pointer is good
// until commit or rollback. Ask with forWrite before changing rows, as that is what opens the
// indexes and loads the relationships.
Result<DatabaseWriterImpl::TableState*> DatabaseWriterImpl::table(std::string_view name, bool forWrite) {
  auto cat = catalog();
  if (!cat) return cat.status();
  const TableRef* ref = nullptr;
  for (const auto& r : **cat)
    if (sameName(r.name, name)) ref = &r;
  // The catalog is found by its fixed page even before it lists itself (a database being made).
  TableRef catalogRef{Catalog::kName, Catalog::kPage, {}, true};
  // A catalog that does list itself wins, because this fallback is used just when the search found
  // nothing. catalogRef is local, so what the state needs from it is copied below.
  if (!ref && sameName(name, "MSysObjects")) ref = &catalogRef;
  if (!ref)
    return Status::error(ErrorCode::NotFound, ErrorKind::TableMissing,
                         file_->name() + ": no table named " + std::string(name));
  TableState* state = nullptr;
  if (auto it = tables_.find(ref->tdefPage); it != tables_.end()) {
    state = it->second.get();
  } else {
    auto definition = readTableDefinition(*pages_, valueCodec().jet3Text(), ref->tdefPage, ref->name);
    // A column type the engine does not know makes the table one the writer leaves alone.
    if (!definition && definition.status().code() == ErrorCode::Unsupported)
      return Status::error(ErrorCode::Refused, definition.status().message());
    if (!definition) return definition.status();
    auto props = parsePropertyBlob(ref->properties, facts_.isJet4(), facts_.codePage);
    auto st = std::make_unique<TableState>();
    st->name = ref->name;
    st->system = ref->system;
    st->definition = std::move(*definition);
    // Properties that cannot be parsed do not stop the table from loading; the state then keeps
    // its initial, unfilled properties.
    if (props) st->properties = std::move(*props);
    // defaults and required get one entry per column, in column order. The other methods index
    // them with the column's position, so the three lists must stay the same length.
    for (const auto& c : st->definition.columns) {
      std::optional<Value> def;
      if (auto text = st->properties.text(c.info.name, "DefaultValue")) def = parseLiteralDefault(*text, c);
      st->defaults.push_back(def);
      st->required.push_back(st->properties.flag(c.info.name, "Required"));
    }
    state = st.get();
    tables_.emplace(ref->tdefPage, std::move(st));
  }
  // Runs on cached states as well, because a table first loaded for reading has not been through
  // these checks.
  if (forWrite) MDB_TRY(checkWritable(*state));
  return state;
}

// Besides checking, this prepares the state: it opens the indexes once and loads the relationships
// last, after every refusal that needs no other table.
Status DatabaseWriterImpl::checkWritable(TableState& t) {
  if (t.system) return refuse(t.name, "it is a system table");
  for (const auto& c : t.definition.columns)
    if (auto facts = columnTypeOfCode(static_cast<uint8_t>(c.info.type)); !facts || !facts->writable)
      return refuse(t.name, "column " + c.info.name + " has type " + std::to_string(static_cast<int>(c.info.type)) +
                                ", which the writer does not know");
  // A table without real indexes keeps a null indexes pointer, and the code that changes rows
  // tests for that.
  if (t.definition.realIndexCount > 0 && !t.indexes) MDB_TRY(openIndexes(t));
  if (t.indexes) MDB_TRY(t.indexes->checkWritable());
  return loadRelations(t);
}

Status DatabaseWriterImpl::openIndexes(TableState& t) {
  // A unique index refuses a second row with the same key: the catalog then reports the name taken.
  auto maintainer = index::IndexMaintainer::open(pages_->layout(), t.definition, *indexStore_, file_->name());
  if (!maintainer) return maintainer.status();
  t.indexes = std::make_unique<index::IndexMaintainer>(std::move(*maintainer));
  return Status::ok();
}

Result<std::vector<WritableColumn>> DatabaseWriterImpl::columns(std::string_view name) {
  auto t = table(name, false);
  if (!t) return t.status();
  std::vector<WritableColumn> out;
  for (size_t i = 0; i < (*t)->definition.columns.size(); ++i) {
    const auto& c = (*t)->definition.columns[i];
    WritableColumn info;
    info.name = c.info.name;
    info.type = c.info.type;
    // Jet 4 counts text length in bytes at two per character, so a stored length of 100 is
    // reported as 50. Other types and the older format report the length as it is.
    info.size = c.info.type == ColumnType::Text && facts_.isJet4() ? c.info.length / 2 : c.info.length;
    info.autoNumber = c.isAutoNumber();
    info.required = (*t)->required[i];
    info.defaultValue = (*t)->defaults[i];
    out.push_back(std::move(info));
  }
  return out;
}

// Gives exactly one value per column in definition order, with an empty Value for NULL, so callers
// can index the result by column position. Long values are fetched in full, which makes this
// costlier than matches() on tables with memos.
Result<std::vector<Value>> DatabaseWriterImpl::decodeFull(TableState& t, std::span<const uint8_t> bytes) {
  auto raw = RowCodec::decode(pages_->layout(), t.definition, bytes);
  if (!raw) return raw.status();
  std::vector<Value> out;
  for (size_t i = 0; i < t.definition.columns.size(); ++i) {
    const auto& c = t.definition.columns[i];
    const RawField& f = (*raw)[i];
    if (f.isNull) {
      out.emplace_back();
      continue;
    }
    if (c.isLongValue()) {
      std::vector<uint8_t> content;
      MDB_TRY(longValueContent(*pages_, "table " + t.name + ", column " + c.info.name, f.bytes, content));
      auto v = valueCodec().decode(c, content);
      if (!v) return v.status();
      out.push_back(std::move(*v));
    } else {
      auto v = valueCodec().decode(c, f.bytes);
      if (!v) return v.status();
      out.push_back(std::move(*v));
    }
  }
  return out;
}

Result<std::vector<std::vector<Value>>> DatabaseWriterImpl::rows(std::string_view name) {
  auto t = table(name, false);
  if (!t) return t.status();
  std::vector<std::vector<Value>> out;
  // The callback can answer only go on or stop, so a decoding error is parked here and checked
  // after the scan's own status. Without it a stopped scan would look like a shorter table.
  Status inner;
  Status st = scanTable(*pages_, *allocator_, (*t)->definition, [&](const RowLocation&, std::span<const uint8_t> b) {
    auto r = decodeFull(**t, b);
    if (!r) {
      inner = r.status();
      return false;
    }
    out.push_back(std::move(*r));
    return true;
  });
  if (!st.isOk()) return st;
  if (!inner.isOk()) return inner;
  return out;
}

// For a Memo or OLE column this writes: the content is stored through the long value writer and
// the bytes returned are the field that goes in the row. Callers that just want to test a value
// use valueCodec().encode instead.
Result<std::vector<uint8_t>> DatabaseWriterImpl::encodeField(TableState& t, size_t i, const Value& v) {
  const ColumnLayout& c = t.definition.columns[i];
  auto bytes = valueCodec().encode(c, v);
  if (!bytes)
    return Status::error(bytes.status().code(), file_->name() + ": table " + t.name + ": " + bytes.status().message());
  if (!c.isLongValue()) return bytes;
  return longValues_->store(t.definition, c, *bytes);
}

// Finds or starts a page and appends the row there. It leaves rowCount and the indexes alone, so
// rewrite can use it to move a row without counting it twice.
Result<RowPointer> DatabaseWriterImpl::placeRow(TableState& t, const std::vector<uint8_t>& row, uint16_t extraFlags) {
  auto owned = allocator_->map(t.definition.ownedPages);
  if (!owned) return owned.status();
  auto free = allocator_->map(t.definition.freeSpacePages);
  if (!free) return free.status();
  RowPlacer placer(*pages_, *allocator_);
  const uint32_t owner = t.definition.firstPage;
  // Highest page first: that is where the table grows, and Access fills it before others. Only
  // the newest page of the table's with room is considered, keeping rows in append order.
  std::vector<uint32_t> candidates((*free)->pages().rbegin(), (*free)->pages().rend());
  // Page 0 stands for no page chosen yet.
  uint32_t chosen = 0;
  for (uint32_t p : candidates) {
    // A page in the free-space map that the table does not own, or that turns out not to be its
    // own on inspection, is passed over without ending the search.
    if (!(*owned)->contains(p)) continue;
    auto room = placer.roomOn(p, owner, row.size());
    if (!room) return room.status();
    if (!room->ours) continue;
    if (room->fits) chosen = p;
    // Too full for this row: stop offering it, as Jackcess does, once it is nearly full.
    else if (room->nearlyFull) (*free)->remove(p);
    // The first page that passes both ownership tests settles the matter. With free pages 12, 15
    // and 20, where 20 is not owned and 15 is too full, the row goes to a new page and 12 is not
    // tried.
    break;
  }
  if (chosen == 0) {
    // Both maps are passed along, so the new page can be recorded as owned and as having room for
    // later rows.
    auto fresh = placer.startPage(PageRole::Data, owner, {t.definition.ownedPages, t.definition.freeSpacePages});
    if (!fresh) return fresh.status();
    chosen = *fresh;
  }
  return placer.append(chosen, PageRole::Data, row, extraFlags);
}

// Returns the AutoNumber the row received, or 0 when it received none.
Result<int32_t> DatabaseWriterImpl::insert(std::string_view name, const FieldValues& values) {
  auto tr = table(name, true);
  if (!tr) return tr.status();
  return insertRow(**tr, values);
}

// Goes through table() without forWrite, because the writable check refuses system tables. The
// index preparation that check would have done is therefore repeated here; relationships are not
// loaded.
Result<int32_t> DatabaseWriterImpl::insertSystemRow(std::string_view name, const FieldValues& values) {
  auto tr = table(name, false);
  if (!tr) return tr.status();
  // The catalog's indexes (Id; ParentId + Name) are how Access finds a table by name.
  if ((*tr)->definition.realIndexCount > 0 && !(*tr)->indexes) MDB_TRY(openIndexes(**tr));
  if ((*tr)->indexes) MDB_TRY((*tr)->indexes->checkWritable());
  return insertRow(**tr, values);
}

Result<int32_t> DatabaseWriterImpl::insertRow(TableState& t, const FieldValues& values) {
  const auto& cols = t.definition.columns;
  std::vector<std::optional<Value>> given(cols.size());
  for (const auto& [colName, v] : values) {
    const ColumnLayout* c = t.definition.column(colName);
    if (!c)
      return Status::error(ErrorCode::NotFound, ErrorKind::FieldMissing,
                           file_->name() + ": table " + t.name + " has no column " + colName);
    // column() points into the same array, so the pointer difference is the column's position. If
    // two entries name one column, the later one wins.
    given[static_cast<size_t>(c - cols.data())] = v;
  }
  // Decide every value and check it before anything is placed.
  std::vector<Value> finalValues(cols.size());
  // A working copy: the definition's counter is moved on at the end, once the row and its index
  // entries are in.
  uint32_t autoNumber = t.definition.lastAutoNumber;
  int32_t handedOut = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    const ColumnLayout& c = cols[i];
    Value v;
    // A value that was given wins even when it is NULL; the next number and the default serve
    // columns that were not named at all.
    if (given[i]) v = *given[i];
    else if (c.isAutoNumber()) v = Value(static_cast<int32_t>(autoNumber + 1));
    else if (t.defaults[i]) v = *t.defaults[i];
    if (c.isAutoNumber() && !isNull(v)) {
      // The number is read back from its encoded bytes, so it is the one stored whatever type the
      // caller used.
      auto bytes = valueCodec().encode(c, v);
      if (!bytes)
        return Status::error(bytes.status().code(),
                             file_->name() + ": table " + t.name + ": " + bytes.status().message());
      int32_t n = static_cast<int32_t>(get32(bytes->data()));
      handedOut = n;
      // The counter only goes up. From 7, an omitted value gives 8 and moves it to 8, a given 20
      // moves it to 20, and a given 3 or a negative number leaves it at 7.
      if (n > 0 && static_cast<uint32_t>(n) > autoNumber) autoNumber = static_cast<uint32_t>(n);
    }
    // Must precede the required test: a boolean has no NULL here, so a required yes/no column left
    // out is stored as false and accepted.
    if (isNull(v) && c.isBoolean()) v = Value(false);
    if (isNull(v) && t.required[i])
      return Status::error(ErrorCode::InvalidArgument, file_->name() + ": table " + t.name + ": column " + c.info.name +
                                                           " is required and was left empty");
    if (!isNull(v)) {
      // A trial encoding whose bytes are thrown away. It finds bad values in any column before
      // encodeField starts storing long values.
      auto check = valueCodec().encode(c, v);
      if (!check)
        return Status::error(check.status().code(),
                             file_->name() + ": table " + t.name + ": " + check.status().message());
    }
    finalValues[i] = std::move(v);
  }
  // Parents are checked before the encoding loop for the same reason: that loop may already write
  // pages.
  if (!t.relations.empty()) MDB_TRY(checkParents(t, finalValues, nullptr));
  RawRow raw(cols.size());
  for (size_t i = 0; i < cols.size(); ++i) {
    if (isNull(finalValues[i])) continue;
    auto bytes = encodeField(t, i, finalValues[i]);
    if (!bytes) return bytes.status();
    raw[i].isNull = false;
    raw[i].bytes = std::move(*bytes);
  }
  auto row = RowCodec::encode(pages_->layout(), t.definition, raw);
  if (!row)
    return Status::error(row.status().code(), file_->name() + ": table " + t.name + ": " + row.status().message());
  auto where = placeRow(t, *row);
  if (!where) return where.status();
  if (t.indexes) {
    // The values as stored (types as the reader gives them), for the index keys.
    auto stored = decodeFull(t, *row);
    if (!stored) return stored.status();
    // Comes after placement because the index entry needs the page and slot the row was given.
    MDB_TRY(t.indexes->insertRow(*stored, RowId{where->page, where->row}));
  }
  // Kept for the insertRow overload that takes a table name, since insert() returns the AutoNumber
  // and not the place.
  lastPlaced_ = *where;
  t.definition.rowCount += 1;
  t.definition.lastAutoNumber = autoNumber;
  t.countersChanged = true;
  return handedOut;
}

// Conditions are joined by and, and an empty list matches every row. The first condition that
// fails ends the work, so a long value named later in the list is not read.
Result<bool> DatabaseWriterImpl::matches(TableState& t, std::span<const uint8_t> bytes,
                                         const std::vector<std::pair<size_t, Value>>& where) {
  if (where.empty()) return true;
  // Only the columns the conditions name are decoded: a scan for one id must not read every memo.
  auto raw = RowCodec::decode(pages_->layout(), t.definition, bytes);
  if (!raw) return raw.status();
  for (const auto& [i, want] : where) {
    const ColumnLayout& c = t.definition.columns[i];
    const RawField& f = (*raw)[i];
    // A NULL field equals nothing and a NULL condition is met by nothing (mdb/value_equality.h).
    if (f.isNull || isNull(want)) return false;
    Result<Value> have = Value();
    if (c.isLongValue()) {
      std::vector<uint8_t> content;
      MDB_TRY(longValueContent(*pages_, "table " + t.name + ", column " + c.info.name, f.bytes, content));
      have = valueCodec().decode(c, content);
    } else {
      have = valueCodec().decode(c, f.bytes);
    }
    if (!have) return have.status();
    if (!conditionHolds(*have, want)) return false;
  }
  return true;
}

namespace {
// Turns column names into positions, keeping the order given. Used for conditions and for new
// values alike, so an unknown column gives the same error in both.
Result<std::vector<std::pair<size_t, Value>>> resolve(const std::string& file, const TableDefinition& layout,
                                                      const std::string& table, const std::vector<Condition>& in) {
  std::vector<std::pair<size_t, Value>> out;
  for (const auto& c : in) {
    const ColumnLayout* col = layout.column(c.column);
    if (!col)
      return Status::error(ErrorCode::NotFound, ErrorKind::FieldMissing,
                           file + ": table " + table + " has no column " + c.column);
    out.emplace_back(static_cast<size_t>(col - layout.columns.data()), c.value);
  }
  return out;
}
}  // namespace

// Replaces the row in its present place if the new bytes fit, and otherwise moves it behind its
// header slot. Fields not in set keep their raw bytes, so an untouched long value is neither read
// nor stored again. The caller must pass the row's current bytes as old.
Status DatabaseWriterImpl::rewrite(TableState& t, const RowLocation& loc, std::span<const uint8_t> old,
                                   const std::vector<std::pair<size_t, Value>>& set) {
  const JetFormat& L = pages_->layout();
  auto raw = RowCodec::decode(L, t.definition, old);
  if (!raw) return raw.status();
  for (const auto& [i, v] : set) {
    const ColumnLayout& c = t.definition.columns[i];
    // NULL in a boolean column is written as a present field holding 0, as on insert. Because the
    // required test stands first, a required boolean set to NULL is refused here, unlike one left
    // out of an insert.
    if (isNull(v)) {
      if (t.required[i])
        return Status::error(ErrorCode::InvalidArgument,
                             file_->name() + ": table " + t.name + ": column " + c.info.name + " is required");
      (*raw)[i] = RawField{c.isBoolean() ? false : true,
                           c.isBoolean() ? std::vector<uint8_t>{0} : std::vector<uint8_t>{}};
      continue;
    }
    auto bytes = encodeField(t, i, v);
    if (!bytes) return bytes.status();
    (*raw)[i] = RawField{false, std::move(*bytes)};
  }
  // Rows written before a column was added are shorter; the new row always has every column.
  auto fresh = RowCodec::encode(L, t.definition, *raw);
  if (!fresh)
    return Status::error(fresh.status().code(), file_->name() + ": table " + t.name + ": " + fresh.status().message());
  if (t.indexes) {
    // Index entries name the header slot, which a rewrite never moves.
    auto before = decodeFull(t, old);
    if (!before) return before.status();
    auto after = decodeFull(t, *fresh);
    if (!after) return after.status();
    MDB_TRY(t.indexes->updateRow(*before, *after, RowId{loc.header.page, loc.header.row}));
  }
  // The row is encoded again to the old length, so it fills the slot exactly: a 52-byte row over a
  // 60-byte one becomes 60 bytes. If that encoding fails, the row is moved instead. The write goes
  // to the body slot, which for a row moved earlier is not the header slot.
  if (fresh->size() <= old.size()) {
    auto padded = RowCodec::encode(L, t.definition, *raw, old.size());
    if (padded) {
      auto page = pages_->modify(loc.body.page, PageRole::Data);
      if (!page) return page.status();
      DataPage dp(**page, L);
      auto ext = dp.extent(loc.body.row);
      if (!ext) return ext.status();
      std::copy(padded->begin(), padded->end(), (*page)->begin() + ext->first);
      return Status::ok();
    }
  }
  // Does not fit: the header slot keeps its number and points at the row's new home, which is
  // flagged deleted so scans only reach it through the header (Access's overflow row).
  auto header = rowBytes(*pages_, loc.header);
  if (!header) return header.status();
  // The pointer to the new place takes four bytes and must fit in the existing slot.
  if (header->size() < 4)
    return Status::error(ErrorCode::Refused,
                         file_->name() + ": table " + t.name + ": the row's slot is too small to move it");
  auto target = placeRow(t, *fresh, internal::kRowDeletedFlag);
  if (!target) return target.status();
  // Fetched after placeRow, which may have appended the moved row to this very page.
  auto page = pages_->modify(loc.header.page, PageRole::Data);
  if (!page) return page.status();
  DataPage dp(**page, L);
  auto ext = dp.extent(loc.header.row);
  if (!ext) return ext.status();
  // The slot keeps its full length and only its first four bytes are used, so the row can be moved
  // again later by writing another pointer.
  std::fill((*page)->begin() + ext->first, (*page)->begin() + ext->second, 0);
  put32((*page)->data() + ext->first, target->stored());
  // Overflow without deleted: the header must stay visible to scans while the body is hidden from
  // them.
  dp.setFlags(loc.header.row, internal::kRowOverflowFlag);
  return Status::ok();
}

// Resolves and tests the new values once, before any row is touched, so a value of the wrong kind
// changes nothing. NULLs pass here; whether a column may be empty is judged later, for each row.
Result<std::vector<std::pair<size_t, Value>>> DatabaseWriterImpl::checkedSets(TableState& t, const FieldValues& set) {
  std::vector<Condition> setAsConds;
  for (const auto& [n, v] : set) setAsConds.push_back(Condition{n, v});
  auto sets = resolve(file_->name(), t.definition, t.name, setAsConds);
  if (!sets) return sets.status();
  for (const auto& [i, v] : *sets) {
    if (t.definition.columns[i].isAutoNumber())
      return Status::error(ErrorCode::InvalidArgument, file_->name() + ": table " + t.name + ": column " +
                                                           t.definition.columns[i].info.name +
                                                           " is an AutoNumber and cannot be changed");
    if (isNull(v)) continue;
    auto check = valueCodec().encode(t.definition.columns[i], v);
    if (!check)
      return Status::error(check.status().code(),
                           file_->name() + ": table " + t.name + ": " + check.status().message());
  }
  return sets;
}

// Returns how many rows met the conditions. Rows changed by cascades in other tables are not
// counted, and a row counts even if its values stay the same.
Result<size_t> DatabaseWriterImpl::update(std::string_view name, const std::vector<Condition>& where,
                                          const FieldValues& set) {
  auto tr = table(name, true);
  if (!tr) return tr.status();
  TableState& t = **tr;
  auto conds = resolve(file_->name(), t.definition, t.name, where);
  if (!conds) return conds.status();
  auto sets = checkedSets(t, set);
  if (!sets) return sets.status();
  // Collect first, then change: a rewrite may move rows onto pages the scan has yet to visit.
  std::vector<std::pair<RowLocation, std::vector<uint8_t>>> hits;
  Status inner;
  Status st = scanTable(*pages_, *allocator_, t.definition, [&](const RowLocation& loc, std::span<const uint8_t> b) {
    auto m = matches(t, b, *conds);
    if (!m) {
      inner = m.status();
      return false;
    }
    // The bytes are copied because b is a view, and they are needed after the scan, when pages are
    // being changed.
    if (*m) hits.emplace_back(loc, std::vector<uint8_t>(b.begin(), b.end()));
    return true;
  });
  if (!st.isOk()) return st;
  if (!inner.isOk()) return inner;
  if (t.relations.empty()) {
    for (const auto& [loc, bytes] : hits) MDB_TRY(rewrite(t, loc, bytes, *sets));
    return hits.size();
  }
  // Every row and every cascade is decided, and every refusal made, before the first change.
  ChangePlan plan;
  for (const auto& [loc, bytes] : hits) {
    auto before = decodeFull(t, bytes);
    if (!before) return before.status();
    auto after = applySets(t, *before, *sets);
    if (!after) return after.status();
    MDB_TRY(planRewrite(plan, t, RowId{loc.header.page, loc.header.row}, *before, *after, *sets, nullptr, 0));
  }
  MDB_TRY(carryOut(plan));
  return hits.size();
}

// Works like update, in two stages, and returns the number of rows that met the conditions,
// without those removed by cascades.
Result<size_t> DatabaseWriterImpl::remove(std::string_view name, const std::vector<Condition>& where) {
  auto tr = table(name, true);
  if (!tr) return tr.status();
  TableState& t = **tr;
  auto conds = resolve(file_->name(), t.definition, t.name, where);
  if (!conds) return conds.status();
  std::vector<RowLocation> hits;
  Status inner;
  Status st = scanTable(*pages_, *allocator_, t.definition, [&](const RowLocation& loc, std::span<const uint8_t> b) {
    auto m = matches(t, b, *conds);
    if (!m) {
      inner = m.status();
      return false;
    }
    if (*m) hits.push_back(loc);
    return true;
  });
  if (!st.isOk()) return st;
  if (!inner.isOk()) return inner;
  if (t.relations.empty()) {
    // Removal sets flags and shifts no rows, so the places collected for later rows stay good.
    for (const RowLocation& loc : hits) MDB_TRY(removeAt(t, loc));
    return hits.size();
  }
  // The rows named are marked first, so children among them do not count as left behind.
  ChangePlan plan;
  for (const RowLocation& loc : hits) {
    // The key is the table's definition page plus the row's header page and slot; the value is the
    // row's index in changes. The size is read before the push, so the first row gets 0 and the
    // second 1. Both containers must be filled together.
    plan.planned.emplace(std::make_tuple(t.definition.firstPage, loc.header.page, uint16_t{loc.header.row}),
                         plan.changes.size());
    plan.changes.push_back(RowChange{&t, RowId{loc.header.page, loc.header.row}, true, {}});
  }
  // A second pass, since the cascades of the first row may reach a row that is marked only near
  // the end of the list.
  for (const RowLocation& loc : hits) {
    auto values = valuesOf(t, RowId{loc.header.page, loc.header.row});
    if (!values) return values.status();
    MDB_TRY(planCascades(plan, t, *values));
  }
  MDB_TRY(carryOut(plan));
  return hits.size();
}

// The index entries go first: their keys are worked out from the row's body, while the entries
// themselves name the header slot.
Status DatabaseWriterImpl::removeAt(TableState& t, const RowLocation& loc) {
  if (t.indexes) {
    auto body = rowBytes(*pages_, loc.body);
    if (!body) return body.status();
    auto values = decodeFull(t, *body);
    if (!values) return values.status();
    MDB_TRY(t.indexes->deleteRow(*values, RowId{loc.header.page, loc.header.row}));
  }
  // A moved row's body is marked deleted too: readers that walk slots without following
  // overflow pointers (mdbtools) would otherwise still list it.
  for (RowPointer p : {loc.header, loc.body}) {
    auto page = pages_->modify(p.page, PageRole::Data);
    if (!page) return page.status();
    DataPage(**page, pages_->layout()).setFlags(p.row, internal::kRowDeletedFlag | internal::kRowOverflowFlag);
  }
  // The page has no more room than before (deleted bytes are not free), so the maps stay.
  t.definition.rowCount -= std::min<uint32_t>(t.definition.rowCount, 1);
  t.countersChanged = true;
  return Status::ok();
}

// Checks a row id given by a caller and finds where the row's bytes are. A stale or foreign id
// gives NotFound, while a broken overflow pointer gives Corrupt. An id must name the header slot:
// the body of a moved row is flagged deleted and is turned down.
Result<RowLocation> DatabaseWriterImpl::locate(TableState& t, RowId id) {
  const std::string where = file_->name() + ": table " + t.name + ": row " + std::to_string(id.slot) + " on page " +
                            std::to_string(id.page);
  // Slots are kept in eight bits, so a number above 255 must be refused before the cast below,
  // which would turn 256 into 0 and find another row.
  if (id.page == 0 || id.page >= pages_->pageCount() || id.slot > 0xFF)
    return Status::error(ErrorCode::NotFound, where + " does not exist");
  auto bytes = pages_->read(id.page);
  if (!bytes) return bytes.status();
  const std::vector<uint8_t>& page = **bytes;
  const DataPage header = DataPage::view(page, pages_->layout());
  // The page type is tested first, because owner and row count mean something only on a data page.
  // The slot must be in range before its entry is read.
  if (page[0] != internal::kPageData || header.owner() != t.definition.firstPage || id.slot >= header.rowCount())
    return Status::error(ErrorCode::NotFound, where + " does not belong to the table");
  const uint16_t entry = header.entry(id.slot);
  if (entry & internal::kRowDeletedFlag) return Status::error(ErrorCode::NotFound, where + " was deleted");
  RowLocation loc;
  loc.header = RowPointer{id.page, static_cast<uint8_t>(id.slot)};
  loc.body = loc.header;
  if (entry & internal::kRowOverflowFlag) {
    auto ext = header.extent(id.slot);
    if (!ext) return ext.status();
    // Four bytes are read next, so a shorter slot would run into the neighbouring bytes.
    if (ext->second - ext->first < 4) return Status::error(ErrorCode::Corrupt, where + ": overflow pointer cut short");
    loc.body = RowPointer::fromStored(get32(page.data() + ext->first));
    if (loc.body.page == 0 || loc.body.page >= pages_->pageCount())
      return Status::error(ErrorCode::Corrupt, where + ": overflow pointer leaves the file");
  }
  return loc;
}

Result<RowId> DatabaseWriterImpl::insertRow(std::string_view name, const FieldValues& values) {
  auto done = insert(name, values);
  if (!done) return done.status();
  return RowId{lastPlaced_.page, lastPlaced_.row};
}

// Changes one row by its id. The new values are checked before the row is looked up, so when both
// are wrong the error is about the values.
Status DatabaseWriterImpl::updateRow(std::string_view name, RowId id, const FieldValues& set) {
  auto tr = table(name, true);
  if (!tr) return tr.status();
  TableState& t = **tr;
  auto sets = checkedSets(t, set);
  if (!sets) return sets.status();
  auto loc = locate(t, id);
  if (!loc) return loc.status();
  auto bytes = rowBytes(*pages_, loc->body);
  if (!bytes) return bytes.status();
  if (t.relations.empty()) return rewrite(t, *loc, *bytes, *sets);
  auto before = decodeFull(t, *bytes);
  if (!before) return before.status();
  auto after = applySets(t, *before, *sets);
  if (!after) return after.status();
  ChangePlan plan;
  MDB_TRY(planRewrite(plan, t, RowId{loc->header.page, loc->header.row}, *before, *after, *sets, nullptr, 0));
  return carryOut(plan);
}

// With relationships the removal is planned first, so a refusal over child rows comes before this
// row is marked deleted.
Status DatabaseWriterImpl::removeRow(std::string_view name, RowId id) {
  auto tr = table(name, true);
  if (!tr) return tr.status();
  auto loc = locate(**tr, id);
  if (!loc) return loc.status();
  if ((*tr)->relations.empty()) return removeAt(**tr, *loc);
  auto values = valuesOf(**tr, id);
  if (!values) return values.status();
  ChangePlan plan;
  MDB_TRY(planRemoval(plan, **tr, RowId{loc->header.page, loc->header.row}, *values));
  return carryOut(plan);
}

std::unique_ptr<FileBackend> DatabaseWriterImpl::uncommittedView() {
  return std::make_unique<TransactionView>(*pages_);
}

// The allocator's pending state and the counters must reach their pages before pages_->commit(),
// which is the step that makes them last. A failure anywhere ends in rollback, so the caller gets
// the error with the transaction already undone.
Status DatabaseWriterImpl::commit() {
  Status st = allocator_->flush();
  for (auto& [page, t] : tables_) {
    // After the first error the remaining tables are passed over and st keeps that error. A table
    // is also skipped when neither its own counters nor those of its indexes changed.
    if (!st.isOk() || (!t->countersChanged && !(t->indexes && t->indexes->countersChanged()))) continue;
    auto first = pages_->modify(t->definition.firstPage, PageRole::TableDefinition);
    if (!first) {
      st = first.status();
      continue;
    }
    if (t->countersChanged) t->definition.storeCounters(pages_->layout(), **first);
    if (t->indexes && t->indexes->countersChanged()) st = t->indexes->storeCounters(**first);
  }
  if (st.isOk()) st = pages_->commit();
  if (!st.isOk()) {
    rollback();
    return st;
  }
  allocator_->reset();
  longValues_->reset();
  tables_.clear();
  relationships_.reset();  // the next transaction reads them afresh, as it reads every table
  return Status::ok();
}

// Drops everything read or built during the transaction, since it may describe pages that no
// longer exist. Unlike commit this includes the catalog, which may have been read from pages now
// thrown away.
void DatabaseWriterImpl::rollback() {
  relationships_.reset();
  pages_->rollback();
  allocator_->reset();
  longValues_->reset();
  tables_.clear();
  catalog_.reset();
}

}  // namespace mdb::write
