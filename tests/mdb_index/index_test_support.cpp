/*
 * Reads, writes, adds and frees index pages in a database image held in memory, and opens that
 * image for the tests. Page traffic goes through the database's own channel, so a tree changed
 * through the store is what later reads of the same sample see. Adding or freeing a page also
 * rewrites the index's usage map row through setMapBit. The sample must outlive any store built on
 * its channel.
 */
#include "index_test_support.h"

#include <stdexcept>

#include "fixture_files.h"
#include "mdb/index/index_page.h"
#include "mdb/internal/data_page.h"
#include "mdb/internal/usage_map.h"

namespace mdbindextest {

using mdb::ErrorCode;
using mdb::Status;

Status MemoryIndexStore::readPage(uint32_t page, std::vector<uint8_t>& out) { return channel_.readPage(page, out); }

Status MemoryIndexStore::writePage(uint32_t page, std::span<const uint8_t> bytes) {
  // Counts attempts, failed ones included. Zeroed pages and usage map updates go straight to the
  // channel and are not counted.
  ++writes;
  return channel_.writePage(page, bytes);
}

mdb::Result<uint32_t> MemoryIndexStore::allocateIndexPage(const mdb::index::IndexPageOwner& owner) {
  auto page = channel_.appendPage();
  if (!page) return page.status();
  MDB_TRY(setMapBit(owner.usageMap, *page, true));
  ++allocated;
  return page;
}

Status MemoryIndexStore::freeIndexPage(const mdb::index::IndexPageOwner& owner, uint32_t page) {
  std::vector<uint8_t> zero(channel_.pageSize(), 0);
  MDB_TRY(channel_.writePage(page, zero));
  ++freed;
  return setMapBit(owner.usageMap, page, false);
}

Status MemoryIndexStore::setMapBit(mdb::internal::RowPointer map, uint32_t page, bool on) {
  using mdb::internal::UsageMap;
  auto read = UsageMap::read(channel_, map, "test usage map", UsageMap::PastEnd::Keep);
  if (!read) return read.status();
  UsageMap& usage = *read;
  if (usage.kind != UsageMap::Kind::Inline)
    return Status::error(ErrorCode::Unsupported, "test store handles inline usage maps only");
  // The first test keeps the unsigned subtraction from wrapping. With inlineStart 100 and
  // coveredPages 512, page 611 passes and 612 is refused.
  if (page < usage.inlineStart || page - usage.inlineStart >= usage.coveredPages)
    return Status::error(ErrorCode::Unsupported, "page outside the inline usage map's window");
  if (on) {
    usage.add(page);
  } else {
    usage.remove(page);
  }
  std::vector<uint8_t> holder;
  MDB_TRY(channel_.readPage(map.page, holder));
  auto extent = mdb::internal::DataPage(holder, channel_.format()).extent(map.row);
  if (!extent) return extent.status();
  const std::vector<uint8_t> row = usage.encodeRow();
  // Overwrites the map row where it already lies; the page's other rows are not moved.
  std::copy(row.begin(), row.end(), holder.begin() + extent->first);
  return channel_.writePage(map.page, holder);
}

SampleCopy SampleCopy::open(const std::string& relativePath) {
  auto backend = std::make_unique<mdb::MemoryFileBackend>(mdbtest::readBytes(mdbtest::fixture(relativePath)),
                                                          relativePath);
  // Taken before the move empties backend; the object itself stays put, now owned by the database.
  const mdb::MemoryFileBackend* image = backend.get();
  auto db = mdb::Database::open(std::move(backend));
  if (!db) throw std::runtime_error(db.status().message());
  SampleCopy copy;
  copy.db = std::move(*db);
  copy.image = image;
  return copy;
}

// Each call appends a handle, so tables.back() is the table last asked for. An unknown table
// throws.
const mdb::internal::TableDefinition& SampleCopy::definition(const std::string& table) const {
  auto t = db->table(table);
  if (!t) throw std::runtime_error(t.status().message());
  tables.push_back(*t);
  return tables.back().state().definition;  // lives in the table's shared state, not in the vector
}

mdb::index::IndexTreeWalk walkIndex(const SampleCopy& sample, const std::string& table, size_t realIndex) {
  const auto& def = sample.definition(table);
  MemoryIndexStore store(sample.channel());
  const auto& layout = sample.channel().format().indexPage;
  return mdb::index::IndexChecker::walk(store, layout, def.firstPage, def.realIndexes.at(realIndex).rootPage,
                                        table + " index " + std::to_string(realIndex));
}

mdb::Bytes rowPointer(uint32_t page, uint8_t row) {
  mdb::Bytes out;
  mdb::index::appendRowPointer(page, row, out);
  return out;
}

}  // namespace mdbindextest
