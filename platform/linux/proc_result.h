#pragma once
// The result of reading one figure from /proc or /sys: the value, or why there is none.
// Readers never guess: a field that is missing, cut short or out of range is an error the
// caller can act on (usually by reporting the figure as 0), never a wrapped or partial number.
#include <string_view>
#include <utility>

namespace platform::procfs {

enum class ProcError {
  kMissingFile,  // there is no such file
  kUnreadable,   // the file is there but could not be opened or read (no descriptor left, say)
  kTruncated,    // a line ends before its value, or the file ends in the middle of a line
  kAbsentField,  // the file has no line for the field
  kNotANumber,   // the value is not an unsigned decimal (with a known unit)
  kOverflow,     // the value, or the value in bytes, does not fit 64 bits
};

template <typename T>
class ProcResult {
 public:
  ProcResult(T value) : ok_(true), value_(std::move(value)) {}  // NOLINT: implicit on purpose
  ProcResult(ProcError error) : ok_(false), error_(error) {}    // NOLINT: implicit on purpose

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  // Only meaningful when ok().
  const T& value() const { return value_; }
  const T& operator*() const { return value_; }
  const T* operator->() const { return &value_; }
  // Only meaningful when !ok().
  ProcError error() const { return error_; }

  T value_or(T fallback) const { return ok_ ? value_ : fallback; }

 private:
  bool ok_;
  T value_{};
  ProcError error_ = ProcError::kMissingFile;
};

inline std::string_view ProcErrorName(ProcError error) {
  switch (error) {
    case ProcError::kMissingFile:
      return "missing file";
    case ProcError::kUnreadable:
      return "unreadable file";
    case ProcError::kTruncated:
      return "truncated line";
    case ProcError::kAbsentField:
      return "absent field";
    case ProcError::kNotANumber:
      return "not a number";
    case ProcError::kOverflow:
      return "overflow";
  }
  return "unknown";
}

}  // namespace platform::procfs
