// Small schools in memory for the history tests: rows of em_takhir and em_gheyab as a test wants
// them, with every field that matters given explicitly.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/memory_store.h"

namespace reports_test {

struct DatePart {
  mdb::Value year, month, day;
};

// One lateness row. `almodah` as stored: a text, a date/time or null.
struct LatenessRow {
  std::string number;
  double serial = 0;
  DatePart date{int16_t{1430}, int16_t{5}, int16_t{12}};
  mdb::Value alnow = int16_t{1};
  mdb::Value almodah;
  std::string reason;
};

struct AbsenceRow {
  std::string number;
  double serial = 0;
  DatePart date{int16_t{1430}, int16_t{9}, int16_t{3}};
  mdb::Value othr = int16_t{1};
  std::string remark;
};

// A school database with the host's tables; date parts default to null so that an unwritten part
// stays null. `almodahType` lets a test keep durations as Date/Time instead of text.
std::shared_ptr<data::MemoryStore> makeSchool(const std::string& path,
                                              mdb::ColumnType almodahType = mdb::ColumnType::Text);

void addLateness(data::MemoryStore& school, const LatenessRow& row);
void addAbsence(data::MemoryStore& school, const AbsenceRow& row);

// The almodah text the lateness register writes for a duration of `minutes`.
mdb::Value durationOf(int minutes);

}  // namespace reports_test
