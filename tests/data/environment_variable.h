// An environment variable set for a test's while and put back as it was afterwards. Windows has
// no setenv or unsetenv; its _putenv_s removes a variable given an empty value.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

namespace register_test {

// Sets `name` to `value`, or removes it when there is no value.
inline void putVariable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
  _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
  if (value) ::setenv(name.c_str(), value->c_str(), 1);
  else ::unsetenv(name.c_str());
#endif
}

class ScopedVariable {
 public:
  ScopedVariable(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) old_ = old;
    putVariable(name_, value);
  }
  ~ScopedVariable() { putVariable(name_, old_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace register_test
