// The three printed documents: an employee's record, the day's list and the period report, built
// from the report logic's results. The same builders serve the windows and register-report.
#pragma once

#include <string>

#include <QDate>

#include "data/hijri_date.h"
#include "data/register_kind.h"
#include "reports/day_list.h"
#include "reports/history_grid.h"
#include "reports/period_report.h"
#include "reports/printed_report.h"
#include "reports/school_roster.h"

namespace reports {

// What every document says of where and when it was printed.
struct PrintHeading {
  SchoolHeading school;
  data::HijriDate printedHijri;
  QDate printedGregorian;
};

// Today's date as the heading prints it (the machine's clock, the official Hijri reckoning).
PrintHeading printHeadingNow(SchoolHeading school);

// The history window's rows and totals of one employee, with lines for the employee's and the
// head's signatures.
PrintedReport employeeRecordDocument(const PrintHeading& heading, data::RegisterKind kind, const std::string& name,
                                     const std::string& number, const HistoryGrid& grid);

// The register's recorded list for one date.
PrintedReport dayListDocument(const PrintHeading& heading, const DayList& list);

// The bar chart of late and absent employees per school day, then the employees' table with the
// school's totals, then the days' table.
PrintedReport periodDocument(const PrintHeading& heading, const PeriodReport& report);

// The chart alone, as the period document draws it into `area` (page units).
void paintPeriodChart(QPainter& painter, const QRectF& area, const PeriodReport& report);

}  // namespace reports
