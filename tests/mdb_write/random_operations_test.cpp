// Random sequences of append, rewrite and delete against an in-memory model, reopening the file
// between steps: the file always holds exactly the model's rows and passes the integrity check.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "mdb/database.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/table_creator.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

// One run of the test: the file format, the code page, and the seed that fixes the whole sequence
// of operations.
struct Flavour {
  bool jet4;
  uint16_t codePage;
  uint32_t seed;
};

class RandomOperations : public ::testing::TestWithParam<Flavour> {};

// Each step applies 1 to 12 operations in one commit, closes the writer and reads the file back
// through a new Database. The model changes only after the writer has accepted an operation, and
// it lives across steps, so a row lost in any reopening shows as a mismatch.
TEST_P(RandomOperations, FileEqualsModelAfterEveryStep) {
  const Flavour fl = GetParam();
  testing::TempCopy dir;
  std::string path = dir.dir() + "/random.mdb";
  ASSERT_TRUE(createDatabase(path, NewDatabase{fl.jet4, fl.codePage}).isOk());
  {
    auto w = DatabaseWriter::open(path);
    ASSERT_TRUE(w.isOk());
    TableSpec layoutSpec;
    layoutSpec.name = "em_gheyab";
    ColumnSpec id;
    id.name = "id";
    id.type = ColumnType::Long;
    id.autoNumber = true;
    ColumnSpec name;
    name.name = "name";
    name.type = ColumnType::Text;
    name.size = 120;
    ColumnSpec days;
    days.name = "days";
    days.type = ColumnType::Integer;
    ColumnSpec note;
    note.name = "note";
    note.type = ColumnType::Memo;
    ColumnSpec paid;
    paid.name = "paid";
    paid.type = ColumnType::Boolean;
    // The model's row vectors follow this column order: index 1 is the name, index 3 the note.
    layoutSpec.columns = {id, name, days, note, paid};
    ASSERT_TRUE(createTable(**w, layoutSpec).isOk());
    ASSERT_TRUE((*w)->commit().isOk());
  }
  std::mt19937 rng(fl.seed);
  // Gives 0 to n - 1, so n must not be 0. The standard fixes mt19937's output but not that of its
  // distributions, so a plain remainder lets a seed replay the same sequence everywhere.
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  const std::string letters = "abcdefghij";
  auto text = [&](size_t chars) {
    std::string s;
    for (size_t i = 0; i < chars; ++i) {
      if (pick(3) == 0) s += "ع";  // Arabic fits code page 1256 and UCS-2
      else s += letters[static_cast<size_t>(pick(10))];
    }
    return s;
  };
  std::map<int32_t, std::vector<Value>> model;
  int32_t nextId = 1;
  for (int step = 0; step < 40; ++step) {
    auto w = DatabaseWriter::open(path);
    ASSERT_TRUE(w.isOk()) << w.status().message();
    int ops = 1 + pick(12);
    for (int k = 0; k < ops; ++k) {
      // An empty model forces an insert: there is no row to change, and pick(0) would divide by
      // zero. Otherwise 0 to 4 inserts, 5 to 7 updates, 8 and 9 delete.
      int what = model.empty() ? 0 : pick(10);
      if (what < 5) {
        std::string n = text(static_cast<size_t>(pick(120)));
        // About one memo in four has 3000 to 7999 characters, the others fewer than 80. The name
        // above stays within its column size of 120.
        std::string memo = text(static_cast<size_t>(pick(4) == 0 ? 3000 + pick(5000) : pick(80)));
        int16_t d = static_cast<int16_t>(pick(60000) - 30000);
        bool paid = pick(2) == 0;
        auto id = (*w)->insert("em_gheyab",
                               {{"name", Value(n)}, {"days", Value(d)}, {"note", Value(memo)}, {"paid", Value(paid)}});
        ASSERT_TRUE(id.isOk()) << id.status().message();
        // Numbers must keep rising across deletes and reopened writers: if rows 1 to 3 exist and 3
        // is deleted, the next insert still gets 4.
        ASSERT_EQ(*id, nextId);
        model[nextId] = {Value(nextId), Value(n), Value(d), Value(memo), Value(paid)};
        ++nextId;
      } else {
        auto it = model.begin();
        std::advance(it, pick(static_cast<int>(model.size())));
        int32_t id = it->first;
        if (what < 8) {
          std::string n = text(static_cast<size_t>(pick(120)));
          std::string memo = text(static_cast<size_t>(pick(3) == 0 ? 2000 : pick(40)));
          // Days and paid are left out, and the model keeps their old values, so an update that
          // disturbed them would fail the comparison.
          auto r = (*w)->update("em_gheyab", {Condition{"id", Value(id)}}, {{"name", Value(n)}, {"note", Value(memo)}});
          ASSERT_TRUE(r.isOk()) << r.status().message();
          ASSERT_EQ(*r, 1u);
          it->second[1] = Value(n);
          it->second[3] = Value(memo);
        } else {
          auto r = (*w)->remove("em_gheyab", {Condition{"id", Value(id)}});
          ASSERT_TRUE(r.isOk()) << r.status().message();
          ASSERT_EQ(*r, 1u);
          model.erase(it);
        }
      }
    }
    ASSERT_TRUE((*w)->commit().isOk());
    w->reset();

    auto db = Database::open(path);
    ASSERT_TRUE(db.isOk()) << db.status().message();
    auto t = (*db)->table("em_gheyab");
    ASSERT_TRUE(t.isOk());
    auto rows = t->read();
    ASSERT_TRUE(rows.isOk()) << rows.status().message();
    std::map<int32_t, std::vector<Value>> found;
    // Keyed by id, so the order in which rows come back does not matter.
    for (auto& r : *rows) found[std::get<int32_t>(r.values[0])] = r.values;
    ASSERT_EQ(found, model) << "step " << step;
    EXPECT_EQ(t->storedRowCount(), model.size());
    // Runs after steps 4, 9 and so on up to 39, so the final state is checked too. Notes count as
    // failures just like problems.
    if (step % 5 == 4) {
      auto report = (*db)->check();
      ASSERT_TRUE(report.isOk());
      for (const auto& p : report->problems) ADD_FAILURE() << "step " << step << ": " << p;
      for (const auto& n : report->notes) ADD_FAILURE() << "step " << step << ": note: " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomOperations,
                         ::testing::Values(Flavour{true, 1252, 1}, Flavour{true, 1252, 77}, Flavour{false, 1256, 5}),
                         [](const auto& info) {
                           // Gives Jet4Seed1, Jet4Seed77 and Jet3Seed5. The code page is not in
                           // the name, so a new entry needs a format and seed pair of its own:
                           // gtest requires unique names.
                           return std::string(info.param.jet4 ? "Jet4" : "Jet3") + "Seed" +
                                  std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace mdb::write
