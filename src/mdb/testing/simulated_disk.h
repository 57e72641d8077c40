// A disk in memory for crash tests: the database and its journal live here as files, and the
// disk can fail one chosen change, or stop the "process" at it, as a kill or a power cut would.
//
// Every change counts as one step, across all files: a write, a resize, a flush, creating or
// removing a file, flushing a folder. Each file keeps two images: what the process sees, and what
// is durable (as of its last flush); a folder's entries are durable as of its last flush too.
// After a crash, restart() gives the disk the next process finds: with KeepWritten every write
// the process made is there (the process was killed, the machine went on); with DropUnflushed
// only durable bytes and entries are (the power went). A torn crash lands only the first half of
// the write it stops at, and that half stays (the sector-by-sector write of a dying disk).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mdb/file_system.h"

namespace mdb::testing {

enum class AfterCrash { KeepWritten, DropUnflushed };
enum class CrashKind { Stop, TearWrite };

class SimulatedDisk final : public FileSystem {
 public:
  SimulatedDisk() = default;
  SimulatedDisk(const SimulatedDisk&) = delete;
  SimulatedDisk& operator=(const SimulatedDisk&) = delete;

  // A durable file with these bytes (replacing any other at the path).
  void put(const std::string& path, std::vector<uint8_t> bytes);
  // The bytes the process sees, or nullopt when there is no such file.
  std::optional<std::vector<uint8_t>> bytes(const std::string& path) const;

  // The step-th change from now (1 = the next) fails with an Io error; later ones go on.
  void failAt(uint64_t step);
  // The step-th change from now stops the process: it does nothing (a torn write lands half)
  // and every later call, reads included, fails.
  void crashAt(uint64_t step, CrashKind kind = CrashKind::Stop);
  bool crashed() const { return crashed_; }
  // Changes since the last failAt/crashAt/restart (or since the disk was made).
  uint64_t steps() const { return steps_; }
  // The change the fault hit, for messages: e.g. "write 4096 bytes at 8192 of x.mdb-journal".
  const std::string& faultedStep() const { return faultedStep_; }

  // The disk as the next process finds it; clears the crash and any fault not yet reached.
  void restart(AfterCrash mode);

  Result<std::unique_ptr<FileBackend>> open(const std::string& path, bool writable) override;
  Result<std::unique_ptr<FileBackend>> create(const std::string& path) override;
  Result<bool> exists(const std::string& path) override;
  Status remove(const std::string& path) override;
  Status syncFolderOf(const std::string& path) override;
  bool sharedWithOtherPrograms() const override { return false; }

 private:
  friend class SimulatedFile;
  struct File {
    std::vector<uint8_t> current;
    std::vector<uint8_t> durable;
  };
  enum class Verdict { Go, Fail, Crash, Tear };
  // Counts a change and says what happens to it; `what` names it for messages.
  Verdict change(const std::string& what);
  Status refusal(const std::string& what) const;
  Status stopped(const std::string& what) const;

  std::map<std::string, std::shared_ptr<File>> entries_;
  std::map<std::string, std::shared_ptr<File>> durableEntries_;
  uint64_t steps_ = 0;
  uint64_t failAt_ = 0;
  uint64_t crashAt_ = 0;
  CrashKind crashKind_ = CrashKind::Stop;
  bool crashed_ = false;
  std::string faultedStep_;
};

}  // namespace mdb::testing
