// mdbtool's writing commands: the formats scripts rely on, one transaction per command.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mdb/database.h"
#include "write_commands.h"
#include "write_test_support.h"

namespace mdbtool {
namespace {

struct Outcome {
  int status;
  std::string out, err;
};

Outcome tool(std::vector<std::string> args, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  int rc = runWriteCommand(args, in, out, err);
  return {rc, out.str(), err.str()};
}

TEST(WriteCommands, CreateTablesInsertUpdateDeleteAsScriptsUseThem) {
  mdb::write::testing::TempCopy dir;
  for (const char* format : {"jet4", "jet3"}) {
    std::string file = dir.dir() + "/" + format + ".mdb";
    std::string schema = dir.dir() + "/schema.json";
    std::ofstream(schema) << R"({"name": "em_takhir", "columns": [
        {"name": "id", "type": "long", "autonumber": true},
        {"name": "n", "type": "text", "size": 50, "required": true, "default": "x"},
        {"name": "d", "type": "datetime"}, {"name": "m", "type": "currency"},
        {"name": "k", "type": "integer", "default": 7}, {"name": "note", "type": "memo"},
        {"name": "b", "type": "boolean"}]})";
    ASSERT_EQ(tool({"create", file, "--format", format, "--codepage", "1256"}).status, 0);
    ASSERT_EQ(tool({"create-table", file, schema}).status, 0);
    Outcome ins = tool({"insert", file, "em_takhir"},
                       "{\"n\":\"أحمد\",\"d\":\"2024-03-11 07:30:00\",\"m\":\"12.5\",\"note\":\"تأخر \\u0627\",\"b\":true}\n"
                       "\n"
                       "{\"id\":null,\"d\":\"2024-03-12\"}\n");
    ASSERT_EQ(ins.status, 0) << ins.err;
    EXPECT_EQ(ins.out, "2 rows inserted\n");
    Outcome up = tool({"update", file, "em_takhir", "--where", "id=2", "--set", "n=ثاني", "k=9"});
    ASSERT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(up.out, "1 rows updated\n");

    auto db = mdb::Database::open(file);
    ASSERT_TRUE(db.isOk());
    auto rows = (*db)->table("em_takhir")->read();
    ASSERT_TRUE(rows.isOk());
    ASSERT_EQ(rows->size(), 2u);
    using mdb::Value;
    EXPECT_EQ((*rows)[0].values[1], Value(std::string("أحمد")));
    EXPECT_EQ((*rows)[0].values[3], Value(mdb::Currency{125000}));
    EXPECT_EQ((*rows)[0].values[4], Value(int16_t{7}));  // the default
    EXPECT_EQ((*rows)[0].values[5], Value(std::string("تأخر ا")));
    EXPECT_EQ((*rows)[0].values[6], Value(true));
    EXPECT_EQ((*rows)[1].values[1], Value(std::string("ثاني")));
    EXPECT_EQ((*rows)[1].values[4], Value(int16_t{9}));
    EXPECT_EQ(std::get<mdb::DateTime>((*rows)[1].values[2]).days, 45363.0);  // 2024-03-12

    Outcome del = tool({"delete", file, "em_takhir", "--where", "n=أحمد"});
    ASSERT_EQ(del.status, 0) << del.err;
    EXPECT_EQ(del.out, "1 rows deleted\n");
  }
}

TEST(WriteCommands, AFailingRowOrBadUsageWritesNothing) {
  mdb::write::testing::TempCopy dir;
  std::string file = dir.dir() + "/t.mdb";
  std::string schema = dir.dir() + "/schema.json";
  std::ofstream(schema) << R"({"name": "t", "columns": [{"name": "n", "type": "text", "size": 5}, {"name": "k", "type": "byte"}]})";
  ASSERT_EQ(tool({"create", file, "--format", "jet4"}).status, 0);
  ASSERT_EQ(tool({"create-table", file, schema}).status, 0);
  auto before = mdb::write::testing::fileBytes(file);
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {{"insert", file, "t"}, "{\"n\":\"ok\"}\n{\"k\":300}\n", 1, "line 2"},
      {{"insert", file, "t"}, "{\"n\":\"ok\"}\n{\"n\":\"too long\"}\n", 1, "longer than"},
      {{"insert", file, "t"}, "{\"n\":\"ok\"\n", 1, "line 1"},
      {{"insert", file, "t"}, "{\"zz\":1}\n", 1, "no column zz"},
      {{"update", file, "t", "--set", "k=1"}, "", 2, "--where"},
      {{"delete", file, "t", "--where", "k=x"}, "", 1, "whole number"},
      {{"create", file, "--format", "jet4"}, "", 1, "exists"},
      {{"create", file}, "", 2, "--format"},
  };
  for (const auto& c : cases) {
    Outcome o = tool(c.args, c.input);
    EXPECT_EQ(o.status, c.status) << c.args[0] << ": " << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
  }
  EXPECT_EQ(mdb::write::testing::fileBytes(file), before);
}

}  // namespace
}  // namespace mdbtool
