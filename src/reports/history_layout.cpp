/*
 * Builds the fixed geometry and captions of the two history windows, once each, and hands out the
 * one that matches the register. Cell positions are relative to the grid, while all other
 * rectangles are relative to the window. The window matches columns and totals to its data by
 * index, so their order here has to agree with the order in which the grid is filled.
 */
#include "reports/history_layout.h"

namespace reports {

namespace {

HistoryLayout latenessLayout() {
  HistoryLayout l;
  l.windowName = "Form4";
  l.caption = "عرض تأخير موظف";
  l.clientWidth = 11460;
  l.clientHeight = 5370;
  l.list = {8400, 600, 2895, 4155};
  l.listHeading = {8400, 120, 2910, 435};
  l.grid = {120, 600, 7935, 4095};
  l.scrollBar = {8040, 600, 255, 4095};
  l.headerTop = 240;
  l.headerHeight = 315;
  // Each header starts at its cell's left plus the grid's own left of 120 and is 15 twips wider:
  // the first is 7320 + 120 = 7440 and 495 + 15 = 510. Moving a cell or the grid means moving the
  // header as well.
  l.columns = {
      {"Label2", 7320, 495, CellAlignment::Centred, "Label1_2", "م", 7440, 510},
      {"Label3", 6000, 1335, CellAlignment::Centred, "Label1_3", "التاريخ", 6120, 1350},
      {"Label4", 3840, 2175, CellAlignment::Right, "Label1_4", "النوع", 3960, 2190},
      {"Label5", 2760, 1095, CellAlignment::Centred, "Label1_5", "المدة", 2880, 1110},
      {"Label6", 0, 2775, CellAlignment::Right, "Label1_6", "السبب", 120, 2790},
  };
  l.totals = {
      {"Label1_0", "مجموع ساعات التأخير", {4440, 4800, 2790, 315}, "Label8_0", {3360, 4800, 975, 315}},
  };
  return l;
}

HistoryLayout absenceLayout() {
  HistoryLayout l;
  l.windowName = "Form6";
  l.caption = "عرض غياب موظف";
  l.clientWidth = 9975;
  l.clientHeight = 5565;
  l.list = {6840, 600, 2895, 4155};
  l.listHeading = {6840, 120, 2910, 435};
  l.grid = {120, 600, 6375, 4095};
  l.scrollBar = {6480, 600, 255, 4095};
  l.headerTop = 240;
  l.headerHeight = 315;
  // One column fewer than for lateness, so a row for this window holds four texts.
  l.columns = {
      {"Label2", 5760, 495, CellAlignment::Centred, "Label1_2", "م", 5880, 510},
      {"Label3", 4200, 1575, CellAlignment::Centred, "Label1_3", "التاريخ", 4320, 1590},
      {"Label4", 2760, 1455, CellAlignment::Centred, "Label1_4", "بعذر", 2880, 1470},
      {"Label6", 0, 2775, CellAlignment::Centred, "Label1_6", "السبب", 120, 2790},
  };
  l.totals = {
      {"Label1_0", "مجموع الغياب بعذر", {7920, 5040, 1830, 315}, "Label8_0", {6840, 5040, 975, 315}},
      {"Label1_1", "مجموع الغياب بدون عذر", {4560, 5040, 2190, 315}, "Label8_1", {3480, 5040, 975, 315}},
      {"Label1_5", "المجموع الكلي", {1440, 5040, 1830, 315}, "Label8_2", {360, 5040, 975, 315}},
  };
  return l;
}

}  // namespace

// Both layouts are built on the first call and live until the program ends, so the reference stays
// valid. Any kind other than Lateness gets the absence layout.
const HistoryLayout& historyLayout(data::RegisterKind kind) {
  static const HistoryLayout lateness = latenessLayout();
  static const HistoryLayout absence = absenceLayout();
  return kind == data::RegisterKind::Lateness ? lateness : absence;
}

}  // namespace reports
