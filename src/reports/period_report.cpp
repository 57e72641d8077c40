#include "reports/period_report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <unordered_map>

#include "data/duration.h"
#include "data/register_kind.h"
#include "data/school_tables.h"
#include "data/text_rules.h"
#include "data/value_conversion.h"
#include "reports/absence_history.h"
#include "reports/hijri_days.h"
#include "reports/history_cells.h"
#include "reports/lateness_history.h"
#include "reports/school_roster.h"

namespace reports {

namespace t = data::tables;
using std::chrono::days;
using std::chrono::sys_days;

namespace {

mdb::Status cancelled() { return mdb::Status::error(mdb::ErrorCode::Refused, kCancelledMessage); }

// A date part as a whole number; 0 for null, empty, fractional or non-numeric values, which all
// mean the part is missing.
int datePart(const mdb::Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  std::optional<double> number = text ? data::numberInText(*text) : data::numericValue(value);
  if (!number || *number != std::floor(*number) || *number < 1 || *number > 100000) return 0;
  return static_cast<int>(*number);
}

int dayKey(const data::HijriDate& d) { return d.year * 10000 + d.month * 100 + d.day; }

struct RowDate {
  std::optional<size_t> day;  // index of a real day of the range
  bool mayLieIn = false;      // incomplete, yet its known parts allow a day of the range
};

// Where a row's date parts put it relative to the range, without asking the calendar per row
// (the calendar is slow, and a large school has 200,000 rows): the range's real days are
// indexed once; days 1 to 29 exist in every month, so only a day 30 of the range's first or last
// month needs the calendar, once per month. An impossible month counts as missing; an impossible day leaves the
// year and month to decide.
class RowPlacer {
 public:
  RowPlacer(const HijriRange& range, const std::unordered_map<int, size_t>& days) : range_(range), days_(days) {}

  RowDate place(int year, int month, int day) {
    RowDate placed;
    // Parts no date has count as missing. A day past 30 must not reach the key below, where day
    // 101 of the sixth month would add up to the first of the seventh.
    if (month > 12) month = 0;
    if (day > 30) day = 0;
    if (year && month && day) {
      data::HijriDate date{day, month, year};
      auto found = days_.find(dayKey(date));
      if (found != days_.end()) {
        placed.day = found->second;
        return placed;
      }
      // A month that shares no day with the range keeps the row out, whether its day is real
      // or not; only the range's first and last months are left to look at.
      if (compareHijri({1, month, year}, range_.to) > 0 || compareHijri({30, month, year}, range_.from) < 0)
        return placed;
      const bool inside = compareHijri(date, range_.from) >= 0 && compareHijri(date, range_.to) <= 0;
      const bool real = !inside && (day <= 29 || (day == 30 && length(year, month) == 30));
      if (real) return placed;  // a real day outside the range
      day = 0;
    }
    if (!year) {
      placed.mayLieIn = true;
      return placed;
    }
    // The earliest and latest day the known parts allow; 30 stands above every real day.
    data::HijriDate first{1, month ? month : 1, year};
    data::HijriDate last{30, month ? month : 12, year};
    placed.mayLieIn = compareHijri(first, range_.to) <= 0 && compareHijri(last, range_.from) >= 0;
    return placed;
  }

 private:
  int length(int year, int month) {
    auto [it, fresh] = lengths_.emplace(year * 100 + month, 0);
    if (fresh) it->second = monthLength(year, month);
    return it->second;
  }

  const HijriRange& range_;
  const std::unordered_map<int, size_t>& days_;
  std::unordered_map<int, int> lengths_;
};

std::string gregorianText(sys_days day) {
  std::chrono::year_month_day ymd{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), unsigned(ymd.month()),
                unsigned(ymd.day()));
  return text;
}

// Every day of the range, with its Hijri date; the Hijri date is carried forward a day at a time
// and set again from the calendar at each month's end, where only the calendar knows the length.
struct RangeDay {
  sys_days civil;
  data::HijriDate hijri;
};

mdb::Result<std::vector<RangeDay>> rangeDays(const HijriRange& range) {
  std::vector<RangeDay> out;
  auto first = gregorianDay(range.from);
  auto last = gregorianDay(range.to);
  if (!first || !last) return mdb::Status::error(mdb::ErrorCode::InvalidArgument, "تاريخ غير صحيح");
  data::HijriDate hijri = range.from;
  for (sys_days d = *first; d <= *last; d += days{1}) {
    if (d != *first) {
      if (hijri.day < 29) {
        ++hijri.day;
      } else {
        auto exact = hijriOf(d);
        if (!exact) return exact.status();
        hijri = *exact;
      }
    }
    out.push_back({d, hijri});
  }
  return out;
}

}  // namespace

mdb::Status checkRange(const HijriRange& range) {
  for (const data::HijriDate* end : {&range.from, &range.to}) {
    if (!gregorianDay(*end))
      return mdb::Status::error(mdb::ErrorCode::InvalidArgument, "تاريخ هجري غير صحيح: " + hijriText(*end));
  }
  if (compareHijri(range.from, range.to) > 0)
    return mdb::Status::error(mdb::ErrorCode::InvalidArgument,
                              "بداية الفترة " + hijriText(range.from) + " بعد نهايتها " + hijriText(range.to));
  return mdb::Status::ok();
}

mdb::Result<HijriRange> monthRange(const data::HijriDate& day) {
  int length = monthLength(day.year, day.month);
  if (length == 0) return mdb::Status::error(mdb::ErrorCode::InvalidArgument, "تاريخ هجري غير صحيح: " + hijriText(day));
  return HijriRange{{1, day.month, day.year}, {length, day.month, day.year}};
}

std::string latenessTime(const EmployeeFigures& figures) {
  // The history window's own total (one duration cell holding all the minutes), as paper writes it.
  std::vector<std::string> cell(lateness::ColumnCount);
  cell[lateness::Minutes] = std::to_string(figures.latenessMinutes);
  return lateness::paperTime(lateness::totalTime({cell}));
}

mdb::Result<PeriodReport> buildPeriodReport(data::Store& school, const HijriRange& range,
                                            const ReportProgress& progress, std::optional<data::HijriDate> today) {
  MDB_TRY(checkRange(range));
  auto step = [&](int percent) { return !progress || progress(percent); };

  PeriodReport report;
  report.range = range;
  auto roster = arabicRoster(school);
  if (!roster) return roster.status();
  std::unordered_map<std::string, size_t> byNumber;
  data::AnyOf rosterNumbers{t::kEmployeeNumber, {}};
  for (const RosterEntry& e : *roster) {
    report.employees.push_back({e.number, e.name});
    // Rows name an employee by number; a number listed twice belongs to its first line.
    if (byNumber.emplace(e.number, report.employees.size() - 1).second) rosterNumbers.values.emplace_back(e.number);
  }
  if (!step(10)) return cancelled();

  auto calendar = rangeDays(range);
  if (!calendar) return calendar.status();
  std::unordered_map<int, size_t> dayIndex;
  std::vector<DayFigures> allDays;
  std::vector<bool> schoolDay;
  for (const RangeDay& d : *calendar) {
    dayIndex.emplace(dayKey(d.hijri), allDays.size());
    allDays.push_back({d.hijri, hijriText(d.hijri), weekdayName(d.civil), gregorianText(d.civil)});
    schoolDay.push_back(isSchoolDay(d.civil));
  }
  std::vector<bool> dayHasRows(allDays.size(), false);
  if (!step(20)) return cancelled();

  // (day, employee) pairs, made unique afterwards: an employee late twice in a day is one late
  // employee. The incomplete line is day allDays.size().
  const size_t incompleteDay = allDays.size();
  std::vector<std::pair<size_t, size_t>> lateOn, absentOn;
  RowPlacer placer(range, dayIndex);

  auto readTable = [&](data::RegisterKind kind, const std::vector<std::string>& extra, auto&& count) -> mdb::Status {
    const data::RegisterTraits& traits = data::traitsOf(kind);
    data::Query query;
    query.table = traits.table;
    query.columns = {t::kEmployeeNumber, traits.yearField, traits.monthField, traits.dayField};
    query.columns.insert(query.columns.end(), extra.begin(), extra.end());
    query.whereAnyOf = {rosterNumbers};
    auto rows = school.select(query);
    if (!rows) return rows.status();
    const int numberAt = rows->column(t::kEmployeeNumber);
    const int yearAt = rows->column(traits.yearField);
    const int monthAt = rows->column(traits.monthField);
    const int dayAt = rows->column(traits.dayField);
    for (size_t r = 0; r < rows->rows.size(); ++r) {
      const auto& values = rows->rows[r].values;
      auto who = byNumber.find(data::valueText(values[static_cast<size_t>(numberAt)]));
      if (who == byNumber.end()) continue;
      RowDate placed = placer.place(datePart(values[static_cast<size_t>(yearAt)]),
                                    datePart(values[static_cast<size_t>(monthAt)]),
                                    datePart(values[static_cast<size_t>(dayAt)]));
      size_t day;
      if (placed.day) {
        day = *placed.day;
        dayHasRows[day] = true;
      } else if (placed.mayLieIn) {
        day = incompleteDay;
      } else {
        continue;
      }
      count(*rows, r, who->second, day);
    }
    return mdb::Status::ok();
  };

  MDB_TRY(readTable(data::RegisterKind::Lateness, {t::kDuration},
                    [&](const data::RowSet& rows, size_t r, size_t employee, size_t day) {
                      EmployeeFigures& e = report.employees[employee];
                      ++e.latenessRows;
                      // An unreadable duration adds nothing, as an empty duration cell adds
                      // nothing to the history window's total.
                      e.latenessMinutes += data::minutesOfDay(rows.at(r, t::kDuration)).value_or(0);
                      lateOn.emplace_back(day, employee);
                      if (day == incompleteDay) ++report.incompleteLatenessRows;
                    }));
  if (!step(55)) return cancelled();

  const data::RegisterTraits& absence = data::traitsOf(data::RegisterKind::Absence);
  MDB_TRY(readTable(data::RegisterKind::Absence, {absence.choiceField},
                    [&](const data::RowSet& rows, size_t r, size_t employee, size_t day) {
                      EmployeeFigures& e = report.employees[employee];
                      // The history window's own excuse cell decides, so both count alike.
                      std::string excuse = choiceCell(rows, r, absence.choiceField, absence.choices[0],
                                                      absence.choices[1]);
                      if (excuse == absence::kWithExcuse) ++e.absencesWithExcuse;
                      if (excuse == absence::kWithoutExcuse) ++e.absencesWithoutExcuse;
                      ++e.absences;
                      absentOn.emplace_back(day, employee);
                      if (day == incompleteDay) ++report.incompleteAbsenceRows;
                    }));
  if (!step(90)) return cancelled();

  DayFigures incomplete{std::nullopt, kIncompleteDate, "", ""};
  auto tally = [&](std::vector<std::pair<size_t, size_t>>& pairs, int DayFigures::*field) {
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const auto& [day, employee] : pairs) {
      if (day == incompleteDay) ++(incomplete.*field);
      else ++(allDays[day].*field);
    }
  };
  tally(lateOn, &DayFigures::lateEmployees);
  tally(absentOn, &DayFigures::absentEmployees);

  for (size_t d = 0; d < allDays.size(); ++d) {
    // A day still to come has nobody late yet; shown, it would read as a day nobody was late.
    // A row typed for such a day is shown on it.
    if (today && compareHijri(*allDays[d].date, *today) > 0 && !dayHasRows[d]) {
      report.stoppedAfter = today;
      continue;
    }
    if (schoolDay[d] || dayHasRows[d]) report.days.push_back(std::move(allDays[d]));
  }
  if (report.incompleteLatenessRows > 0 || report.incompleteAbsenceRows > 0)
    report.days.push_back(std::move(incomplete));

  for (const EmployeeFigures& e : report.employees) {
    report.school.latenessRows += e.latenessRows;
    report.school.latenessMinutes += e.latenessMinutes;
    report.school.absencesWithExcuse += e.absencesWithExcuse;
    report.school.absencesWithoutExcuse += e.absencesWithoutExcuse;
    report.school.absences += e.absences;
  }
  if (!step(100)) return cancelled();
  return report;
}

}  // namespace reports
