// The designed layout as the windows read it.
#include "reports/history_layout.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace reports {
namespace {

// Every designed size is a whole number of pixels, so nothing is rounded when placed; and every
// control named once, so tests and the registers can find it by name.
TEST(HistoryLayout, WholePixelsAndUniqueNames) {
  for (data::RegisterKind kind : {data::RegisterKind::Lateness, data::RegisterKind::Absence}) {
    const HistoryLayout& l = historyLayout(kind);
    SCOPED_TRACE(l.windowName);
    std::vector<int> twips = {l.clientWidth, l.clientHeight, l.headerTop, l.headerHeight};
    std::vector<std::string> names = {"List1", "Label1_8", "Picture1", "VScroll1"};
    for (const TwipRect& r : {l.list, l.listHeading, l.grid, l.scrollBar})
      twips.insert(twips.end(), {r.left, r.top, r.width, r.height});
    for (const HistoryColumn& c : l.columns) {
      twips.insert(twips.end(), {c.cellLeft, c.cellWidth, c.headerLeft, c.headerWidth});
      names.insert(names.end(), {c.cellName, c.headerName});
    }
    for (const HistoryTotal& t : l.totals) {
      for (const TwipRect& r : {t.captionRect, t.valueRect})
        twips.insert(twips.end(), {r.left, r.top, r.width, r.height});
      names.insert(names.end(), {t.captionName, t.valueName});
    }
    for (int t : twips) EXPECT_EQ(t % kTwipsPerPixel, 0) << t;
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  }
}

// Every cell lies inside the grid area and every control inside the client area.
TEST(HistoryLayout, EverythingInsideItsContainer) {
  for (data::RegisterKind kind : {data::RegisterKind::Lateness, data::RegisterKind::Absence}) {
    const HistoryLayout& l = historyLayout(kind);
    SCOPED_TRACE(l.windowName);
    for (const HistoryColumn& c : l.columns) EXPECT_LE(c.cellLeft + c.cellWidth, l.grid.width) << c.cellName;
    auto inside = [&](const TwipRect& r) {
      return r.left >= 0 && r.top >= 0 && r.left + r.width <= l.clientWidth && r.top + r.height <= l.clientHeight;
    };
    for (const TwipRect& r : {l.list, l.listHeading, l.grid, l.scrollBar}) EXPECT_TRUE(inside(r));
    for (const HistoryTotal& t : l.totals) {
      EXPECT_TRUE(inside(t.captionRect)) << t.captionName;
      EXPECT_TRUE(inside(t.valueRect)) << t.valueName;
    }
  }
}

}  // namespace
}  // namespace reports
