#include "mdb/internal/integrity_check.h"

#include <map>
#include <optional>
#include <set>

#include "mdb/internal/catalog.h"
#include "mdb/internal/jet_format.h"
#include "mdb/internal/table_walk.h"
#include "mdb/internal/usage_map.h"
#include "mdb/internal/value_codec.h"
#include "mdb/names.h"

namespace mdb::internal {

namespace {

constexpr uint32_t kGlobalMapPage = 1;

// System tables whose row count Access does not keep: it writes permissions (MSysACEs) and saved
// queries (MSysQueries) by a path that leaves the definition's count behind, so Access-made files
// differ there while every other table, the catalog included, counts exactly. The engine never
// writes these two tables after creating them.
bool countNotKeptByAccess(const std::string& table) {
  return sameName(table, "MSysACEs") || sameName(table, "MSysQueries");
}

uint32_t ownerField(const std::vector<uint8_t>& page, const JetFormat& f) {
  const size_t at = f.dataPageOwnerOffset;
  return static_cast<uint32_t>(page[at]) | static_cast<uint32_t>(page[at + 1]) << 8 |
         static_cast<uint32_t>(page[at + 2]) << 16 | static_cast<uint32_t>(page[at + 3]) << 24;
}

// Why Access may leave page `page` unowned and not marked free, or nothing when an unowned page
// of this kind is damage. Access frees the pages of a dropped table and the long values of
// deleted rows only when the file is compacted; until then they stay as they were, listed by no
// map. Such a page points to nothing alive: an LVAL page no live long value reaches, a data or
// index page whose owner field names no live table, a definition page no catalog row names. A
// page that still belongs to a live table (its rows or index entries would be lost) is damage.
std::optional<std::string> leftBehindByAccess(const std::vector<uint8_t>& page, const JetFormat& f,
                                              const std::set<uint32_t>& liveDefinitions,
                                              const std::set<uint32_t>& reachedLongValuePages, uint32_t number) {
  switch (page[0]) {
    case kPageData: {
      uint32_t owner = ownerField(page, f);
      if (owner == kLongValuePageMarker)
        return reachedLongValuePages.count(number)
                   ? std::nullopt
                   : std::optional<std::string>("long-value page no live value reaches");
      if (owner == 0) return "usage-map page no live table lists";
      if (liveDefinitions.count(owner)) return std::nullopt;  // rows of a live table outside its map
      return "data page of a table no longer in the catalog (definition page " + std::to_string(owner) + ")";
    }
    case kPageIndexNode:
    case kPageIndexLeaf: {
      uint32_t owner = ownerField(page, f);
      if (liveDefinitions.count(owner)) return std::nullopt;
      return "index page of a table no longer in the catalog (definition page " + std::to_string(owner) + ")";
    }
    case kPageTableDefinition: return "table definition no catalog row names";
    case kPageUsageMap: return "usage-map bitmap page no live map refers to";
    case kPageHeader: return std::nullopt;  // a page 0 type on a page that is not zero is no leftover
    default:
      // Access-made files hold pages of types the format notes do not describe (8, 9), reached
      // from nothing the engine reads; the engine never writes or frees them.
      return "page of type " + std::to_string(page[0]) + ", which Access uses for its own purposes";
  }
}

class PageAccount {
 public:
  PageAccount(const PageChannel& channel, CheckReport& report) : channel_(channel), report_(report) {}

  void claim(uint32_t page, const std::string& owner) {
    if (!channel_.isValidPage(page)) {
      report_.problems.push_back(owner + ": page " + std::to_string(page) + " is past the end of the file");
      return;
    }
    auto [it, inserted] = owners_.emplace(page, owner);
    if (!inserted && it->second != owner)
      report_.problems.push_back("page " + std::to_string(page) + " is claimed by " + it->second + " and by " + owner);
  }
  // Several usage maps share one holder page; the page is claimed once for all of them.
  void claimHolder(uint32_t page) {
    if (!channel_.isValidPage(page)) return;
    auto it = owners_.find(page);
    if (it == owners_.end()) owners_.emplace(page, "usage maps");
    else if (it->second != "usage maps")
      report_.problems.push_back("page " + std::to_string(page) + " is claimed by " + it->second +
                                 " and holds usage maps");
  }
  void claimMap(const UsageMap& map, const std::string& owner) {
    claimHolder(map.location.page);
    // Slots without a bitmap page hold 0; the global map may name pages it never wrote.
    for (uint32_t p : map.bitmapPages)
      if (p != 0 && channel_.isValidPage(p)) claim(p, owner + " (usage map bitmap)");
  }
  const std::map<uint32_t, std::string>& owners() const { return owners_; }

 private:
  const PageChannel& channel_;
  CheckReport& report_;
  std::map<uint32_t, std::string> owners_;
};

void checkPageTypes(const PageChannel& channel, const std::vector<uint32_t>& pages, uint8_t wantA, uint8_t wantB,
                    const std::string& owner, CheckReport& report) {
  std::vector<uint8_t> buf;
  for (uint32_t p : pages) {
    if (!channel.readPage(p, buf)) continue;
    if (buf[0] != wantA && buf[0] != wantB)
      report.problems.push_back(owner + ": page " + std::to_string(p) + " has page type " + std::to_string(buf[0]));
  }
}

}  // namespace

Result<CheckReport> checkIntegrity(const std::shared_ptr<DatabaseState>& database) {
  const PageChannel& channel = *database->channel;
  CheckReport report;
  report.pages = channel.pageCount();
  PageAccount account(channel, report);
  account.claim(0, "the database header");

  // The global map (page 1, row 0) marks free pages; pages past the end are marked free too.
  std::set<uint32_t> freePages;
  auto global = UsageMap::read(channel, RowPointer{kGlobalMapPage, 0}, "global usage map", UsageMap::PastEnd::Drop);
  if (!global) {
    report.problems.push_back(global.status().message());
  } else {
    account.claimMap(*global, "global usage map");
    freePages.insert(global->pages.begin(), global->pages.end());
  }

  std::vector<TableEntry> entries = database->tables;
  std::set<uint32_t> liveDefinitions;
  std::set<uint32_t> reachedLongValuePages;
  for (const auto& e : entries) liveDefinitions.insert(e.definitionPage);
  liveDefinitions.insert(Catalog::kPage);
  bool catalogListed = false;
  for (const auto& e : entries) catalogListed |= e.definitionPage == Catalog::kPage;
  if (!catalogListed) {
    TableEntry self;
    self.name = Catalog::kName;
    self.definitionPage = Catalog::kPage;
    self.system = true;
    entries.insert(entries.begin(), self);
  }

  for (const auto& entry : entries) {
    std::string owner = "table " + entry.name;
    auto state = openTableState(database, entry);
    if (!state) {
      report.problems.push_back(state.status().message());
      continue;
    }
    ++report.tablesChecked;
    const TableDefinition& def = (*state)->definition;
    for (uint32_t p : def.pages) account.claim(p, owner + " (definition)");

    auto owned = UsageMap::read(channel, def.ownedPages, owner);
    if (!owned) {
      report.problems.push_back(owned.status().message());
    } else {
      account.claimMap(*owned, owner);
      for (uint32_t p : owned->pages) account.claim(p, owner + " (data)");
    }
    auto freeMap = UsageMap::read(channel, def.freeSpacePages, owner + " free-space map");
    if (!freeMap) report.problems.push_back(freeMap.status().message());
    else account.claimMap(*freeMap, owner);

    for (size_t i = 0; i < def.realIndexes.size(); ++i) {
      std::string idx = owner + " index " + std::to_string(i);
      auto map = UsageMap::read(channel, def.realIndexes[i].usageMap, idx);
      if (!map) {
        report.problems.push_back(map.status().message());
        continue;
      }
      account.claimMap(*map, idx);
      for (uint32_t p : map->pages) account.claim(p, idx);
      checkPageTypes(channel, map->pages, kPageIndexNode, kPageIndexLeaf, idx, report);
    }
    for (const auto& lv : def.longValueMaps) {
      std::string col = owner + " long values of column " + std::to_string(lv.columnNumber);
      if (lv.owned.isNull()) continue;
      auto map = UsageMap::read(channel, lv.owned, col);
      if (!map) {
        report.problems.push_back(map.status().message());
        continue;
      }
      account.claimMap(*map, col);
      for (uint32_t p : map->pages) account.claim(p, owner + " (long values)");
      checkPageTypes(channel, map->pages, kPageData, kPageData, col, report);
      if (lv.free.isNull()) continue;  // Jet 3 system tables keep no free-space map for long values
      auto freeLv = UsageMap::read(channel, lv.free, col + " free-space map");
      if (!freeLv) report.problems.push_back(freeLv.status().message());
      else account.claimMap(*freeLv, col);
    }

    // Every live row decodes, every long value is whole, and the count matches the definition.
    TableWalk reader(**state);
    ValueDecoder decoder(*database, owner);
    RowCodec layout;
    uint64_t live = 0;
    Status walk = reader.forEachRow([&](mdb::RowId id, ByteView bytes) {
      ++live;
      std::string where = reader.where(id.page) + " row " + std::to_string(id.slot);
      const char* problem = nullptr;
      if (!layout.crack(channel.format(), def, bytes, problem)) {
        report.problems.push_back(channel.fileName() + ": " + where + ": " + problem);
        return true;
      }
      decoder.setWhere(where);
      for (const auto& col : def.columns) {
        ColumnBytes cb;
        if (!layout.column(col, cb, problem)) {
          report.problems.push_back(channel.fileName() + ": " + where + ": " + problem);
          break;
        }
        Value v;
        Status s = decoder.decode(col, cb, v);
        if (!s) report.problems.push_back(s.message());
        else if ((col.info.type == ColumnType::Memo || col.info.type == ColumnType::Ole) &&
                 cb.state == ColumnBytes::State::Present && cb.bytes.size() > 0) {
          ++report.longValuesChecked;
          const auto& pages = decoder.longValues().lastPages();
          reachedLongValuePages.insert(pages.begin(), pages.end());
          switch (decoder.longValues().lastForm()) {
            case LongValue::Form::Inline: ++report.longValuesInline; break;
            case LongValue::Form::SingleRow: ++report.longValuesSingleRow; break;
            case LongValue::Form::Chain: ++report.longValuesChained; break;
          }
        }
      }
      return true;
    });
    if (!walk) report.problems.push_back(walk.message());
    report.rowsChecked += live;
    if (walk && live != def.rowCount) {
      std::string what = owner + ": the definition counts " + std::to_string(def.rowCount) + " rows, the table holds " +
                         std::to_string(live);
      if (entry.system && countNotKeptByAccess(entry.name))
        report.notes.push_back(what + " (Access does not keep this system table's count)");
      else report.problems.push_back(what);
    }
  }

  // Every page is either claimed by exactly one structure or marked free in the global map, or
  // is something Access leaves behind until the file is compacted (noted, by kind, not damage).
  std::map<std::string, std::vector<uint32_t>> leftovers;
  std::vector<uint8_t> buf;
  for (uint32_t p = 0; p < channel.pageCount(); ++p) {
    auto it = account.owners().find(p);
    bool isFree = freePages.count(p) != 0;
    if (it != account.owners().end() && isFree && it->second != "usage maps")
      report.problems.push_back("page " + std::to_string(p) + " belongs to " + it->second +
                                " but the global map marks it free");
    if (it == account.owners().end() && !isFree) {
      if (!channel.readPage(p, buf)) continue;
      bool zero = true;
      for (uint8_t b : buf) zero &= b == 0;
      // Access leaves zeroed pages at the end of a file that no map lists; they hold nothing.
      if (zero) continue;
      if (auto why = leftBehindByAccess(buf, channel.format(), liveDefinitions, reachedLongValuePages, p)) {
        leftovers[*why].push_back(p);
        continue;
      }
      report.problems.push_back("page " + std::to_string(p) + " (type " + std::to_string(buf[0]) +
                                ") belongs to nothing and is not marked free");
    }
  }
  for (const auto& [why, pages] : leftovers) {
    std::string list;
    for (size_t i = 0; i < pages.size() && i < 5; ++i) list += (i ? ", " : "") + std::to_string(pages[i]);
    if (pages.size() > 5) list += ", ...";
    report.notes.push_back(std::to_string(pages.size()) +
                           " page(s) no map lists and Access leaves until compacting: " + why + " (" + list + ")");
  }
  return report;
}

}  // namespace mdb::internal
