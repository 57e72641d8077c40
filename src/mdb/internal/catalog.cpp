/*
 * Turns the catalog's rows into a list of local tables, and builds the shared state of one table
 * from its entry by reading its definition page. The list step works on rows already read and
 * opens no table.
 */
#include "mdb/internal/catalog.h"

#include <cctype>

#include "mdb/read_request.h"

namespace mdb::internal {

namespace {

constexpr int16_t kTypeLocalTable = 1;
constexpr int16_t kTypeContainer = 3;
// Flags Access sets on system objects: 0x80000000 on the core MSys tables, 0x2 on the others.
constexpr uint32_t kSystemFlags = 0x80000002u;

bool startsWithMSys(const std::string& name) {
  // The length is tested first so the four indexed reads stay inside the name.
  return name.size() >= 4 && std::tolower(static_cast<unsigned char>(name[0])) == 'm' &&
         std::tolower(static_cast<unsigned char>(name[1])) == 's' &&
         std::tolower(static_cast<unsigned char>(name[2])) == 'y' &&
         std::tolower(static_cast<unsigned char>(name[3])) == 's';
}

template <typename T>
std::optional<int64_t> integerOf(const Value& v) {
  if (const auto* x = std::get_if<T>(&v)) return static_cast<int64_t>(*x);
  return std::nullopt;
}

// A value holds one type at a time, so the integer widths are tried in turn; anything else, null
// included, gives none.
std::optional<int64_t> anyInteger(const Value& v) {
  if (auto x = integerOf<int32_t>(v)) return x;
  if (auto x = integerOf<int16_t>(v)) return x;
  if (auto x = integerOf<uint8_t>(v)) return x;
  return std::nullopt;
}

}  // namespace

Result<std::shared_ptr<TableState>> openTableState(const std::shared_ptr<DatabaseState>& database,
                                                   const TableEntry& entry) {
  auto def = TableDefinition::read(*database->channel, database->jet3Text.get(), entry.definitionPage, entry.name);
  if (!def) return def.status();
  auto state = std::make_shared<TableState>();
  state->database = database;
  state->entry = entry;
  state->definition = std::move(def.value());
  for (const auto& c : state->definition.columns) state->columnInfos.push_back(c.info);
  return state;
}

// Rows need at least five values: id, parent, name, type and flags, in that order. The container
// is looked up in a pass of its own because its row may come after those of its tables.
std::vector<TableEntry> catalogTables(const std::vector<Row>& rows) {
  std::optional<int64_t> tablesContainer;
  for (const auto& row : rows) {
    const auto* name = std::get_if<std::string>(&row.values[2]);
    auto type = anyInteger(row.values[3]);
    if (name && type && *type == kTypeContainer && *name == "Tables") tablesContainer = anyInteger(row.values[0]);
  }
  std::vector<TableEntry> tables;
  for (const auto& row : rows) {
    const auto* name = std::get_if<std::string>(&row.values[2]);
    auto id = anyInteger(row.values[0]);
    auto parent = anyInteger(row.values[1]);
    auto type = anyInteger(row.values[3]);
    if (!name || !id || !type || *type != kTypeLocalTable) continue;
    // Without a container row the parent is not checked, and all local tables are listed.
    if (tablesContainer && parent != tablesContainer) continue;
    TableEntry e;
    e.name = *name;
    e.catalogId = static_cast<int32_t>(*id);
    // The page is the low 24 bits of the id, so a negative id works too: 0x80000002 gives page 2.
    e.definitionPage = static_cast<uint32_t>(*id) & 0x00FFFFFFu;
    e.flags = static_cast<int32_t>(anyInteger(row.values[4]).value_or(0));
    e.system = (static_cast<uint32_t>(e.flags) & kSystemFlags) != 0 || startsWithMSys(e.name);
    tables.push_back(std::move(e));
  }
  return tables;
}

}  // namespace mdb::internal
