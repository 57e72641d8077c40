/*
 * Prints what the engine already knows about a file and its tables, without reading a row. The
 * database facts come first, and each table then gets a heading, one line per column and one per
 * index. Flags are printed only when set, so a plain column or index has a short line.
 */
#include "schema_printer.h"

#include "mdb/jet_version.h"

namespace mdbtool {

void printDatabaseFacts(std::ostream& out, const mdb::Database& db) {
  out << "file: " << db.fileName() << "\n";
  out << "format: " << (db.isJet4() ? "Jet 4 (Access 2000-2003)" : "Jet 3 (Access 95/97)") << ", page size "
      << db.pageSize() << ", " << db.pageCount() << " pages\n";
  out << "code page: " << db.codePage() << "\n";
  out << "sort order: " << db.sortOrder();
  // int() makes the stream print a number even if the field is a character-sized integer.
  if (db.isJet4()) out << " version " << int(db.sortVersion());
  out << "\n";
}

void printTableSchema(std::ostream& out, const mdb::Database& db, const mdb::Table& table) {
  out << "table " << table.name() << (table.isSystem() ? " (system)" : "") << ": definition page "
      << table.definitionPage() << ", " << table.storedRowCount() << " rows\n";
  for (const auto& c : table.columns()) {
    out << "  column " << c.name << ": " << mdb::columnTypeName(c.type);
    // This is the limit in characters, which depends on the file format; the length printed
    // further on is in bytes.
    if (c.type == mdb::ColumnType::Text) out << "(" << c.maxCharacters(db.isJet4()) << ")";
    if (c.type == mdb::ColumnType::Numeric) out << "(" << int(c.precision) << "," << int(c.scale) << ")";
    out << ", " << c.length << " bytes, " << (c.fixedLength ? "fixed" : "variable") << ", number " << c.number;
    if (c.autoNumber) out << ", autonumber";
    if (c.autoGuid) out << ", autonumber GUID";
    if (c.hyperlink) out << ", hyperlink";
    if (c.compressedUnicode) out << ", compressed unicode";
    if (c.type == mdb::ColumnType::Text || c.type == mdb::ColumnType::Memo) {
      out << ", sort order " << c.sortOrder;
      // Jet 4 text columns are described by a sort version, Jet 3 ones by a code page, so only the
      // one that fits the format is shown.
      if (db.isJet4()) out << " version " << int(c.sortVersion);
      else out << ", code page " << c.codePage;
    }
    out << "\n";
  }
  for (const auto& idx : table.indexes()) {
    out << "  index " << idx.name << " (";
    // Ascending is left unmarked: an index on A and then B descending prints as (A, B desc).
    for (size_t i = 0; i < idx.columns.size(); ++i)
      out << (i ? ", " : "") << idx.columns[i].column << (idx.columns[i].ascending ? "" : " desc");
    out << ")";
    if (idx.primaryKey) out << ", primary key";
    if (idx.foreignKey) out << ", relationship";
    if (idx.unique) out << ", unique";
    if (idx.ignoreNulls) out << ", ignore nulls";
    if (idx.required) out << ", required";
    out << ", root page " << idx.rootPage << "\n";
  }
}

}  // namespace mdbtool
