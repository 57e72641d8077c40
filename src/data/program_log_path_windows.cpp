#include <windows.h>

#include <filesystem>
#include <string>

#include "data/program_log.h"
#include "mdb/file_system.h"

namespace data {

std::string programLogPath() {
  // Read wide: the user's folder name may be one the ANSI code page cannot spell.
  const DWORD size = GetEnvironmentVariableW(L"LOCALAPPDATA", nullptr, 0);
  if (size <= 1) return "";
  std::wstring folder(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder.data(), size);
  if (length == 0 || length >= size) return "";
  folder.resize(length);
  return mdb::utf8FromPath(std::filesystem::path(folder) / L"register" / L"register.log");
}

}  // namespace data
