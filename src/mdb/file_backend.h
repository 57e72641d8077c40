// Where the bytes of a database live. The engine reads and writes whole pages through this
// interface only, so tests can run on a file image in memory or on a backend that fails on purpose.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mdb/status.h"

namespace mdb {

// Files past this size are not Jet files (Jet 4 stops at 2 GiB); refusing keeps offsets sane.
inline constexpr uint64_t kMaxJetFileSize = uint64_t{1} << 31;

class FileBackend {
 public:
  virtual ~FileBackend() = default;

  // The name used in messages (the path for a real file).
  virtual const std::string& name() const = 0;
  virtual bool writable() const = 0;

  virtual Result<uint64_t> size() = 0;
  // Reads exactly out.size() bytes at offset; a short read is an error (Io), never silent.
  virtual Status read(uint64_t offset, std::span<uint8_t> out) = 0;
  virtual Status write(uint64_t offset, std::span<const uint8_t> bytes) = 0;
  // Cuts or extends (with zeros) the file to exactly this size.
  virtual Status resize(uint64_t newSize) = 0;
  // Makes every write so far durable.
  virtual Status flush() = 0;
};

// A real file through the operating system's own calls: posix/disk_file.cpp or
// windows/disk_file.cpp, whichever the build is for. On Windows the file is opened with every
// kind of sharing, as Jet opens it, so the school system and other readers are not locked out.
class DiskFileBackend final : public FileBackend {
 public:
  enum class Mode { ReadOnly, ReadWrite };
  static Result<std::unique_ptr<DiskFileBackend>> open(const std::string& path, Mode mode);
  // A new empty file opened read-write; refuses (Refused) when the path already exists.
  static Result<std::unique_ptr<DiskFileBackend>> create(const std::string& path);
  ~DiskFileBackend() override;

  const std::string& name() const override { return path_; }
  bool writable() const override { return mode_ == Mode::ReadWrite; }
  Result<uint64_t> size() override;
  Status read(uint64_t offset, std::span<uint8_t> out) override;
  Status write(uint64_t offset, std::span<const uint8_t> bytes) override;
  Status resize(uint64_t newSize) override;
  Status flush() override;

 private:
  DiskFileBackend(std::string path, intptr_t handle, Mode mode)
      : path_(std::move(path)), handle_(handle), mode_(mode) {}
  // The system's own calls, one file per platform (posix/, windows/); the refusals every platform
  // shares are made before them, in file_backend.cpp.
  Result<uint64_t> systemSize();
  Status systemWrite(uint64_t offset, std::span<const uint8_t> bytes);
  Status systemResize(uint64_t newSize);
  std::string path_;
  // A file descriptor on POSIX systems, a HANDLE on Windows.
  intptr_t handle_ = -1;
  Mode mode_;
  // The size the open's own fstat saw. The first size() call, made straight after opening by
  // whoever reads the header, takes it instead of asking again; later calls always ask.
  std::optional<uint64_t> sizeAtOpen_;
};

// A file image held in memory: for tests, the fuzz target and scratch databases.
class MemoryFileBackend final : public FileBackend {
 public:
  explicit MemoryFileBackend(std::vector<uint8_t> bytes, std::string name = "<memory>", bool writable = true)
      : bytes_(std::move(bytes)), name_(std::move(name)), writable_(writable) {}

  const std::string& name() const override { return name_; }
  bool writable() const override { return writable_; }
  Result<uint64_t> size() override { return static_cast<uint64_t>(bytes_.size()); }
  Status read(uint64_t offset, std::span<uint8_t> out) override;
  Status write(uint64_t offset, std::span<const uint8_t> bytes) override;
  Status resize(uint64_t newSize) override;
  Status flush() override { return Status::ok(); }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  std::string name_;
  bool writable_;
};

}  // namespace mdb
