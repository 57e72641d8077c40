// Whatever the writer refuses, it refuses before writing: the file's bytes are unchanged, and
// the message names the file, the table and the reason.
#include <gtest/gtest.h>

#include "mdb/database_writer.h"
#include "mdb/table_creator.h"
#include "write_test_support.h"

namespace mdb::write {
namespace {

using testing::fileBytes;
using testing::fixture;
using testing::TempCopy;

// EXPECT rather than ASSERT, so one refusal with several wrong parts reports each of them and the
// test still goes on to its commit. Only substrings are matched, and the table must follow the
// word "table", so a name that merely turns up inside the path does not count.
void expectRefusal(const Status& st, ErrorCode code, const std::string& file, const std::string& table,
                   const std::string& reason) {
  EXPECT_EQ(st.code(), code) << st.message();
  EXPECT_NE(st.message().find(file), std::string::npos) << st.message();
  EXPECT_NE(st.message().find("table " + table), std::string::npos) << st.message();
  EXPECT_NE(st.message().find(reason), std::string::npos) << st.message();
}

// (Tables in relationships are written with the relationships enforced: relationship_test.cpp.)
TEST(Refusal, SystemAndUnknownTypeTablesAreLeftUntouched) {
  auto indexed = fixture("V2000/indexTestV2000.mdb");
  auto plain = fixture("V2000/delTestV2000.mdb");
  if (!indexed || !plain) GTEST_SKIP() << "Access-made sample files are absent";
  {
    TempCopy copy(*indexed);
    auto before = fileBytes(copy.path());
    auto w = DatabaseWriter::open(copy.path());
    ASSERT_TRUE(w.isOk());
    // No field values are given, so the refusal has to come from the table itself and not from a
    // bad value.
    auto s = (*w)->insert("MSysObjects", {});
    expectRefusal(s.status(), ErrorCode::Refused, copy.path(), "MSysObjects", "system table");
    // The commit is part of the check: it would write out anything the refused insert had left
    // pending.
    ASSERT_TRUE((*w)->commit().isOk());
    EXPECT_EQ(fileBytes(copy.path()), before);
  }
  {
    // A column type this writer does not know (0x0D) in an otherwise plain table.
    TempCopy copy(*plain);
    auto bytes = fileBytes(copy.path());
    // 23 * 4096 + 63 = 94271. The assert on the old byte stops the test if the sample is laid out
    // differently, before an unrelated byte is overwritten.
    const size_t firstColumnType = 23 * 4096 + 63;  // table "Table" at page 23, no indexes
    ASSERT_EQ(bytes[firstColumnType], 0x0A);
    // The same change is made here and in the file, so `bytes` stays the expected content for the
    // final comparison; the untouched sample would differ by this byte.
    bytes[firstColumnType] = 0x0D;
    {
      // "r+b" changes the byte in place, where "wb" would empty the file. Closing flushes it
      // before the writer opens the copy.
      FILE* f = std::fopen(copy.path().c_str(), "r+b");
      ASSERT_NE(f, nullptr);
      std::fseek(f, static_cast<long>(firstColumnType), SEEK_SET);
      std::fputc(0x0D, f);
      std::fclose(f);
    }
    auto w = DatabaseWriter::open(copy.path());
    ASSERT_TRUE(w.isOk());
    auto r = (*w)->insert("Table", {{"b", Value(std::string("x"))}});
    // The message gives the type in decimal: 0x0D is 13.
    expectRefusal(r.status(), ErrorCode::Refused, copy.path(), "Table", "type 13");
    // A delete supplies no values, yet it is refused for the same unknown column type.
    auto d = (*w)->remove("Table", {});
    expectRefusal(d.status(), ErrorCode::Refused, copy.path(), "Table", "type 13");
    ASSERT_TRUE((*w)->commit().isOk());
    EXPECT_EQ(fileBytes(copy.path()), bytes);
  }
}

// Values the table cannot take: each is refused and a commit afterwards writes nothing.
TEST(Refusal, ValuesOutOfRangeTooLongOrMissingWriteNothing) {
  auto source = fixture("empty/empty2000.mdb");
  if (!source) GTEST_SKIP() << "Access-made sample files are absent";
  TempCopy copy(*source);
  {
    // The table is created and committed in its own scope, so this writer is gone and the table is
    // in the file when `before` is taken.
    auto w = DatabaseWriter::open(copy.path());
    ASSERT_TRUE(w.isOk());
    TableSpec layoutSpec;
    layoutSpec.name = "checked";
    ColumnSpec name;
    name.name = "name";
    name.type = ColumnType::Text;
    // The limit counts characters, not bytes. "سادسة" is 5 characters but 10 bytes in UTF-8, so it
    // fits, and its case below has to fail on 256 instead.
    name.size = 5;
    name.required = true;
    ColumnSpec small;
    small.name = "small";
    small.type = ColumnType::Byte;
    ColumnSpec count;
    count.name = "count";
    count.type = ColumnType::Integer;
    layoutSpec.columns = {name, small, count};
    ASSERT_TRUE(createTable(**w, layoutSpec).isOk());
    ASSERT_TRUE((*w)->commit().isOk());
  }
  auto before = fileBytes(copy.path());
  auto w = DatabaseWriter::open(copy.path());
  ASSERT_TRUE(w.isOk());
  struct Case {
    FieldValues values;
    const char* reason;
  };
  // Each case breaks one rule. 256 is the first value past a Byte's 255, and 40000 exceeds the
  // 32767 of a signed 16-bit Integer. "عربي طويل" has 9 characters against a limit of 5, and the
  // text "12" is not converted to a number.
  const Case cases[] = {
      {{{"small", Value(int32_t{1})}}, "required"},
      {{{"name", Value(std::string("سادسة"))}, {"small", Value(int32_t{256})}}, "out of range"},
      {{{"name", Value(std::string("x"))}, {"count", Value(int32_t{40000})}}, "out of range"},
      {{{"name", Value(std::string("عربي طويل"))}}, "longer than its 5 characters"},
      {{{"name", Value(std::string("x"))}, {"count", Value(std::string("12"))}}, "takes a whole number"},
      {{{"name", Value(std::string("x"))}, {"nosuch", Value(int32_t{1})}}, "no column nosuch"},
  };
  // One writer takes all the cases with no rollback between them, so a refusal must leave it
  // usable and the single commit afterwards covers them all.
  for (const auto& c : cases) {
    auto r = (*w)->insert("checked", c.values);
    ASSERT_FALSE(r.isOk()) << c.reason;
    EXPECT_NE(r.status().message().find(c.reason), std::string::npos) << r.status().message();
    EXPECT_NE(r.status().message().find("table checked"), std::string::npos) << r.status().message();
  }
  auto u = (*w)->update("checked", {}, {{"name", Value()}});
  EXPECT_TRUE(u.isOk());  // no rows: nothing to refuse yet
  ASSERT_TRUE((*w)->commit().isOk());
  EXPECT_EQ(fileBytes(copy.path()), before);

  // A failure part-way through a command: the caller rolls back and nothing lands.
  ASSERT_TRUE((*w)->insert("checked", {{"name", Value(std::string("ok"))}}).isOk());
  // Fails for want of the required name, while the row "ok" from the insert before it is still
  // pending. Without the rollback that follows, the commit would write that row.
  ASSERT_FALSE((*w)->insert("checked", {{"small", Value(int32_t{2})}}).isOk());
  (*w)->rollback();
  ASSERT_TRUE((*w)->commit().isOk());
  EXPECT_EQ(fileBytes(copy.path()), before);
  // Read through the same writer, so the rollback must also have cleared the rows it sees, not
  // just kept them out of the file.
  auto rows = (*w)->rows("checked");
  ASSERT_TRUE(rows.isOk());
  EXPECT_TRUE(rows->empty());
}

}  // namespace
}  // namespace mdb::write
