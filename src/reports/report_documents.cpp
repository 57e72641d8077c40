/*
 * Turns finished report figures into PrintedReport objects and computes no figure of its own
 * beyond the chart's scale. A caller fills a PrintHeading, usually through printHeadingNow, and
 * passes it with a grid, day list or period report to one of three builders. Each builder sets the
 * heading through headingLines, then adds its blocks in the order they are to appear. The day list
 * and period tables pass from the CSV table functions through fromTable, while the employee record
 * builds its table straight from the history layout and grid. The period chart is handed over as a
 * callback that paints later with paintPeriodChart.
 */
#include "reports/report_documents.h"

#include <QPainter>

#include <algorithm>

#include "reports/hijri_days.h"
#include "reports/history_layout.h"
#include "reports/lateness_history.h"
#include "reports/report_csv.h"

namespace reports {

namespace {

// The length is passed explicitly, so the conversion does not stop at a zero byte inside the text.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Unlike headingValue this cuts nothing, so it suits the short date and time texts rather than
// stored names of any length.
QString iso(const std::string& s) { return directed(qs(s)); }

// A stored value inside a heading line: room for any real name, and never so long that the words
// after it on the line ("الرقم: 102") fall off the page.
QString headingValue(const std::string& s) {
  constexpr qsizetype kMost = 80;
  // Cut before directed is applied, so the cut cannot remove part of what directed returns.
  return directed(cutWithMark(qs(s), kMost));
}

QStringList headingLines(const PrintHeading& h, const QString& subject) {
  QStringList lines;
  lines << QStringLiteral("المدرسة: %1").arg(headingValue(h.school.schoolName))
        << QStringLiteral("العام الدراسي: %1").arg(headingValue(h.school.academicYear));
  // The day list and the period report pass an empty subject, because their title already says
  // what they cover.
  if (!subject.isEmpty()) lines << subject;
  lines << QStringLiteral("تاريخ الطباعة: %1 هـ الموافق %2 م")
               .arg(iso(hijriText(h.printedHijri)), h.printedGregorian.toString(QStringLiteral("yyyy/M/d")));
  return lines;
}

// A CSV table's first line as headings and the rest as rows: the printed and the CSV forms come
// from one table, so they cannot say different things.
PrintedTable fromTable(const CsvTable& table, std::vector<double> widths, std::vector<bool> textColumns) {
  // The table must hold at least its heading line, since front() on an empty table is undefined.
  // Widths and text flags go by column position, so each list needs one entry per column, in the
  // table's order.
  PrintedTable printed;
  for (const std::string& h : table.front()) printed.headers << qs(h);
  for (size_t r = 1; r < table.size(); ++r) {
    QStringList row;
    for (const std::string& cell : table[r]) row << qs(cell);
    printed.rows.push_back(row);
  }
  printed.widths = std::move(widths);
  printed.textColumn = std::move(textColumns);
  return printed;
}

// Shared by the bars and the legend, so the key cannot drift from what it explains.
const QColor kLateColour(200, 110, 20);
const QColor kAbsentColour(0, 90, 140);

}  // namespace

PrintHeading printHeadingNow(SchoolHeading school) {
  PrintHeading heading;
  heading.school = std::move(school);
  heading.printedGregorian = QDate::currentDate();
  // When today's Hijri date cannot be had, printedHijri keeps its default value and the heading is
  // still returned.
  if (auto today = data::todayHijri()) heading.printedHijri = *today;
  return heading;
}

PrintedReport employeeRecordDocument(const PrintHeading& heading, data::RegisterKind kind, const std::string& name,
                                     const std::string& number, const HistoryGrid& grid) {
  const bool lateness = kind == data::RegisterKind::Lateness;
  const HistoryLayout& layout = historyLayout(kind);
  PrintedReport doc;
  // Both values go into one arg call, which fills the places in a single pass: a name that itself
  // contains "%2" is not taken for the number's place.
  doc.setHeading(lateness ? QStringLiteral("سجل تأخر موظف") : QStringLiteral("سجل غياب موظف"),
                 headingLines(heading, QStringLiteral("الموظف: %1    الرقم: %2").arg(headingValue(name), headingValue(number))));

  PrintedTable table;
  for (const HistoryColumn& c : layout.columns) table.headers << qs(c.headerCaption);
  // Shares of the table's width, one per column, adding up to 1; a column added to the layout
  // needs a new share and a new text flag here.
  table.widths = lateness ? std::vector<double>{0.07, 0.15, 0.25, 0.1, 0.43}
                          : std::vector<double>{0.08, 0.2, 0.12, 0.6};
  table.textColumn = lateness ? std::vector<bool>{false, false, true, false, true}
                              : std::vector<bool>{false, false, false, true};
  for (const auto& row : grid.rows) {
    QStringList cells;
    for (const std::string& cell : row) cells << qs(cell);
    table.rows.push_back(cells);
  }
  // An employee without records gets a sentence instead of a bare heading row; the totals and
  // signatures below are still printed.
  if (table.rows.empty()) doc.addParagraph(QStringLiteral("لا توجد سجلات لهذا الموظف."));
  else doc.addTable(std::move(table));

  QStringList totals;
  // Captions and values are paired by position, and the shorter list ends the line, so neither is
  // read past its end.
  for (size_t i = 0; i < layout.totals.size() && i < grid.totals.size(); ++i)
    totals << QStringLiteral("%1: %2").arg(qs(layout.totals[i].caption), iso(lateness::paperTime(grid.totals[i])));
  doc.addParagraph(totals.join(QStringLiteral("    ")), true);
  doc.addSignatures({QStringLiteral("توقيع الموظف"), QStringLiteral("توقيع مدير المدرسة")});
  return doc;
}

PrintedReport dayListDocument(const PrintHeading& heading, const DayList& list) {
  const bool lateness = list.kind == data::RegisterKind::Lateness;
  PrintedReport doc;
  std::optional<std::chrono::sys_days> civil = gregorianDay(list.date);
  QString day = qs(hijriText(list.date));
  // The weekday needs the Gregorian day; a date that does not convert is printed without one.
  if (civil) day = QStringLiteral("%1 %2").arg(qs(weekdayName(*civil)), day);
  doc.setHeading(
      lateness ? QStringLiteral("كشف المتأخرين ليوم %1").arg(day) : QStringLiteral("كشف الغائبين ليوم %1").arg(day),
      headingLines(heading, QString()));
  CsvTable rows = dayListTable(list);
  // Tested on the entries, not on rows, because rows holds the heading line even on an empty day.
  if (list.entries.empty()) {
    doc.addParagraph(QStringLiteral("لا يوجد أحد في الكشف لهذا اليوم."));
  } else {
    doc.addTable(lateness ? fromTable(rows, {0.08, 0.32, 0.2, 0.1, 0.3}, {false, true, true, false, true})
                          : fromTable(rows, {0.08, 0.4, 0.1, 0.42}, {false, true, false, true}));
  }
  if (lateness) {
    doc.addParagraph(
        QStringLiteral("عدد المتأخرين: %1    مجموع ساعات التأخير: %2").arg(list.entries.size()).arg(qs(list.totalTime)),
        true);
  } else {
    doc.addParagraph(QStringLiteral("الغياب بعذر: %1    الغياب بدون عذر: %2    المجموع الكلي: %3")
                         .arg(list.withExcuse)
                         .arg(list.withoutExcuse)
                         .arg(list.entries.size()),
                     true);
  }
  doc.addSignatures({QStringLiteral("المسؤول"), QStringLiteral("توقيع مدير المدرسة")});
  return doc;
}

void paintPeriodChart(QPainter& painter, const QRectF& area, const PeriodReport& report) {
  std::vector<const DayFigures*> days;
  // Figures without a date have no place on the time axis, so they are left out here. The pointers
  // refer into report.days, which must stay unchanged while painting.
  for (const DayFigures& d : report.days)
    if (d.date) days.push_back(&d);
  // One scale serves both kinds of bar. Starting at 1 keeps the divisions by it valid when nobody
  // was late or absent.
  int most = 1;
  for (const DayFigures* d : days) most = std::max({most, d->lateEmployees, d->absentEmployees});

  QFont font = reportFont(28);
  painter.setFont(font);
  const double legend = 60;
  const double axis = 70;  // the counts' column, on the right as Arabic readers start there
  const double labels = 60;
  // What remains after the legend above, the day labels below and the counts at the right: an area
  // 700 high leaves a plot 580 high.
  QRectF plot(area.left(), area.top() + legend, area.width() - axis, area.height() - legend - labels);

  // Legend.
  auto key = [&](double right, const QColor& colour, const QString& text) {
    painter.fillRect(QRectF(right - 40, area.top() + 10, 40, 30), colour);
    painter.setPen(Qt::black);
    // AlignAbsolute keeps the text against the swatch at its right; without it, right-to-left
    // direction would mirror AlignRight to the left.
    QTextOption option(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    option.setTextDirection(Qt::RightToLeft);
    painter.drawText(QRectF(right - 460, area.top(), 410, 50), text, option);
  };
  key(area.right(), kLateColour, QStringLiteral("عدد المتأخرين"));
  // One key spans 460 units from swatch to text end, so a shift of 500 leaves a gap of 40.
  key(area.right() - 500, kAbsentColour, QStringLiteral("عدد الغائبين"));

  // Grid lines and counts.
  int step = std::max(1, (most + 4) / 5);
  painter.setPen(QPen(QColor(190, 190, 190), 1));
  for (int v = 0; v <= most; v += step) {
    // Page y grows downwards, so heights are taken off the bottom: 6 out of 12 on a plot 580 high
    // lies 290 above the base line.
    double y = plot.bottom() - plot.height() * v / most;
    painter.setPen(QPen(QColor(200, 200, 200), 1));
    painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(plot.right() + 8, y - 20, axis - 8, 40), QString::number(v),
                     QTextOption(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter));
  }
  painter.setPen(QPen(Qt::black, 2));
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  painter.drawLine(plot.topRight(), plot.bottomRight());
  // The empty axes stay on the page; going on would divide the width by zero days.
  if (days.empty()) return;

  // Days run from right to left, the first day at the right.
  const bool spansYears = report.range.from.year != report.range.to.year;
  const double slot = plot.width() / static_cast<double>(days.size());
  // Two bars of 0.38 and a right margin of 0.1 fill 0.86 of the slot, and the rest separates the
  // days. The minimum of 1 keeps bars visible in a long range.
  const double bar = std::max(1.0, slot * 0.38);
  const double labelRoom = spansYears ? 160.0 : 90.0;  // what a label needs beside its bars
  // Labels are thinned so that neighbours do not overlap: 50 days on a width of 2000 give slots of
  // 40, and 90 / 40 rounded up labels every third day, or every fourth with the year shown.
  const int labelEvery = std::max(1, static_cast<int>(std::ceil(labelRoom / slot)));
  for (size_t i = 0; i < days.size(); ++i) {
    const double right = plot.right() - slot * static_cast<double>(i) - slot * 0.1;
    const double late = plot.height() * days[i]->lateEmployees / most;
    const double absent = plot.height() * days[i]->absentEmployees / most;
    painter.fillRect(QRectF(right - bar, plot.bottom() - late, bar, late), kLateColour);
    // The absence bar stands directly left of the lateness bar, each measured from the same base
    // line.
    painter.fillRect(QRectF(right - 2 * bar, plot.bottom() - absent, bar, absent), kAbsentColour);
    if (static_cast<int>(i) % labelEvery == 0) {
      painter.setPen(Qt::black);
      const data::HijriDate& d = *days[i]->date;
      // Month and day say which day it is, unless the range crosses a year: then 1/5 could be
      // either year's.
      const QString label = spansYears ? QStringLiteral("%1/%2/%3").arg(d.year).arg(d.month).arg(d.day)
                                       : QStringLiteral("%1/%2").arg(d.month).arg(d.day);
      // The box reaches half of labelRoom beyond the bars on both sides, which centres the label
      // under the pair even when the slot is narrower than the text.
      painter.drawText(QRectF(right - slot * 0.8 - labelRoom / 2, plot.bottom() + 5, slot * 0.8 + labelRoom, labels - 5),
                       label, QTextOption(Qt::AlignCenter));
    }
  }
}

PrintedReport periodDocument(const PrintHeading& heading, const PeriodReport& report) {
  PrintedReport doc;
  doc.setHeading(QStringLiteral("تقرير التأخر والغياب للفترة من %1 إلى %2")
                     .arg(qs(hijriText(report.range.from)), qs(hijriText(report.range.to))),
                 headingLines(heading, QString()));
  // The report is captured by copy, so the callback stays valid after the caller's report is gone.
  doc.addChart(700, [report](QPainter& painter, const QRectF& area) { paintPeriodChart(painter, area, report); });

  PrintedTable employees = fromTable(periodEmployeesTable(report), {0.08, 0.32, 0.12, 0.12, 0.12, 0.12, 0.12},
                                     {false, true, false, false, false, false, false});
  // Sets off the school's totals, which periodEmployeesTable puts on its last line.
  employees.emphasisedRows = 1;
  doc.addTable(std::move(employees));

  // The chart leaves undated rows out, so this note tells the reader how many there are and which
  // line of the days' table counts them. One incomplete row of either kind is enough to print both
  // counts.
  if (report.incompleteLatenessRows + report.incompleteAbsenceRows > 0) {
    doc.addParagraph(QStringLiteral("منها %1 تأخر و%2 غياب تواريخها غير مكتملة، محسوبة في سطر \"%3\".")
                         .arg(report.incompleteLatenessRows)
                         .arg(report.incompleteAbsenceRows)
                         .arg(qs(kIncompleteDate)));
  }
  doc.addTable(fromTable(periodDaysTable(report), {0.22, 0.18, 0.22, 0.19, 0.19}, {false, false, false, false, false}));
  if (report.stoppedAfter) {
    doc.addParagraph(QStringLiteral("الأيام بعد %1 لم تأتِ بعد، فليست في الجدول ولا في الرسم.")
                         .arg(iso(hijriText(*report.stoppedAfter))));
  }
  return doc;
}

}  // namespace reports
