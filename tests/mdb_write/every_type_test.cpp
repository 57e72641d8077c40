// A table with every column type made inside Access-made files: 1,000 rows appended (Memo of
// 10, 100, 5,000 and 70,000 characters), 200 rewritten (growing and shrinking), 300 deleted;
// then our writer's reader, the engine's reader, its integrity check and mdbtools all agree.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "mdb/database.h"
#include "mdb/database_writer.h"
#include "mdb/index/index_checker.h"
#include "mdb/table_creator.h"
#include "mdb/value_format.h"
#include "mdb/write/format.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::column;
using testing::fixture;
using testing::TempCopy;

// The test reaches columns by position, so their order here is a contract: id is 0, count is 3,
// name is 8, note is 9, status is 13 and level is 14. Inserting a column in the middle shifts
// every later index used by the test.
TableSpec everyTypeTable(bool jet4) {
  TableSpec t;
  t.name = "AllTypes";
  ColumnSpec id = column("id", ColumnType::Long);
  id.autoNumber = true;
  ColumnSpec name = column("name", ColumnType::Text, 50);
  name.required = true;
  ColumnSpec status = column("status", ColumnType::Text, 10);
  // Inserts never supply status or level, so reading "new" and 3 back shows that the writer
  // applied the defaults stored with the table.
  status.defaultValue = Value(std::string("new"));
  ColumnSpec level = column("level", ColumnType::Integer);
  level.defaultValue = Value(int32_t{3});
  t.columns = {id,
               column("flag", ColumnType::Boolean),
               column("small", ColumnType::Byte),
               column("count", ColumnType::Integer),
               column("amount", ColumnType::Currency),
               column("ratio", ColumnType::Single),
               column("precise", ColumnType::Double),
               column("at", ColumnType::DateTime),
               name,
               column("note", ColumnType::Memo),
               column("blob", ColumnType::Ole),
               column("raw", ColumnType::Binary, 16),
               column("uid", ColumnType::Guid),
               status,
               level};
  // Appended last so that positions 0 to 14 mean the same in both formats; only the Jet4 scenarios
  // have a position 15.
  if (jet4) {
    ColumnSpec exact = column("exact", ColumnType::Numeric);
    exact.scale = 2;
    t.columns.push_back(exact);
  }
  return t;
}

// Cycles through unit until exactly chars characters are out, stopping inside a unit if need be.
// The unit must not be empty when chars is above zero, or the outer loop never ends. Ten
// characters of "غياب " are two whole units, 18 bytes.
std::string repeatText(const std::string& unit, size_t chars, bool jet4) {
  std::string out;
  size_t n = 0;
  // Count characters, not bytes: Arabic letters take two bytes of UTF-8 each.
  while (n < chars) {
    for (size_t i = 0; i < unit.size() && n < chars;) {
      unsigned char c = static_cast<unsigned char>(unit[i]);
      // The lead byte gives the sequence length: é starts with 0xC3, and 0xC3 >> 5 is 6, so two
      // bytes are copied together. This relies on unit being valid UTF-8, since i must land on a
      // lead byte each time.
      size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
      out.append(unit, i, len);
      i += len;
      ++n;
    }
  }
  (void)jet4;
  return out;
}

struct Scenario {
  const char* file;
  bool jet4;
  const char* word;  // text the file's encoding can hold
};

class EveryTypeScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(EveryTypeScenario, AppendRewriteDeleteAgreeEverywhere) {
  const Scenario& sc = GetParam();
  auto source = fixture(sc.file);
  if (!source) GTEST_SKIP() << "Access-made sample files are absent";
  TempCopy copy(*source);
  std::map<std::string, std::vector<std::vector<Value>>> untouched;
  {
    // This block takes a snapshot of the tables before anything is written, and its scope closes
    // the reader before the writer opens the same path.
    auto db = Database::open(copy.path());
    ASSERT_TRUE(db.isOk());
    for (const auto& n : (*db)->tableNames(false)) untouched[n] = {};
    for (auto& [n, rows] : untouched) {
      auto table = (*db)->table(n);
      ASSERT_TRUE(table.isOk()) << n;
      auto read = table->read();
      ASSERT_TRUE(read.isOk()) << n << ": " << read.status().message();
      for (auto& r : *read) rows.push_back(r.values);
    }
  }

  auto w = DatabaseWriter::open(copy.path());
  ASSERT_TRUE(w.isOk()) << w.status().message();
  auto created = createTable(**w, everyTypeTable(sc.jet4));
  ASSERT_TRUE(created.isOk()) << created.status().message();
  ASSERT_TRUE((*w)->commit().isOk());

  auto cols = (*w)->columns("AllTypes");
  ASSERT_TRUE(cols.isOk());
  const size_t nCols = cols->size();
  // What the table should hold, by id. The map's ascending order matters: later loops walk it in
  // step with the rows read back.
  std::map<int32_t, std::vector<Value>> model;
  const size_t memoSizes[] = {10, 100, 5000, 10};
  for (int i = 0; i < 1000; ++i) {
    FieldValues v;
    // Columns that are not set below keep a default Value, which the comparison after reopening
    // checks through isNull.
    std::vector<Value> row(nCols);
    row[0] = Value(int32_t(i + 1));
    // Records one value both in the model and in the insert. The copy into row must come first,
    // because the next statement moves val away.
    auto set = [&](size_t k, Value val) {
      row[k] = val;
      v.emplace_back((*cols)[k].name, std::move(val));
    };
    set(1, Value(i % 3 == 0));
    set(2, Value(uint8_t(i % 256)));
    set(3, Value(int16_t(i * 31 - 15000)));
    set(4, Value(Currency{int64_t(i) * 12345 - 999}));
    set(5, Value(float(i) / 8.0f));
    set(6, Value(i / 3.0 - 100));
    set(7, Value(DateTime{45000.0 + i + (i % 86400) / 86400.0}));
    set(8, Value(std::string(sc.word) + " " + std::to_string(i)));
    // Rows with i = 3, 23, 43 and so on get the largest memo, 50 rows in all. They would otherwise
    // take the last entry of memoSizes, so the other three sizes keep their full share.
    size_t memo = (i % 20 == 3) ? 70000 : memoSizes[i % 4];
    set(9, Value(repeatText(std::string(sc.word) + " ", memo, sc.jet4)));
    // Every seventh row leaves blob null, even where i is also a multiple of 5: row 5 gets 3,000
    // bytes, row 35 none.
    if (i % 7 != 0) set(10, Value(Bytes(size_t(i % 5 == 0 ? 3000 : 40), uint8_t(i))));
    if (i % 2 == 0) set(11, Value(Bytes{uint8_t(i), 1, 2, 3}));
    Guid g;
    for (size_t b = 0; b < 16; ++b) g.bytes[b] = uint8_t(i + b);
    set(12, Value(g));
    // These two go only into the model, not into v, so the insert itself has to fill them in.
    row[13] = Value(std::string("new"));  // defaults
    row[14] = Value(int16_t(3));
    // For i = 1 the digits are 1007, which at scale 2 is 10.07 in magnitude. The scale must match
    // the one given in everyTypeTable.
    if (sc.jet4) set(15, Value(Numeric{i % 2 == 1, static_cast<unsigned __int128>(i) * 1000 + 7, 18, 2}));
    auto id = (*w)->insert("AllTypes", v);
    ASSERT_TRUE(id.isOk()) << id.status().message();
    // The id was not passed in, so it must come back as the next automatic number; the model's
    // keys depend on there being no gaps.
    ASSERT_EQ(*id, i + 1);
    model[i + 1] = row;
  }
  ASSERT_TRUE((*w)->commit().isOk());

  // Rewrite 200: half grow past their place (overflow rows), half shrink in place.
  for (int k = 0; k < 200; ++k) {
    // Ids 1, 6, 11 up to 996. They come from i = 5k, which is never 3 modulo 20, so no
    // 70,000-character memo is rewritten here.
    int32_t id = 1 + k * 5;
    bool grow = k % 2 == 0;
    // Fifty characters fill the name column to its declared limit.
    std::string name = grow ? repeatText(std::string(sc.word), 50, sc.jet4) : std::string("x");
    std::string note = grow ? repeatText("long ", 4000, sc.jet4) : std::string("s");
    FieldValues set{{"name", Value(name)}, {"note", Value(note)}, {"count", Value(int16_t(-k))}};
    auto n = (*w)->update("AllTypes", {Condition{"id", Value(id)}}, set);
    ASSERT_TRUE(n.isOk()) << n.status().message();
    ASSERT_EQ(*n, 1u);
    model[id][8] = Value(name);
    model[id][9] = Value(note);
    model[id][3] = Value(int16_t(-k));
  }
  ASSERT_TRUE((*w)->commit().isOk());
  // Delete 300, some of them rewritten ones.
  for (int k = 0; k < 300; ++k) {
    // Ids 1, 4, 7 up to 898. Those that are also 1 modulo 15 were rewritten above, so 60 rewritten
    // rows are deleted and 700 rows remain.
    int32_t id = 1 + k * 3;
    auto n = (*w)->remove("AllTypes", {Condition{"id", Value(id)}});
    ASSERT_TRUE(n.isOk()) << n.status().message();
    ASSERT_EQ(*n, 1u);
    model.erase(id);
  }
  ASSERT_TRUE((*w)->commit().isOk());
  // Destroys the writer, so that what follows reads the file and not the writer's memory.
  w->reset();

  // Our own reading, after reopening.
  auto again = DatabaseWriter::open(copy.path());
  ASSERT_TRUE(again.isOk());
  auto mine = (*again)->rows("AllTypes");
  ASSERT_TRUE(mine.isOk()) << mine.status().message();
  ASSERT_EQ(mine->size(), model.size());
  {
    size_t i = 0;
    // Walking by position expects rows in ascending id order, including rows that were moved when
    // they grew.
    for (const auto& [id, row] : model) {
      for (size_t k = 0; k < nCols; ++k)
        EXPECT_TRUE(isNull(row[k]) ? isNull((*mine)[i][k]) : sameValue((*mine)[i][k], row[k]))
            << "id " << id << " column " << (*cols)[k].name << ": " << describeValue((*mine)[i][k]);
      ++i;
    }
  }
  again->reset();

  // The engine's reader and its integrity check.
  auto db = Database::open(copy.path());
  ASSERT_TRUE(db.isOk());
  auto table = (*db)->table("AllTypes");
  ASSERT_TRUE(table.isOk());
  EXPECT_EQ(table->storedRowCount(), model.size());
  // Deletes must not lower the counter.
  EXPECT_EQ(table->lastAutoNumber(), 1000u);
  auto theirs = table->read();
  ASSERT_TRUE(theirs.isOk()) << theirs.status().message();
  ASSERT_EQ(theirs->size(), model.size());
  {
    size_t i = 0;
    for (const auto& [id, row] : model) {
      // Exact equality with the first reader's rows, which were already compared with the model;
      // this ties the two readers to each other.
      EXPECT_EQ((*theirs)[i].values, (*mine)[i]) << "id " << id;
      ++i;
    }
  }
  auto report = (*db)->check();
  ASSERT_TRUE(report.isOk());
  for (const auto& p : report->problems) ADD_FAILURE() << "check: " << p;
  // The catalog's indexes hold exactly its rows, the new table's name included.
  auto catalog = (*db)->table("MSysObjects");
  ASSERT_TRUE(catalog.isOk());
  auto catalogIndexes = index::IndexChecker::checkTable(*catalog);
  ASSERT_TRUE(catalogIndexes.isOk()) << catalogIndexes.status().message();
  // A fixed count keeps the check from passing because no index was looked at.
  EXPECT_EQ(catalogIndexes->indexesChecked, 2u);
  for (const auto& p : catalogIndexes->problems) ADD_FAILURE() << "catalog index: " << p;
  // Creating and filling the new table must leave the older tables' rows and their order as they
  // were in the snapshot.
  for (const auto& [n, rows] : untouched) {
    auto t = (*db)->table(n);
    ASSERT_TRUE(t.isOk());
    std::vector<std::vector<Value>> now;
    auto read = t->read();
    ASSERT_TRUE(read.isOk()) << n << ": " << read.status().message();
    for (auto& r : *read) now.push_back(r.values);
    EXPECT_EQ(now, rows) << "table " << n << " changed";
  }

  // mdbtools: the schema lists the table and every row exports with the same text and numbers.
  if (!testing::haveMdbTools()) GTEST_SKIP() << "mdbtools is not installed";
  // Without mdbtools the test ends as skipped just above, after the earlier checks have already
  // run.
  std::string schema = testing::run("mdb-schema '" + copy.path() + "' 2>/dev/null");
  EXPECT_NE(schema.find("CREATE TABLE [AllTypes]"), std::string::npos);
  EXPECT_NE(schema.find("[note]"), std::string::npos);
  auto exported = testing::mdbExport(copy.path(), "AllTypes");
  ASSERT_EQ(exported.size(), model.size());
  // mdbtools lists a moved row where its bytes are, not at its slot: match rows by id.
  std::map<int32_t, std::vector<std::string>> byId;
  for (auto& e : exported) byId[std::stoi(e.at(0))] = e;
  // Two exported rows with the same id would collapse into one map entry; this catches it.
  ASSERT_EQ(byId.size(), model.size());
  for (const auto& [id, row] : model) {
    ASSERT_TRUE(byId.count(id)) << "id " << id;
    const auto& e = byId[id];
    // Guards the fixed positions read below.
    ASSERT_EQ(e.size(), nCols);
    EXPECT_EQ(e[1], std::get<bool>(row[1]) ? "1" : "0");
    EXPECT_EQ(std::stod(e[3]), std::get<int16_t>(row[3]));
    // Currency is held in ten-thousandths: row i = 1 has 11346, which is 1.1346.
    EXPECT_NEAR(std::stod(e[4]), std::get<Currency>(row[4]).scaled / 10000.0, 1e-4);
    EXPECT_NEAR(std::stod(e[6]), std::get<double>(row[6]), 1e-6);
    EXPECT_EQ(e[7], formatDateTime(std::get<DateTime>(row[7])));
    EXPECT_EQ(e[8], std::get<std::string>(row[8])) << "id " << id;
    EXPECT_EQ(e[9], std::get<std::string>(row[9])) << "id " << id;
    EXPECT_EQ(e[13], "new");
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, EveryTypeScenario,
                         ::testing::Values(Scenario{"empty/empty2000.mdb", true, "سجل التأخير"},
                                           Scenario{"empty/empty2003.mdb", true, "غياب"},
                                           Scenario{"V1997/delTestV1997.mdb", false, "café"}),
                         [](const auto& info) {
                           // The index keeps the names unique, as two scenarios are Jet4: Jet4_0,
                           // Jet4_1 and Jet3_2.
                           return std::string(info.param.jet4 ? "Jet4_" : "Jet3_") + std::to_string(info.index);
                         });

}  // namespace
}  // namespace mdb::write
