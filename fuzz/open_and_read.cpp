// The fuzz entry: a file image from bytes is opened and everything the engine can read is read
// (catalog, every table, every row, the integrity check). Any crash, hang, leak or undefined
// behaviour the sanitizers see is a finding; an error Status is the expected answer to garbage.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "mdb/database.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Jet files are large, but a fuzzer learns nothing new from more than a few hundred pages.
  if (size > (size_t{4} << 20)) return 0;
  std::vector<uint8_t> image(data, data + size);
  auto db = mdb::Database::open(std::make_unique<mdb::MemoryFileBackend>(std::move(image), "fuzz.mdb", false));
  if (!db) return 0;
  for (const auto& name : (*db)->tableNames(true)) {
    auto table = (*db)->table(name);
    if (!table) continue;
    (void)table->columns();
    (void)table->indexes();
    size_t rows = 0;
    auto read = table->prepare({});
    if (!read) continue;
    (void)table->scan(*read, [&](const mdb::Row& row) {
      ++rows;
      return true;
    });
    (void)table->countRows();
    // A filtered read runs the comparison paths over whatever the first columns hold.
    if (!table->columns().empty()) {
      const auto& first = table->columns().front();
      (void)table->read({{}, {{first.name, std::string("a")}}, 0});
      (void)table->read({{}, {{first.name, int32_t{1}}}, 0});
    }
  }
  (void)(*db)->check();
  return 0;
}
