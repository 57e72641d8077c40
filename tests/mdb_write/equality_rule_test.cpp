// The equality rule's case table on a file the engine made, in both formats: each case's value is
// stored in a row of its own, and the filtered read (single condition and one-of), the update by
// condition and the delete by condition must each find that row exactly when the case says equal.
#include <gtest/gtest.h>

#include <cmath>

#include "mdb/database.h"
#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/table_creator.h"
#include "mdb/value_equality.h"
#include "support/equality_cases.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::column;
using testing::TempCopy;

// What a file cannot hold runs where values are held in memory: the writer refuses to store NaN,
// and code page 1256 (Jet 3) has no Arabic-Indic digits.
bool storable(const equality::Case& c, bool jet4) {
  if (const auto* d = std::get_if<double>(&c.stored)) return !std::isnan(*d);
  if (const auto* s = std::get_if<std::string>(&c.stored)) {
    bool arabicIndic = false;  // U+0660..U+0669: D9 A0..D9 A9 in UTF-8
    for (size_t i = 0; i + 1 < s->size(); ++i)
      arabicIndic |= static_cast<unsigned char>((*s)[i]) == 0xD9 && static_cast<unsigned char>((*s)[i + 1]) >= 0xA0 &&
                     static_cast<unsigned char>((*s)[i + 1]) <= 0xA9;
    return jet4 || !arabicIndic;
  }
  return true;
}

std::string columnFor(ColumnType type) { return "c_" + std::string(columnTypeName(type)); }

const std::vector<ColumnType> kTypes = {ColumnType::Text,    ColumnType::Memo,     ColumnType::Long,
                                        ColumnType::Integer, ColumnType::Byte,     ColumnType::Double,
                                        ColumnType::Single,  ColumnType::Currency, ColumnType::DateTime,
                                        ColumnType::Boolean, ColumnType::Binary};

// Row k holds case k's stored value in the column of its type, every other column left empty.
void writeCases(const std::string& path, bool jet4) {
  ASSERT_TRUE(createDatabase(path, NewDatabase{jet4, 1256}).isOk());
  auto w = DatabaseWriter::open(path);
  ASSERT_TRUE(w.isOk()) << w.status().message();
  TableSpec table;
  table.name = "t";
  table.columns.push_back(column("k", ColumnType::Long));
  for (ColumnType type : kTypes) {
    const bool sized = type == ColumnType::Text || type == ColumnType::Binary;
    table.columns.push_back(column(columnFor(type), type, sized ? 50 : 0));
  }
  ASSERT_TRUE(createTable(**w, table).isOk());
  const auto& cases = equality::cases();
  for (size_t k = 0; k < cases.size(); ++k) {
    FieldValues values{{"k", Value{static_cast<int32_t>(k)}}};
    if (storable(cases[k], jet4) && !isNull(cases[k].stored))
      values.push_back({columnFor(cases[k].column), cases[k].stored});
    auto done = (*w)->insert("t", values);
    ASSERT_TRUE(done.isOk()) << cases[k].what << ": " << done.status().message();
  }
  ASSERT_TRUE((*w)->commit().isOk());
}

std::vector<Condition> conditionsOf(size_t k) {
  const equality::Case& c = equality::cases()[k];
  return {{"k", Value{static_cast<int32_t>(k)}}, {columnFor(c.column), c.condition}};
}

class EqualityRuleOnFile : public ::testing::TestWithParam<bool> {};

TEST_P(EqualityRuleOnFile, ReadUpdateAndDeleteByConditionAgreeWithTheCaseTable) {
  TempCopy dir;
  const std::string path = dir.dir() + "/equality.mdb";
  const bool jet4 = GetParam();
  writeCases(path, jet4);
  const auto& cases = equality::cases();
  {
    auto db = Database::open(path);
    ASSERT_TRUE(db) << db.status().message();
    auto table = (*db)->table("t");
    ASSERT_TRUE(table) << table.status().message();
    for (size_t k = 0; k < cases.size(); ++k) {
      const equality::Case& c = cases[k];
      if (!storable(c, GetParam())) continue;
      SCOPED_TRACE(c.what);
      // The value as stored reads back as the case wrote it, so the case tests what it says.
      auto stored = table->read({{columnFor(c.column)}, {{"k", Value{static_cast<int32_t>(k)}}}, 0});
      ASSERT_TRUE(stored) << stored.status().message();
      ASSERT_EQ(stored->size(), 1u);
      const Value& back = (*stored)[0].values[0];
      EXPECT_EQ(back.index(), c.stored.index()) << "stored as another kind of value";
      EXPECT_EQ(conditionHolds(c.stored, c.condition), c.equal);

      auto rows = table->read({{"k"}, conditionsOf(k), 0});
      ASSERT_TRUE(rows) << rows.status().message();
      EXPECT_EQ(rows->size(), c.equal ? 1u : 0u) << "filtered read";

      ReadRequest oneOf{{"k"}, {{"k", Value{static_cast<int32_t>(k)}}}, 0, {{columnFor(c.column), {c.condition}}}};
      auto viaOneOf = table->read(oneOf);
      ASSERT_TRUE(viaOneOf) << viaOneOf.status().message();
      EXPECT_EQ(viaOneOf->size(), c.equal ? 1u : 0u) << "one-of read";
    }
  }
  auto w = DatabaseWriter::open(path);
  ASSERT_TRUE(w.isOk()) << w.status().message();
  for (size_t k = 0; k < cases.size(); ++k) {
    if (!storable(cases[k], jet4)) continue;
    SCOPED_TRACE(cases[k].what);
    auto updated = (*w)->update("t", conditionsOf(k), {{"k", Value{static_cast<int32_t>(k)}}});
    ASSERT_TRUE(updated.isOk()) << updated.status().message();
    EXPECT_EQ(*updated, cases[k].equal ? 1u : 0u) << "update by condition";
    auto removed = (*w)->remove("t", conditionsOf(k));
    ASSERT_TRUE(removed.isOk()) << removed.status().message();
    EXPECT_EQ(*removed, cases[k].equal ? 1u : 0u) << "delete by condition";
  }
  ASSERT_TRUE((*w)->commit().isOk());
}

INSTANTIATE_TEST_SUITE_P(BothFormats, EqualityRuleOnFile, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Jet4" : "Jet3"; });

}  // namespace
}  // namespace mdb::write
