// mdbtool's contract for people and scripts: what each command prints, exit status 0 / 1 / 2, and
// errors as one line on stderr.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "commands.h"
#include "mdb/database.h"

namespace {

// Calls the tool's entry point inside the test process and compares the captured status and
// streams with exact text or telling fragments. The argument lists start at the command, with no
// program name before it. Tests that read sample files skip themselves when the fixture directory
// is absent, while the bad usage test needs no files. The last test also damages a temporary copy,
// so the samples themselves stay unchanged.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome run(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = mdbtool::run(args, out, err);
  return {status, out.str(), err.str()};
}

std::string fixture(const std::string& rel) { return std::string(REGISTER_FIXTURES) + "/" + rel; }

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body, ahead
// of anything that opens a sample. REGISTER_FIXTURES must be a string literal, because the message
// joins it to its neighbour.
#define SKIP_WITHOUT_FIXTURES()                          \
  if (!std::filesystem::is_directory(REGISTER_FIXTURES)) \
  GTEST_SKIP() << "Access-made sample files not found at " REGISTER_FIXTURES

TEST(CommandLine, BadUsageExitsTwo) {
  // The named files need not exist: bad arguments must give 2 before a file that cannot be opened
  // could give 1.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"tables"},
      {"tables", "a.mdb", "--bogus"},
      {"schema"},
      {"export", "a.mdb"},
      {"export", "a.mdb", "T", "--format", "xml"},
      {"export", "a.mdb", "T", "--format"},
      {"check"},
      {"check", "a.mdb", "b.mdb"},
  };
  for (const auto& args : cases) {
    Outcome o = run(args);
    EXPECT_EQ(o.status, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(o.err.find("usage:"), std::string::npos);
    EXPECT_EQ(o.out, "");
  }
}

TEST(CommandLine, ProblemsExitOneWithOneLine) {
  SKIP_WITHOUT_FIXTURES();
  const std::vector<std::vector<std::string>> cases = {
      {"tables", "/nonexistent/x.mdb"},
      {"schema", fixture("V2000/testV2000.mdb"), "NoSuchTable"},
      {"export", fixture("V2000/testV2000.mdb"), "NoSuchTable"},
      {"tables", fixture("LICENSE-Apache-2.0.txt")},
  };
  for (const auto& args : cases) {
    Outcome o = run(args);
    EXPECT_EQ(o.status, 1) << args[1];
    // Must stop the test here: on an empty string size() - 1 wraps to npos, which find also
    // returns, so the one-line check below would pass.
    ASSERT_FALSE(o.err.empty());
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << o.err;
    EXPECT_EQ(o.err.rfind("mdbtool: ", 0), 0u) << o.err;
  }
}

TEST(CommandLine, TablesListsUserTablesAndOptionallySystemOnes) {
  SKIP_WITHOUT_FIXTURES();
  Outcome user = run({"tables", fixture("V2000/testV2000.mdb")});
  EXPECT_EQ(user.status, 0);
  // Compared whole, so a system table slipping into the default listing fails here.
  EXPECT_EQ(user.out, "Table1\nTable2\nTable3\nTable4\n");
  Outcome all = run({"tables", fixture("V2000/testV2000.mdb"), "--system"});
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.out.rfind("MSysObjects\n", 0), 0u);
  EXPECT_NE(all.out.find("Table4\n"), std::string::npos);
}

TEST(CommandLine, SchemaShowsTypesSizesIndexesSortOrderAndCodePage) {
  SKIP_WITHOUT_FIXTURES();
  Outcome o = run({"schema", fixture("V2000/testV2000.mdb"), "Table1"});
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* line :
       {"format: Jet 4", "code page: 1252", "sort order: 1033", "column A: Text(50), 100 bytes, variable",
        "column H: Currency, 8 bytes, fixed", "index PrimaryKey (A), primary key, unique, required"})
    EXPECT_NE(o.out.find(line), std::string::npos) << line << "\n" << o.out;
}

TEST(CommandLine, ExportJsonLinesTypesEachValue) {
  SKIP_WITHOUT_FIXTURES();
  Outcome o = run({"export", fixture("V2000/testV2000.mdb"), "Table1", "--format", "jsonl"});
  ASSERT_EQ(o.status, 0) << o.err;
  // Currency and dates come out as quoted strings, Currency with four decimals (3.5 as "3.5000"),
  // while numbers and booleans stay bare.
  EXPECT_EQ(o.out,
            "{\"A\":\"abcdefg\",\"B\":\"hijklmnop\",\"C\":2,\"D\":222,\"E\":333333333,\"F\":444.555,"
            "\"G\":\"1974-09-21 00:00:00\",\"H\":\"3.5000\",\"I\":true}\n"
            "{\"A\":\"a\",\"B\":\"b\",\"C\":0,\"D\":0,\"E\":0,\"F\":0,\"G\":\"1981-12-12 00:00:00\",\"H\":\"0.0000\","
            "\"I\":false}\n");
  // Uses the --format=jsonl spelling, so both ways of passing the value are covered.
  Outcome nulls = run({"export", fixture("V2000/overflowTestV2000.mdb"), "Table1", "--format=jsonl"});
  ASSERT_EQ(nulls.status, 0);
  EXPECT_EQ(nulls.out.substr(0, nulls.out.find('\n')),
            "{\"data1\":\"row1col1\",\"data3\":null,\"data4\":null,\"data5\":null,\"data6\":null,\"data7\":null,"
            "\"data8\":null,\"data9\":null,\"data10\":null}");
  Outcome guid = run({"export", fixture("V1997/testIndexCodesV1997.mdb"), "Table13", "--format", "jsonl"});
  ASSERT_EQ(guid.status, 0);
  EXPECT_EQ(guid.out.substr(0, guid.out.find('\n')),
            "{\"name\":\"row0\",\"data\":\"{8E39276A-BCA8-4AC4-891E-49911D8438DD}\"}")
      << guid.out;
}

TEST(CommandLine, CheckExitsZeroOnEveryAccessMadeFileAndOneOnDamage) {
  SKIP_WITHOUT_FIXTURES();
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(REGISTER_FIXTURES)) {
    if (entry.path().extension() != ".mdb") continue;
    SCOPED_TRACE(entry.path().string());
    Outcome sound = run({"check", entry.path().string()});
    EXPECT_EQ(sound.status, 0) << sound.out << sound.err;
    EXPECT_NE(sound.out.find(": ok"), std::string::npos) << sound.out;
    ++files;
  }
  // Without a minimum, a loop that found no samples would pass having checked nothing.
  EXPECT_GE(files, 27u);
  // What Access leaves is printed as notes, and the file still checks ok.
  Outcome noted = run({"check", fixture("V2000/queryTestV2000.mdb")});
  EXPECT_EQ(noted.status, 0);
  EXPECT_NE(noted.out.find("note: table MSysQueries"), std::string::npos) << noted.out;

  // Table1 of the Access 97 sample, its definition counting one row more than it holds.
  const std::string copy =
      (std::filesystem::temp_directory_path() / ("check-damaged-" + std::to_string(::getpid()) + ".mdb")).string();
  std::filesystem::copy_file(fixture("V1997/testV1997.mdb"), copy, std::filesystem::copy_options::overwrite_existing);
  // The samples are read-only, and so is a copy: Windows would then refuse to change or remove it.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
  uint32_t tdef = 0;
  {
    // The block destroys the database object before the file is edited below; only the page number
    // outlives it.
    auto db = mdb::Database::open(copy);
    ASSERT_TRUE(db);
    auto table = (*db)->table("Table1");
    ASSERT_TRUE(table);
    tdef = table->definitionPage();
  }
  {
    std::fstream f(copy, std::ios::in | std::ios::out | std::ios::binary);
    // Widened before multiplying, so the offset is not computed in 32 bits. Definition page 20,
    // for example, gives 20 * 2048 + 12 = 40972.
    const std::streamoff at = std::streamoff{tdef} * 2048 + 12;  // Jet 3 page size, row count
    f.seekg(at);
    unsigned char count[4];
    f.read(reinterpret_cast<char*>(count), 4);
    // The lowest byte comes first, so a count of 2 becomes 3. Nothing carries into the next byte,
    // so this one must be below 255.
    ++count[0];
    // Reading moved the position four bytes on, and a file stream needs a seek between reading and
    // writing.
    f.seekp(at);
    f.write(reinterpret_cast<const char*>(count), 4);
  }
  // Runs after the block above has closed the stream, so the changed byte is already in the file.
  Outcome damaged = run({"check", copy});
  std::filesystem::remove(copy);
  EXPECT_EQ(damaged.status, 1);
  // The finding itself goes to standard output; standard error holds no more than a single line.
  EXPECT_NE(damaged.out.find("problem: table Table1: the definition counts"), std::string::npos) << damaged.out;
  EXPECT_EQ(damaged.err.find('\n'), damaged.err.size() - 1);
}

}  // namespace
