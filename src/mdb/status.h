// Errors are values: every engine operation that can fail returns a Status or a Result<T>.
// A failure carries one clear line that names the file, the table and the page where known.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace mdb {

enum class ErrorCode {
  Ok = 0,
  NotFound,         // a file, table, column or row that does not exist
  Io,               // the operating system refused a read, write, flush or lock
  Corrupt,          // the bytes break a rule of the format
  Unsupported,      // a valid file or structure the engine will not touch (version, encryption, type)
  Refused,          // a write the engine refuses to keep the file sound (locked, indexed, too long)
  InvalidArgument,  // the caller's value does not fit (type, range, length, required)
};

// What the failure means to the person at the keyboard, so a program over the engine can tell
// them in their own words what happened and what they can do. The code above says what kind of
// fault it is for the engine; the kind says what the operator can do about it.
enum class ErrorKind {
  Other = 0,      // nothing the operator can act on beyond trying again
  FileMissing,    // the database (or its folder) is not where it was looked for
  InUse,          // another program has the file open (Access's lock file is held)
  Busy,           // another program is saving to the file this moment (its write lock is held)
  ReadOnly,       // the file, its folder or the disk may not be written
  Damaged,        // the bytes break the format, or a journal left behind cannot be judged
  TableMissing,   // the file has no table of that name
  FieldMissing,   // the table has no column of that name
  DiskFull,       // the disk has no room (or the user's quota is spent)
  RefusedUnsafe,  // refused to keep the file sound (a special file, a change another program made)
  Unsupported,    // a version, encryption or structure the engine does not handle
  Explained,      // made outside the engine: the message is already the sentence the operator reads
};

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status ok() { return Status(); }
  static Status error(ErrorCode code, std::string message) { return Status(code, std::move(message)); }
  static Status error(ErrorCode code, ErrorKind kind, std::string message) {
    Status s(code, std::move(message));
    s.kind_ = kind;
    return s;
  }

  bool isOk() const { return code_ == ErrorCode::Ok; }
  explicit operator bool() const { return isOk(); }
  ErrorCode code() const { return code_; }
  const std::string& message() const { return message_; }

  // The kind given where the error was made; else the one its code implies (a break of the format
  // is damage whoever reports it), so an error rewrapped without its kind still reads right.
  ErrorKind kind() const {
    if (kind_ != ErrorKind::Other || code_ == ErrorCode::Ok) return kind_;
    switch (code_) {
      case ErrorCode::Corrupt: return ErrorKind::Damaged;
      case ErrorCode::Unsupported: return ErrorKind::Unsupported;
      case ErrorCode::Refused: return ErrorKind::RefusedUnsafe;
      default: return ErrorKind::Other;
    }
  }
  // The database file the failure concerns, when the layer that met it knew ("" otherwise).
  const std::string& file() const { return file_; }

  // The same failure with its kind set, its file named, or its message replaced (a caller adding
  // context keeps what the failure means).
  Status withKind(ErrorKind kind) const {
    Status s = *this;
    if (!s.isOk()) s.kind_ = kind;
    return s;
  }
  Status withFile(std::string file) const {
    Status s = *this;
    if (!s.isOk()) s.file_ = std::move(file);
    return s;
  }
  Status rephrased(std::string message) const {
    Status s = *this;
    s.message_ = std::move(message);
    return s;
  }

 private:
  Status(ErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}
  ErrorCode code_ = ErrorCode::Ok;
  ErrorKind kind_ = ErrorKind::Other;
  std::string message_;
  std::string file_;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}       // NOLINT: implicit on purpose, like std::optional
  Result(Status error) : error_(std::move(error)) {}  // NOLINT

  bool isOk() const { return value_.has_value(); }
  explicit operator bool() const { return isOk(); }
  const Status& status() const { return error_; }

  // Asking a failed result for its value is a fault of the caller, never a state of a file:
  // asserted here, and caught by the library's own checks in the sanitizer build
  // (_GLIBCXX_ASSERTIONS) where assertions are otherwise compiled out.
  T& value() & { return checked(); }
  const T& value() const& { return checked(); }
  T&& value() && { return std::move(checked()); }
  T* operator->() { return &checked(); }
  const T* operator->() const { return &checked(); }
  T& operator*() & { return checked(); }
  const T& operator*() const& { return checked(); }

 private:
  T& checked() {
    assert(value_.has_value() && "Result::value() on a failed result");
    return *value_;
  }
  const T& checked() const {
    assert(value_.has_value() && "Result::value() on a failed result");
    return *value_;
  }
  std::optional<T> value_;
  Status error_;
};

}  // namespace mdb

// Propagates a failed Status from an expression that yields a Status.
#define MDB_TRY(expr)                                    \
  do {                                                   \
    ::mdb::Status mdb_try_status_ = (expr);              \
    if (!mdb_try_status_.isOk()) return mdb_try_status_; \
  } while (0)
