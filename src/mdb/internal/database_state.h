// What an open database shares with the tables it hands out: the page channel, the header facts,
// the Jet 3 text converter and the catalog. Tables hold it by shared pointer, so a Table stays
// usable after the Database object that opened it is gone.
#pragma once

#include <memory>
#include <vector>

#include "mdb/column.h"
#include "mdb/internal/database_header.h"
#include "mdb/internal/page_channel.h"
#include "mdb/internal/table_definition.h"
#include "mdb/internal/text_codec.h"
#include "mdb/table_entry.h"

namespace mdb::internal {

struct DatabaseState {
  std::unique_ptr<PageChannel> channel;
  DatabaseHeader header;
  std::shared_ptr<const CodePageText> jet3Text;  // null for Jet 4
  std::vector<TableEntry> tables;

  const JetFormat& format() const { return channel->format(); }
};

struct TableState {
  std::shared_ptr<DatabaseState> database;
  TableEntry entry;
  TableDefinition definition;
  std::vector<ColumnInfo> columnInfos;  // the definition's columns as callers see them
};

}  // namespace mdb::internal
