// The real files of this machine, with every change counted (a write, a resize, a flush, creating
// or removing a file, flushing a folder); the process ends, as a kill would end it, at the chosen
// change: nothing after it runs, no destructor, no undo. Shared by the tests that kill a real
// writer process part-way: a forked child on Linux, a child program on Windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mdb/file_system.h"

namespace mdb::write::testing {

class KillingFileSystem final : public FileSystem {
 public:
  // Ends the calling process at once; it must not return. How differs by system (_exit after a
  // fork, TerminateProcess on Windows), so the caller gives it.
  using EndProcess = void (*)();

  // killAt 0 never kills: the write runs whole and steps() says how many changes it made.
  KillingFileSystem(uint64_t killAt, EndProcess end) : killAt_(killAt), end_(end) {}

  // Changes made so far.
  uint64_t steps() const { return steps_; }

  Result<std::unique_ptr<FileBackend>> open(const std::string& path, bool writable) override;
  Result<std::unique_ptr<FileBackend>> create(const std::string& path) override;
  Result<bool> exists(const std::string& path) override;
  Status remove(const std::string& path) override;
  Status syncFolderOf(const std::string& path) override;
  bool sharedWithOtherPrograms() const override { return true; }
  std::string resolve(const std::string& path) override;

 private:
  class Counted;
  // Counts one change and ends the process when it is the chosen one.
  void step();

  uint64_t killAt_;
  EndProcess end_;
  uint64_t steps_ = 0;
};

}  // namespace mdb::write::testing
