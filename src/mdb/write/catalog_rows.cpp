#include "mdb/write/catalog_rows.h"

#include "mdb/internal/long_value.h"
#include "mdb/write/table_scan.h"
#include "mdb/write/transaction_view.h"

namespace mdb::write {

Result<std::vector<CatalogEntry>> readCatalog(PageTransaction& pages, PageAllocator& allocator,
                                              const ValueCodec& values) {
  auto table = readTableDefinition(pages, values.jet3Text(), Catalog::kPage, Catalog::kName);
  if (!table) return table.status();
  // The columns the catalog's rules read, in their order, and the properties only the writer needs.
  std::vector<const ColumnLayout*> wanted;
  for (const std::string& name : Catalog::columns()) wanted.push_back(table->column(name));
  const ColumnLayout* props = table->column("LvProp");
  if (!wanted[0] || !wanted[1] || !wanted[2] || !wanted[3])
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
    // A cell that is null or does not decode reads as null, which the catalog's rules take as
    // no id, no type or no name: such a row lists no table, so the writer leaves it alone.
    Row cells;
    for (const ColumnLayout* c : wanted) {
      Value v;
      if (c && !(*row)[indexOf(c)].isNull)
        if (auto decoded = values.decode(*c, (*row)[indexOf(c)].bytes)) v = std::move(*decoded);
      cells.values.push_back(std::move(v));
    }
    e.object = Catalog::objectOf(cells);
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
