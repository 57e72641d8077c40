/*
 * Turns the fields of one stored row into grid text, with dateCell joining three cellText results
 * and choiceCell picking between two captions by a numeric code.
 */
#include "reports/history_cells.h"

#include <optional>

#include "data/text_rules.h"
#include "data/value_conversion.h"

namespace reports {

std::string cellText(const data::RowSet& rows, size_t r, const std::string& field) {
  return data::valueText(rows.at(r, field));
}

std::string dateCell(const data::RowSet& rows, size_t r, const char* yearField, const char* monthField,
                     const char* dayField) {
  return cellText(rows, r, yearField) + "/" + cellText(rows, r, monthField) + "/" + cellText(rows, r, dayField);
}

std::string choiceCell(const data::RowSet& rows, size_t r, const char* field, const char* first, const char* second) {
  const mdb::Value& stored = rows.at(r, field);
  const auto* text = std::get_if<std::string>(&stored);
  // A code may be stored as text or as a number, and both must choose the same caption. An unset
  // code equals neither 1 nor 2, so it ends as the empty text.
  std::optional<double> code = text ? data::numberInText(*text) : data::numericValue(stored);
  if (code == 1.0) return first;
  if (code == 2.0) return second;
  return std::string();
}

}  // namespace reports
