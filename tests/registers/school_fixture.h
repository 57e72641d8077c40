// A registry and school databases in memory, and a register session loaded on them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/memory_store.h"
#include "data/school_tables.h"
#include "registers/register_session.h"

namespace registers::testing {

inline const std::string kFolder = "/drive_c/ziro95";

// The date most tests use: 1 Ramadan 1445.
inline const DateBoxes kDate{"1", "9", "1445"};

class SchoolFixture {
 public:
  SchoolFixture();

  // A school listed in MAR1 with its database, academic year (none: sch_start1 left empty) and
  // field types.
  std::shared_ptr<data::MemoryStore> addSchool(const std::string& code, const std::string& name,
                                               const char* year = "1445",
                                               const data::tables::SchoolTableTypes& types = {});
  std::string pathOf(const std::string& code) const { return kFolder + "/m" + code + "AREF.mdb"; }
  std::string folderPath(const std::string& file) const { return kFolder + "/" + file; }

  static void addEmployee(data::MemoryStore& school, mdb::Value number, mdb::Value n1, mdb::Value n2 = {},
                          mdb::Value n3 = {}, mdb::Value n4 = {});
  // A lateness row; a date part given as an empty text is left unwritten.
  static void addLateness(data::MemoryStore& school, const std::string& number, double serial, const DateBoxes& date,
                          mdb::Value kind = mdb::Value{int16_t{1}}, mdb::Value duration = {}, mdb::Value reason = {});
  static void addAbsence(data::MemoryStore& school, const std::string& number, mdb::Value serial, const DateBoxes& date,
                         mdb::Value excuse = mdb::Value{int16_t{1}}, mdb::Value remark = {});

  // A session of `kind` loaded on the fixture, with school `index` selected for `date`.
  std::unique_ptr<RegisterSession> session(data::RegisterKind kind, size_t index = 0, const DateBoxes& date = kDate);

  // The serials of an employee's rows in `table`, in store order.
  static std::vector<double> serials(data::MemoryStore& school, const char* table, const std::string& number);
  // All rows of `table` for an employee, every field.
  static data::RowSet rows(data::MemoryStore& school, const char* table, const std::string& number);

  data::MemoryStoreOpener opener;
  data::ActiveSchool active;
  data::SchoolFiles files{kFolder};
  std::shared_ptr<data::MemoryStore> registry;
};

}  // namespace registers::testing
