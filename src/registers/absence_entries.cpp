#include "registers/absence_entries.h"

#include <cmath>

#include "data/register_kind.h"
#include "data/school_tables.h"
#include "data/text_rules.h"
#include "data/value_conversion.h"
#include "registers/click_transaction.h"
#include "registers/entry_rules.h"
#include "registers/register_queries.h"

namespace registers {
namespace {

namespace t = data::tables;
const data::RegisterTraits& traits() { return data::traitsOf(data::RegisterKind::Absence); }

// The serial of the row the store returns last, as the host's 16-bit integer.
mdb::Result<int> lastSerial(const data::RowSet& rows, const std::string& number) {
  if (rows.rows.empty()) return 0;
  const mdb::Value& stored = rows.at(rows.rows.size() - 1, t::kSerial);
  std::optional<double> value;
  if (const auto* text = std::get_if<std::string>(&stored)) {
    value = data::numberInText(*text);
  } else {
    value = data::numericValue(stored);
  }
  if (value) {
    double whole = std::nearbyint(*value);
    if (whole >= -32768 && whole <= 32767) return static_cast<int>(whole);
  }
  return mdb::Status::error(mdb::ErrorCode::InvalidArgument,
                            "تسلسل آخر صف غياب للموظف رقم " + number + " ليس عددًا صحيحًا مقبولًا (\"" +
                                data::valueText(stored) + "\")");
}

}  // namespace

mdb::Result<int> AbsenceEntries::add(data::Store& school, const Roster& roster,
                                     const std::vector<std::string>& ticked, const DateBoxes& dates,
                                     const EntryInput& input, const std::string& academicYear) {
  int written = 0;
  mdb::Status done = ClickTransaction::run(school, [&]() -> mdb::Status {
    for (const std::string& name : ticked) {
      auto positions = positionsOfName(roster, name);
      if (positions.empty()) continue;
      const std::string& number = roster.numbers[positions.front()];
      auto existing = school.select(employeeRowsQuery(traits(), number, {t::kSerial}));
      if (!existing) return existing.status();
      auto last = lastSerial(*existing, number);
      if (!last) return last.status();
      int serial = *last + 1;
      if (serial > kHighestSerial) return serialRefused(number);
      std::vector<data::Field> fields{{t::kEmployeeNumber, mdb::Value{number}},
                                      {t::kSerial, mdb::Value{static_cast<double>(serial)}}};
      for (data::Field& f : writtenDateFields(traits(), dates)) fields.push_back(std::move(f));
      fields.push_back({traits().choiceField, storedChoice(input.choiceIndex)});
      fields.push_back({t::kAcademicYear, mdb::Value{academicYear}});
      fields.push_back({traits().textField, mdb::Value{input.text}});
      auto appended = school.append(traits().table, fields);
      if (!appended) return appended.status();
      ++written;
    }
    return mdb::Status::ok();
  });
  if (!done) return done;
  return written;
}

mdb::Result<int> AbsenceEntries::remove(data::Store& school, const Roster& roster,
                                        const std::vector<std::string>& ticked, const DateBoxes& dates) {
  int removed = 0;
  mdb::Status done = ClickTransaction::run(school, [&]() -> mdb::Status {
    for (const std::string& name : ticked) {
      for (size_t position : positionsOfName(roster, name)) {
        auto onDate = school.select(dayRowsQuery(traits(), roster.numbers[position], dates, {t::kSerial}));
        if (!onDate) return onDate.status();
        if (onDate->rows.empty()) continue;
        MDB_TRY(school.remove(traits().table, onDate->rows.front().id));
        ++removed;
        break;
      }
    }
    return mdb::Status::ok();
  });
  if (!done) return done;
  return removed;
}

DetailsView AbsenceEntries::details(data::Store* school, const Roster& roster, const std::string& name,
                                    const DateBoxes& dates) {
  DetailsView view;
  view.text.clear();
  if (school == nullptr) return view;
  for (size_t position : positionsOfName(roster, name)) {
    auto onDate = school->select(dayRowsQuery(traits(), roster.numbers[position], dates));
    if (!onDate) {
      if (view.skipped.isOk()) view.skipped = onDate.status();
      continue;
    }
    if (onDate->rows.empty()) continue;
    view.choice = choiceFromStored(onDate->at(0, traits().choiceField), traits().choices.size());
    const mdb::Value& remark = onDate->at(0, traits().textField);
    if (!mdb::isNull(remark)) view.text = data::valueText(remark);
    return view;
  }
  return view;
}

}  // namespace registers
