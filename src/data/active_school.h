// The two process-wide values every register and history window shares: the path of the active
// school database and the academic year read from it. One instance lives for the whole process;
// the windows are handed a reference to it (tests make their own).
#pragma once

#include <string>

namespace data {

class ActiveSchool {
 public:
  // The instance the program's windows share. Empty texts when the process starts.
  static ActiveSchool& process();

  const std::string& schoolDatabasePath() const { return schoolDatabasePath_; }
  const std::string& currentAcademicYear() const { return currentAcademicYear_; }

  void setSchoolDatabasePath(std::string path) { schoolDatabasePath_ = std::move(path); }
  void setCurrentAcademicYear(std::string year) { currentAcademicYear_ = std::move(year); }

 private:
  std::string schoolDatabasePath_;
  std::string currentAcademicYear_;
};

}  // namespace data
