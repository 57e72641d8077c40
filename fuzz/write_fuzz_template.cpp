/*
 * Builds a small database once for each Jet format and keeps the file's bytes in memory as a
 * starting image. The first request for a format creates a real file in a temporary folder through
 * the engine's own creator and writer, adds one table and an index on its Text column, commits,
 * and reads the file back whole. Later requests get the cached bytes. The index comes after the
 * table because it is made from the table's stored definition.
 */
#include "write_fuzz_template.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "mdb/database_creator.h"
#include "mdb/database_writer.h"
#include "mdb/internal/data_page.h"
#include "mdb/table_creator.h"
#include "mdb/write/database_writer_impl.h"
#include "mdb/write/table_definition_stream.h"
#include "mdb/write/transaction_view.h"

namespace fuzzwrite {

namespace {

using namespace mdb::write;
using mdb::internal::DataPage;

// The engine creates tables without indexes; the index here is added the way the database
// creator adds the system tables' indexes: an empty leaf as root page, an inline usage map
// listing it in the table's map page, and the definition rebuilt with the index block.
mdb::Status addNameIndex(DatabaseWriter& writer, uint32_t tdefPage) {
  DatabaseWriterImpl& w = implOf(writer);
  PageTransaction& pages = w.pages();
  const JetFormat& L = pages.layout();
  auto layout = readTableDefinition(pages, w.valueCodec().jet3Text(), tdefPage, kTable);
  if (!layout) return layout.status();
  auto holder = pages.modify(layout->ownedPages.page, PageRole::UsageMap);
  if (!holder) return holder.status();
  // The map row has to be in the page before the root page is allocated, because newPage takes the
  // pointer to it.
  std::vector<uint8_t> emptyMap(5 + L.inlineMapBitmapBytes, 0);
  DataPage dp(**holder, L);
  if (!dp.fits(emptyMap.size())) return mdb::Status::error(mdb::ErrorCode::Unsupported, "no room for the index map");
  RowPointer map{layout->ownedPages.page, static_cast<uint8_t>(dp.append(emptyMap))};
  auto root = w.allocator().newPage(PageRole::Index, {map});
  if (!root) return root.status();
  auto leaf = pages.modify(*root, PageRole::Index);
  if (!leaf) return leaf.status();
  std::vector<uint8_t>& b = **leaf;
  b.assign(L.pageSize, 0);
  b[0] = 0x04;  // a leaf page
  b[1] = 0x01;
  put32(&b[4], tdefPage);
  // With no entries yet, all the space from the first entry position to the end of the page is
  // free.
  put16(&b[2], static_cast<uint16_t>(L.pageSize - L.indexPage.firstEntryOffset));

  IndexSpec ix;
  ix.name = "name_index";
  // Columns count from zero in the order build() lists them: id is 0, name is 1. A column put
  // before name would move the index onto another column.
  ix.columns = {{1, true}};  // the Text column
  ix.usageMap = map;
  ix.rootPage = *root;
  auto definition = buildDefinition(L, *layout, {ix}, w.facts().codePage);
  if (!definition) return definition.status();
  auto tdef = pages.modify(tdefPage, PageRole::TableDefinition);
  if (!tdef) return tdef.status();
  // Written over the start of the same page, so the table keeps its page number; the rebuilt
  // definition has to fit in that one page.
  std::copy(definition->begin(), definition->end(), (*tdef)->begin());
  return mdb::Status::ok();
}

mdb::Status build(bool jet4, std::vector<uint8_t>& image) {
  char dir[] = "/tmp/mdb-ops-fuzz-XXXXXX";
  if (!::mkdtemp(dir)) return mdb::Status::error(mdb::ErrorCode::Io, "cannot make a temporary folder");
  const std::string path = std::string(dir) + "/template.mdb";
  // The steps run in a lambda so that a failed one returns only from here, and the folder below is
  // still removed.
  mdb::Status result = [&]() -> mdb::Status {
    MDB_TRY(createDatabase(path, NewDatabase{jet4, static_cast<uint16_t>(jet4 ? 1252 : 1256)}));
    auto w = DatabaseWriter::open(path);
    if (!w) return w.status();
    auto column = [](const char* name, mdb::ColumnType type, uint16_t size = 0) {
      ColumnSpec c;
      c.name = name;
      c.type = type;
      c.size = size;
      return c;
    };
    TableSpec t;
    t.name = kTable;
    ColumnSpec id = column("id", mdb::ColumnType::Long);
    id.autoNumber = true;
    ColumnSpec name = column("name", mdb::ColumnType::Text, kNameChars);
    ColumnSpec days = column("days", mdb::ColumnType::Integer);
    ColumnSpec note = column("note", mdb::ColumnType::Memo);
    ColumnSpec flag = column("flag", mdb::ColumnType::Boolean);
    ColumnSpec amount = column("amount", mdb::ColumnType::Double);
    t.columns = {id, name, days, note, flag, amount};
    auto tdef = createTable(**w, t);
    if (!tdef) return tdef.status();
    MDB_TRY(addNameIndex(**w, *tdef));
    MDB_TRY((*w)->commit());
    return mdb::Status::ok();
  }();
  // The writer went out of scope with the lambda, so the file is read after it has been closed.
  if (result) {
    std::ifstream in(path, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // With an error code, a failed cleanup neither throws nor changes the result.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return result;
}

}  // namespace

// The flag picks the slot: false is 0 for Jet 3, true is 1 for Jet 4. The reference stays valid
// until the program exits.
const std::vector<uint8_t>& templateImage(bool jet4) {
  static std::vector<uint8_t> images[2];
  static bool made[2] = {false, false};
  if (!made[jet4]) {
    made[jet4] = true;
    auto st = build(jet4, images[jet4]);
    if (!st) {
      std::fprintf(stderr, "write operations: cannot make the %s template: %s\n", jet4 ? "Jet 4" : "Jet 3",
                   st.message().c_str());
      std::abort();
    }
  }
  return images[jet4];
}

}  // namespace fuzzwrite
