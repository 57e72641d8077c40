// Relationships enforced on write as Access enforces them, on copies of Access-made files where
// Table1.otherfk1 refers to Table2.id (cascade delete) and Table1.otherfk2 to Table3.id (cascade
// update). Each change is committed and then read back by our reader, the index checker and
// mdbtools; each refusal is followed by a commit that must leave the file byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "mdb/database.h"
#include "mdb/database_writer.h"
#include "mdb/index/index_checker.h"
#include "mdb/write/database_writer_impl.h"
#include "mdb/write/relationship.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using Rows = std::vector<std::string>;

// Problems our integrity check and the index checker find (what `mdbtool check` reports).
std::vector<std::string> soundnessProblems(const std::string& path) {
  std::vector<std::string> problems;
  auto db = Database::open(path);
  if (!db) return {db.status().message()};
  auto report = (*db)->check();
  if (!report) return {report.status().message()};
  problems = report->problems;
  for (const auto& name : (*db)->tableNames(true)) {
    auto table = (*db)->table(name);
    if (!table) {
      problems.push_back(table.status().message());
      continue;
    }
    auto indexes = index::IndexChecker::checkTable(*table);
    if (!indexes) {
      problems.push_back(indexes.status().message());
      continue;
    }
    for (const auto& p : indexes->problems) problems.push_back(name + ": " + p);
  }
  return problems;
}

// The rows of a table as mdbtools reads them, the first `columns` fields joined by ':', sorted.
Rows exported(const std::string& path, const std::string& table, size_t columns) {
  Rows out;
  for (const auto& row : testing::mdbExport(path, table)) {
    std::string s;
    for (size_t i = 0; i < columns && i < row.size(); ++i) s += (i ? ":" : "") + row[i];
    out.push_back(s);
  }
  std::sort(out.begin(), out.end());
  return out;
}

Value n(int32_t v) { return Value(v); }
Value text(const char* s) { return Value(std::string(s)); }

const Rows kTable1 = {"0:0:10", "1:1:11", "2:1:11", "3:2:13"};  // id:otherfk1:otherfk2
const Rows kTable2 = {"0", "1", "2"};
const Rows kTable3 = {"10", "11", "12", "13"};

struct RelationCase {
  const char* name;
  std::function<Status(DatabaseWriter&)> change;
  ErrorCode expected;                 // Ok: the change lands; otherwise it is refused with this code
  std::vector<std::string> mentions;  // in the refusal's message
  Rows table1 = kTable1, table2 = kTable2, table3 = kTable3;  // after a change that lands
};

Status statusOf(const Result<size_t>& r, size_t expectedCount) {
  if (!r) return r.status();
  if (*r != expectedCount)
    return Status::error(ErrorCode::Corrupt,
                         "changed " + std::to_string(*r) + " rows, not " + std::to_string(expectedCount));
  return Status::ok();
}

const RelationCase kCases[] = {
    {"ChildWithExistingParents",
     [](DatabaseWriter& w) {
       return w.insert("Table1", {{"id", n(4)}, {"otherfk1", n(2)}, {"otherfk2", n(12)}, {"data", text("new")}})
           .status();
     },
     ErrorCode::Ok,
     {},
     {"0:0:10", "1:1:11", "2:1:11", "3:2:13", "4:2:12"}},
    {"ChildWithNullKeyNeedsNoParent",
     [](DatabaseWriter& w) {
       return w.insert("Table1", {{"id", n(5)}, {"otherfk1", Value()}, {"otherfk2", n(13)}}).status();
     },
     ErrorCode::Ok,
     {},
     {"0:0:10", "1:1:11", "2:1:11", "3:2:13", "5:<NULL>:13"}},
    // The key columns default to 0 (Access's default for numbers): a key left out is 0, not NULL,
    // and then needs a parent like any other.
    {"OmittedKeyTakesItsDefault",
     [](DatabaseWriter& w) {
       return w.insert("Table1", {{"id", n(5)}, {"otherfk1", Value()}}).status();
     },
     ErrorCode::InvalidArgument,
     {"relationship Table3Table1", "otherfk2 = 0"}},
    {"ChildWithMissingParentRefused",
     [](DatabaseWriter& w) {
       return w.insert("Table1", {{"id", n(6)}, {"otherfk1", n(7)}, {"otherfk2", n(10)}}).status();
     },
     ErrorCode::InvalidArgument,
     {"table Table1", "relationship Table2Table1", "no row of Table2", "otherfk1 = 7"}},
    {"ChildRewrittenToMissingParentRefused",
     [](DatabaseWriter& w) {
       return statusOf(w.update("Table1", {{"id", n(3)}}, {{"otherfk2", n(99)}}), 1);
     },
     ErrorCode::InvalidArgument,
     {"relationship Table3Table1", "no row of Table3", "otherfk2 = 99"}},
    {"ChildRewrittenToExistingParent",
     [](DatabaseWriter& w) {
       return statusOf(w.update("Table1", {{"id", n(3)}}, {{"otherfk2", n(12)}}), 1);
     },
     ErrorCode::Ok,
     {},
     {"0:0:10", "1:1:11", "2:1:11", "3:2:12"}},
    {"ChildDeletedFreely",
     [](DatabaseWriter& w) {
       return statusOf(w.remove("Table1", {{"id", n(1)}}), 1);
     },
     ErrorCode::Ok,
     {},
     {"0:0:10", "2:1:11", "3:2:13"}},
    {"ParentDeleteCascadesToChildren",
     [](DatabaseWriter& w) {
       return statusOf(w.remove("Table2", {{"id", n(1)}}), 1);
     },
     ErrorCode::Ok,
     {},
     {"0:0:10", "3:2:13"},
     {"0", "2"}},
    {"ParentDeleteWithoutCascadeRefused",
     [](DatabaseWriter& w) {
       return statusOf(w.remove("Table3", {{"id", n(11)}}), 1);
     },
     ErrorCode::InvalidArgument,
     {"table Table3", "relationship Table3Table1", "id = 11", "2 related row(s) in Table1",
      "does not cascade deletes"}},
    {"ParentWithoutChildrenDeleted",
     [](DatabaseWriter& w) {
       return statusOf(w.remove("Table3", {{"id", n(12)}}), 1);
     },
     ErrorCode::Ok,
     {},
     kTable1,
     kTable2,
     {"10", "11", "13"}},
    {"ParentAndItsChildrenDeletedTogether",
     [](DatabaseWriter& w) {
       return statusOf(w.remove("Table1", {{"otherfk2", n(13)}}), 1);
     },
     ErrorCode::Ok,
     {},
     {"0:0:10", "1:1:11", "2:1:11"}},
    {"ParentKeyRewriteCascadesToChildren",
     [](DatabaseWriter& w) {
       return statusOf(w.update("Table3", {{"id", n(11)}}, {{"id", n(21)}}), 1);
     },
     ErrorCode::Ok,
     {},
     {"0:0:10", "1:1:21", "2:1:21", "3:2:13"},
     kTable2,
     {"10", "12", "13", "21"}},
    {"ParentKeyRewriteWithoutCascadeRefused",
     [](DatabaseWriter& w) {
       return statusOf(w.update("Table2", {{"id", n(1)}}, {{"id", n(5)}}), 1);
     },
     ErrorCode::InvalidArgument,
     {"table Table2", "relationship Table2Table1", "id = 1", "does not cascade updates"}},
    {"ParentKeyOfNoChildRewritten",
     [](DatabaseWriter& w) {
       return statusOf(w.update("Table3", {{"id", n(12)}}, {{"id", n(22)}}), 1);
     },
     ErrorCode::Ok,
     {},
     kTable1,
     kTable2,
     {"10", "11", "13", "22"}},
    {"ParentRewrittenOutsideItsKey",
     [](DatabaseWriter& w) {
       return statusOf(w.update("Table2", {{"id", n(1)}}, {{"data", text("renamed")}}), 1);
     },
     ErrorCode::Ok,
     {}},
    {"NewParentRemovedByRowIdTakesNewChild",
     [](DatabaseWriter& w) -> Status {
       auto parent = w.insertRow("Table2", {{"id", n(7)}, {"data", text("p")}});
       if (!parent) return parent.status();
       MDB_TRY(w.insert("Table1", {{"id", n(8)}, {"otherfk1", n(7)}, {"otherfk2", n(10)}}).status());
       MDB_TRY(w.insert("Table1", {{"id", n(9)}, {"otherfk1", n(7)}, {"otherfk2", Value()}}).status());
       return w.removeRow("Table2", *parent);
     },
     ErrorCode::Ok,
     {}},
};

void PrintTo(const RelationCase& c, std::ostream* os) { *os << c.name; }

class Relationships : public ::testing::TestWithParam<std::tuple<const char*, RelationCase>> {};

TEST_P(Relationships, EnforcedAsAccessDoes) {
  const auto& [file, c] = GetParam();
  auto source = testing::fixture(file);
  if (!source) GTEST_SKIP() << "Access-made sample files are absent";
  testing::TempCopy copy(*source);
  const auto original = testing::fileBytes(copy.path());
  {
    auto w = DatabaseWriter::open(copy.path());
    ASSERT_TRUE(w.isOk()) << w.status().message();
    Status st = c.change(**w);
    if (c.expected == ErrorCode::Ok) {
      ASSERT_TRUE(st.isOk()) << st.message();
    } else {
      EXPECT_EQ(st.code(), c.expected) << st.message();
      for (const auto& m : c.mentions) EXPECT_NE(st.message().find(m), std::string::npos) << st.message();
    }
    // A refusal wrote nothing into the transaction: committing it changes no byte.
    ASSERT_TRUE((*w)->commit().isOk());
  }
  if (c.expected != ErrorCode::Ok) {
    EXPECT_EQ(testing::fileBytes(copy.path()), original);
    return;
  }
  EXPECT_EQ(soundnessProblems(copy.path()), std::vector<std::string>{});
  if (!testing::haveMdbTools()) GTEST_SKIP() << "mdbtools not installed; our reader agreed";
  EXPECT_EQ(exported(copy.path(), "Table1", 3), c.table1);
  EXPECT_EQ(exported(copy.path(), "Table2", 1), c.table2);
  EXPECT_EQ(exported(copy.path(), "Table3", 1), c.table3);
}

INSTANTIATE_TEST_SUITE_P(AccessFiles, Relationships,
                         ::testing::Combine(::testing::Values("V2000/indexTestV2000.mdb", "V1997/indexTestV1997.mdb"),
                                            ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)).substr(0, 5) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace mdb::write

namespace mdb::write {
namespace {

// The catalog's rows, one per column pair, grouped into relationships.
TEST(RelationshipRows, GroupedByNameWithColumnsInOrderAndInconsistenciesNamed) {
  const std::vector<std::string> columns = {
      "szColumn", "szObject", "szReferencedColumn", "szReferencedObject", "szRelationship", "grbit",
      "ccolumn",  "icolumn"};
  auto row = [](const char* name, int32_t flags, int32_t count, int32_t position, const char* child,
                const char* childColumn, const char* parent, const char* parentColumn) {
    return std::vector<Value>{text(childColumn), text(child), text(parentColumn), text(parent),
                              text(name),        n(flags),    n(count),           n(position)};
  };
  struct Case {
    const char* what;
    std::vector<std::vector<Value>> rows;
    std::vector<std::string> childColumns, parentColumns;  // when well formed
    const char* malformed;                                 // part of the reason, or nullptr
  };
  const Case cases[] = {
      {"two columns given out of order",
       {row("pair", 0x1100, 2, 1, "c", "b2", "p", "k2"), row("PAIR", 0x1100, 2, 0, "c", "b1", "p", "k1")},
       {"b1", "b2"},
       {"k1", "k2"},
       nullptr},
      {"one column", {row("one", 0x2, 1, 0, "c", "x", "p", "id")}, {"x"}, {"id"}, nullptr},
      {"flags differ",
       {row("f", 0, 2, 0, "c", "a", "p", "k"), row("f", 0x100, 2, 1, "c", "b", "p", "l")},
       {},
       {},
       "flags"},
      {"a position twice",
       {row("d", 0, 2, 0, "c", "a", "p", "k"), row("d", 0, 2, 0, "c", "b", "p", "l")},
       {},
       {},
       "two rows"},
      {"a position missing", {row("m", 0, 2, 1, "c", "a", "p", "k")}, {}, {}, "missing"},
      {"position past the count", {row("o", 0, 1, 1, "c", "a", "p", "k")}, {}, {}, "outside"},
      {"tables differ",
       {row("t", 0, 2, 0, "c", "a", "p", "k"), row("t", 0, 2, 1, "other", "b", "p", "l")},
       {},
       {},
       "tables"},
  };
  for (const Case& c : cases) {
    auto grouped = groupRelationshipRows(columns, c.rows);
    ASSERT_TRUE(grouped.isOk()) << c.what << ": " << grouped.status().message();
    ASSERT_EQ(grouped->size(), 1u) << c.what;
    const Relationship& r = grouped->front();
    if (c.malformed) {
      EXPECT_NE(r.malformed.find(c.malformed), std::string::npos) << c.what << ": " << r.malformed;
      continue;
    }
    EXPECT_EQ(r.malformed, "") << c.what;
    EXPECT_EQ(r.childColumns, c.childColumns) << c.what;
    EXPECT_EQ(r.parentColumns, c.parentColumns) << c.what;
    EXPECT_EQ(r.childTable, "c") << c.what;
    EXPECT_EQ(r.parentTable, "p") << c.what;
  }
  // Access's own flags: the two cascades of the navigation pane's tables, and an unknown bit.
  auto navPane = groupRelationshipRows(columns, {row("nav", 4352, 1, 0, "c", "a", "p", "k")});
  ASSERT_TRUE(navPane.isOk());
  EXPECT_TRUE(navPane->front().cascadeDeletes() && navPane->front().cascadeUpdates() && navPane->front().enforced());
  EXPECT_EQ(navPane->front().unknownFlags(), 0u);
  auto inherited = groupRelationshipRows(columns, {row("linked", 0x4, 1, 0, "c", "a", "p", "k")});
  ASSERT_TRUE(inherited.isOk());
  EXPECT_EQ(inherited->front().unknownFlags(), 0x4u);
  EXPECT_EQ(groupRelationshipRows({"szRelationship"}, {}).status().code(), ErrorCode::Corrupt);
}

// Relationships added to the catalog of a copy: one not enforced imposes nothing; one the writer
// cannot enforce exactly keeps both its tables unwritable, naming it, and writes nothing.
TEST(RelationshipsAddedToCatalog, NotEnforcedImposeNothingOthersRefuseTheirTables) {
  auto source = testing::fixture("V2000/indexTestV2000.mdb");
  if (!source) GTEST_SKIP() << "Access-made sample files are absent";
  struct Case {
    const char* name;
    int32_t flags;
    ErrorCode expected;
    const char* reason;
  };
  const Case cases[] = {
      {"Loose", 0x2, ErrorCode::Ok, nullptr},
      {"Loose1To1LeftJoin", 0x2 | 0x1 | 0x01000000, ErrorCode::Ok, nullptr},
      {"Inherited", 0x4, ErrorCode::Refused, "flags 0x00000004"},
      {"NoIndex", 0, ErrorCode::Refused, "has no foreign-key index"},
      {"NoIndexCascading", 0x1100, ErrorCode::Refused, "has no foreign-key index"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempCopy copy(*source);
    {
      auto w = DatabaseWriter::open(copy.path());
      ASSERT_TRUE(w.isOk());
      // Table1.otherfk3 -> Table2.id, which no index of Table1 backs.
      auto added = implOf(**w).insertSystemRow("MSysRelationships", {{"szRelationship", text(c.name)},
                                                                     {"grbit", n(c.flags)},
                                                                     {"ccolumn", n(1)},
                                                                     {"icolumn", n(0)},
                                                                     {"szObject", text("Table1")},
                                                                     {"szColumn", text("otherfk3")},
                                                                     {"szReferencedObject", text("Table2")},
                                                                     {"szReferencedColumn", text("id")}});
      ASSERT_TRUE(added.isOk()) << added.status().message();
      ASSERT_TRUE((*w)->commit().isOk());
    }
    const auto before = testing::fileBytes(copy.path());
    auto w = DatabaseWriter::open(copy.path());
    ASSERT_TRUE(w.isOk());
    auto child = (*w)->insert("Table1", {{"id", n(9)}, {"otherfk1", n(0)}, {"otherfk2", n(10)}, {"otherfk3", n(99)}});
    auto parent = (*w)->remove("Table2", {{"id", n(2)}});  // its child in Table1 goes with it (Table2Table1)
    if (c.expected == ErrorCode::Ok) {
      EXPECT_TRUE(child.isOk()) << child.status().message();
      EXPECT_TRUE(parent.isOk()) << parent.status().message();
      ASSERT_TRUE((*w)->commit().isOk());
      EXPECT_EQ(soundnessProblems(copy.path()), std::vector<std::string>{});
      continue;
    }
    for (const Status& st : {child.status(), parent.status()}) {
      EXPECT_EQ(st.code(), c.expected) << st.message();
      EXPECT_NE(st.message().find(std::string("relationship ") + c.name), std::string::npos) << st.message();
      EXPECT_NE(st.message().find(c.reason), std::string::npos) << st.message();
    }
    // Table3's cascades would rewrite Table1, so it is refused too, saying why.
    auto cascading = (*w)->update("Table3", {{"id", n(12)}}, {{"data", text("still")}});
    EXPECT_EQ(cascading.status().code(), ErrorCode::Refused);
    EXPECT_NE(cascading.status().message().find("would change Table1"), std::string::npos)
        << cascading.status().message();
    EXPECT_NE(cascading.status().message().find(std::string("relationship ") + c.name), std::string::npos);
    (*w)->rollback();
    ASSERT_TRUE((*w)->commit().isOk());
    EXPECT_EQ(testing::fileBytes(copy.path()), before);
  }
}

}  // namespace
}  // namespace mdb::write

namespace mdb::write {
namespace {

// Replaces the byte at `at` within every match of `pattern` (0x100 matches any byte) on the pages
// `accept` lets through; returns how many matches there were.
size_t patchPattern(std::vector<uint8_t>& file, size_t pageSize,
                    const std::function<bool(size_t, const uint8_t*)>& accept, const std::vector<int>& pattern,
                    size_t at, uint8_t value) {
  size_t matches = 0;
  for (size_t page = 0; page * pageSize < file.size(); ++page) {
    uint8_t* p = file.data() + page * pageSize;
    if (!accept(page, p)) continue;
    for (size_t i = 0; i + pattern.size() <= pageSize; ++i) {
      bool same = true;
      for (size_t k = 0; k < pattern.size() && same; ++k) same = pattern[k] == 0x100 || p[i + k] == pattern[k];
      if (!same) continue;
      p[i + at] = value;
      ++matches;
    }
  }
  return matches;
}

// Cascade null, which Access's designer offers only through code: made here by turning the
// sample's cascade delete (Table2 -> Table1) into cascade null in the catalog's flags and in
// both table definitions' relationship ends. Deleting a parent then keeps its children with
// their key set to NULL, the foreign-key index following.
TEST(RelationshipCascadeNull, DeletedParentLeavesChildrenWithNullKeys) {
  auto source = testing::fixture("V2000/indexTestV2000.mdb");
  if (!source) GTEST_SKIP() << "Access-made sample files are absent";
  testing::TempCopy copy(*source);
  auto bytes = testing::fileBytes(copy.path());
  const size_t pageSize = 4096;
  // The catalog row of Table2Table1: grbit 0x1000, one column, position 0 (MSysRelationships has
  // its definition on page 5).
  auto relationshipRows = [](size_t, const uint8_t* p) {
    return p[0] == 0x01 && p[4] == 5 && p[5] == 0 && p[6] == 0 && p[7] == 0;
  };
  ASSERT_EQ(patchPattern(bytes, pageSize, relationshipRows, {0x00, 0x10, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 1, 0x20), 1u);
  // The relationship ends: role, related index, related table's definition page, cascade update,
  // cascade delete (1 -> 2: set null), index type 2. Table1 is defined on page 24, Table2 on 27.
  auto page = [](size_t number) { return [number](size_t at, const uint8_t*) { return at == number; }; };
  ASSERT_EQ(patchPattern(bytes, pageSize, page(24), {2, 0x100, 0x100, 0x100, 0x100, 27, 0, 0, 0, 0, 1, 2}, 10, 2), 1u);
  ASSERT_EQ(patchPattern(bytes, pageSize, page(27), {1, 0x100, 0x100, 0x100, 0x100, 24, 0, 0, 0, 0, 1, 2}, 10, 2), 1u);
  {
    FILE* f = std::fopen(copy.path().c_str(), "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
  }
  {
    auto w = DatabaseWriter::open(copy.path());
    ASSERT_TRUE(w.isOk());
    auto removed = (*w)->remove("Table2", {{"id", n(1)}});
    ASSERT_TRUE(removed.isOk()) << removed.status().message();
    EXPECT_EQ(*removed, 1u);
    ASSERT_TRUE((*w)->commit().isOk());
  }
  EXPECT_EQ(soundnessProblems(copy.path()), std::vector<std::string>{});
  if (!testing::haveMdbTools()) GTEST_SKIP() << "mdbtools not installed; our reader agreed";
  EXPECT_EQ(exported(copy.path(), "Table1", 3), (Rows{"0:0:10", "1:<NULL>:11", "2:<NULL>:11", "3:2:13"}));
  EXPECT_EQ(exported(copy.path(), "Table2", 1), (Rows{"0", "2"}));
}

}  // namespace
}  // namespace mdb::write
