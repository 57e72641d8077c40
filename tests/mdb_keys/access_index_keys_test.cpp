// Every key Access stored in the fixture files' indexes must be what our encoder derives from the
// row the entry points at, byte for byte. The engine reads both sides: the trees through the index
// checker's walk (which also checks their shape), the rows through Table::readRow. No exceptions are allowed: the one
// class of Jet 3 text once thought unreproducible (bytes CP1252 leaves undefined) matches when those bytes are read as
// the C1 controls of the same number, the way Windows converts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "mdb/database.h"
#include "mdb/index/index_checker.h"
#include "mdb/index/index_page.h"
#include "mdb/internal/database_state.h"
#include "mdb/keys/index_key_encoder.h"

namespace mdb_keys_test {
namespace {

namespace fs = std::filesystem;
using mdb::keys::IndexKeyColumn;
using mdb::keys::IndexKeyEncoder;

// Each byte prints as two digits and a space, which with the terminating NUL needs exactly the 4
// chars of the buffer. Bytes 7F and 05 come out as "7F 05".
std::string hex(const mdb::Bytes& bytes) {
  std::string out;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    out += buf;
  }
  // Drops the space after the last byte. The check matters because pop_back on an empty string is
  // undefined, and a key may have no bytes.
  if (!out.empty()) out.pop_back();
  return out;
}

// Serves the mismatch report, so text and 16- or 32-bit integers are spelled out. Other types
// print as "(value)" and have to be judged by the key bytes next to them.
std::string describe(const mdb::Value& v) {
  if (mdb::isNull(v)) return "NULL";
  if (auto* s = std::get_if<std::string>(&v)) return "\"" + *s + "\"";
  if (auto* i = std::get_if<int32_t>(&v)) return std::to_string(*i);
  if (auto* i = std::get_if<int16_t>(&v)) return std::to_string(*i);
  return "(value)";
}

// Joins what the column knows (type, name, sort order) with the direction, which belongs to the
// index. The file's format picks the sort order factory: forJet4 takes the sort version as well,
// forJet3 the order alone.
IndexKeyColumn keyColumn(const mdb::ColumnInfo& c, bool ascending, bool jet3) {
  IndexKeyColumn k;
  k.type = c.type;
  k.ascending = ascending;
  k.name = c.name;
  k.sortOrder = jet3 ? mdb::keys::TextSortOrder::forJet3(c.sortOrder)
                     : mdb::keys::TextSortOrder::forJet4(c.sortOrder, c.sortVersion);
  return k;
}

// One leaf entry split into its key and the row it names (3-byte page big-endian, row byte).
struct LeafEntry {
  mdb::Bytes key;
  uint32_t dataPage = 0;
  uint8_t dataRow = 0;
};

// The row pointer sits at the end, so the key is whatever precedes it. Entry 7F 01 00 01 2C 05
// gives key 7F 01, page 0x00012C = 300 and row 5. The entry must be at least kRowPointerSize bytes
// long, because the subtraction is unsigned.
LeafEntry splitEntry(const mdb::Bytes& entry) {
  LeafEntry e;
  const size_t keySize = entry.size() - mdb::index::kRowPointerSize;
  e.key.assign(entry.begin(), entry.begin() + static_cast<long>(keySize));
  e.dataPage = uint32_t{entry[keySize]} << 16 | uint32_t{entry[keySize + 1]} << 8 | entry[keySize + 2];
  e.dataRow = entry[keySize + 3];
  return e;
}

// Lets the index checker read pages through the open database's own channel. It keeps a reference,
// so the database must outlive it; the test creates one per file inside the loop for that reason.
class ChannelPages final : public mdb::index::IndexPageReader {
 public:
  explicit ChannelPages(const mdb::internal::PageChannel& channel) : channel_(channel) {}
  mdb::Status readPage(uint32_t page, std::vector<uint8_t>& out) override { return channel_.readPage(page, out); }

 private:
  const mdb::internal::PageChannel& channel_;
};

// The label a key is counted under in the summary: its text collation, or "non-text".
std::string keyKind(const std::vector<IndexKeyColumn>& columns) {
  for (const IndexKeyColumn& c : columns) {
    if (c.type != mdb::ColumnType::Text && c.type != mdb::ColumnType::Memo) continue;
    return "text " + mdb::keys::describeSortOrder(c.sortOrder);
  }
  return "non-text";
}

// Every checked key goes to exactly one of the other two counters, so checked equals matched plus
// unexplained.
struct Tally {
  size_t checked = 0, matched = 0, unexplained = 0;
};

TEST(AccessIndexKeys, EveryStoredKeyMatchesTheEncoder) {
  const fs::path root = MDB_KEYS_FIXTURES;
  if (!fs::is_directory(root / "V1997") || !fs::is_directory(root / "V2000"))
    GTEST_SKIP() << "Access-made fixtures not found at " << root;

  std::vector<fs::path> dirs = {root / "V1997", root / "V2000"};
  // More Access-made files can be checked without copying them into the fixtures, e.g. nwind.mdb
  // from mdbtools' test data, the only Jet 3 sample with ß before an accent or an embedded NUL.
  if (const char* more = std::getenv("MDB_KEYS_MORE_FIXTURES"); more && *more) {
    EXPECT_TRUE(fs::is_directory(more)) << "MDB_KEYS_MORE_FIXTURES names no directory: " << more;
    dirs.emplace_back(more);
  }
  std::vector<fs::path> files;
  for (const fs::path& dir : dirs)
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".mdb") files.push_back(entry.path());
  // Directory iteration has no defined order; sorting keeps the printed report comparable between
  // runs.
  std::sort(files.begin(), files.end());

  std::map<std::string, Tally> byKind;
  std::map<std::string, size_t> coverage;
  Tally total;
  std::vector<std::string> refusedIndexes;
  std::ostringstream report;
  size_t shownMismatches = 0;

  for (const fs::path& path : files) {
    SCOPED_TRACE(path.string());
    Tally perFile;
    size_t indexes = 0;
    auto opened = mdb::Database::open(path.string());
    // A file, table or row that cannot be read fails the test but does not end it, so one run
    // reports on everything else too.
    if (!opened) {
      ADD_FAILURE() << opened.status().message();
      continue;
    }
    // These references point into objects owned by opened, which therefore has to live to the end
    // of the loop body.
    const mdb::Database& db = **opened;
    const mdb::internal::PageChannel& channel = *db.state().channel;
    const bool jet3 = !channel.format().isJet4();
    const auto& layout = channel.format().indexPage;
    ChannelPages pages(channel);
    for (const mdb::TableEntry& tableEntry : db.tableEntries()) {
      const std::string& tableName = tableEntry.name;
      auto tableResult = db.table(tableName);
      if (!tableResult) {
        ADD_FAILURE() << tableName << ": " << tableResult.status().message();
        continue;
      }
      const mdb::Table& table = *tableResult;
      const auto& definition = table.state().definition;
      const std::vector<mdb::ColumnInfo>& tableColumns = table.columns();
      for (size_t realNumber = 0; realNumber < definition.realIndexes.size(); ++realNumber) {
        const auto& index = definition.realIndexes[realNumber];
        ++indexes;
        std::vector<size_t> positions;  // of the key columns in a row read whole
        std::vector<IndexKeyColumn> columns;
        for (const auto& ref : index.columns) {
          // An index names its columns by number, which is not assumed to be the position in
          // table.columns(). The position found here later picks the value out of the row, so
          // positions and columns must stay parallel.
          auto at = std::find_if(tableColumns.begin(), tableColumns.end(),
                                 [&](const mdb::ColumnInfo& c) { return c.number == ref.number; });
          // ASSERT rather than EXPECT, since the next lines dereference the iterator.
          ASSERT_NE(at, tableColumns.end()) << tableName << ": index names a missing column";
          positions.push_back(static_cast<size_t>(at - tableColumns.begin()));
          columns.push_back(keyColumn(*at, ref.ascending, jet3));
        }
        // Several logical indexes can share one real index; the first that refers to it supplies
        // the name, which is used for messages alone.
        std::string name;
        for (const auto& logical : definition.logicalIndexes)
          if (logical.realIndex == realNumber) {
            name = logical.name;
            break;
          }
        const std::string where = path.filename().string() + " " + tableName + " index " + std::to_string(realNumber) +
                                  (name.empty() ? "" : " (" + name + ")");
        // An index the encoder declines is listed as read-only at the end instead of failing the
        // test. Its keys are not counted in any tally.
        if (auto status = IndexKeyEncoder::checkEncodable(columns); !status.isOk()) {
          refusedIndexes.push_back(where + ": " + status.message());
          continue;
        }
        const std::string kind = keyKind(columns);
        const mdb::index::IndexTreeWalk walk = mdb::index::IndexChecker::walk(pages, layout, definition.firstPage,
                                                                              index.rootPage, where);
        // Shape problems are failures in their own right; the entries the walk did collect are
        // still compared below.
        for (const std::string& problem : walk.problems) ADD_FAILURE() << "index tree: " << problem;
        if (walk.levels > 1) coverage["entries below a node page"] += walk.entries.size();
        // Rereads the walked pages just for the coverage counts, which show whether the fixtures
        // exercise prefix compression at all.
        for (uint32_t p : walk.pages) {
          std::vector<uint8_t> raw;
          if (pages.readPage(p, raw).isOk() && raw[0] == mdb::internal::kPageIndexLeaf && raw[layout.prefixOffset] != 0)
            ++coverage["leaf pages with a shared prefix"];
        }
        std::vector<LeafEntry> entries;
        for (const mdb::Bytes& e : walk.entries) entries.push_back(splitEntry(e));
        // Entries sort by unsigned key bytes, ties by row pointer: the order a writer keeps.
        for (size_t i = 1; i < entries.size(); ++i) {
          const LeafEntry& a = entries[i - 1];
          const LeafEntry& b = entries[i];
          // The comparison is strict, so two entries with the same key and the same row pointer
          // also fail.
          const bool inOrder = a.key < b.key ||
                               (a.key == b.key && std::pair(a.dataPage, a.dataRow) < std::pair(b.dataPage, b.dataRow));
          EXPECT_TRUE(inOrder) << where << ": entries " << i - 1 << " and " << i << " out of order";
        }
        for (const LeafEntry& entry : entries) {
          auto row = table.readRow(mdb::RowId{entry.dataPage, entry.dataRow});
          if (!row) {
            ADD_FAILURE() << where << ": " << row.status().message();
            continue;
          }
          std::vector<mdb::Value> values;
          for (size_t at : positions) values.push_back(row->values.at(at));
          auto key = IndexKeyEncoder::encode(columns, values);
          // The reference stays valid while other kinds are added, because std::map does not move
          // its nodes.
          Tally& k = byKind[kind];
          ++perFile.checked, ++k.checked;
          if (columns.size() > 1) ++coverage["multi-column keys"];
          // Text values are UTF-8, where every byte of a non-ASCII character has the high bit set.
          // This counts values and not keys, so one key can add more than one.
          for (const mdb::Value& v : values)
            if (auto* text = std::get_if<std::string>(&v);
                text && std::any_of(text->begin(), text->end(), [](char c) { return c & 0x80; }))
              ++coverage["non-ASCII " + kind];
          for (size_t i = 0; i < columns.size(); ++i)
            ++coverage[std::string(mdb::columnTypeName(columns[i].type)) + (columns[i].ascending ? " asc" : " desc") +
                       (mdb::isNull(values[i]) ? " null" : "")];
          // An encoding error counts as a mismatch too; the report then prints its message in
          // place of the encoded bytes.
          if (key.isOk() && key.value() == entry.key) {
            ++perFile.matched, ++k.matched;
            continue;
          }
          ++perFile.unexplained, ++k.unexplained;
          // Details stop after 40 mismatches to keep the output readable, while the tallies above
          // go on counting all of them.
          if (shownMismatches++ < 40) {
            report << "  MISMATCH " << where << " row " << entry.dataPage << ":" << int(entry.dataRow) << " value";
            for (const auto& v : values) report << " " << describe(v);
            report << "\n    stored  " << hex(entry.key) << "\n    encoded "
                   << (key.isOk() ? hex(key.value()) : key.status().message()) << "\n";
          }
        }
      }
    }
    std::printf("%-32s %2zu indexes %5zu keys: %5zu match, %3zu mismatch\n", path.filename().string().c_str(), indexes,
                perFile.checked, perFile.matched, perFile.unexplained);
    total.checked += perFile.checked, total.matched += perFile.matched;
    total.unexplained += perFile.unexplained;
  }
  for (const auto& [kind, t] : byKind)
    std::printf("  %-45s %5zu keys: %5zu match, %3zu mismatch\n", kind.c_str(), t.checked, t.matched, t.unexplained);
  std::printf("  key columns seen:");
  for (const auto& [what, n] : coverage) std::printf(" [%s: %zu]", what.c_str(), n);
  std::printf("\n");
  for (const std::string& r : refusedIndexes) std::printf("  read-only: %s\n", r.c_str());
  std::printf("%s", report.str().c_str());

  // A reader that silently found nothing would make this test pass vacuously.
  EXPECT_GT(total.checked, 5000u);
  // Repeats the report in the failure message, so the differing bytes appear with the assertion as
  // well as on standard output.
  EXPECT_EQ(total.unexplained, 0u) << report.str();
}

}  // namespace
}  // namespace mdb_keys_test
