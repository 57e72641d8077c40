/*
 * Builds an in-memory school store and appends lateness and absence rows to it by column name.
 * makeSchool comes first, because the two add functions append to tables it has set up. A refused
 * append becomes an exception, so a test stops at its setup instead of failing later on a missing
 * row.
 */
#include "history_school.h"

#include <stdexcept>

#include "data/duration.h"
#include "data/school_tables.h"

namespace reports_test {

namespace {

void check(const mdb::Status& status) {
  if (!status.isOk()) throw std::runtime_error(status.message());
}

}  // namespace

std::shared_ptr<data::MemoryStore> makeSchool(const std::string& path, mdb::ColumnType almodahType) {
  auto school = std::make_shared<data::MemoryStore>(path);
  data::tables::SchoolTableTypes types;
  types.duration = almodahType;
  types.datePartDefault = mdb::Value{};
  data::tables::addSchoolTables(*school, types);
  return school;
}

void addLateness(data::MemoryStore& school, const LatenessRow& row) {
  // The date goes into date1_y, date1_m and date1_d here, but into date_y, date_m and date_d for
  // an absence. aamderasi is the text 1430 whatever year the row's date holds.
  auto id = school.append("em_takhir", {{"numberh", row.number},
                                        {"mosalsal", row.serial},
                                        {"date1_y", row.date.year},
                                        {"date1_m", row.date.month},
                                        {"date1_d", row.date.day},
                                        {"alnow", row.alnow},
                                        {"almodah", row.almodah},
                                        {"alsabab", row.reason},
                                        {"aamderasi", std::string("1430")}});
  // Only a failure matters here; the id of a stored row is dropped.
  if (!id) check(id.status());
}

void addAbsence(data::MemoryStore& school, const AbsenceRow& row) {
  auto id = school.append("em_gheyab", {{"numberh", row.number},
                                        {"mosalsal", row.serial},
                                        {"date_y", row.date.year},
                                        {"date_m", row.date.month},
                                        {"date_d", row.date.day},
                                        {"othr", row.othr},
                                        {"remark", row.remark},
                                        {"aamderasi", std::string("1430")}});
  if (!id) check(id.status());
}

mdb::Value durationOf(int minutes) { return data::durationText(minutes); }

}  // namespace reports_test
