// The period report: for a school and a range of Hijri dates, what each employee's lateness and
// absence add up to, the school's totals, and how many employees were late and absent on each
// school day. Plain logic over a data::Store; the printed and CSV forms are built from it.
//
// Each register table is read once, filtered to the roster's employees, so the report of a whole
// year on a large school costs two passes over the file, not one query per employee or per day.
//
// A row's date is three numbers typed by an operator. A row whose parts make a real day counts on
// that day when the day lies in the range. A row with a part missing (0 or null) or impossible
// (month 13, day 31 of a month of 30 days) cannot be placed on a day; it is counted once, under
// kIncompleteDate, when the parts it does have allow a day in the range (year 1448 with no month
// belongs to a report of 1448/6; a row with no date parts at all belongs to every report). Such a
// row is never dropped and never counted twice.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/hijri_date.h"
#include "data/store.h"

namespace reports {

inline constexpr const char* kIncompleteDate = "تاريخ غير مكتمل";

struct HijriRange {
  data::HijriDate from;
  data::HijriDate to;
};

// Both ends real days, from not after to; otherwise an InvalidArgument error in Arabic.
mdb::Status checkRange(const HijriRange& range);

// The current Hijri month of a day: its first day to its last.
mdb::Result<HijriRange> monthRange(const data::HijriDate& day);

struct EmployeeFigures {
  std::string number;
  std::string name;
  int latenessRows = 0;
  int latenessMinutes = 0;
  int absencesWithExcuse = 0;     // othr 1, "نعم"
  int absencesWithoutExcuse = 0;  // othr 2, "لا"
  int absences = 0;               // every absence row, whatever its excuse
  bool operator==(const EmployeeFigures&) const = default;
};

// The total lateness as paper and CSV write it: "h:mm" ("1:05").
std::string latenessTime(const EmployeeFigures& figures);

struct DayFigures {
  std::optional<data::HijriDate> date;  // unset on the line of incomplete dates
  std::string label;                    // "1448/6/1", or kIncompleteDate
  std::string weekday;                  // Arabic weekday name; empty on the incomplete line
  std::string gregorian;                // "2026-11-12"; empty on the incomplete line
  int lateEmployees = 0;                // employees with at least one lateness row that day
  int absentEmployees = 0;              // employees with at least one absence row that day
};

struct PeriodReport {
  HijriRange range;
  std::vector<EmployeeFigures> employees;  // the roster in Arabic order, namesakes each on a line
  EmployeeFigures school;                  // the sums of every employee's figures
  // Every school day (Sunday to Thursday) of the range in order, with any weekend day on which
  // rows were recorded in its place; then the incomplete line when such rows were counted.
  std::vector<DayFigures> days;
  int incompleteLatenessRows = 0;
  int incompleteAbsenceRows = 0;
  // The report was made on this day and the range runs past it: its school days still to come
  // (with nothing recorded on them) are left out rather than shown as days nobody was late.
  std::optional<data::HijriDate> stoppedAfter;
};

// Called between the steps with the share done (0..100); returning false stops the report, which
// then fails with kCancelledMessage.
using ReportProgress = std::function<bool(int percent)>;
inline constexpr const char* kCancelledMessage = "أُلغي إعداد التقرير";

// `today`, when given, ends the days listed (see PeriodReport::stoppedAfter).
mdb::Result<PeriodReport> buildPeriodReport(data::Store& school, const HijriRange& range,
                                            const ReportProgress& progress = {},
                                            std::optional<data::HijriDate> today = std::nullopt);

}  // namespace reports
