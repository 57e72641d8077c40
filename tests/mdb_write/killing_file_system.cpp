/*
 * Passes file operations on to the disk file system, calling step() just before those that change
 * something. Files handed out by open() and create() are wrapped in Counted, which reports back to
 * the KillingFileSystem that made it, so changes to all its files share one count, in the order
 * they are made. Reads, sizes and lookups are not counted.
 */
#include "killing_file_system.h"

#include <cstdlib>

namespace mdb::write::testing {

namespace {

DiskFileSystem& real() { return DiskFileSystem::instance(); }

}  // namespace

// Holds a plain reference to its KillingFileSystem, which must therefore outlive the files it
// hands out.
class KillingFileSystem::Counted final : public FileBackend {
 public:
  Counted(std::unique_ptr<FileBackend> file, KillingFileSystem& files) : file_(std::move(file)), files_(files) {}
  const std::string& name() const override { return file_->name(); }
  bool writable() const override { return file_->writable(); }
  Result<uint64_t> size() override { return file_->size(); }
  Status read(uint64_t offset, std::span<uint8_t> out) override { return file_->read(offset, out); }
  Status write(uint64_t offset, std::span<const uint8_t> bytes) override {
    files_.step();
    return file_->write(offset, bytes);
  }
  Status resize(uint64_t newSize) override {
    files_.step();
    return file_->resize(newSize);
  }
  Status flush() override {
    files_.step();
    return file_->flush();
  }

 private:
  std::unique_ptr<FileBackend> file_;
  KillingFileSystem& files_;
};

void KillingFileSystem::step() {
  // Counting comes before the real call, so the chosen change is not made: with killAt_ 3, changes
  // 1 and 2 go through and the third does not. The first change counts as 1, so killAt_ 0 matches
  // none.
  if (++steps_ != killAt_) return;
  end_();
  std::_Exit(EXIT_FAILURE);  // an end that returned would let the write go on: never that
}

Result<std::unique_ptr<FileBackend>> KillingFileSystem::open(const std::string& path, bool writable) {
  auto file = real().open(path, writable);
  if (!file) return file.status();
  return std::unique_ptr<FileBackend>(new Counted(std::move(*file), *this));
}

Result<std::unique_ptr<FileBackend>> KillingFileSystem::create(const std::string& path) {
  step();
  auto file = real().create(path);
  if (!file) return file.status();
  return std::unique_ptr<FileBackend>(new Counted(std::move(*file), *this));
}

Result<bool> KillingFileSystem::exists(const std::string& path) { return real().exists(path); }

Status KillingFileSystem::remove(const std::string& path) {
  step();
  return real().remove(path);
}

Status KillingFileSystem::syncFolderOf(const std::string& path) {
  step();
  return real().syncFolderOf(path);
}

std::string KillingFileSystem::resolve(const std::string& path) { return real().resolve(path); }

}  // namespace mdb::write::testing
