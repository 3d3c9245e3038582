#include "platform/linux/proc_self_status.h"

#include <unistd.h>

#include <string_view>

#include "platform/linux/proc_text.h"

namespace platform::procfs {
namespace {

ProcResult<std::uint64_t> VmSizeFromStatus(const std::string& proc_root) {
  const auto text = ReadTextFile(JoinPath(proc_root, "self/status"));
  if (!text) return text.error();
  const auto line = FindKeyedLine(*text, "VmSize:");
  if (!line) return line.error();
  return ParseKilobyteValue(*line);
}

}  // namespace

ProcResult<std::uint64_t> ReadVmSize(const std::string& proc_root) {
  // statm is one line; once it is in, there is nothing more to read.
  const auto text = ReadTextFile(JoinPath(proc_root, "self/statm"),
                                 [](std::string_view t) { return t.find('\n') != std::string_view::npos; });
  if (!text) {
    const bool unusable = text.error() == ProcError::kMissingFile || text.error() == ProcError::kUnreadable;
    return unusable ? VmSizeFromStatus(proc_root) : text.error();
  }
  const std::string_view all = *text;
  const std::size_t newline = all.find('\n');
  // A line cut short may be missing digits of its first figure too.
  if (newline == std::string_view::npos) return ProcError::kTruncated;
  const std::string_view line = all.substr(0, newline);
  const auto pages = ParseDecimal(line.substr(0, line.find(' ')));
  if (!pages) return pages.error();
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (page_size <= 0) return ProcError::kNotANumber;
  return CheckedMultiply(*pages, static_cast<std::uint64_t>(page_size));
}

}  // namespace platform::procfs
