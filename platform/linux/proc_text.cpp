#include "platform/linux/proc_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace platform::procfs {

std::string JoinPath(std::string_view root, std::string_view relative) {
  std::string path(root);
  if (path.empty() || path.back() != '/') path.push_back('/');
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  path.append(relative);
  return path;
}

ProcResult<std::string> ReadTextFile(const std::string& path,
                                     const std::function<bool(std::string_view)>& enough,
                                     std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ProcError::kMissingFile;
  std::string text;
  char chunk[4096];
  bool failed = false;
  while (text.size() < limit) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    if (got == 0) break;
    text.append(chunk, static_cast<std::size_t>(got));
    if (enough && enough(text)) break;
  }
  ::close(fd);
  if (failed) return ProcError::kMissingFile;
  return text;
}

ProcResult<std::uint64_t> ParseDecimal(std::string_view digits) {
  if (digits.empty()) return ProcError::kNotANumber;
  for (const char c : digits) {
    if (c < '0' || c > '9') return ProcError::kNotANumber;
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec == std::errc::result_out_of_range) return ProcError::kOverflow;
  if (ec != std::errc() || end != digits.data() + digits.size()) return ProcError::kNotANumber;
  return value;
}

ProcResult<std::uint64_t> CheckedMultiply(std::uint64_t value, std::uint64_t factor) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(value, factor, &product)) return ProcError::kOverflow;
  return product;
}

ProcResult<std::string_view> FindKeyedLine(std::string_view text, std::string_view key) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t newline = text.find('\n', start);
    const bool complete = newline != std::string_view::npos;
    const std::string_view line =
        text.substr(start, complete ? newline - start : std::string_view::npos);
    if (line.substr(0, key.size()) == key) {
      if (!complete) return ProcError::kTruncated;
      return line.substr(key.size());
    }
    if (!complete) break;
    start = newline + 1;
  }
  return ProcError::kAbsentField;
}

ProcResult<std::uint64_t> ParseKilobyteValue(std::string_view value) {
  const auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
  if (value.empty()) return ProcError::kTruncated;

  std::size_t digits_end = 0;
  while (digits_end < value.size() && !is_blank(value[digits_end])) ++digits_end;
  const auto number = ParseDecimal(value.substr(0, digits_end));
  if (!number) return number;

  std::string_view unit = value.substr(digits_end);
  while (!unit.empty() && is_blank(unit.front())) unit.remove_prefix(1);
  if (unit.empty()) return number;
  if (unit == "kB") return CheckedMultiply(*number, 1024);
  return ProcError::kNotANumber;
}

}  // namespace platform::procfs
