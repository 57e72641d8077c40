// `mdbtool export` against Debian's mdb-export, an independent reader of the same files: every user
// table of every Access-made sample file gives the same rows once formatting is normalised (date
// format, number format, boolean words, quoting). Where mdb-export is wrong, the test says so and
// checks the value Access stored instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "csv_reader.h"
#include "mdb/database.h"
#include "mdb/value_format.h"
#include "row_exporter.h"

namespace {

using mdbtooltest::CsvField;
using mdbtooltest::CsvRow;
using mdbtooltest::parseCsv;

std::string runMdbExport(const std::string& file, const std::string& table) {
  std::string cmd = std::string("'") + MDB_EXPORT_PROGRAM + "' -T '%Y-%m-%d %H:%M:%S' -b hex -B '" + file + "' '" +
                    table + "' 2>/dev/null";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Known mistakes of mdb-export, counted so the test shows they were met (and not silently absent).
struct OracleMistakes {
  int undefinedCodePageBytes = 0;  // Jet 3 bytes 1252 leaves undefined: mdb-export prints '?'
  int datesBeforeTheEpoch = 0;     // mdb-export prints day 0 of 1900 for dates before 1899-12-30
  int guidHyphens = 0;             // mdb-export drops a GUID's last hyphen
};

// True when the two texts of one field mean the same value of this column's type.
bool sameValue(mdb::ColumnType type, const CsvField& oracle, const CsvField& ours, OracleMistakes& mistakes) {
  const std::string& a = oracle.text;
  const std::string& b = ours.text;
  bool oracleNull = a.empty() && !oracle.quoted;
  bool ourNull = b.empty() && !ours.quoted;
  if (oracleNull || ourNull) return oracleNull == ourNull;
  switch (type) {
    case mdb::ColumnType::Boolean: return upper(a) == upper(b);
    case mdb::ColumnType::Single: return std::stof(a) == std::stof(b);
    case mdb::ColumnType::Byte:
    case mdb::ColumnType::Integer:
    case mdb::ColumnType::Long:
    case mdb::ColumnType::Double:
    case mdb::ColumnType::Currency:
    case mdb::ColumnType::Numeric: return std::stod(a) == std::stod(b);
    case mdb::ColumnType::DateTime:
      if (a.rfind("1900-01-00", 0) == 0 && b < "1899-12-30") {
        ++mistakes.datesBeforeTheEpoch;
        return true;
      }
      return a == b;
    case mdb::ColumnType::Guid: {
      // mdb-export hex-encodes the braced text and leaves out the hyphen before the last group
      // ("{8-4-4-4-12}" comes out as "{8-4-4-16}"); the digits themselves must agree.
      auto digits = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), '-'), t.end());
        return t;
      };
      if (unhex(a) != b) ++mistakes.guidHyphens;
      return digits(unhex(a)) == digits(b);
    }
    case mdb::ColumnType::Binary:
    case mdb::ColumnType::Ole:
    case mdb::ColumnType::Unknown11: return upper(a) == upper(b);
    case mdb::ColumnType::Text:
    case mdb::ColumnType::Memo: {
      if (a == b) return true;
      // Our UTF-8 holds U+0080..U+009F (two bytes C2 xx) where mdb-export wrote '?'.
      size_t i = 0, j = 0;
      while (i < a.size() && j < b.size()) {
        if (a[i] == b[j]) {
          ++i, ++j;
        } else if (a[i] == '?' && j + 1 < b.size() && static_cast<uint8_t>(b[j]) == 0xC2 &&
                   static_cast<uint8_t>(b[j + 1]) >= 0x80 && static_cast<uint8_t>(b[j + 1]) <= 0x9F) {
          ++i, j += 2;
        } else {
          return false;
        }
      }
      if (i != a.size() || j != b.size()) return false;
      ++mistakes.undefinedCodePageBytes;
      return true;
    }
  }
  return false;
}

std::string describe(const CsvRow& row) {
  std::string s;
  for (const auto& f : row) s += (s.empty() ? "" : "|") + f.text.substr(0, 40);
  return s;
}

TEST(ExportOracle, EveryUserTableEqualsMdbExport) {
  std::string root = REGISTER_FIXTURES;
  if (!std::filesystem::is_directory(root)) GTEST_SKIP() << "Access-made sample files not found at " << root;
  if (std::string(MDB_EXPORT_PROGRAM).empty() || !std::filesystem::exists(MDB_EXPORT_PROGRAM))
    GTEST_SKIP() << "mdb-export (Debian package mdbtools) is not installed";

  std::vector<std::string> files;
  for (const char* dir : {"V1997", "V2000", "empty"})
    for (const auto& e : std::filesystem::directory_iterator(root + "/" + dir))
      if (e.path().extension() == ".mdb") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());

  OracleMistakes mistakes;
  int tablesCompared = 0, rowsCompared = 0;
  for (const auto& file : files) {
    auto db = mdb::Database::open(file);
    ASSERT_TRUE(db) << db.status().message();
    for (const auto& name : (*db)->tableNames()) {
      SCOPED_TRACE(file + " " + name);
      auto table = (*db)->table(name);
      ASSERT_TRUE(table);
      std::ostringstream ours;
      ASSERT_TRUE(mdbtool::RowExporter(ours, mdbtool::ExportFormat::Csv).write(*table));
      auto a = parseCsv(runMdbExport(file, name));
      auto b = parseCsv(ours.str());
      ASSERT_FALSE(a.empty()) << "mdb-export gave nothing";
      ASSERT_EQ(a.size(), b.size()) << "row counts differ";
      const auto& columns = table->columns();
      ASSERT_EQ(a[0].size(), columns.size());
      for (size_t c = 0; c < columns.size(); ++c) EXPECT_EQ(a[0][c].text, b[0][c].text) << "column names";

      std::vector<CsvRow> oracleRows(a.begin() + 1, a.end()), ourRows(b.begin() + 1, b.end());
      // mdb-export lists a row that overflowed to another page where its bytes landed; Access and
      // this engine list it where its header row stands. Only this sample has such rows.
      if (file.find("overflowTestV2000") != std::string::npos) {
        auto key = [](const CsvRow& r) { return describe(r); };
        auto byKey = [&](const CsvRow& x, const CsvRow& y) { return key(x) < key(y); };
        std::sort(oracleRows.begin(), oracleRows.end(), byKey);
        std::sort(ourRows.begin(), ourRows.end(), byKey);
      }
      for (size_t r = 0; r < oracleRows.size(); ++r) {
        ASSERT_EQ(oracleRows[r].size(), columns.size());
        ASSERT_EQ(ourRows[r].size(), columns.size());
        for (size_t c = 0; c < columns.size(); ++c)
          EXPECT_TRUE(sameValue(columns[c].type, oracleRows[r][c], ourRows[r][c], mistakes))
              << "row " << r << " column " << columns[c].name << ": mdb-export '" << oracleRows[r][c].text
              << "', ours '" << ourRows[r][c].text << "'";
        ++rowsCompared;
      }
      ++tablesCompared;
    }
  }
  EXPECT_GT(tablesCompared, 60);
  EXPECT_GT(rowsCompared, 1500);
  // The samples do contain both cases where mdb-export is wrong; the values Access stored are
  // checked below.
  EXPECT_GT(mistakes.undefinedCodePageBytes, 0);
  EXPECT_GT(mistakes.datesBeforeTheEpoch, 0);
  EXPECT_GT(mistakes.guidHyphens, 0);
}

// Where mdb-export prints "1900-01-00", Access stored a date before 1899-12-30: whole days negative,
// time of day as a positive fraction.
TEST(ExportOracle, DatesBeforeTheEpochAsAccessStoredThem) {
  std::string file = std::string(REGISTER_FIXTURES) + "/V1997/testIndexCodesV1997.mdb";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "Access-made sample files not found at " << REGISTER_FIXTURES;
  auto db = mdb::Database::open(file);
  ASSERT_TRUE(db);
  auto table = (*db)->table("Table6");
  ASSERT_TRUE(table);
  auto rows = table->read({{"data"}, {{"name", std::string("row14")}}, 0});
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 1u);
  auto when = std::get<mdb::DateTime>(rows->at(0).values[0]);
  EXPECT_LT(when.days, 0);
  EXPECT_EQ(mdb::formatDateTime(when), "1899-09-27 10:19:15");
}

// Jet 3 text bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D are undefined in code page 1252; Windows (and so
// Access) turns them into U+0081 .. U+009D, which the engine keeps; mdb-export prints '?'.
TEST(ExportOracle, UndefinedCodePageBytesKeepTheirValue) {
  std::string file = std::string(REGISTER_FIXTURES) + "/V1997/testIndexCodesV1997.mdb";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "Access-made sample files not found at " << REGISTER_FIXTURES;
  auto db = mdb::Database::open(file);
  ASSERT_TRUE(db);
  auto table = (*db)->table("Table1");
  ASSERT_TRUE(table);
  auto rows = table->read({{"data"},
                           {{"data", std::string("AA\xC2\x81"
                                                 "AA")}},
                           0});
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->size(), 1u);
}

}  // namespace
