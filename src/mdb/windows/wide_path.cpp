/*
 * Converts text between UTF-8 and UTF-16 and turns Windows error codes into the engine's status
 * values. lastError draws on the rest: it reads the thread's error code, chooses an ErrorCode and
 * an ErrorKind from it, and appends the system's message, which errorText passes through utf8.
 */
#include "mdb/windows/wide_path.h"

namespace mdb::windows {

std::wstring widePath(const std::string& utf8) {
  // The API treats a length of zero as an error, so empty text never reaches it.
  if (utf8.empty()) return {};
  // With no output buffer the call only returns the number of UTF-16 units needed. The length is
  // passed explicitly, so no terminating null is counted or written.
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

std::string utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

std::string errorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
      MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
  // FormatMessageW allocated this buffer itself, so it is released here, after its text has been
  // copied.
  if (buffer != nullptr) ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.'))
    text.pop_back();
  if (text.empty()) return "Windows error " + std::to_string(error);
  return utf8(text);
}

ErrorKind kindOf(DWORD error) {
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ErrorKind::DiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return ErrorKind::ReadOnly;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ErrorKind::FileMissing;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return ErrorKind::InUse;
    default: return ErrorKind::Other;
  }
}

Status lastError(const std::string& path, const char* what) {
  // Read before anything else runs, since a later API call may overwrite the thread's error code.
  const DWORD error = ::GetLastError();
  const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  return Status::error(missing ? ErrorCode::NotFound : ErrorCode::Io, kindOf(error),
                       path + ": " + what + ": " + errorText(error));
}

}  // namespace mdb::windows
