// The table-level rules: a row that breaks an index rule is refused and nothing is written, an
// index whose keys cannot be built makes the table read-only, a Jet 3 text key with no known bytes
// is refused before any page changes, Arabic text keys under General legacy, and the distinct-key
// counters written into the table definition.
#include <gtest/gtest.h>

#include <random>

#include "fixture_files.h"
#include "index_test_support.h"
#include "mdb/index/index_maintainer.h"
#include "mdb/index/index_page.h"
#include "mdb/internal/usage_map.h"

namespace mdbindextest {
namespace {

using mdb::Bytes;
using mdb::ErrorCode;
using mdb::Value;
using mdb::index::IndexChecker;
using mdb::index::IndexMaintainer;

std::vector<Value> rowOf(const mdb::internal::TableDefinition& def,
                         const std::vector<std::pair<std::string, Value>>& values) {
  std::vector<Value> row(def.columns.size());
  for (const auto& [name, value] : values)
    for (size_t i = 0; i < def.columns.size(); ++i)
      if (def.columns[i].info.name == name) row[i] = value;
  return row;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every index of the table still sound, and holding `extra` rows' entries beyond Access's.
void expectTreesSound(SampleCopy& s, const mdb::internal::TableDefinition& def) {
  MemoryIndexStore reader(s.channel());
  const auto& layout = s.channel().format().indexPage;
  for (size_t i = 0; i < def.realIndexes.size(); ++i) {
    auto walk = IndexChecker::walk(reader, layout, def.firstPage, def.realIndexes[i].rootPage, "index");
    EXPECT_TRUE(walk.problems.empty()) << walk.problems.front();
    auto map = mdb::internal::UsageMap::read(s.channel(), def.realIndexes[i].usageMap, "index");
    ASSERT_TRUE(map.isOk());
    EXPECT_TRUE(IndexChecker::compareUsageMap(walk.pages, map->pages, "index").empty());
  }
}

class RowRules : public ::testing::TestWithParam<const char*> {};

// indexTest Table1: index 0 'id' (not unique) comes before index 1 'PrimaryKey' on the same column,
// so a refusal by the primary key must also undo nothing in index 0: nothing may have been written.
TEST_P(RowRules, BrokenRuleWritesNothing) {
  SKIP_WITHOUT_FIXTURES();
  SampleCopy s = SampleCopy::open(GetParam());
  const auto& def = s.definition("Table1");
  auto existing = s.tables.back().read();
  ASSERT_TRUE(existing.isOk() && !existing->empty());
  const int idColumn = s.tables.back().columnIndex("id");
  const Value takenId = existing->front().values[static_cast<size_t>(idColumn)];

  MemoryIndexStore store(s.channel());
  auto m = IndexMaintainer::open(s.channel().format(), def, store, GetParam());
  ASSERT_TRUE(m.isOk()) << m.status().message();
  ASSERT_EQ(m->indexes().size(), 4u);
  const mdb::RowId id{0x2000, 3};

  struct Case {
    const char* what;
    std::vector<Value> row;
    ErrorCode code;
    const char* message;
  } cases[] = {
      {"duplicate primary key", rowOf(def, {{"id", takenId}, {"otherfk1", int32_t(1)}}), ErrorCode::InvalidArgument,
       "index 'PrimaryKey'"},
      {"no primary key value", rowOf(def, {{"otherfk1", int32_t(1)}}), ErrorCode::InvalidArgument,
       "column 'id' needs a value (primary key)"},
      {"text where a Long belongs", rowOf(def, {{"id", std::string("7")}}), ErrorCode::InvalidArgument,
       "not of the column's type"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<uint8_t> before = s.bytes();
    const mdb::Status status = m->insertRow(c.row, id);
    EXPECT_EQ(status.code(), c.code) << status.message();
    EXPECT_TRUE(contains(status.message(), c.message)) << status.message();
    EXPECT_TRUE(contains(status.message(), "table Table1")) << status.message();
    EXPECT_EQ(s.bytes(), before) << "a refused row changed the file";
    EXPECT_EQ(store.writes, 0u);
  }

  // The same row with a free id goes in, every index gets its entry, and a second row with that
  // id is refused in turn; deleting the first frees the value again.
  auto row = rowOf(def, {{"id", int32_t(900)}, {"otherfk1", int32_t(1)}, {"otherfk2", int32_t(2)}});
  ASSERT_TRUE(m->insertRow(row, id).isOk());
  expectTreesSound(s, def);
  EXPECT_EQ(m->insertRow(row, {0x2000, 4}).code(), ErrorCode::InvalidArgument);
  EXPECT_EQ(m->insertRow(row, id).code(), ErrorCode::Corrupt) << "the same row twice";
  ASSERT_TRUE(m->deleteRow(row, id).isOk());
  EXPECT_EQ(m->deleteRow(row, id).code(), ErrorCode::NotFound);
  ASSERT_TRUE(m->insertRow(row, {0x2000, 4}).isOk());
  // An update that would collide with another row's primary key is refused; one to a free value
  // moves every index's entry.
  auto other = rowOf(def, {{"id", takenId}});
  EXPECT_EQ(m->updateRow(row, other, {0x2000, 4}).code(), ErrorCode::InvalidArgument);
  auto moved = rowOf(def, {{"id", int32_t(901)}, {"otherfk1", int32_t(1)}, {"otherfk2", int32_t(2)}});
  ASSERT_TRUE(m->updateRow(row, moved, {0x2000, 4}).isOk());
  expectTreesSound(s, def);
  // A row that moves to another slot keeps its key; every entry follows it.
  ASSERT_TRUE(m->updateRow(moved, {0x2000, 4}, moved, {0x2001, 0}).isOk());
  EXPECT_EQ(m->deleteRow(moved, {0x2000, 4}).code(), ErrorCode::NotFound);
  ASSERT_TRUE(m->deleteRow(moved, {0x2001, 0}).isOk());
  expectTreesSound(s, def);

  // The counters go into the definition's first page where Access keeps them.
  std::vector<uint8_t> tdef;
  ASSERT_TRUE(s.channel().readPage(def.firstPage, tdef).isOk());
  ASSERT_TRUE(m->storeCounters(tdef).isOk());
  const auto& f = s.channel().format();
  for (size_t i = 0; i < 4; ++i) {
    const size_t at = f.tdefVariablePartStart + i * f.tdefRealIndexStatsSize + 4;
    EXPECT_EQ(tdef[at] | tdef[at + 1] << 8 | tdef[at + 2] << 16 | uint32_t(tdef[at + 3]) << 24,
              m->distinctKeyCounts()[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(AccessSamples, RowRules,
                         ::testing::Values("V1997/indexTestV1997.mdb", "V2000/indexTestV2000.mdb"));

size_t entryCount(SampleCopy& s, const mdb::internal::TableDefinition& def, size_t realIndex) {
  MemoryIndexStore reader(s.channel());
  auto walk = IndexChecker::walk(reader, s.channel().format().indexPage, def.firstPage,
                                 def.realIndexes.at(realIndex).rootPage, "index");
  EXPECT_TRUE(walk.problems.empty());
  return walk.entries.size();
}

size_t indexNamed(const IndexMaintainer& m, const std::string& name) {
  for (size_t i = 0; i < m.indexes().size(); ++i)
    if (contains(m.indexes()[i].label, "'" + name + "'")) return i;
  ADD_FAILURE() << "no index " << name;
  return 0;
}

// Ignore-nulls keeps no entry for an all-NULL key; a unique index lets any number of rows have a
// NULL key but compares other keys as Access does: case and trailing spaces do not make a new key.
TEST(IndexMaintainer, NullAndUniqueRulesAsAccessHasThem) {
  SKIP_WITHOUT_FIXTURES();
  SampleCopy s = SampleCopy::open("V2000/testIndexPropertiesV2000.mdb");
  struct Case {
    const char* table;
    std::vector<std::pair<std::string, Value>> row;
    bool accepted;
    int dataIndexGrowth;  // entries the DataIndex gains
  } cases[] = {
      {"TableIgnoreNulls1", {{"row", std::string("n1")}}, true, 0},
      {"TableIgnoreNulls1", {{"row", std::string("n2")}, {"data", std::string("x")}}, true, 1},
      {"TableUnique1_temp", {{"row", std::string("u1")}}, true, 1},
      {"TableUnique1_temp", {{"row", std::string("u2")}}, true, 1},
      {"TableUnique1_temp", {{"row", std::string("u3")}, {"data", std::string("Zeta")}}, true, 1},
      {"TableUnique1_temp", {{"row", std::string("u4")}, {"data", std::string("ZETA")}}, false, 0},
      {"TableUnique1_temp", {{"row", std::string("u5")}, {"data", std::string("Zeta  ")}}, false, 0},
      {"TableUnique1_temp", {{"row", std::string("U1")}, {"data", std::string("eta")}}, false, 0},
  };
  uint16_t slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " row " + std::get<std::string>(c.row.front().second));
    const auto& def = s.definition(c.table);
    MemoryIndexStore store(s.channel());
    auto m = IndexMaintainer::open(s.channel().format(), def, store, "testIndexPropertiesV2000.mdb");
    ASSERT_TRUE(m.isOk());
    const size_t data = indexNamed(*m, "DataIndex");
    const size_t before = entryCount(s, def, data);
    const std::vector<uint8_t> image = s.bytes();
    const mdb::Status status = m->insertRow(rowOf(def, c.row), {0x5000, slot++});
    EXPECT_EQ(status.isOk(), c.accepted) << status.message();
    if (!c.accepted) {
      EXPECT_EQ(status.code(), ErrorCode::InvalidArgument);
      EXPECT_EQ(s.bytes(), image);
    }
    EXPECT_EQ(entryCount(s, def, data), before + c.dataIndexGrowth);
  }
}

// A text index under a sort order with no code table (here the Arabic sort order 1025 written
// into a copy's column descriptor) makes the table read-only, and the refusal names the index.
TEST(IndexMaintainer, RefusesAnIndexWhoseKeysCannotBeBuilt) {
  SKIP_WITHOUT_FIXTURES();
  const std::string file = "V2000/bigIndexTestV2000.mdb";
  std::vector<uint8_t> image = mdbtest::readBytes(mdbtest::fixture(file));
  {
    SampleCopy s = SampleCopy::open(file);
    const auto& def = s.definition("Table1");
    const auto& f = s.channel().format();
    // Column descriptors follow the index statistics; find col1's by its number.
    const size_t first = size_t(def.firstPage) * f.pageSize;
    size_t at = f.tdefVariablePartStart + def.realIndexCount * f.tdefRealIndexStatsSize;
    const uint16_t number = def.columns[0].info.name == "col1" ? def.columns[0].info.number
                                                               : def.columns[1].info.number;
    for (uint16_t c = 0; c < def.columnCount; ++c, at += f.columnDescriptorSize) {
      const size_t d = first + at;
      if ((image[d + f.colNumberOffset] | image[d + f.colNumberOffset + 1] << 8) != number) continue;
      image[d + f.colSortOrderOffset] = 0x01;  // 1025 = 0x0401
      image[d + f.colSortOrderOffset + 1] = 0x04;
    }
  }
  auto backend = std::make_unique<mdb::MemoryFileBackend>(image, file);
  const mdb::MemoryFileBackend* bytes = backend.get();
  auto db = mdb::Database::open(std::move(backend));
  ASSERT_TRUE(db.isOk());
  auto table = (*db)->table("Table1");
  ASSERT_TRUE(table.isOk());
  MemoryIndexStore store(*(*db)->state().channel);
  auto m = IndexMaintainer::open((*db)->state().format(), table->state().definition, store, file);
  ASSERT_TRUE(m.isOk());
  const mdb::Status refusal = m->checkWritable();
  EXPECT_EQ(refusal.code(), ErrorCode::Unsupported);
  for (const char* part : {"bigIndexTestV2000.mdb", "table Table1", "index 'col1'", "1025"})
    EXPECT_TRUE(contains(refusal.message(), part)) << refusal.message();
  const std::vector<uint8_t> before = bytes->bytes();
  EXPECT_EQ(m->insertRow(rowOf(table->state().definition, {{"col1", std::string("x")}}), {0x2000, 0}).code(),
            ErrorCode::Unsupported);
  EXPECT_EQ(bytes->bytes(), before);
  // The checker still walks the tree and names what it could not re-derive.
  auto report = IndexChecker::checkTable(*table);
  ASSERT_TRUE(report.isOk());
  EXPECT_TRUE(report->problems.empty());
  ASSERT_EQ(report->notes.size(), 1u);
  EXPECT_TRUE(contains(report->notes[0], "keys not re-derived"));
}

// A Jet 3 text key whose bytes are not known (æ before an accent) is refused before any index page
// changes, even though the table's first index ('DataIndex') could take its row; a ß in the same
// place has a known key, and that row goes in.
TEST(IndexMaintainer, Jet3TextWithoutAKnownKeyIsRefusedBeforeAnyPageChanges) {
  SKIP_WITHOUT_FIXTURES();
  SampleCopy s = SampleCopy::open("V1997/testIndexCodesV1997.mdb");
  const auto& def = s.definition("Table1");
  MemoryIndexStore store(s.channel());
  auto m = IndexMaintainer::open(s.channel().format(), def, store, "testIndexCodesV1997.mdb");
  ASSERT_TRUE(m.isOk()) << m.status().message();
  ASSERT_TRUE(m->checkWritable().isOk());
  const size_t data = indexNamed(*m, "DataIndex");
  const size_t primary = indexNamed(*m, "PrimaryKey");
  ASSERT_LT(data, primary) << "the refused key must come from the later index";
  const size_t dataEntries = entryCount(s, def, data);

  const std::vector<uint8_t> image = s.bytes();
  const mdb::Status refusal = m->insertRow(
      rowOf(def, {{"name", std::string("C\u00E6sar\u00E9")}, {"data", std::string("x")}}), {0x4000, 0});
  EXPECT_EQ(refusal.code(), ErrorCode::Unsupported);
  for (const char* part : {"U+00E6", "index 'PrimaryKey'", "table Table1"})
    EXPECT_TRUE(contains(refusal.message(), part)) << refusal.message();
  EXPECT_EQ(s.bytes(), image);
  EXPECT_EQ(store.writes, 0u);
  EXPECT_EQ(entryCount(s, def, data), dataEntries);

  ASSERT_TRUE(
      m->insertRow(rowOf(def, {{"name", std::string("Gro\u00DFm\u00E4rkte")}, {"data", std::string("x")}}), {0x4000, 0})
          .isOk());
  EXPECT_EQ(entryCount(s, def, data), dataEntries + 1);
  expectTreesSound(s, def);
}

// Arabic text in a Jet 4 text index (General legacy): rows go in and out, the tree stays sound and
// in key order, and the stored keys carry the primary codes the code table gives the letters.
TEST(IndexMaintainer, ArabicTextUnderGeneralLegacy) {
  SKIP_WITHOUT_FIXTURES();
  SampleCopy s = SampleCopy::open("V2000/bigIndexTestV2000.mdb");
  const auto& def = s.definition("Table1");
  MemoryIndexStore store(s.channel());
  auto m = IndexMaintainer::open(s.channel().format(), def, store, "bigIndexTestV2000.mdb");
  ASSERT_TRUE(m.isOk());
  ASSERT_TRUE(m->checkWritable().isOk());

  // Letters with hamza forms, taa marbuta, alef maqsura, a space and Arabic-Indic digits.
  const std::vector<std::string> letters = {"ا", "أ", "إ", "آ", "ء", "ب", "ت", "ة", "ث", "ج", "ح", "خ", "د",
                                            "ذ", "ر", "ز", "س", "ش", "ص", "ض", "ط", "ظ", "ع", "غ", "ف", "ق",
                                            "ك", "ل", "م", "ن", "ه", "و", "ي", "ى", " ", "٠", "١", "٩"};
  std::mt19937 random(1448);
  std::vector<std::vector<Value>> rows;
  for (size_t i = 0; i < 3000; ++i) {
    std::string name;
    const size_t length = 3 + random() % 25;
    for (size_t k = 0; k < length; ++k) name += letters[random() % letters.size()];
    rows.push_back(rowOf(def, {{"col1", name}}));
    ASSERT_TRUE(
        m->insertRow(rows.back(), {static_cast<uint32_t>(0x3000 + i / 100), static_cast<uint16_t>(i % 100)}).isOk());
  }
  for (size_t i = 0; i < rows.size(); i += 2)
    ASSERT_TRUE(
        m->deleteRow(rows[i], {static_cast<uint32_t>(0x3000 + i / 100), static_cast<uint16_t>(i % 100)}).isOk());
  expectTreesSound(s, def);

  MemoryIndexStore reader(s.channel());
  const auto& layout = s.channel().format().indexPage;
  auto walk = IndexChecker::walk(reader, layout, def.firstPage, def.realIndexes[0].rootPage, "col1");
  std::vector<Bytes> expected;
  for (size_t i = 1; i < rows.size(); i += 2) {
    auto key = m->indexes()[0].keyFor(rows[i]);
    ASSERT_TRUE(key.isOk() && key->has_value());
    Bytes e = **key;
    Bytes p = rowPointer(static_cast<uint32_t>(0x3000 + i / 100), static_cast<uint8_t>(i % 100));
    e.insert(e.end(), p.begin(), p.end());
    expected.push_back(e);
  }
  EXPECT_TRUE(IndexChecker::compareEntries(walk.entries, expected, "col1").empty());
  EXPECT_GT(walk.levels, 1u);

  // "بام" stored as the code table's lines give it: U+0628 I79AC, U+0627 I79AB, U+0645 I79C6, then
  // the 01 that ends the primary codes.
  const mdb::RowId id{0x4000, 1};
  ASSERT_TRUE(m->insertRow(rowOf(def, {{"col1", std::string("بام")}}), id).isOk());
  walk = IndexChecker::walk(reader, layout, def.firstPage, def.realIndexes[0].rootPage, "col1");
  const Bytes pointer = rowPointer(id.page, static_cast<uint8_t>(id.slot));
  const Bytes primary = {0x7F, 0x79, 0xAC, 0x79, 0xAB, 0x79, 0xC6, 0x01};
  size_t matches = 0;
  for (const Bytes& e : walk.entries)
    if (std::equal(pointer.begin(), pointer.end(), e.end() - 4)) {
      ++matches;
      EXPECT_TRUE(std::equal(primary.begin(), primary.end(), e.begin()))
          << "stored key does not start with the table's codes";
    }
  EXPECT_EQ(matches, 1u);
}

}  // namespace
}  // namespace mdbindextest
