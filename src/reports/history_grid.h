// What one selection in a history window shows: the grid's cell texts, the totals and the scroll
// range. The window only copies these into its labels and scroll bar.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mdb/status.h"

namespace reports {

// Height of a grid row in twips (the template row's Height), the pitch of the rows.
inline constexpr int kRowPitch = 255;

// Range of the scroll bar in twips: the value is how far the rows are moved up.
struct ScrollRange {
  int minimum = 0;
  int maximum = 0;
  int singleStep = 0;
  int pageStep = 0;
  bool operator==(const ScrollRange&) const = default;
};

// 0 to the Top of the last row, in steps of one row, so that every row can be brought to the top.
// Computed in full width: the range is not cut at 16 bits, so employees with more than 129 rows
// keep a working scroll bar.
ScrollRange scrollRangeFor(int rowCount);

struct HistoryGrid {
  // Cell texts, one vector per grid row in the store's order, one text per column of the window
  // (in the order of its layout's columns).
  std::vector<std::vector<std::string>> rows;
  // The captions of the total labels, Label8_0 first.
  std::vector<std::string> totals;
  // Unset when there are no rows: the scroll bar then keeps what it had.
  std::optional<ScrollRange> scroll;
  // A step that failed and was skipped (the employee not in the roster, the query refused); the
  // grid is then empty. Ok when every step ran.
  mdb::Status skipped;
};

}  // namespace reports
