// The program's log moved into a test's folder: while one of these lives, the variable that names
// the log's folder on this platform (data/program_log.h) names `folder`, and the log is
// folder/register/register.log.
#pragma once

#include <string>

#include "environment_variable.h"

namespace register_test {

#ifdef _WIN32
inline constexpr const char* kLogFolderVariable = "LOCALAPPDATA";
#else
inline constexpr const char* kLogFolderVariable = "XDG_STATE_HOME";
#endif

class ProgramLogFolder {
 public:
  explicit ProgramLogFolder(const std::string& folder) : variable_(kLogFolderVariable, folder) {}

 private:
  ScopedVariable variable_;
};

}  // namespace register_test
