// WriteLock and ReadLock on Windows: LockFileEx. Windows byte-range locks are mandatory (a locked
// range cannot be read or written through any other handle, ours included), so neither lock
// covers a byte of data: both take the one byte at ReadLock::kReaderByte, far past the end of
// any Jet file, the writer exclusively and readers shared. The host program's hold on a database
// is its lock file: Jet keeps byte-range locks in `<name>.ldb` for as long as it has the file open.
#include "mdb/write/write_lock.h"

#include <windows.h>

#include "mdb/windows/wide_path.h"

namespace mdb::write {

namespace {

using windows::widePath;

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Status refused(ErrorKind kind, const std::string& path, const std::string& why) {
  return Status::error(ErrorCode::Refused, kind, path + ": " + why);
}

OVERLAPPED at(uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// Opens an existing regular file with every kind of sharing; a folder or a device is refused as
// RefusedUnsafe, a missing file is NotFound.
Result<HANDLE> openShared(const std::string& path, DWORD access) {
  const std::wstring wide = widePath(path);
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Status::error(ErrorCode::Refused, ErrorKind::RefusedUnsafe, "not a regular file");
  HANDLE h = ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return Status::error(missing ? ErrorCode::NotFound : ErrorCode::Io, windows::kindOf(error),
                         windows::errorText(error));
  }
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return Status::error(ErrorCode::Refused, ErrorKind::RefusedUnsafe, "not a regular file");
  }
  return h;
}

// Whether another program holds a byte-range lock anywhere in the lock file, or has it open
// without sharing: try for an exclusive lock over every offset Jet uses and let it go at once.
// A lock file nobody holds, left over from a crash, does not count.
Result<bool> lockFileHeld(const std::string& lockPath) {
  auto opened = openShared(lockPath, GENERIC_READ);
  if (!opened) {
    if (opened.status().code() == ErrorCode::NotFound) return false;
    if (opened.status().kind() == ErrorKind::InUse) return true;  // opened by someone who shares nothing
    return opened.status();
  }
  HANDLE h = *opened;
  OVERLAPPED from = at(0);
  constexpr DWORD kLow = 0xFFFFFFFFu, kHigh = 0x7FFFFFFFu;  // 2^63 - 1 bytes: every offset
  bool held = false;
  Status failed = Status::ok();
  if (::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, kLow, kHigh, &from)) {
    OVERLAPPED again = at(0);
    ::UnlockFileEx(h, 0, kLow, kHigh, &again);
  } else if (::GetLastError() == ERROR_LOCK_VIOLATION || ::GetLastError() == ERROR_SHARING_VIOLATION) {
    held = true;
  } else {
    failed = Status::error(ErrorCode::Io, windows::errorText(::GetLastError()));
  }
  ::CloseHandle(h);
  if (!failed) return failed;
  return held;
}

Status busy(const std::string& path) {
  return refused(ErrorKind::Busy, path, "another program is saving to it right now (it holds the file's lock)");
}

// The database opened and its reader byte locked, exclusively or shared; the handle holds the
// lock until closed.
Result<HANDLE> openLocked(const std::string& mdbPath, DWORD access, bool exclusive, const std::string& purpose) {
  auto opened = openShared(mdbPath, access);
  if (!opened) {
    const Status& why = opened.status();
    if (why.kind() == ErrorKind::RefusedUnsafe) return refused(ErrorKind::RefusedUnsafe, mdbPath, why.message());
    const bool missing = why.code() == ErrorCode::NotFound;
    return Status::error(why.code(), missing ? ErrorKind::FileMissing : why.kind(),
                         mdbPath + ": cannot open " + purpose + ": " + why.message());
  }
  HANDLE h = *opened;
  OVERLAPPED where = at(static_cast<uint64_t>(ReadLock::kReaderByte));
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (::LockFileEx(h, flags, 0, 1, 0, &where)) return h;
  const DWORD error = ::GetLastError();
  ::CloseHandle(h);
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_SHARING_VIOLATION) return busy(mdbPath);
  return Status::error(ErrorCode::Io, mdbPath + ": cannot lock " + purpose + ": " + windows::errorText(error));
}

}  // namespace

Result<std::unique_ptr<WriteLock>> WriteLock::tryAcquire(const std::string& mdbPath) {
  // Windows finds the lock file in any letter case: one look covers every spelling.
  const std::string lockPath = lockFilePath(mdbPath);
  auto held = lockFileHeld(lockPath);
  if (!held) {
    if (held.status().kind() == ErrorKind::RefusedUnsafe)
      return refused(ErrorKind::RefusedUnsafe, mdbPath, "its lock file " + lockPath + " is not a regular file");
    return refused(ErrorKind::InUse, mdbPath,
                   "another program may have it open: its lock file " + lockPath + " exists and cannot be inspected (" +
                       held.status().message() + ")");
  }
  if (*held)
    return refused(ErrorKind::InUse, mdbPath, "another program has it open (its lock file " + lockPath + " is in use)");

  auto h = openLocked(mdbPath, GENERIC_READ | GENERIC_WRITE, true, "for writing");
  if (!h) return h.status();
  return std::unique_ptr<WriteLock>(new WriteLock(reinterpret_cast<intptr_t>(*h)));
}

WriteLock::~WriteLock() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));  // closing the handle releases its lock
}

Result<std::unique_ptr<ReadLock>> ReadLock::tryAcquire(const std::string& mdbPath) {
  auto h = openLocked(mdbPath, GENERIC_READ, false, "for reading");
  if (!h) return h.status();
  return std::unique_ptr<ReadLock>(new ReadLock(reinterpret_cast<intptr_t>(*h)));
}

ReadLock::~ReadLock() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace mdb::write
