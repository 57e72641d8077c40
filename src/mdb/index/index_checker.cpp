/*
 * Checks a table's indexes against its rows. A scan of the live rows first builds the entries each
 * index should hold; then each index tree is walked from its root, collecting its pages, entries
 * and structural problems. The walk's pages are compared with the index's usage map and its
 * entries with the expected ones, and unique keys are searched for duplicates. Faults found in an
 * index are gathered as text in the report and the check carries on; an error result is kept for a
 * table whose rows cannot be read.
 */
#include "mdb/index/index_checker.h"

#include "mdb/table.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>

#include "mdb/index/index_description.h"
#include "mdb/internal/database_state.h"
#include "mdb/internal/usage_map.h"

namespace mdb::index {

namespace {

// Bounds the recursion of visit() on a damaged tree. The root is level 0, so levels 0 to 31 are
// accepted.
constexpr size_t kMaxDepth = 32;

// Bytes past max are dropped and marked with dots, so a long key cannot flood a message. The final
// pop_back takes off the trailing space.
std::string hex(std::span<const uint8_t> bytes, size_t max = 24) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size() && i < max; ++i) {
    std::snprintf(buf, sizeof buf, "%02X ", bytes[i]);
    out += buf;
  }
  if (bytes.size() > max) out += "... ";
  if (!out.empty()) out.pop_back();
  return out;
}

// An entry ends in its row pointer: a three-byte page number, high byte first, then the slot. The
// bytes 00 01 2C 05 read as row 300:5, and whatever stands before them is the key. An entry too
// short for a pointer is shown raw.
std::string describeEntry(std::span<const uint8_t> entry) {
  if (entry.size() < kRowPointerSize) return "entry " + hex(entry);
  auto row = entry.last(kRowPointerSize);
  const uint32_t page = uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
  std::string out = "row " + std::to_string(page) + ":" + std::to_string(row[3]);
  if (entry.size() > kRowPointerSize) out += " key " + hex(entry.first(entry.size() - kRowPointerSize));
  return out;
}

// Where a visited page sits in the tree and which neighbours it names, kept for checkLinks() after
// the page's bytes are gone. The root has parent 0.
struct PageInfo {
  uint32_t number = 0;
  uint32_t parent = 0;
  uint32_t prev = 0;
  uint32_t next = 0;
};

// Walks one tree once: run() moves the result out, so an object is not reusable. The reader and
// layout are held by reference and must outlive it.
class TreeWalker {
 public:
  TreeWalker(IndexPageReader& reader, const IndexPageLayout& layout, uint32_t definitionPage, std::string where)
      : reader_(reader), layout_(layout), definitionPage_(definitionPage), where_(std::move(where)) {}

  IndexTreeWalk run(uint32_t root) {
    if (root == 0) {
      problem("has no root page");
      return std::move(walk_);
    }
    // The order and link checks work on what visit() gathers, so they come after the whole
    // descent.
    visit(root, 0, 0);
    walk_.levels = levels_.size();
    checkOrder();
    checkLinks();
    return std::move(walk_);
  }

 private:
  void problem(const std::string& what) { walk_.problems.push_back(where_ + ": " + what); }
  void pageProblem(uint32_t page, const std::string& what) { problem("page " + std::to_string(page) + ": " + what); }

  // Visits a subtree depth first, children left to right and the tail last, so leaf entries are
  // collected in the order the tree claims. Returns the subtree's greatest entry for the parent to
  // compare with its own, or nothing when a fault or an empty leaf leaves it unknown, in which
  // case the parent skips that comparison.
  std::optional<Bytes> visit(uint32_t number, uint32_t parent, size_t level) {
    if (level >= kMaxDepth) {
      pageProblem(number, "tree deeper than " + std::to_string(kMaxDepth) + " levels");
      return std::nullopt;
    }
    // A page met again is not entered, which ends cycles and keeps its entries from being
    // collected twice.
    if (!seen_.insert(number).second) {
      pageProblem(number, "reached twice in the tree");
      return std::nullopt;
    }
    // Recorded before the read, so that a page that cannot be read or parsed still counts as part
    // of the tree when the usage map is compared.
    walk_.pages.push_back(number);
    if (Status s = reader_.readPage(number, raw_); !s.isOk()) {
      problem(s.message());
      return std::nullopt;
    }
    auto parsed = IndexPage::parse(layout_, number, raw_, where_);
    if (!parsed) {
      walk_.problems.push_back(parsed.status().message());
      return std::nullopt;
    }
    const IndexPage page = std::move(*parsed);
    // Must run before any child is visited, because visit() reads every page into the same raw_
    // buffer.
    checkHeader(page);

    if (levels_.size() <= level) levels_.resize(level + 1);
    levels_[level].push_back({number, parent, page.prev, page.next});
    for (size_t i = 1; i < page.count(); ++i)
      if (compareLeafForms(page.leafForm(i - 1), page.leafForm(i)) >= 0)
        pageProblem(number, "entries " + std::to_string(i - 1) + " and " + std::to_string(i) + " are out of order");

    if (page.leaf) {
      // The first leaf reached sets the depth that later leaves must share.
      if (!leafLevel_) leafLevel_ = level;
      if (*leafLevel_ != level)
        pageProblem(number, "leaf at depth " + std::to_string(level) + ", others at " + std::to_string(*leafLevel_));
      if (page.empty()) {
        // An empty root leaf is simply an index without entries; lower down an empty leaf is a
        // fault.
        if (level > 0) pageProblem(number, "empty leaf below the root");
        return std::nullopt;
      }
      for (size_t i = 0; i < page.count(); ++i) {
        auto e = page.entry(i);
        walk_.entries.emplace_back(e.begin(), e.end());
      }
      auto last = page.leafForm(page.count() - 1);
      return Bytes(last.begin(), last.end());
    }

    const size_t n = page.count();
    if (n == 0 && page.tail == 0) {
      pageProblem(number, "node page without children");
      return std::nullopt;
    }
    if (n == 0) pageProblem(number, "a node's only child must have an entry, not just the tail field");
    if (n >= 2 && page.tail == 0) pageProblem(number, "node page with several children has no tail page");
    for (size_t i = 0; i < n; ++i) {
      const uint32_t child = page.child(i);
      auto max = visit(child, number, level + 1);
      auto form = page.leafForm(i);
      // A node entry must repeat the last entry found below its child, or a search would turn into
      // the wrong child. If a child ends in entry K but the node still holds a greater one left
      // from before, that is reported here.
      if (max && !std::equal(max->begin(), max->end(), form.begin(), form.end()))
        pageProblem(number, "entry " + std::to_string(i) + " for child page " + std::to_string(child) +
                                " is not the last entry below that child");
    }
    // The tail child has no entry in this node and covers everything after the last one, so its
    // greatest entry is the greatest of the whole node. Without a tail the node's last entry
    // stands for it.
    if (page.tail != 0) return visit(page.tail, number, level + 1);
    auto last = page.leafForm(n - 1);
    return Bytes(last.begin(), last.end());
  }

  void checkHeader(const IndexPage& page) {
    if (raw_[1] != 0x01) pageProblem(page.number, "second byte is not 1");
    if (page.owner != definitionPage_)
      pageProblem(page.number, "belongs to table definition " + std::to_string(page.owner));
    // The stored entry bytes end at the highest bit of the entry mask.
    size_t used = 0;
    // Searched from the last mask byte down to the first that is not zero. If that is byte 2
    // holding 0x12, its top bit is 4 and the entries end at 2 * 8 + 4 = 20. A mask of zeros leaves
    // used at 0, so the whole usable area must be free.
    for (size_t byte = layout_.maskBytes; byte-- > 0;) {
      const uint8_t bits = raw_[layout_.maskOffset + byte];
      if (bits == 0) continue;
      int top = 7;
      while (!((bits >> top) & 1)) --top;
      used = byte * 8 + static_cast<size_t>(top);
      break;
    }
    const size_t free = raw_[layout_.freeSpaceOffset] | raw_[layout_.freeSpaceOffset + 1] << 8;
    // The first test keeps the unsigned subtraction from wrapping when the mask claims more than
    // the page can hold.
    if (used <= layout_.usableBytes() && free != layout_.usableBytes() - used)
      pageProblem(page.number, "free space field says " + std::to_string(free) + ", entries leave " +
                                   std::to_string(layout_.usableBytes() - used));
    const uint8_t marker = raw_[layout_.nodeMarkerOffset];
    if (marker != (page.leaf ? 0 : 1))
      pageProblem(page.number,
                  "node marker is " + std::to_string(marker) + " on a " + (page.leaf ? "leaf" : "node") + " page");
    if (page.leaf && page.tail != 0) pageProblem(page.number, "leaf page has a tail page");
  }

  // Compares neighbours over the whole tree, so it also catches disorder between one leaf and the
  // next, which the per-page test in visit() cannot see. Equal neighbours are the same key and row
  // stored twice. At most ten are reported.
  void checkOrder() {
    size_t reported = 0;
    for (size_t i = 1; i < walk_.entries.size(); ++i) {
      const int c = compareLeafForms(walk_.entries[i - 1], walk_.entries[i]);
      if (c < 0) continue;
      if (reported++ < 10)
        problem(c == 0 ? "entry for " + describeEntry(walk_.entries[i]) + " appears twice"
                       : "entries out of order at " + describeEntry(walk_.entries[i]));
    }
  }

  // Each level's pages were recorded left to right during the descent, and the prev and next
  // fields must tell the same sequence, with 0 at both ends.
  void checkLinks() {
    for (size_t level = 0; level < levels_.size(); ++level) {
      const auto& pages = levels_[level];
      if (pages.empty()) continue;
      const bool leaves = leafLevel_ && level == *leafLevel_;
      if (pages.front().prev != 0)
        pageProblem(pages.front().number,
                    "first page of its level links back to " + std::to_string(pages.front().prev));
      if (pages.back().next != 0)
        pageProblem(pages.back().number, "last page of its level links on to " + std::to_string(pages.back().next));
      for (size_t i = 1; i < pages.size(); ++i) {
        const PageInfo& a = pages[i - 1];
        const PageInfo& b = pages[i];
        const bool linked = a.next == b.number && b.prev == a.number;
        // Leaves are linked end to end; node pages under different parents may stay unlinked.
        const bool unlinkedAcrossParents = !leaves && a.parent != b.parent && a.next == 0 && b.prev == 0;
        if (!linked && !unlinkedAcrossParents)
          problem("pages " + std::to_string(a.number) + " and " + std::to_string(b.number) +
                  " follow each other but are not linked (next " + std::to_string(a.next) + ", prev " +
                  std::to_string(b.prev) + ")");
      }
    }
  }

  IndexPageReader& reader_;
  const IndexPageLayout& layout_;
  uint32_t definitionPage_;
  std::string where_;
  IndexTreeWalk walk_;
  std::set<uint32_t> seen_;
  // Pages by depth, root level first, in the order visited. Pages that failed to parse are absent.
  std::vector<std::vector<PageInfo>> levels_;
  // Unset until a leaf is reached, so a tree without one has its levels checked by the looser rule
  // for nodes.
  std::optional<size_t> leafLevel_;
  std::vector<uint8_t> raw_;
};

// Lets the walker read through the table's own page channel, which it borrows and does not own.
class ChannelPageReader final : public IndexPageReader {
 public:
  explicit ChannelPageReader(const internal::PageChannel& channel) : channel_(channel) {}
  Status readPage(uint32_t page, std::vector<uint8_t>& out) override { return channel_.readPage(page, out); }

 private:
  const internal::PageChannel& channel_;
};

bool lessLeafForm(const Bytes& a, const Bytes& b) { return compareLeafForms(a, b) < 0; }

}  // namespace

IndexTreeWalk IndexChecker::walk(IndexPageReader& pages, const IndexPageLayout& layout, uint32_t definitionPage,
                                 uint32_t rootPage, const std::string& where) {
  return TreeWalker(pages, layout, definitionPage, where).run(rootPage);
}

// Merges two sorted lists and reports what stands in one alone. Entries pair off one to one, so an
// entry stored twice for a single row leaves one extra. Sorting a copy makes the result
// independent of stored order, which the walk checks separately. Past the limit, problems are
// counted and summed up in one line.
std::vector<std::string> IndexChecker::compareEntries(const std::vector<Bytes>& found, std::vector<Bytes> expected,
                                                      const std::string& where, size_t limit) {
  std::vector<Bytes> have = found;
  std::sort(have.begin(), have.end(), lessLeafForm);
  std::sort(expected.begin(), expected.end(), lessLeafForm);
  std::vector<std::string> problems;
  size_t missing = 0, extra = 0;
  size_t i = 0, j = 0;
  while (i < have.size() || j < expected.size()) {
    // An exhausted list makes the other side's entry the smaller. Found {A, C} against expected
    // {A, B}: A pairs off, B comes before C and is reported missing, then C remains as an extra.
    const int c = i == have.size() ? 1 : j == expected.size() ? -1 : compareLeafForms(have[i], expected[j]);
    if (c == 0) {
      ++i, ++j;
    } else if (c < 0) {
      if (extra++ < limit) problems.push_back(where + ": entry for " + describeEntry(have[i]) + " matches no live row");
      ++i;
    } else {
      if (missing++ < limit) problems.push_back(where + ": no entry for " + describeEntry(expected[j]));
      ++j;
    }
  }
  if (extra > limit)
    problems.push_back(where + ": " + std::to_string(extra - limit) + " more entries match no live row");
  if (missing > limit) problems.push_back(where + ": " + std::to_string(missing - limit) + " more rows have no entry");
  return problems;
}

// Compares both ways as sets, so order and repeats do not matter: a tree page missing from the map
// and a map page the tree never reaches are both problems.
std::vector<std::string> IndexChecker::compareUsageMap(const std::vector<uint32_t>& treePages,
                                                       const std::vector<uint32_t>& mapPages,
                                                       const std::string& where) {
  std::vector<std::string> problems;
  const std::set<uint32_t> tree(treePages.begin(), treePages.end());
  const std::set<uint32_t> map(mapPages.begin(), mapPages.end());
  for (uint32_t p : tree)
    if (!map.count(p))
      problems.push_back(where + ": page " + std::to_string(p) + " of the tree is not in the index's usage map");
  for (uint32_t p : map)
    if (!tree.count(p))
      problems.push_back(where + ": page " + std::to_string(p) + " is in the index's usage map but not in its tree");
  return problems;
}

// Scans the rows once for all indexes, then takes the indexes one by one. Index descriptions that
// cannot be built end the check with a problem in the report, not with an error.
Result<IndexCheckReport> IndexChecker::checkTable(const Table& table) {
  const internal::TableState& state = table.state();
  const internal::PageChannel& channel = *state.database->channel;
  const internal::TableDefinition& definition = state.definition;
  const bool jet4 = channel.format().isJet4();
  const IndexPageLayout& layout = channel.format().indexPage;
  const std::string where = "file " + channel.fileName() + ", table " + state.entry.name;

  IndexCheckReport report;
  auto described = describeIndexes(definition, jet4, where);
  if (!described) {
    report.problems.push_back(described.status().message());
    return report;
  }
  const std::vector<IndexDescription>& indexes = *described;
  if (indexes.empty()) return report;

  // The values of every indexed column, placed where the descriptions expect them.
  std::vector<size_t> positions;
  // A column shared by several indexes is requested once.
  for (const IndexDescription& index : indexes)
    for (size_t at : index.columnPositions)
      if (std::find(positions.begin(), positions.end(), at) == positions.end()) positions.push_back(at);
  ReadRequest request;
  for (size_t at : positions) request.columns.push_back(definition.columns[at].info.name);
  auto prepared = table.prepare(request);
  if (!prepared) return prepared.status();

  std::vector<std::vector<Bytes>> expected(indexes.size());
  std::vector<std::vector<std::pair<Bytes, RowId>>> uniqueKeys(indexes.size());
  // As wide as the table, because the descriptions address columns by table position while the
  // scan returns only the requested ones. It is reused from row to row; each indexed position is
  // overwritten every time.
  std::vector<Value> row(definition.columns.size());
  size_t rowProblems = 0;
  // The cap of 20 is shared by all indexes of the table and also covers the duplicate keys
  // reported at the end.
  auto rowProblem = [&](const std::string& what) {
    if (rowProblems++ < 20) report.problems.push_back(what);
  };
  MDB_TRY(table.scan(*prepared, [&](const Row& r) {
    for (size_t k = 0; k < positions.size(); ++k) row[positions[k]] = r.values[k];
    Bytes pointer;
    appendRowPointer(r.id.page, static_cast<uint8_t>(r.id.slot), pointer);
    const std::string rowName = "row " + std::to_string(r.id.page) + ":" + std::to_string(r.id.slot);
    for (size_t i = 0; i < indexes.size(); ++i) {
      const IndexDescription& index = indexes[i];
      const std::string here = where + ", " + index.label;
      // Such a row is expected to have no entry, so one stored for it will show up as matching no
      // live row.
      if (index.ignoreNulls && index.allKeyColumnsNull(row)) continue;
      if (index.required && index.anyKeyColumnNull(row)) rowProblem(here + ": " + rowName + " lacks a required value");
      // When keys cannot be encoded, the row pointer alone is expected; the stored entries are cut
      // down to match before comparing.
      if (!index.encodable.isOk()) {
        expected[i].push_back(pointer);
        continue;
      }
      auto key = index.keyFor(row);
      if (!key) {
        rowProblem(here + ": " + rowName + ": " + key.status().message());
        continue;
      }
      Bytes entry = std::move(**key);
      // Taken before the pointer is appended: the pointer differs from row to row and would hide
      // two equal keys. Rows whose key columns are all null are exempt from uniqueness.
      if (index.unique && !index.allKeyColumnsNull(row)) uniqueKeys[i].emplace_back(entry, r.id);
      entry.insert(entry.end(), pointer.begin(), pointer.end());
      expected[i].push_back(std::move(entry));
    }
    return true;
  }));

  ChannelPageReader reader(channel);
  for (size_t i = 0; i < indexes.size(); ++i) {
    const IndexDescription& index = indexes[i];
    const std::string here = where + ", " + index.label;
    IndexTreeWalk walk = IndexChecker::walk(reader, layout, definition.firstPage, index.rootPage, here);
    report.problems.insert(report.problems.end(), walk.problems.begin(), walk.problems.end());
    ++report.indexesChecked;
    report.entriesChecked += walk.entries.size();

    auto map = internal::UsageMap::read(channel, index.usageMap, here);
    if (!map) {
      // An unreadable usage map costs only the page comparison; the entries are still checked.
      report.problems.push_back(map.status().message());
    } else {
      auto p = compareUsageMap(walk.pages, map->pages, here);
      report.problems.insert(report.problems.end(), p.begin(), p.end());
    }

    std::vector<Bytes> found = std::move(walk.entries);
    if (!index.encodable.isOk()) {
      // Without the keys, at least every row must be named once and nothing else.
      for (Bytes& e : found) e.erase(e.begin(), e.end() - std::min(e.size(), kRowPointerSize));
      report.notes.push_back(here + ": keys not re-derived (" + index.encodable.message() +
                             "); shape and row pointers checked");
    }
    auto p = compareEntries(found, std::move(expected[i]), here);
    report.problems.insert(report.problems.end(), p.begin(), p.end());

    auto& keys = uniqueKeys[i];
    // Sorting brings equal keys together, so comparing neighbours suffices. Three rows sharing a
    // key give two reports.
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 1; k < keys.size(); ++k)
      if (keys[k].first == keys[k - 1].first)
        rowProblem(here + ": rows " + std::to_string(keys[k - 1].second.page) + ":" +
                   std::to_string(keys[k - 1].second.slot) + " and " + std::to_string(keys[k].second.page) + ":" +
                   std::to_string(keys[k].second.slot) + " share a key in a unique index");
  }
  return report;
}

}  // namespace mdb::index
