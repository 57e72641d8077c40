// Holds a database the way a Jet program does while it has it open: the database opened shared,
// `<name>.ldb` beside it created and opened shared, and byte-range locks taken in the lock file
// (Jet keeps one per user slot, starting at 0x10000000). Prints "held" once the locks are in
// place, then keeps them until its standard input ends or the process is killed.
//   lock_file_holder DATABASE
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring wide(const char* utf8) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
  out.resize(static_cast<size_t>(n) - 1);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lock_file_holder DATABASE\n");
    return 2;
  }
  const std::wstring database = wide(argv[1]);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE db = ::CreateFileW(database.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (db == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open the database (error %lu)\n", ::GetLastError());
    return 1;
  }
  const std::wstring lockFile = database.substr(0, database.find_last_of(L'.')) + L".ldb";
  HANDLE ldb = ::CreateFileW(lockFile.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (ldb == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "cannot open the lock file (error %lu)\n", ::GetLastError());
    return 1;
  }
  // The first user's slot: a 64-byte name record, and the lock on the slot's byte.
  char record[64] = "HOLDER";
  DWORD written = 0;
  ::WriteFile(ldb, record, sizeof record, &written, nullptr);
  OVERLAPPED slot{};
  slot.Offset = 0x10000001;
  if (!::LockFileEx(ldb, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &slot)) {
    std::fprintf(stderr, "cannot lock the lock file (error %lu)\n", ::GetLastError());
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  char ignored[64];
  while (std::fgets(ignored, sizeof ignored, stdin) != nullptr) {
  }
  ::CloseHandle(ldb);
  ::CloseHandle(db);
  return 0;
}
