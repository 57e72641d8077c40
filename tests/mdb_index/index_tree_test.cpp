// B-trees grown, shrunk and churned on in-memory copies of Access-made indexed tables. The rows
// behind the entries are not written (that is the writer's part), so each step is checked at the
// tree level: the checker's walk finds no fault in the shape, the entries read back equal the
// model's in order, and the index's usage map lists exactly the tree's pages.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>

#include "fixture_files.h"
#include "index_test_support.h"
#include "mdb/index/index_maintainer.h"
#include "mdb/index/index_tree.h"
#include "mdb/internal/usage_map.h"

namespace mdbindextest {
namespace {

using mdb::Bytes;
using mdb::Value;
using mdb::index::IndexChecker;
using mdb::index::IndexMaintainer;

struct LeafLess {
  bool operator()(const Bytes& a, const Bytes& b) const { return mdb::index::compareLeafForms(a, b) < 0; }
};
using Model = std::set<Bytes, LeafLess>;

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size() && i < 20; ++i) out += lines[i] + "\n";
  return out;
}

// Everything the checker can say about one tree without the rows, plus the model comparison.
std::vector<std::string> checkTree(SampleCopy& s, const mdb::internal::TableDefinition& def, size_t realIndex,
                                   const Model& model, size_t* levels = nullptr) {
  MemoryIndexStore reader(s.channel());
  const auto& layout = s.channel().format().indexPage;
  const auto& index = def.realIndexes.at(realIndex);
  auto walk = IndexChecker::walk(reader, layout, def.firstPage, index.rootPage, "tree");
  std::vector<std::string> problems = walk.problems;
  if (levels) *levels = walk.levels;
  std::vector<Bytes> expected(model.begin(), model.end());
  if (walk.entries != expected) {
    auto p = IndexChecker::compareEntries(walk.entries, expected, "tree");
    problems.insert(problems.end(), p.begin(), p.end());
    if (p.empty()) problems.push_back("tree: entries read back in a different order");
  }
  auto map = mdb::internal::UsageMap::read(s.channel(), index.usageMap, "tree");
  if (!map) {
    problems.push_back(map.status().message());
  } else {
    auto p = IndexChecker::compareUsageMap(walk.pages, map->pages, "tree");
    problems.insert(problems.end(), p.begin(), p.end());
  }
  return problems;
}

Model entriesNow(SampleCopy& s, const mdb::internal::TableDefinition& def, size_t realIndex) {
  MemoryIndexStore reader(s.channel());
  auto walk = IndexChecker::walk(reader, s.channel().format().indexPage, def.firstPage,
                                 def.realIndexes.at(realIndex).rootPage, "tree");
  EXPECT_TRUE(walk.problems.empty()) << joined(walk.problems);
  return Model(walk.entries.begin(), walk.entries.end());
}

// A row of the table with one column set (by name) and the rest NULL.
std::vector<Value> rowWith(const mdb::internal::TableDefinition& def, const std::string& column, Value value) {
  std::vector<Value> row(def.columns.size());
  for (size_t i = 0; i < def.columns.size(); ++i)
    if (def.columns[i].info.name == column) row[i] = std::move(value);
  return row;
}

mdb::RowId fakeRow(size_t i) { return {static_cast<uint32_t>(0x10000 + i / 200), static_cast<uint16_t>(i % 200)}; }

Bytes entryFor(const IndexMaintainer& m, size_t realIndex, const std::vector<Value>& row, mdb::RowId id) {
  auto key = m.indexes().at(realIndex).keyFor(row);
  EXPECT_TRUE(key.isOk() && key->has_value());
  Bytes entry = **key;
  Bytes pointer = rowPointer(id.page, static_cast<uint8_t>(id.slot));
  entry.insert(entry.end(), pointer.begin(), pointer.end());
  return entry;
}

struct GrowCase {
  const char* file;
  const char* table;
  const char* column;
  bool text;
  size_t minLevels;  // what 10,000 keys must at least reach
};

class TenThousandKeys : public ::testing::TestWithParam<GrowCase> {};

// Insert 10,000 rows, delete every third, rewrite the key of every seventh of the rest; the tree
// is sound and holds exactly the model's entries after every step.
TEST_P(TenThousandKeys, GrowShrinkAndRewrite) {
  SKIP_WITHOUT_FIXTURES();
  const GrowCase& c = GetParam();
  SampleCopy s = SampleCopy::open(c.file);
  const auto& def = s.definition(c.table);
  MemoryIndexStore store(s.channel());
  auto m = IndexMaintainer::open(s.channel().format(), def, store, c.file);
  ASSERT_TRUE(m.isOk()) << m.status().message();
  ASSERT_TRUE(m->checkWritable().isOk()) << m->checkWritable().message();
  Model model = entriesNow(s, def, 0);
  const size_t accessEntries = model.size();
  const uint32_t countBefore = m->distinctKeyCounts()[0];
  std::set<Bytes> keysBefore, keysAdded;
  for (const Bytes& e : model) keysBefore.emplace(e.begin(), e.end() - 4);

  std::mt19937 random(7);
  auto valueFor = [&](size_t i) -> Value {
    if (!c.text) return static_cast<int32_t>(1000 + i);
    std::string text;
    const size_t length = 30 + random() % 50;
    for (size_t k = 0; k < length; ++k) text.push_back(static_cast<char>('a' + random() % 26));
    return text + std::to_string(i);
  };
  std::vector<std::vector<Value>> rows;
  const size_t n = 10000;
  for (size_t i = 0; i < n; ++i) {
    rows.push_back(rowWith(def, c.column, valueFor(i)));
    ASSERT_TRUE(m->insertRow(rows.back(), fakeRow(i)).isOk()) << i;
    const Bytes entry = entryFor(*m, 0, rows.back(), fakeRow(i));
    model.insert(entry);
    if (!keysBefore.count(Bytes(entry.begin(), entry.end() - 4))) keysAdded.emplace(entry.begin(), entry.end() - 4);
    if (i % 2500 == 2499) {
      ASSERT_EQ(checkTree(s, def, 0, model), std::vector<std::string>{}) << "after insert " << i;
    }
  }
  size_t levels = 0;
  auto problems = checkTree(s, def, 0, model, &levels);
  ASSERT_TRUE(problems.empty()) << joined(problems);
  EXPECT_GE(levels, c.minLevels);
  std::printf("%s: %zu levels after %zu inserts, %zu pages added\n", c.file, levels, n, store.allocated);
  EXPECT_GT(store.allocated, 10u);
  // The distinct-key counter rose once for each key the index did not hold yet.
  EXPECT_EQ(m->distinctKeyCounts()[0] - countBefore, keysAdded.size());
  EXPECT_TRUE(m->countersChanged());

  for (size_t i = 0; i < n; i += 3) {
    ASSERT_TRUE(m->deleteRow(rows[i], fakeRow(i)).isOk()) << i;
    model.erase(entryFor(*m, 0, rows[i], fakeRow(i)));
  }
  problems = checkTree(s, def, 0, model);
  ASSERT_TRUE(problems.empty()) << joined(problems);

  for (size_t i = 1; i < n; i += 7) {
    if (i % 3 == 0) continue;
    auto newRow = rowWith(def, c.column,
                          c.text ? Value(std::string("rewritten ") + std::to_string(i))
                                 : Value(static_cast<int32_t>(-static_cast<int32_t>(i))));
    ASSERT_TRUE(m->updateRow(rows[i], newRow, fakeRow(i)).isOk()) << i;
    model.erase(entryFor(*m, 0, rows[i], fakeRow(i)));
    model.insert(entryFor(*m, 0, newRow, fakeRow(i)));
    rows[i] = newRow;
  }
  problems = checkTree(s, def, 0, model);
  ASSERT_TRUE(problems.empty()) << joined(problems);

  // Every row added here removed again: the tree gives its pages back and holds Access's entries.
  for (size_t i = 0; i < n; ++i) {
    if (i % 3 == 0) continue;
    ASSERT_TRUE(m->deleteRow(rows[i], fakeRow(i)).isOk()) << i;
    model.erase(entryFor(*m, 0, rows[i], fakeRow(i)));
  }
  EXPECT_EQ(model.size(), accessEntries);
  problems = checkTree(s, def, 0, model);
  ASSERT_TRUE(problems.empty()) << joined(problems);
  EXPECT_GT(store.freed, 0u);
  std::printf("%s: %zu pages added in all, %zu given back after the deletes\n", c.file, store.allocated, store.freed);
  EXPECT_LE(store.freed, store.allocated) << "only pages the tree gained can become empty here";
}

INSTANTIATE_TEST_SUITE_P(AccessSamples, TenThousandKeys,
                         ::testing::Values(GrowCase{"V1997/compIndexTestV1997.mdb", "Table1", "CD_AGENTE", false, 2},
                                           GrowCase{"V2000/compIndexTestV2000.mdb", "Table1", "CD_AGENTE", false, 2},
                                           GrowCase{"V2000/bigIndexTestV2000.mdb", "Table1", "col1", true, 3}),
                         [](const auto& info) {
                           std::string name = std::string(info.param.file).substr(6);
                           return name.substr(0, name.find('.'));
                         });

// Random inserts and deletes with many duplicate keys against a std::multimap; duplicate runs
// span pages, which the lookups by key must follow.
TEST(IndexTree, RandomChurnMatchesAMultimap) {
  SKIP_WITHOUT_FIXTURES();
  for (const char* file : {"V1997/compIndexTestV1997.mdb", "V2000/compIndexTestV2000.mdb"}) {
    SCOPED_TRACE(file);
    SampleCopy s = SampleCopy::open(file);
    const auto& def = s.definition("Table1");
    MemoryIndexStore store(s.channel());
    auto m = IndexMaintainer::open(s.channel().format(), def, store, file);
    ASSERT_TRUE(m.isOk());
    Model model = entriesNow(s, def, 0);
    std::multimap<int32_t, mdb::RowId> rows;  // value -> rows holding it
    std::mt19937 random(2024);
    size_t nextRow = 0;
    for (int step = 0; step < 12000; ++step) {
      const bool insert = rows.empty() || random() % 100 < 60;
      if (insert) {
        const int32_t value = static_cast<int32_t>(100000 + random() % 300);  // many rows per key
        const mdb::RowId id = fakeRow(nextRow++);
        auto row = rowWith(def, "CD_AGENTE", value);
        ASSERT_TRUE(m->insertRow(row, id).isOk());
        rows.emplace(value, id);
        model.insert(entryFor(*m, 0, row, id));
      } else {
        auto it = rows.begin();
        std::advance(it, random() % rows.size());
        auto row = rowWith(def, "CD_AGENTE", it->first);
        ASSERT_TRUE(m->deleteRow(row, it->second).isOk());
        model.erase(entryFor(*m, 0, row, it->second));
        rows.erase(it);
      }
      if (step % 3000 == 2999) {
        auto problems = checkTree(s, def, 0, model);
        ASSERT_TRUE(problems.empty()) << "step " << step << "\n" << joined(problems);
        // A lookup by key finds every row with that key, across leaf boundaries.
        const int32_t probe = static_cast<int32_t>(100000 + random() % 300);
        auto key = m->indexes()[0].keyFor(rowWith(def, "CD_AGENTE", probe));
        mdb::index::IndexTree tree(s.channel().format().indexPage, store,
                                   {def.firstPage, 0, def.realIndexes[0].usageMap}, def.realIndexes[0].rootPage,
                                   "tree");
        auto found = tree.rowsWithKey(**key, 100000);
        ASSERT_TRUE(found.isOk());
        std::vector<Bytes> expected;
        for (auto [it, end] = rows.equal_range(probe); it != end; ++it)
          expected.push_back(rowPointer(it->second.page, static_cast<uint8_t>(it->second.slot)));
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(*found, expected) << "rows with value " << probe;
      }
    }
    auto problems = checkTree(s, def, 0, model);
    ASSERT_TRUE(problems.empty()) << joined(problems);
  }
}

// Keys appended in ascending order fill each leaf before starting the next, and only the right
// edge of the tree changes: the shape Access's own files show (full leaves, a short last one).
TEST(IndexTree, AscendingKeysFillPagesAsAccessDoes) {
  SKIP_WITHOUT_FIXTURES();
  SampleCopy s = SampleCopy::open("V2000/bigIndexTestV2000.mdb");
  const auto& def = s.definition("Table1");
  MemoryIndexStore store(s.channel());
  auto m = IndexMaintainer::open(s.channel().format(), def, store, "bigIndexTestV2000.mdb");
  ASSERT_TRUE(m.isOk());
  Model model;
  for (size_t i = 0; i < 6000; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "key %06zu", i);
    auto row = rowWith(def, "col1", std::string(text));
    ASSERT_TRUE(m->insertRow(row, fakeRow(i)).isOk());
    model.insert(entryFor(*m, 0, row, fakeRow(i)));
  }
  size_t levels = 0;
  auto problems = checkTree(s, def, 0, model, &levels);
  ASSERT_TRUE(problems.empty()) << joined(problems);
  EXPECT_GE(levels, 2u);

  // Every leaf but the last is full: the first entry of the next leaf would not have fitted.
  const auto& layout = s.channel().format().indexPage;
  auto walk = IndexChecker::walk(store, layout, def.firstPage, def.realIndexes[0].rootPage, "tree");
  std::vector<mdb::index::IndexPage> leaves;
  for (uint32_t page : walk.pages) {
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(store.readPage(page, bytes).isOk());
    auto parsed = mdb::index::IndexPage::parse(layout, page, bytes, "tree");
    ASSERT_TRUE(parsed.isOk());
    if (parsed->leaf) leaves.push_back(std::move(*parsed));
  }
  ASSERT_GT(leaves.size(), 10u);
  for (size_t i = 0; i + 1 < leaves.size(); ++i) {
    mdb::index::IndexPage grown = leaves[i];
    grown.append(leaves[i + 1].entry(0));
    EXPECT_FALSE(grown.fits(layout)) << "leaf " << i << " of " << leaves.size() << " had room left";
  }
}

// A damaged tree is an error for every operation, never a hang or a crash.
TEST(IndexTree, DamagedTreesGiveErrors) {
  SKIP_WITHOUT_FIXTURES();
  struct Damage {
    const char* name;
    std::function<void(mdb::index::IndexPage& root, mdb::index::IndexPage& firstLeaf)> apply;
    bool refusesInserts;  // a self-linked leaf only matters to scans that reach its end
  } damages[] = {
      {"node entry pointing back at the root",
       [](auto& root, auto&) {
         mdb::Bytes e(root.entry(0).begin(), root.entry(0).end());
         for (int k = 0; k < 4; ++k) e[e.size() - 4 + k] = static_cast<uint8_t>(root.number >> (24 - 8 * k));
         root.replace(0, e);
       },
       true},
      {"leaf linked to itself", [](auto&, auto& leaf) { leaf.next = leaf.number; }, false},
      {"node page without children", [](auto& root, auto&) { root.clear(), root.tail = 0; }, true},
      {"tail pointing outside the file", [](auto& root, auto&) { root.tail = 0x00FFFFFF; }, true},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    SampleCopy s = SampleCopy::open("V2000/compIndexTestV2000.mdb");
    const auto& def = s.definition("Table1");
    const auto& layout = s.channel().format().indexPage;
    MemoryIndexStore store(s.channel());
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(store.readPage(def.realIndexes[0].rootPage, bytes).isOk());
    auto root = mdb::index::IndexPage::parse(layout, def.realIndexes[0].rootPage, bytes, "root");
    ASSERT_TRUE(root.isOk() && !root->leaf);
    ASSERT_TRUE(store.readPage(root->child(0), bytes).isOk());
    auto leaf = mdb::index::IndexPage::parse(layout, root->child(0), bytes, "leaf");
    ASSERT_TRUE(leaf.isOk());
    damage.apply(*root, *leaf);
    for (const auto* page : {&*root, &*leaf}) {
      page->serialize(layout, bytes);
      ASSERT_TRUE(store.writePage(page->number, bytes).isOk());
    }
    auto m = IndexMaintainer::open(s.channel().format(), def, store, "sample");
    ASSERT_TRUE(m.isOk());
    // Keys near both ends and in the middle of the damaged tree (the index is descending).
    size_t refused = 0;
    for (int32_t value : {0, 255, 600}) {
      auto row = rowWith(def, "CD_AGENTE", value);
      const mdb::Status inserted = m->insertRow(row, {0x7000, 1});
      if (inserted.isOk()) continue;
      ++refused;
      EXPECT_EQ(inserted.code(), mdb::ErrorCode::Corrupt) << inserted.message();
    }
    if (damage.refusesInserts) {
      EXPECT_GT(refused, 0u);
    }
    auto walk = IndexChecker::walk(store, layout, def.firstPage, def.realIndexes[0].rootPage, "tree");
    EXPECT_FALSE(walk.problems.empty());
  }
}

}  // namespace
}  // namespace mdbindextest
