// DiskFileBackend and DiskFileSystem on Windows: wide-path handles, reads and writes at offsets,
// FlushFileBuffers.
#include "mdb/file_backend.h"
#include "mdb/file_system.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "mdb/windows/wide_path.h"

namespace mdb {

namespace {

using windows::lastError;
using windows::widePath;

HANDLE handleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// Every kind of sharing: Jet opens the school's file this way, and a program that denied sharing
// would lock the school system out while it reads. FILE_SHARE_DELETE lets a journal be removed
// while another handle to it is still being closed.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// One read or write is at most this long: ReadFile and WriteFile count in 32 bits.
constexpr size_t kMaxChunk = size_t{1} << 30;

OVERLAPPED at(uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  return path.substr(0, slash);
}

// The full name of an open file with every link and short name resolved, without the prefix
// ("\\?\") that GetFinalPathNameByHandleW puts before it.
std::optional<std::string> finalPath(const std::string& path) {
  HANDLE h = ::CreateFileW(widePath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::wstring name(MAX_PATH, L'\0');
  DWORD length = ::GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  if (length >= name.size()) {
    name.resize(length + 1);
    length = ::GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  }
  ::CloseHandle(h);
  if (length == 0 || length >= name.size()) return std::nullopt;
  name.resize(length);
  if (name.rfind(L"\\\\?\\UNC\\", 0) == 0) name = L"\\\\" + name.substr(8);
  else if (name.rfind(L"\\\\?\\", 0) == 0) name = name.substr(4);
  return windows::utf8(name);
}

}  // namespace

Result<std::unique_ptr<DiskFileBackend>> DiskFileBackend::open(const std::string& path, Mode mode) {
  const std::wstring wide = widePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Status::error(ErrorCode::Refused, ErrorKind::RefusedUnsafe, path + ": not a regular file");
  const DWORD access = mode == Mode::ReadWrite ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  HANDLE h = ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return lastError(path, "cannot open");
  // A device or a pipe under a file's name is no database.
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return Status::error(ErrorCode::Refused, ErrorKind::RefusedUnsafe, path + ": not a regular file");
  }
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(h, &size)) {
    Status failed = lastError(path, "cannot open");
    ::CloseHandle(h);
    return failed;
  }
  std::unique_ptr<DiskFileBackend> file(new DiskFileBackend(path, reinterpret_cast<intptr_t>(h), mode));
  file->sizeAtOpen_ = static_cast<uint64_t>(size.QuadPart);
  return file;
}

Result<std::unique_ptr<DiskFileBackend>> DiskFileBackend::create(const std::string& path) {
  HANDLE h = ::CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const bool exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    return Status::error(exists ? ErrorCode::Refused : ErrorCode::Io, windows::kindOf(error),
                         path + ": cannot create: " + windows::errorText(error));
  }
  return std::unique_ptr<DiskFileBackend>(new DiskFileBackend(path, reinterpret_cast<intptr_t>(h), Mode::ReadWrite));
}

DiskFileBackend::~DiskFileBackend() {
  if (handle_ != -1) ::CloseHandle(handleOf(handle_));
}

Result<uint64_t> DiskFileBackend::systemSize() {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handleOf(handle_), &size)) return lastError(path_, "cannot stat");
  return static_cast<uint64_t>(size.QuadPart);
}

Status DiskFileBackend::read(uint64_t offset, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    OVERLAPPED where = at(offset + done);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(out.size() - done, kMaxChunk));
    if (!::ReadFile(handleOf(handle_), out.data() + done, want, &n, &where)) {
      if (::GetLastError() != ERROR_HANDLE_EOF) return lastError(path_, "read failed");
      n = 0;
    }
    if (n == 0)
      return Status::error(ErrorCode::Io, ErrorKind::Damaged,
                           path_ + ": read past the end of the file at offset " + std::to_string(offset + done));
    done += n;
  }
  return Status::ok();
}

Status DiskFileBackend::systemWrite(uint64_t offset, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    OVERLAPPED where = at(offset + done);
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min(bytes.size() - done, kMaxChunk));
    if (!::WriteFile(handleOf(handle_), bytes.data() + done, want, &n, &where)) return lastError(path_, "write failed");
    if (n == 0) return Status::error(ErrorCode::Io, path_ + ": write failed: nothing was written");
    done += n;
  }
  return Status::ok();
}

Status DiskFileBackend::systemResize(uint64_t newSize) {
  // Sets the end without moving a file pointer, which reads and writes at offsets never use.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(newSize);
  if (!::SetFileInformationByHandle(handleOf(handle_), FileEndOfFileInfo, &end, sizeof end))
    return lastError(path_, "cannot resize");
  return Status::ok();
}

Status DiskFileBackend::flush() {
  if (mode_ != Mode::ReadWrite) return Status::ok();
  if (!::FlushFileBuffers(handleOf(handle_))) return lastError(path_, "cannot flush");
  return Status::ok();
}

std::string DiskFileSystem::resolve(const std::string& path) {
  // Windows itself finds a file in any letter case; the final path gives the one spelling every
  // path to the file shares.
  if (auto real = finalPath(path)) return *real;
  const std::string folder = folderOf(path);
  const std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
  if (auto real = finalPath(folder); real && !name.empty() && name != "." && name != "..")
    return *real + (real->back() == '\\' ? "" : "\\") + name;
  return path;
}

Result<bool> DiskFileSystem::exists(const std::string& path) {
  if (::GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
  return Status::error(ErrorCode::Io, path + ": cannot inspect: " + windows::errorText(error));
}

Status DiskFileSystem::remove(const std::string& path) {
  if (!::DeleteFileW(widePath(path).c_str())) return lastError(path, "cannot remove");
  return Status::ok();
}

Status DiskFileSystem::syncFolderOf(const std::string&) {
  // NTFS journals a folder's entries itself, and Windows gives a program no call to flush a
  // folder; the file's own FlushFileBuffers is what makes its bytes durable.
  return Status::ok();
}

}  // namespace mdb
