// Where every control of the two history windows stands, in twips, as the windows were designed.
//
// Kept free of widgets so the windows and the tests read one table: the window places each control
// from it, and a test checks each placed control against it.
#pragma once

#include <string>
#include <vector>

#include "data/register_kind.h"
#include "widgets/twips.h"

namespace reports {

using widgets::fromTwips;
using widgets::kTwipsPerPixel;

struct TwipRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

enum class CellAlignment { Centred, Right };

// One grid column: its cell array (member 0 is the template row at Top 0) and the header above it.
struct HistoryColumn {
  std::string cellName;  // designer name of the cell array: Label2, Label3 ...
  int cellLeft = 0;      // relative to Picture1
  int cellWidth = 0;
  CellAlignment alignment = CellAlignment::Centred;
  std::string headerName;  // Label1_2 ...
  std::string headerCaption;
  int headerLeft = 0;
  int headerWidth = 0;
};

// A caption label under the grid and the label beside it that holds a total.
struct HistoryTotal {
  std::string captionName;  // Label1_0 ...
  std::string caption;
  TwipRect captionRect;
  std::string valueName;  // Label8_0 ...
  TwipRect valueRect;
};

struct HistoryLayout {
  std::string windowName;  // Form4 or Form6
  std::string caption;
  int clientWidth = 0;
  int clientHeight = 0;
  TwipRect list;         // List1
  TwipRect listHeading;  // Label1_8
  TwipRect grid;         // Picture1
  TwipRect scrollBar;    // VScroll1
  int headerTop = 0;
  int headerHeight = 0;
  std::vector<HistoryColumn> columns;  // in fill order, Label2 first
  std::vector<HistoryTotal> totals;    // Label8_0 first
};

inline constexpr const char* kListHeadingCaption = "اسم الموظف";

// The designed layout of Form4 (lateness) or Form6 (absence).
const HistoryLayout& historyLayout(data::RegisterKind kind);

}  // namespace reports
