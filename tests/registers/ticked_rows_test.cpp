// A click reads the rows of all its ticked employees at once. Against a transcription of the
// per-employee way (one select per employee, re-selected after every change), on schools where
// the two could part: namesakes, numbers that a numeric field stores alike ("12" and "012"),
// employees without rows, a name ticked twice, serials out of order, two rows on the date.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "data/memory_store.h"
#include "data/register_kind.h"
#include "data/school_tables.h"
#include "data/value_conversion.h"
#include "registers/absence_entries.h"
#include "registers/entry_rules.h"
#include "registers/lateness_entries.h"
#include "registers/register_queries.h"

namespace registers {
namespace {

namespace t = data::tables;
using data::RegisterKind;
using mdb::Value;

const DateBoxes kDay{"1", "9", "1445"};
const DateBoxes kOther{"2", "9", "1445"};
const DateBoxes kThird{"3", "9", "1445"};

const Roster kRoster{{"12", "012", "7", "30", "5"}, {"علي", "عمر", "علي", "زيد", "هند"}};

// The per-employee way, as the register worked before reading many employees at once.
struct PerEmployee {
  data::Store& school;
  const data::RegisterTraits& traits;

  mdb::Status add(const std::vector<std::string>& ticked, const DateBoxes& dates, int& written) {
    return inTransaction([&]() -> mdb::Status {
      for (const std::string& name : ticked) {
        auto positions = positionsOfName(kRoster, name);
        if (positions.empty()) continue;
        const std::string& number = kRoster.numbers[positions.front()];
        auto existing = school.select(employeeRowsQuery(traits, number, {t::kSerial}));
        if (!existing) return existing.status();
        double serial = static_cast<double>(existing->rows.size()) + 1;
        if (&traits == &data::traitsOf(RegisterKind::Absence)) {
          serial = 1;
          if (!existing->rows.empty()) {
            const Value& last = existing->rows.back().values[0];
            const auto* text = std::get_if<std::string>(&last);
            serial = std::nearbyint(*(text ? data::numberInText(*text) : data::numericValue(last))) + 1;
          }
        }
        std::vector<data::Field> fields{{t::kEmployeeNumber, Value{number}}, {t::kSerial, Value{serial}}};
        for (data::Field& f : writtenDateFields(traits, dates)) fields.push_back(std::move(f));
        auto appended = school.append(traits.table, fields);
        if (!appended) return appended.status();
        ++written;
      }
      return mdb::Status::ok();
    });
  }

  mdb::Status remove(const std::vector<std::string>& ticked, const DateBoxes& dates, int& removed) {
    const bool renumbers = &traits == &data::traitsOf(RegisterKind::Lateness);
    auto numberRows = [&](const std::string& number, int first) -> mdb::Status {
      auto rows = school.select(employeeRowsQuery(traits, number, {t::kSerial}));
      if (!rows) return rows.status();
      for (const data::StoredRow& row : rows->rows)
        MDB_TRY(school.update(traits.table, row.id, {{t::kSerial, Value{static_cast<double>(first++)}}}));
      return mdb::Status::ok();
    };
    return inTransaction([&]() -> mdb::Status {
      for (const std::string& name : ticked) {
        for (size_t position : positionsOfName(kRoster, name)) {
          const std::string& number = kRoster.numbers[position];
          auto onDate = school.select(dayRowsQuery(traits, number, dates, {t::kSerial}));
          if (!onDate) return onDate.status();
          if (onDate->rows.empty()) continue;
          MDB_TRY(school.remove(traits.table, onDate->rows.front().id));
          ++removed;
          if (renumbers) {
            MDB_TRY(numberRows(number, 1001));
            MDB_TRY(numberRows(number, 1));
          }
          break;
        }
      }
      return mdb::Status::ok();
    });
  }

  mdb::Status inTransaction(const std::function<mdb::Status()>& work) {
    MDB_TRY(school.begin());
    mdb::Status done = work();
    if (!done) {
      (void)school.rollback();  // the work's own error is the one the test reports
      return done;
    }
    return school.commit();
  }
};

struct Types {
  const char* what;
  mdb::ColumnType number;
  mdb::ColumnType serial;
};

std::unique_ptr<data::MemoryStore> school(RegisterKind kind, const Types& types) {
  auto store = std::make_unique<data::MemoryStore>("school.mdb");
  data::tables::SchoolTableTypes tableTypes;
  tableTypes.registerNumber = types.number;
  tableTypes.serial = types.serial;
  data::tables::addSchoolTables(*store, tableTypes);
  const data::RegisterTraits& traits = data::traitsOf(kind);
  // Store order interleaves the employees; "12" has two rows on the day, "7" serials out of order.
  const std::vector<std::tuple<const char*, double, DateBoxes>> rows = {
      {"12", 1, kOther}, {"7", 2, kDay},  {"12", 2, kDay},  {"012", 1, kDay},  {"12", 3, kThird},
      {"7", 1, kOther},  {"12", 4, kDay}, {"5", 1, kThird}, {"12", 5, kOther},
  };
  for (const auto& [number, serial, date] : rows) {
    std::vector<data::Field> fields{{t::kEmployeeNumber, Value{std::string(number)}}, {t::kSerial, Value{serial}}};
    for (data::Field& f : writtenDateFields(traits, date)) fields.push_back(std::move(f));
    EXPECT_TRUE(store->append(traits.table, fields));
  }
  return store;
}

// Number, serial and date of every row, in store order: what the two ways must agree on.
std::vector<std::vector<Value>> contents(data::MemoryStore& store, const data::RegisterTraits& traits) {
  auto rows = store.select({traits.table, {}, {t::kEmployeeNumber, t::kSerial, traits.dayField, traits.monthField}});
  EXPECT_TRUE(rows);
  std::vector<std::vector<Value>> out;
  if (rows) {
    for (const data::StoredRow& row : rows->rows) out.push_back(row.values);
  }
  return out;
}

TEST(TickedRows, AddAndRemoveEndAsThePerEmployeeWayEnds) {
  const std::vector<Types> types = {{"text numbers, double serials", mdb::ColumnType::Text, mdb::ColumnType::Double},
                                    {"long numbers, integer serials", mdb::ColumnType::Long, mdb::ColumnType::Integer},
                                    {"long numbers, text serials", mdb::ColumnType::Long, mdb::ColumnType::Text}};
  const std::vector<std::vector<std::string>> tickedLists = {
      {"علي", "عمر", "زيد", "هند"},
      {"علي", "علي", "عمر", "نبيل", "علي"},  // a name ticked three times and a name not in the roster
      {"عمر", "علي", "عمر"},
  };
  for (RegisterKind kind : {RegisterKind::Lateness, RegisterKind::Absence}) {
    const data::RegisterTraits& traits = data::traitsOf(kind);
    for (const Types& type : types) {
      for (size_t list = 0; list < tickedLists.size(); ++list) {
        const auto& ticked = tickedLists[list];
        SCOPED_TRACE(std::string(traits.table) + ", " + type.what + ", list " + std::to_string(list));
        for (bool adding : {true, false}) {
          SCOPED_TRACE(adding ? "add" : "remove");
          auto expected = school(kind, type);
          auto actual = school(kind, type);
          PerEmployee reference{*expected, traits};
          int expectedCount = 0;
          ASSERT_TRUE(adding ? reference.add(ticked, kDay, expectedCount)
                             : reference.remove(ticked, kDay, expectedCount));
          mdb::Result<int> count = 0;
          if (kind == RegisterKind::Lateness && adding) {
            auto added = LatenessEntries::add(*actual, kRoster, ticked, kDay, EntryInput{0, "", "0", "5"}, "1445");
            count = added ? mdb::Result<int>(added->rowsWritten) : mdb::Result<int>(added.status());
          } else if (kind == RegisterKind::Lateness) {
            count = LatenessEntries::remove(*actual, kRoster, ticked, kDay);
          } else if (adding) {
            count = AbsenceEntries::add(*actual, kRoster, ticked, kDay, EntryInput{0, "", "", ""}, "1445");
          } else {
            count = AbsenceEntries::remove(*actual, kRoster, ticked, kDay);
          }
          ASSERT_TRUE(count) << count.status().message();
          EXPECT_EQ(*count, expectedCount);
          EXPECT_EQ(contents(*actual, traits), contents(*expected, traits));
        }
      }
    }
  }
}

// Removing a row from the middle renumbers the later rows; a second removal in the same click
// (the name ticked twice) renumbers again from what the first left.
TEST(TickedRows, RemovalFromTheMiddleRenumbersTheRowsAfterIt) {
  auto store = school(RegisterKind::Lateness, {"", mdb::ColumnType::Text, mdb::ColumnType::Double});
  auto removed = LatenessEntries::remove(*store, kRoster, {"علي", "علي"}, kDay);
  ASSERT_TRUE(removed) << removed.status().message();
  EXPECT_EQ(*removed, 2);  // both of "12"'s rows on the day; "7" keeps his
  auto rows = store->select(employeeRowsQuery(data::traitsOf(RegisterKind::Lateness), "12", {t::kSerial}));
  ASSERT_TRUE(rows);
  std::vector<Value> serials;
  for (const data::StoredRow& row : rows->rows) serials.push_back(row.values[0]);
  EXPECT_EQ(serials, (std::vector<Value>{Value{1.0}, Value{2.0}, Value{3.0}}));
}

}  // namespace
}  // namespace registers
