/*
 * Turns raw catalog rows into table entries and opens a table from such an entry. A row fetched
 * with columns() goes through objectOf(), and localTables() then filters the collected objects and
 * converts the accepted ones with entryOf(). openTableState() takes one entry and reads the
 * definition at its page. The catalog functions keep no state between calls.
 */
#include "mdb/internal/catalog.h"

#include <cctype>

#include "mdb/read_request.h"

namespace mdb::internal {

namespace {

bool startsWithMSys(const std::string& name) {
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

// A null or non-integer cell reads as 0: no object has type 0 or id 0, so it matches nothing.
int64_t anyInteger(const Value& v) {
  // std::get_if matches only the exact alternative held, so each integer width needs its own try.
  if (auto x = integerOf<int32_t>(v)) return *x;
  if (auto x = integerOf<int16_t>(v)) return *x;
  if (auto x = integerOf<uint8_t>(v)) return *x;
  return 0;
}

}  // namespace

const std::vector<std::string>& Catalog::columns() {
  static const std::vector<std::string> columns = {"Id", "ParentId", "Name", "Type", "Flags"};
  return columns;
}

// The row must hold at least five values in columns() order, since the indexes are not checked. A
// name that is not a string stays empty, which isLocalTable() rejects.
CatalogObject Catalog::objectOf(const Row& row) {
  CatalogObject o;
  o.id = static_cast<int32_t>(anyInteger(row.values[0]));
  o.parentId = static_cast<int32_t>(anyInteger(row.values[1]));
  if (const auto* name = std::get_if<std::string>(&row.values[2])) o.name = *name;
  o.type = static_cast<int16_t>(anyInteger(row.values[3]));
  // The narrowing keeps the low 32 bits, so a stored -2147483648 becomes 0x80000000 and still
  // matches kSystemFlags.
  o.flags = static_cast<uint32_t>(anyInteger(row.values[4]));
  return o;
}

int32_t Catalog::tablesContainer(const std::vector<CatalogObject>& objects) {
  for (const auto& o : objects)
    if (o.type == kTypeContainer && o.name == "Tables") return o.id;
  return kTablesContainerId;
}

bool Catalog::isLocalTable(const CatalogObject& object, int32_t tablesContainer) {
  // The range test makes entryOf()'s cast to an unsigned page number lossless: 0x0F000001 or a
  // negative id fails here.
  return object.type == kTypeLocalTable && object.parentId == tablesContainer && !object.name.empty() &&
         object.id > 0 && object.id < 0x01000000;
}

TableEntry Catalog::entryOf(const CatalogObject& object) {
  TableEntry e;
  e.name = object.name;
  e.catalogId = object.id;
  e.definitionPage = static_cast<uint32_t>(object.id);
  e.flags = static_cast<int32_t>(object.flags);
  e.system = (object.flags & kSystemFlags) != 0 || startsWithMSys(object.name);
  return e;
}

std::vector<TableEntry> Catalog::localTables(const std::vector<CatalogObject>& objects) {
  // Found in a pass of its own, because the container's row may come after the rows of its tables.
  const int32_t container = tablesContainer(objects);
  std::vector<TableEntry> tables;
  for (const auto& o : objects)
    if (isLocalTable(o, container)) tables.push_back(entryOf(o));
  return tables;
}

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

}  // namespace mdb::internal
