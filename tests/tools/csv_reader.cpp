/*
 * Splits CSV text into rows in one pass: a comma closes the pending field, and a line end closes
 * the field and its row.
 */
#include "csv_reader.h"

namespace mdbtooltest {

std::vector<CsvRow> parseCsv(const std::string& s) {
  std::vector<CsvRow> rows;
  CsvRow row;
  CsvField field;
  size_t i = 0;
  bool fieldStarted = false;
  while (i < s.size()) {
    char c = s[i];
    // A quote opens quoting only at a field's start; later ones are plain text.
    if (c == '"' && !fieldStarted) {
      field.quoted = true;
      fieldStarted = true;
      ++i;
      while (i < s.size()) {
        if (s[i] == '"') {
          // A doubled quote is one literal quote: "a""b" gives a"b.
          if (i + 1 < s.size() && s[i + 1] == '"') {
            field.text.push_back('"');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field.text.push_back(s[i++]);
      }
      continue;
    }
    if (c == ',') {
      row.push_back(std::move(field));
      field = CsvField();
      fieldStarted = false;
      ++i;
      continue;
    }
    if (c == '\n' || c == '\r') {
      row.push_back(std::move(field));
      rows.push_back(std::move(row));
      row.clear();
      field = CsvField();
      fieldStarted = false;
      i += (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    field.text.push_back(c);
    fieldStarted = true;
    ++i;
  }
  // Keeps a last row that lacks a line end; "a," still yields two fields.
  if (fieldStarted || !row.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace mdbtooltest
