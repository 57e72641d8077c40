// The index check: every index Access wrote passes it, and each kind of damage a broken writer
// could leave behind is reported.
#include <gtest/gtest.h>

#include <functional>

#include "fixture_files.h"
#include "index_test_support.h"
#include "mdb/index/index_checker.h"
#include "mdb/index/index_page.h"

namespace mdbindextest {
namespace {

using mdb::index::IndexChecker;
using mdb::index::IndexPage;
using mdb::index::IndexPageLayout;

// Puts each report line on its own row. The result serves both as failure output and as one text
// to search, and it is empty when there are no lines.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

// A failed status means the check could not be carried out, while damage it finds goes into
// problems, so both are tested. Notes are only counted and printed; they do not fail the test.
TEST(IndexChecker, EveryAccessMadeIndexPasses) {
  SKIP_WITHOUT_FIXTURES();
  size_t indexes = 0, entries = 0, notes = 0;
  for (const std::string& path : mdbtest::fixtureFiles()) {
    SCOPED_TRACE(path);
    auto db = mdb::Database::open(path);
    ASSERT_TRUE(db.isOk()) << db.status().message();
    for (const std::string& name : (*db)->tableNames(true)) {
      auto table = (*db)->table(name);
      ASSERT_TRUE(table.isOk()) << table.status().message();
      auto report = IndexChecker::checkTable(*table);
      ASSERT_TRUE(report.isOk()) << report.status().message();
      EXPECT_TRUE(report->problems.empty()) << joined(report->problems);
      indexes += report->indexesChecked;
      entries += report->entriesChecked;
      notes += report->notes.size();
      for (const std::string& note : report->notes) std::printf("  note: %s\n", note.c_str());
    }
  }
  std::printf("indexes checked: %zu, entries: %zu, checked in part: %zu\n", indexes, entries, notes);
  // The lower bounds keep the test from passing on nothing, for example if the tables were listed
  // without their indexes.
  EXPECT_GT(indexes, 100u);
  EXPECT_GT(entries, 5000u);
}

// Damage done to a copy of a two-level Access tree (a node over three leaves, prefix-compressed),
// and the words the report must contain.
struct Damage {
  const char* name;
  std::function<void(SampleCopy&, const mdb::internal::TableDefinition&)> apply;
  const char* expected;
};

// Returns a parsed copy, so changes to it reach the sample only through writeIndexPage. Failures
// are recorded with EXPECT because the function returns a value.
IndexPage readIndexPage(SampleCopy& s, uint32_t number) {
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(s.channel().readPage(number, bytes).isOk());
  auto page = IndexPage::parse(s.channel().format().indexPage, number, bytes, "test");
  EXPECT_TRUE(page.isOk());
  return *page;
}

// The ASSERT ends only this helper, not the lambda or test that called it.
void writeIndexPage(SampleCopy& s, const IndexPage& page) {
  std::vector<uint8_t> bytes;
  page.serialize(s.channel().format().indexPage, bytes);
  ASSERT_TRUE(s.channel().writePage(page.number, bytes).isOk());
}

TEST(IndexChecker, ReportsEachKindOfDamage) {
  SKIP_WITHOUT_FIXTURES();
  const uint32_t kRoot = 36;  // compIndexTestV1997 Table1: node 36 over leaves 37, 38 and tail 39
  // Most cases go through parsed pages, so that the page stays well formed and only the intended
  // rule is broken. Cases aimed at a raw field or flag patch the bytes instead.
  const std::vector<Damage> damages = {
      {"an entry removed from a leaf",
       [](SampleCopy& s, const auto&) {
         // The row stays in its data page, so the checker can notice the loss only by going from
         // the rows to the index.
         IndexPage leaf = readIndexPage(s, 38);
         leaf.erase(5);
         writeIndexPage(s, leaf);
       },
       "no entry for row"},
      {"a node entry that is not the last entry of its child",
       [&](SampleCopy& s, const auto&) {
         IndexPage node = readIndexPage(s, kRoot);
         IndexPage child = readIndexPage(s, node.child(0));
         // A node entry is the last entry of its child followed by the child's page number in four
         // bytes, high byte first: page 37 is 00 00 00 25. Using the child's last entry but one
         // keeps the page number right and makes only the key part wrong.
         mdb::Bytes entry(child.entry(child.count() - 2).begin(), child.entry(child.count() - 2).end());
         for (int shift = 24; shift >= 0; shift -= 8) entry.push_back(static_cast<uint8_t>(node.child(0) >> shift));
         node.replace(0, entry);
         writeIndexPage(s, node);
       },
       "is not the last entry below that child"},
      {"a broken leaf link",
       [](SampleCopy& s, const auto&) {
         IndexPage leaf = readIndexPage(s, 38);
         // Only the backward link is cut. The forward link of the leaf before it is untouched, so
         // the two directions now disagree.
         leaf.prev = 0;
         writeIndexPage(s, leaf);
       },
       "are not linked"},
      {"entries out of order across leaves",
       [](SampleCopy& s, const auto&) {
         IndexPage a = readIndexPage(s, 37), b = readIndexPage(s, 38);
         // Both entries are copied out before either page is changed. After the swap each leaf is
         // still sorted within itself, since the first leaf ends with a larger entry and the
         // second starts with a smaller one; the disorder shows only when neighbouring leaves are
         // compared.
         mdb::Bytes last(a.entry(a.count() - 1).begin(), a.entry(a.count() - 1).end());
         mdb::Bytes first(b.entry(0).begin(), b.entry(0).end());
         a.replace(a.count() - 1, first);
         b.replace(0, last);
         writeIndexPage(s, a);
         writeIndexPage(s, b);
       },
       "out of order"},
      {"a wrong free-space field",
       [](SampleCopy& s, const auto&) {
         std::vector<uint8_t> bytes;
         ASSERT_TRUE(s.channel().readPage(39, bytes).isOk());
         // Flipping a bit changes the field whatever value it held, which writing a constant would
         // not guarantee.
         bytes[2] ^= 0x10;
         ASSERT_TRUE(s.channel().writePage(39, bytes).isOk());
       },
       "free space field"},
      {"a tree page missing from the usage map",
       [](SampleCopy& s, const auto& def) {
         MemoryIndexStore store(s.channel());
         // The tree still reaches page 38 through its parent and its neighbours; only the map
         // stops listing it.
         ASSERT_TRUE(store.setMapBit(def.realIndexes[0].usageMap, 38, false).isOk());
       },
       "is not in the index's usage map"},
      {"a row deleted behind the index's back",
       [](SampleCopy& s, const auto&) {
         IndexPage leaf = readIndexPage(s, 37);
         auto e = leaf.entry(0);
         // A leaf entry ends with the row's address: three bytes of page number, high byte first,
         // then one byte for the row. For example 00 01 2C 05 is row 5 of page 300.
         const uint32_t page = uint32_t(e[e.size() - 4]) << 16 | e[e.size() - 3] << 8 | e[e.size() - 2];
         const uint8_t row = e[e.size() - 1];
         std::vector<uint8_t> bytes;
         ASSERT_TRUE(s.channel().readPage(page, bytes).isOk());
         // Each row has a two-byte slot, low byte first, so the + 1 picks the high byte; for row 5
         // that is 11 bytes into the table. Bit 0x80 there marks the row as deleted, while its
         // index entry remains.
         bytes[s.channel().format().dataPageRowTableOffset + 2 * row + 1] |= 0x80;
         ASSERT_TRUE(s.channel().writePage(page, bytes).isOk());
       },
       "matches no live row"},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    // Every case starts from a fresh copy, so one kind of damage cannot cause or hide the report
    // of the next.
    SampleCopy sample = SampleCopy::open("V1997/compIndexTestV1997.mdb");
    const auto& def = sample.definition("Table1");
    // The cases name pages 37 to 39 directly, which is right only while the tree has this root.
    ASSERT_EQ(def.realIndexes.at(0).rootPage, kRoot);
    auto before = IndexChecker::checkTable(sample.tables.back());
    ASSERT_TRUE(before.isOk());
    // The sample must pass before it is damaged; otherwise the expected words could come from a
    // problem that was already there.
    ASSERT_TRUE(before->problems.empty()) << joined(before->problems);
    damage.apply(sample, def);
    auto table = sample.db->table("Table1");  // reads the damaged rows afresh
    ASSERT_TRUE(table.isOk());
    auto after = IndexChecker::checkTable(*table);
    ASSERT_TRUE(after.isOk()) << after.status().message();
    const std::string all = joined(after->problems);
    // One kind of damage may raise several problems, so the test looks for the expected words
    // anywhere in the report and accepts others beside them.
    EXPECT_NE(all.find(damage.expected), std::string::npos) << "report was:\n" << all;
  }
}

// A row whose primary key was overwritten with another row's value: the rows break the unique
// rule and the index no longer matches them.
TEST(IndexChecker, ReportsRowsThatShareAUniqueKey) {
  SKIP_WITHOUT_FIXTURES();
  SampleCopy s = SampleCopy::open("V2000/indexTestV2000.mdb");
  const auto& def = s.definition("Table1");
  auto rows = s.tables.back().read();
  ASSERT_TRUE(rows.isOk() && rows->size() >= 2);
  const int id = s.tables.back().columnIndex("id");
  // The position in the row comes from the definition, looked up by column number. It must be a
  // fixed column, because only then does fixedOffset lead to its bytes.
  const auto* layout = def.columnByNumber(s.tables.back().columns()[static_cast<size_t>(id)].number);
  ASSERT_TRUE(layout && layout->info.fixedLength);
  const int32_t taken = std::get<int32_t>((*rows)[0].values[static_cast<size_t>(id)]);
  // Overwrite the second row's id in place: fixed columns follow the 2-byte column count.
  const mdb::RowId victim = (*rows)[1].id;
  std::vector<uint8_t> page;
  ASSERT_TRUE(s.channel().readPage(victim.page, page).isOk());
  const auto& f = s.channel().format();
  // The slot is read low byte first, and 0x1FFF keeps the 13 bits of the row's offset without the
  // flags above them: a slot of 0x8F34 gives offset 0x0F34.
  const size_t start = (page[f.dataPageRowTableOffset + 2 * victim.slot] |
                        page[f.dataPageRowTableOffset + 2 * victim.slot + 1] << 8) &
                       0x1FFF;
  // The id is stored low byte first, so a value of 1 is written as 01 00 00 00. The row keeps its
  // length, so no slot has to change.
  for (int b = 0; b < 4; ++b) page[start + 2 + layout->fixedOffset + b] = static_cast<uint8_t>(taken >> (8 * b));
  ASSERT_TRUE(s.channel().writePage(victim.page, page).isOk());

  auto table = s.db->table("Table1");
  ASSERT_TRUE(table.isOk());
  auto report = IndexChecker::checkTable(*table);
  ASSERT_TRUE(report.isOk());
  const std::string all = joined(report->problems);
  // One overwrite has to be reported in two ways: two rows now hold the same key, and the index
  // entry with the second row's old key no longer fits any row.
  EXPECT_NE(all.find("index 'PrimaryKey': rows"), std::string::npos) << all;
  EXPECT_NE(all.find("share a key in a unique index"), std::string::npos) << all;
  EXPECT_NE(all.find("matches no live row"), std::string::npos) << all;
}

}  // namespace
}  // namespace mdbindextest
