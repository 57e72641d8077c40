// A small CSV reader for comparing exports: quoted fields may hold commas, quotes and newlines.
#pragma once

#include <string>
#include <vector>

namespace mdbtooltest {

struct CsvField {
  std::string text;
  bool quoted = false;  // an unquoted empty field is NULL in both exports
};
using CsvRow = std::vector<CsvField>;

std::vector<CsvRow> parseCsv(const std::string& text);

}  // namespace mdbtooltest
