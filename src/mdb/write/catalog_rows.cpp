#include "mdb/write/catalog_rows.h"

#include "mdb/internal/long_value.h"
#include "mdb/write/table_scan.h"
#include "mdb/write/transaction_view.h"

namespace mdb::write {

Result<std::vector<CatalogEntry>> readCatalog(PageTransaction& pages, PageAllocator& allocator,
                                              const ValueCodec& values) {
  auto table = readTableDefinition(pages, values.jet3Text(), Catalog::kPage, Catalog::kName);
  if (!table) return table.status();
  const ColumnLayout* id = table->column("Id");
  const ColumnLayout* parent = table->column("ParentId");
  const ColumnLayout* name = table->column("Name");
  const ColumnLayout* type = table->column("Type");
  const ColumnLayout* flags = table->column("Flags");
  const ColumnLayout* props = table->column("LvProp");
  if (!id || !parent || !name || !type)
    return Status::error(ErrorCode::Corrupt,
                         pages.file().name() + ": the catalog lacks its Id/ParentId/Name/Type columns");
  auto indexOf = [&](const ColumnLayout* c) { return static_cast<size_t>(c - table->columns.data()); };
  // Properties are long values, read as this transaction sees them.
  auto channel = pages.channel();
  if (!channel) return channel.status();
  internal::LongValue properties(**channel, "the catalog's properties");
  std::vector<CatalogEntry> out;
  Status inner;
  Status st = scanTable(pages, allocator, *table, [&](const RowLocation& loc, std::span<const uint8_t> bytes) {
    auto row = RowCodec::decode(pages.layout(), *table, bytes);
    if (!row) {
      inner = row.status();
      return false;
    }
    CatalogEntry e;
    e.location = loc;
    auto num = [&](const ColumnLayout* c) -> int64_t {
      if (!c) return 0;
      const RawField& f = (*row)[indexOf(c)];
      if (f.isNull) return 0;
      auto v = values.decode(*c, f.bytes);
      if (!v) return 0;
      if (auto p = std::get_if<int32_t>(&*v)) return *p;
      if (auto p = std::get_if<int16_t>(&*v)) return *p;
      return 0;
    };
    e.object.id = static_cast<int32_t>(num(id));
    e.object.parentId = static_cast<int32_t>(num(parent));
    e.object.type = static_cast<int16_t>(num(type));
    e.object.flags = static_cast<uint32_t>(num(flags));
    const RawField& n = (*row)[indexOf(name)];
    if (!n.isNull) {
      auto v = values.decode(*name, n.bytes);
      if (v) e.object.name = std::get<std::string>(*v);
    }
    if (props && !(*row)[indexOf(props)].isNull) {
      inner = properties.read(internal::ByteView((*row)[indexOf(props)].bytes), e.properties);
      if (!inner) return false;
    }
    out.push_back(std::move(e));
    return true;
  });
  if (!st.isOk()) return st;
  if (!inner.isOk()) return inner;
  return out;
}

}  // namespace mdb::write
