// Cell rules both history windows share.
#pragma once

#include <string>

#include "data/store.h"

namespace reports {

// The field's text, or the empty text when it has none: a cell whose field cannot be turned into
// text stays empty.
std::string cellText(const data::RowSet& rows, size_t r, const std::string& field);

// "year/month/day" from the three date fields; a field with no text contributes the empty text
// and both slashes stay.
std::string dateCell(const data::RowSet& rows, size_t r, const char* yearField, const char* monthField,
                     const char* dayField);

// The text for a code field (alnow, othr) whose value is 1 or 2; any other value, or none, gives
// the empty text.
std::string choiceCell(const data::RowSet& rows, size_t r, const char* field, const char* first, const char* second);

}  // namespace reports
