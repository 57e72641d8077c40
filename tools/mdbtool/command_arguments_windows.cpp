/*
 * Splits the process's own wide command line and converts each argument to UTF-8, falling back to
 * argv when the split fails or gives another count.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "command_arguments.h"

namespace tools {

namespace {

std::string utf8(const wchar_t* text) {
  // With length -1 the size includes the terminating zero, so an empty argument gives 1 and a
  // failed conversion 0.
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return "";
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();  // the terminating zero
  return out;
}

}  // namespace

std::vector<std::string> commandArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) LocalFree(wide);
    return std::vector<std::string>(argv + 1, argv + argc);
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8(wide[i]));
  // The array and its strings are one block, freed once after the last conversion.
  LocalFree(wide);
  return arguments;
}

}  // namespace tools
