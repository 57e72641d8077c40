// mdbtool's writing commands: the formats scripts rely on, one transaction per command.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "mdb/database.h"
#include "write_commands.h"
#include "write_test_support.h"

namespace mdbtool {
namespace {

// Runs mdbtool's writing commands in process, with string streams in place of standard input,
// output and error, and checks the exit status, the messages and the file left behind. A database
// has to be made with create, then given a table with create-table, before row commands can work
// on it. Stored values are read back through mdb::Database, not through the tool's own output. The
// tests of refused input save the file's bytes after setup and compare them at the end, so a
// command that failed but still wrote something is caught. Status 1 stands for input that was
// refused, 2 for wrong usage.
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
    // The stream is a temporary, so the schema is flushed and closed at the end of this statement,
    // before create-table reads it.
    std::ofstream(schema) << R"({"name": "em_takhir", "columns": [
        {"name": "id", "type": "long", "autonumber": true},
        {"name": "n", "type": "text", "size": 50, "required": true, "default": "x"},
        {"name": "d", "type": "datetime"}, {"name": "m", "type": "currency"},
        {"name": "k", "type": "integer", "default": 7}, {"name": "note", "type": "memo"},
        {"name": "b", "type": "boolean"}]})";
    // Jet 3 stores text in the database's code page, so the Arabic values below need 1256 there;
    // Jet 4 stores Unicode.
    ASSERT_EQ(tool({"create", file, "--format", format, "--codepage", "1256"}).status, 0);
    ASSERT_EQ(tool({"create-table", file, schema}).status, 0);
    // The blank line is skipped and not counted. The second row gives a null id and leaves out n
    // and k, so it relies on the autonumber and on the defaults "x" and 7; without its default,
    // the required n would have no value.
    Outcome ins = tool(
        {"insert", file, "em_takhir"},
        "{\"n\":\"أحمد\",\"d\":\"2024-03-11 07:30:00\",\"m\":\"12.5\",\"note\":\"تأخر \\u0627\",\"b\":true}\n"
        "\n"
        "{\"id\":null,\"d\":\"2024-03-12\"}\n");
    ASSERT_EQ(ins.status, 0) << ins.err;
    EXPECT_EQ(ins.out, "2 rows inserted\n");
    // Id 2 is the number the autonumber gave the row whose id was null, so this also proves that
    // it was assigned.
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
    // Currency counts ten-thousandths, so 12.5 is stored as 125000.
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
  std::ofstream(schema)
      << R"({"name": "t", "columns": [{"name": "n", "type": "text", "size": 5}, {"name": "k", "type": "byte"}]})";
  ASSERT_EQ(tool({"create", file, "--format", "jet4"}).status, 0);
  ASSERT_EQ(tool({"create-table", file, schema}).status, 0);
  auto before = mdb::write::testing::fileBytes(file);
  struct Case {
    std::vector<std::string> args;
    std::string input;
    int status;
    const char* message;
  };
  // The first two cases put a good row before the bad one, so a command that saved row by row
  // would change the file. 300 is past a byte's 255, and "too long" has 8 characters for a size of
  // 5. An update without --where is refused as wrong usage instead of touching the whole table.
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

// A Jet 4 file with one table of the column kinds whose JSON reading differs: text (escapes and
// UTF-16 surrogates), whole numbers, doubles, amounts and dates.
struct JsonTable {
  // Must stay declared before file, whose initialiser calls dir.dir(); members are initialised in
  // the order they are declared.
  mdb::write::testing::TempCopy dir;
  std::string file = dir.dir() + "/j.mdb";
  JsonTable() {
    std::string schema = dir.dir() + "/schema.json";
    std::ofstream(schema) << R"({"name": "t", "columns": [{"name": "n", "type": "text", "size": 40},
        {"name": "k", "type": "long"}, {"name": "f", "type": "double"}, {"name": "m", "type": "currency"},
        {"name": "d", "type": "datetime"}]})";
    // gtest's ASSERT macros return from the function, which a constructor does not allow, so a
    // failed setup is recorded and the code goes on.
    EXPECT_EQ(tool({"create", file, "--format", "jet4"}).status, 0);
    EXPECT_EQ(tool({"create-table", file, schema}).status, 0);
  }
  // The one row a line inserted, by column name.
  mdb::Value inserted(const std::string& line, size_t column) {
    Outcome o = tool({"insert", file, "t"}, line + "\n");
    EXPECT_EQ(o.status, 0) << line << ": " << o.err;
    auto db = mdb::Database::open(file);
    EXPECT_TRUE(db.isOk());
    auto rows = (*db)->table("t")->read();
    EXPECT_TRUE(rows.isOk());
    if (!rows.isOk() || rows->empty()) return mdb::Value();
    // The last row is the one just inserted, because each call deletes its row again. The value is
    // copied out before that happens.
    mdb::Value v = rows->back().values.at(column);
    // The key is taken from the stored row, not from the JSON line, so escapes are already
    // resolved. Lines passed in need a text n, since that is what finds the row to delete.
    EXPECT_EQ(tool({"delete", file, "t", "--where", "n=" + plainKey(rows->back().values[0])}).status, 0);
    return v;
  }
  static std::string plainKey(const mdb::Value& v) {
    const auto* s = std::get_if<std::string>(&v);
    return s ? *s : std::string();
  }
};

TEST(WriteCommands, JsonRowsReadEscapesSurrogatePairsAndNumbers) {
  JsonTable t;
  using mdb::Value;
  struct Case {
    const char* line;
    size_t column;
    Value expected;
  };
  const Case cases[] = {
      {R"({"n":"q\"b\\s\/n\nt\tu\u0041"})", 0, Value(std::string("q\"b\\s/n\nt\tuA"))},
      {R"({"n":"\u00e9\u062a\ud83d\ude00"})", 0, Value(std::string("\u00e9\u062a\U0001F600"))},
      {R"({"n":"raw \u062a and ت"})", 0, Value(std::string("raw \u062a and \u062a"))},
      {R"({"n":"k","k":-2147483648})", 1, Value(int32_t{-2147483648})},
      {R"({"n":"k","k":"17"})", 1, Value(int32_t{17})},
      {R"({"n":"f","f":-1.5e2})", 2, Value(-150.0)},
      {R"({"n":"f","f":0.1})", 2, Value(0.1)},
      {R"({"n":"f","f":3})", 2, Value(3.0)},
      {R"({"n":"m","m":12.25})", 3, Value(mdb::Currency{122500})},
      {R"({"n":"m","m":-0.0001})", 3, Value(mdb::Currency{-1})},
      {R"({"n":"m","m":"922337203685477.5807"})", 3, Value(mdb::Currency{INT64_MAX})},
      {R"({"n":"d","d":null})", 4, Value()},
  };
  for (const auto& c : cases) EXPECT_EQ(t.inserted(c.line, c.column), c.expected) << c.line;
}

TEST(WriteCommands, BadJsonOrAValueTheColumnCannotTakeWritesNothing) {
  JsonTable t;
  auto before = mdb::write::testing::fileBytes(t.file);
  struct Case {
    const char* line;
    const char* message;
  };
  // For a whole-number column the way a number is written counts, so 1e2 is refused although it
  // equals 100. 2147483648 is one past the largest 32-bit value and gets the range message
  // instead. 1e-5 is finer than the 0.0001 step of an amount.
  const Case cases[] = {
      {R"({"n":"\ud800"})", "malformed JSON"},      // a lone high surrogate
      {R"({"n":"\udc00x"})", "malformed JSON"},     // a lone low surrogate
      {R"({"n":"\u12"})", "malformed JSON"},        // a short \u escape
      {R"({"n":"\q"})", "malformed JSON"},          // an unknown escape
      {"{\"n\":\"tab\there\"}", "malformed JSON"},  // a raw control character
      {R"({"k":01})", "malformed JSON"},            // a leading zero
      {R"({"k":1.})", "malformed JSON"},
      {R"({"k":.5})", "malformed JSON"},
      {R"({"n":"x"} {"n":"y"})", "malformed JSON"},  // text after the value
      {R"({"n":"x",})", "malformed JSON"},
      {R"([{"n":"x"}])", "not a JSON object"},
      {R"("n")", "not a JSON object"},
      {R"({"k":1.5})", "whole number"},
      {R"({"k":1e2})", "whole number"},
      {R"({"k":2147483648})", "out of range"},
      {R"({"k":99999999999999999999})", "whole number"},  // past 64 bits: a double
      {R"({"k":true})", "whole number"},
      {R"({"n":["x"]})", "single value"},
      {R"({"n":{"x":1}})", "single value"},
      {R"({"m":1e-5})", "at most 4 decimals"},
      {R"({"m":"1e2"})", "at most 4 decimals"},
      {R"({"f":"x"})", "expected a number"},
      {R"({"f":1e400})", "out of range"},  // past a double: the parser itself refuses it
      {R"({"f":-1e400})", "out of range"},
      {R"({"k":1e400})", "out of range"},
  };
  for (const auto& c : cases) {
    Outcome o = tool({"insert", t.file, "t"}, std::string("{\"n\":\"ok\"}\n") + c.line + "\n");
    EXPECT_EQ(o.status, 1) << c.line;
    EXPECT_LT(o.err.size(), 200u) << o.err;
    EXPECT_NE(o.err.find("line 2: "), std::string::npos) << c.line << ": " << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << c.line << ": " << o.err;
    // The first newline is also the last character, so the message is a single line.
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
  }
  // Values far too long to show: the message shows their beginning, in one short line.
  const std::string digits(1000000, '7');
  // The long text turns up in each place a message might quote it: a bare number, a string for a
  // whole-number column, a column name and a string for a double column.
  const std::string huge[] = {"{\"f\":" + digits + "}", "{\"k\":\"" + digits + "\"}",
                              "{\"" + digits + "\":1}", "{\"f\":\"" + digits + "x\"}"};
  for (const std::string& line : huge) {
    Outcome o = tool({"insert", t.file, "t"}, line + "\n");
    EXPECT_EQ(o.status, 1) << line.substr(0, 20);
    EXPECT_LT(o.err.size(), 200u) << o.err.substr(0, 300);
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err.substr(0, 300);
  }
  // A schema that is not JSON, or not the shape of one, fails the same way.
  const std::pair<const char*, const char*> schemas[] = {
      {R"({"name": "u", "columns": [)", "malformed JSON"},
      {R"(["u"])", "needs \"name\" and \"columns\""},
      {R"({"name": "u", "columns": [7]})", "every column needs"},
      {R"({"name": "u", "columns": [{"name": "a", "type": "float"}]})", "unknown column type float"},
      // Settings past what their field holds are refused, not cut or wrapped to fit.
      {R"({"name": "u", "columns": [{"name": "a", "type": "text", "size": 1e300}]})", "size must be a whole number"},
      {R"({"name": "u", "columns": [{"name": "a", "type": "text", "size": 70000}]})", "size must be a whole number"},
      {R"({"name": "u", "columns": [{"name": "a", "type": "text", "size": -1}]})", "size must be a whole number"},
      {R"({"name": "u", "columns": [{"name": "a", "type": "text", "size": "12x"}]})", "size must be a whole number"},
      {R"({"name": "u", "columns": [{"name": "a", "type": "numeric", "scale": 256}]})", "scale must be a whole"},
      {R"({"name": "u", "columns": [{"name": "a", "type": "text", "size": 1e400}]})", "out of range"},
  };
  // Cut to 16 bits, a size of 70000 would become 4464, and a scale of 256 cut to 8 bits would
  // become 0. Both would look like ordinary settings.
  for (const auto& [text, message] : schemas) {
    std::string schema = t.dir.dir() + "/bad.json";
    std::ofstream(schema) << text;
    Outcome o = tool({"create-table", t.file, schema});
    EXPECT_EQ(o.status, 1) << text;
    EXPECT_NE(o.err.find(message), std::string::npos) << text << ": " << o.err;
  }
  EXPECT_EQ(mdb::write::testing::fileBytes(t.file), before);
}

// Dates as Jet counts them: days from 1899-12-30, the time of day as the fraction.
TEST(WriteCommands, DatesBecomeJetDayNumbers) {
  JsonTable t;
  // The time is seconds over 86400, so 06:00 on day 1 gives 1 + 21600 / 86400 = 1.25, and noon on
  // day -1 gives -1 - 0.5 = -1.5.
  const std::pair<const char*, double> cases[] = {
      {"1899-12-30", 0.0},           {"1899-12-31 06:00:00", 1.25},
      {"1899-12-29 12:00:00", -1.5},                           // before day zero the time still counts away from zero
      {"1900-02-28", 60.0},          {"1900-03-01", 61.0},     // 1900 was not a leap year
      {"2000-02-29", 36585.0},                                 // 2000 was
      {"2024-03-12", 45363.0},       {"2024-02-30", 45352.0},  // a day past the month's end runs on into March
      {"100-01-01", -657434.0},      {"9999-12-31 23:59:59", 2958465.0 + 86399.0 / 86400.0},
  };
  for (const auto& [text, days] : cases) {
    mdb::Value v = t.inserted(std::string(R"({"n":"d","d":")") + text + "\"}", 4);
    // Stops the test on another type, where the std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<mdb::DateTime>(v)) << text;
    EXPECT_EQ(std::get<mdb::DateTime>(v).days, days) << text;
  }
  // Day 32 is refused in any month, while February 30 is accepted above. Hour 24 and minute 60 are
  // each one past the last valid value.
  for (const char* bad : {"2024-13-01", "2024-00-10", "2024-01-32", "2024-01-01 24:00:00", "2024-01-01 10:60:00",
                          "2024-01", "40000-01-01"}) {
    // No n is needed here: the row is refused, so there is nothing to find and delete afterwards.
    Outcome o = tool({"insert", t.file, "t"}, std::string(R"({"d":")") + bad + "\"}\n");
    EXPECT_EQ(o.status, 1) << bad;
    EXPECT_NE(o.err.find("expected YYYY-MM-DD"), std::string::npos) << bad << ": " << o.err;
  }
}

}  // namespace
}  // namespace mdbtool
