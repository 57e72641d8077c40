#include "mdb/database.h"
#include "mdb/names.h"

#include <cctype>

#include "mdb/internal/catalog.h"
#include "mdb/internal/database_state.h"
#include "mdb/internal/integrity_check.h"

namespace mdb {

using namespace internal;

namespace {
// Jet 3 files that leave the code page at 0 were written on Western systems.
constexpr uint16_t kDefaultCodePage = 1252;
// The catalog is read through the public Table, like any other table, and turned into the list of
// tables by the engine's catalog rules.
Status readCatalog(const std::shared_ptr<DatabaseState>& database) {
  TableEntry self;
  self.name = Catalog::kName;
  self.definitionPage = Catalog::kPage;
  self.system = true;
  auto state = openTableState(database, self);
  if (!state) return state.status();
  Table catalog(*state);
  auto rows = catalog.read(ReadRequest{Catalog::columns(), {}, 0});
  if (!rows) return rows.status();
  std::vector<CatalogObject> objects;
  objects.reserve(rows->size());
  for (const Row& row : *rows) objects.push_back(Catalog::objectOf(row));
  database->tables = Catalog::localTables(objects);
  return Status::ok();
}

}  // namespace

Database::Database(std::shared_ptr<DatabaseState> state) : state_(std::move(state)) {}
Database::~Database() = default;

Result<std::unique_ptr<Database>> Database::open(const std::string& path) {
  auto file = DiskFileBackend::open(path, DiskFileBackend::Mode::ReadOnly);
  if (!file) return file.status();
  return open(std::move(file.value()));
}

// The backend is moved into the page channel, so the caller gives up ownership even when opening
// fails.
Result<std::unique_ptr<Database>> Database::open(std::unique_ptr<FileBackend> file) {
  auto state = std::make_shared<DatabaseState>();
  auto channel = PageChannel::open(std::move(file));
  if (!channel) return channel.status();
  state->channel = std::move(channel.value());
  std::vector<uint8_t> page0;
  MDB_TRY(state->channel->readPage(0, page0));
  auto header = DatabaseHeader::decode(state->format(), page0, state->channel->fileName());
  if (!header) return header.status();
  state->header = *header;
  if (!state->format().isJet4()) {
    // The fallback is used only to choose the encoding. The header keeps its 0, which codePage()
    // goes on reporting.
    uint16_t cp = header->codePage != 0 ? header->codePage : kDefaultCodePage;
    // A code page with no converter fails the whole open as Unsupported, with the file name put
    // before the converter's message.
    auto text = CodePageText::forCodePage(cp);
    if (!text)
      return Status::error(ErrorCode::Unsupported, state->channel->fileName() + ": " + text.status().message());
    // firstUnstorableCharacter dereferences this without a test for Jet 3 files, so it must be set
    // before a Database exists.
    state->jet3Text = *text;
  }
  MDB_TRY(readCatalog(state));
  // Uses new directly because the constructor is private and std::make_unique could not call it.
  return std::unique_ptr<Database>(new Database(std::move(state)));
}

const std::string& Database::fileName() const { return state_->channel->fileName(); }
JetVersion Database::version() const { return state_->format().version; }
bool Database::isJet4() const { return state_->format().isJet4(); }
uint16_t Database::codePage() const { return state_->header.codePage; }
std::optional<char32_t> Database::firstUnstorableCharacter(std::string_view utf8) const {
  if (state_->format().isJet4()) {
    bool valid = true;
    // Run only for its validity flag; the converted text is discarded.
    utf8ToUtf16(utf8, &valid);
    return valid ? std::nullopt : std::optional<char32_t>(U'\uFFFD');
  }
  return state_->jet3Text->firstUnstorable(utf8);
}
uint16_t Database::sortOrder() const { return state_->header.sortOrder; }
uint8_t Database::sortVersion() const { return state_->header.sortVersion; }
uint32_t Database::pageSize() const { return state_->channel->pageSize(); }
uint32_t Database::pageCount() const { return state_->channel->pageCount(); }
// A reference into the shared state, not a copy, so it must not outlive that state. tableNames()
// returns its own copies.
const std::vector<TableEntry>& Database::tableEntries() const { return state_->tables; }

std::vector<std::string> Database::tableNames(bool includeSystem) const {
  std::vector<std::string> names;
  for (const auto& e : state_->tables)
    if (includeSystem || !e.system) names.push_back(e.name);
  return names;
}

// Searches in list order and stops at the first match. If that table fails to open, its error is
// returned and the search does not go on. Each call opens the table state anew.
Result<Table> Database::table(std::string_view name) const {
  for (const auto& e : state_->tables) {
    if (!sameName(e.name, name)) continue;
    auto state = openTableState(state_, e);
    if (!state) return state.status();
    return Table(std::move(state.value()));
  }
  // TableMissing lets a caller tell an absent table from one that exists but could not be opened.
  return Status::error(ErrorCode::NotFound, ErrorKind::TableMissing, fileName() + ": no table " + std::string(name));
}

Result<CheckReport> Database::check() const { return checkIntegrity(state_); }

}  // namespace mdb
