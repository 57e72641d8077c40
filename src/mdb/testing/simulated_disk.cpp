/*
 * Keeps files in memory as shared File objects under two path maps, one for what the process sees
 * and one for what survives a power cut, and hands out handles that work on those same objects.
 * Operations that alter a file or a folder first ask change() for a verdict and go ahead only on
 * Go, apart from the half write of Tear. Flushing a file copies its bytes to the durable image,
 * and syncFolderOf() does the same for names, so a new file needs both to outlast DropUnflushed.
 * Once crashed, file operations fail until restart() copies one side over the other.
 */
#include "mdb/testing/simulated_disk.h"

#include <cstring>

namespace mdb::testing {

namespace {
// "data/x.mdb" gives "data"; a name without a slash gives an empty folder, so bare names count as
// lying in one folder together.
std::string folderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
}  // namespace

// One open file of the disk; it keeps the file alive even after it was removed, as POSIX does.
class SimulatedFile final : public FileBackend {
 public:
  SimulatedFile(SimulatedDisk& disk, std::shared_ptr<SimulatedDisk::File> file, std::string name, bool writable)
      : disk_(disk), file_(std::move(file)), name_(std::move(name)), writable_(writable) {}

  const std::string& name() const override { return name_; }
  bool writable() const override { return writable_; }

  Result<uint64_t> size() override {
    if (disk_.crashed()) return disk_.stopped("size of " + name_);
    return static_cast<uint64_t>(file_->current.size());
  }

  Status read(uint64_t offset, std::span<uint8_t> out) override {
    if (disk_.crashed()) return disk_.stopped("read of " + name_);
    const auto& b = file_->current;
    // Compared by subtraction because offset plus size could wrap. In a 10-byte file, 4 bytes at
    // offset 8 fail since only 2 remain, while an empty read at offset 10 succeeds.
    if (offset > b.size() || out.size() > b.size() - offset)
      return Status::error(ErrorCode::Io,
                           name_ + ": read past the end of the file at offset " + std::to_string(offset));
    // An empty read or write copies nothing: memcpy may not be handed an empty vector's null data.
    if (!out.empty()) std::memcpy(out.data(), b.data() + offset, out.size());
    return Status::ok();
  }

  Status write(uint64_t offset, std::span<const uint8_t> bytes) override {
    if (!writable_) return Status::error(ErrorCode::Refused, name_ + ": opened read-only");
    const std::string what = "write " + std::to_string(bytes.size()) + " bytes at " + std::to_string(offset) + " of " +
                             name_;
    switch (disk_.change(what)) {
      case SimulatedDisk::Verdict::Go: break;
      case SimulatedDisk::Verdict::Fail: return disk_.refusal(what);
      case SimulatedDisk::Verdict::Crash: return disk_.stopped(what);
      // A 5-byte write lands its first 2 bytes, and the file grows no further than those need.
      // change() has already marked the disk crashed, so no handle can read that half before
      // restart().
      case SimulatedDisk::Verdict::Tear: land(offset, bytes.first(bytes.size() / 2)); return disk_.stopped(what);
    }
    land(offset, bytes);
    return Status::ok();
  }

  Status resize(uint64_t newSize) override {
    if (!writable_) return Status::error(ErrorCode::Refused, name_ + ": opened read-only");
    const std::string what = "resize " + name_ + " to " + std::to_string(newSize);
    switch (disk_.change(what)) {
      case SimulatedDisk::Verdict::Go: break;
      case SimulatedDisk::Verdict::Fail: return disk_.refusal(what);
      case SimulatedDisk::Verdict::Crash:
      case SimulatedDisk::Verdict::Tear: return disk_.stopped(what);
    }
    // Growth is filled with zeros. The durable image keeps its old length until flush().
    file_->current.resize(newSize);
    return Status::ok();
  }

  Status flush() override {
    // A read-only handle takes no step here, so flushing one does not shift the step at which an
    // armed fault strikes.
    if (!writable_) return disk_.crashed() ? disk_.stopped("flush of " + name_) : Status::ok();
    const std::string what = "flush " + name_;
    switch (disk_.change(what)) {
      case SimulatedDisk::Verdict::Go: break;
      case SimulatedDisk::Verdict::Fail: return disk_.refusal(what);
      case SimulatedDisk::Verdict::Crash:
      case SimulatedDisk::Verdict::Tear: return disk_.stopped(what);
    }
    // Copies the whole image, including bytes written through other handles to the same file. The
    // name is not made durable here; that takes syncFolderOf().
    file_->durable = file_->current;
    return Status::ok();
  }

 private:
  void land(uint64_t offset, std::span<const uint8_t> bytes) {
    auto& b = file_->current;
    // A write may start past the end, and the gap reads as zeros: 2 bytes at offset 6 of a 4-byte
    // file make it 8 long, with bytes 4 and 5 zero.
    if (offset + bytes.size() > b.size()) b.resize(offset + bytes.size());
    if (!bytes.empty()) std::memcpy(b.data() + offset, bytes.data(), bytes.size());
  }

  // Held by reference, so the disk must outlive its handles.
  SimulatedDisk& disk_;
  std::shared_ptr<SimulatedDisk::File> file_;
  std::string name_;
  bool writable_;
};

// Sets up a file without counting a step or meeting a fault. The path gets a new File object, so a
// handle opened earlier stays on the old one.
void SimulatedDisk::put(const std::string& path, std::vector<uint8_t> bytes) {
  auto file = std::make_shared<File>();
  file->current = bytes;
  file->durable = std::move(bytes);
  entries_[path] = file;
  durableEntries_[path] = file;
}

std::optional<std::vector<uint8_t>> SimulatedDisk::bytes(const std::string& path) const {
  auto it = entries_.find(path);
  if (it == entries_.end()) return std::nullopt;
  return it->second->current;
}

// The counter restarts at 0 and is raised before it is compared, so 1 hits the next change and 0
// arms nothing. That is why each of the two arming calls zeroes the other's field: one fault is
// armed at a time.
void SimulatedDisk::failAt(uint64_t step) {
  steps_ = 0;
  failAt_ = step;
  crashAt_ = 0;
  faultedStep_.clear();
}

void SimulatedDisk::crashAt(uint64_t step, CrashKind kind) {
  steps_ = 0;
  failAt_ = 0;
  crashAt_ = step;
  crashKind_ = kind;
  faultedStep_.clear();
}

SimulatedDisk::Verdict SimulatedDisk::change(const std::string& what) {
  // Tested before counting, so steps() stays at the number of the change that crashed.
  if (crashed_) return Verdict::Crash;
  ++steps_;
  if (steps_ == failAt_) {
    faultedStep_ = what;
    return Verdict::Fail;
  }
  if (steps_ == crashAt_) {
    faultedStep_ = what;
    crashed_ = true;
    return crashKind_ == CrashKind::TearWrite ? Verdict::Tear : Verdict::Crash;
  }
  return Verdict::Go;
}

Status SimulatedDisk::refusal(const std::string& what) const {
  return Status::error(ErrorCode::Io, what + ": simulated input/output error");
}

Status SimulatedDisk::stopped(const std::string& what) const {
  return Status::error(ErrorCode::Io, what + ": the process was stopped (simulated crash)");
}

void SimulatedDisk::restart(AfterCrash mode) {
  if (mode == AfterCrash::KeepWritten) {
    durableEntries_ = entries_;
    for (auto& [path, file] : entries_) file->durable = file->current;
  } else {
    // Names come back as of the last folder flush, bytes as of the last file flush. A file whose
    // folder was flushed but which never was itself returns empty, and a removed file returns if
    // its folder was not flushed since.
    entries_ = durableEntries_;
    for (auto& [path, file] : entries_) file->current = file->durable;
  }
  crashed_ = false;
  steps_ = 0;
  failAt_ = 0;
  crashAt_ = 0;
}

Result<std::unique_ptr<FileBackend>> SimulatedDisk::open(const std::string& path, bool writable) {
  if (crashed_) return stopped("open " + path);
  auto it = entries_.find(path);
  if (it == entries_.end()) return Status::error(ErrorCode::NotFound, path + ": cannot open: no such file");
  return std::unique_ptr<FileBackend>(std::make_unique<SimulatedFile>(*this, it->second, path, writable));
}

Result<std::unique_ptr<FileBackend>> SimulatedDisk::create(const std::string& path) {
  if (crashed_) return stopped("create " + path);
  if (entries_.count(path)) return Status::error(ErrorCode::Refused, path + ": cannot create: File exists");
  const std::string what = "create " + path;
  switch (change(what)) {
    case Verdict::Go: break;
    case Verdict::Fail: return refusal(what);
    case Verdict::Crash:
    case Verdict::Tear: return stopped(what);
  }
  auto file = std::make_shared<File>();
  // Entered only among the names the process sees, so a power cut before syncFolderOf() loses the
  // file even if its bytes were flushed.
  entries_[path] = file;
  return std::unique_ptr<FileBackend>(std::make_unique<SimulatedFile>(*this, file, path, true));
}

Result<bool> SimulatedDisk::exists(const std::string& path) {
  if (crashed_) return stopped("look for " + path);
  return entries_.count(path) > 0;
}

Status SimulatedDisk::remove(const std::string& path) {
  // The crash is tested before the lookup, so a stopped process gets the crash error and not
  // NotFound. Neither early return counts as a step.
  if (crashed_) return stopped("remove " + path);
  if (!entries_.count(path)) return Status::error(ErrorCode::NotFound, path + ": cannot remove: no such file");
  const std::string what = "remove " + path;
  switch (change(what)) {
    case Verdict::Go: break;
    case Verdict::Fail: return refusal(what);
    case Verdict::Crash:
    case Verdict::Tear: return stopped(what);
  }
  entries_.erase(path);
  return Status::ok();
}

Status SimulatedDisk::syncFolderOf(const std::string& path) {
  const std::string folder = folderOf(path);
  const std::string what = "flush the folder " + folder;
  switch (change(what)) {
    case Verdict::Go: break;
    case Verdict::Fail: return refusal(what);
    case Verdict::Crash:
    case Verdict::Tear: return stopped(what);
  }
  // Names gone from the folder are dropped first, then the present ones are stored. The second
  // loop also overwrites a path that was removed and created again, which would otherwise still
  // lead to the old File.
  for (auto it = durableEntries_.begin(); it != durableEntries_.end();)
    it = folderOf(it->first) == folder && !entries_.count(it->first) ? durableEntries_.erase(it) : std::next(it);
  for (const auto& [p, file] : entries_)
    if (folderOf(p) == folder) durableEntries_[p] = file;
  return Status::ok();
}

}  // namespace mdb::testing
