#include "index_test_support.h"

#include <stdexcept>

#include "fixture_files.h"
#include "mdb/index/index_page.h"

namespace mdbindextest {

using mdb::ErrorCode;
using mdb::Status;

Status MemoryIndexStore::readPage(uint32_t page, std::vector<uint8_t>& out) { return channel_.readPage(page, out); }

Status MemoryIndexStore::writePage(uint32_t page, std::span<const uint8_t> bytes) {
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
  const auto& f = channel_.format();
  std::vector<uint8_t> holder;
  MDB_TRY(channel_.readPage(map.page, holder));
  auto u16 = [&](size_t at) { return size_t(holder[at] | holder[at + 1] << 8); };
  if (map.row >= u16(f.dataPageRowCountOffset)) return Status::error(ErrorCode::Corrupt, "no usage map row");
  const size_t start = u16(f.dataPageRowTableOffset + 2 * map.row) & 0x1FFF;
  const size_t end = map.row == 0 ? f.pageSize : u16(f.dataPageRowTableOffset + 2 * (map.row - 1)) & 0x1FFF;
  if (end <= start + 5 || holder[start] != 0)
    return Status::error(ErrorCode::Unsupported, "test store handles inline usage maps only");
  const uint32_t first = holder[start + 1] | holder[start + 2] << 8 | holder[start + 3] << 16 |
                         uint32_t(holder[start + 4]) << 24;
  if (page < first || (page - first) / 8 >= end - start - 5)
    return Status::error(ErrorCode::Unsupported, "page outside the inline usage map's window");
  uint8_t& byte = holder[start + 5 + (page - first) / 8];
  const uint8_t bit = static_cast<uint8_t>(1u << ((page - first) % 8));
  byte = on ? (byte | bit) : (byte & ~bit);
  return channel_.writePage(map.page, holder);
}

SampleCopy SampleCopy::open(const std::string& relativePath) {
  auto backend = std::make_unique<mdb::MemoryFileBackend>(mdbtest::readBytes(mdbtest::fixture(relativePath)),
                                                          relativePath);
  const mdb::MemoryFileBackend* image = backend.get();
  auto db = mdb::Database::open(std::move(backend));
  if (!db) throw std::runtime_error(db.status().message());
  SampleCopy copy;
  copy.db = std::move(*db);
  copy.image = image;
  return copy;
}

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
