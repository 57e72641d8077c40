// Errors are values: every engine operation that can fail returns a Status or a Result<T>.
// A failure carries one clear line that names the file, the table and the page where known.
#pragma once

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

class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status ok() { return Status(); }
  static Status error(ErrorCode code, std::string message) { return Status(code, std::move(message)); }

  bool isOk() const { return code_ == ErrorCode::Ok; }
  explicit operator bool() const { return isOk(); }
  ErrorCode code() const { return code_; }
  const std::string& message() const { return message_; }

 private:
  Status(ErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}
  ErrorCode code_ = ErrorCode::Ok;
  std::string message_;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit on purpose, like std::optional
  Result(Status error) : error_(std::move(error)) {}  // NOLINT

  bool isOk() const { return value_.has_value(); }
  explicit operator bool() const { return isOk(); }
  const Status& status() const { return error_; }

  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }

 private:
  std::optional<T> value_;
  Status error_;
};

}  // namespace mdb

// Propagates a failed Status from an expression that yields a Status.
#define MDB_TRY(expr)                        \
  do {                                       \
    ::mdb::Status mdb_try_status_ = (expr);  \
    if (!mdb_try_status_.isOk()) return mdb_try_status_; \
  } while (0)
