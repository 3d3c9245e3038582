#include "platform/linux/proc_stat.h"

#include <string_view>

#include "platform/linux/proc_text.h"

namespace platform::procfs {
namespace {

// True once the text holds a line that is not a processor line: everything we need has
// been read by then.
bool PastProcessorLines(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    if (text.size() - start < 3) return false;
    if (text.substr(start, 3) != "cpu") return true;
    const std::size_t newline = text.find('\n', start);
    if (newline == std::string_view::npos) return false;
    start = newline + 1;
  }
  return false;
}

ProcResult<std::string> ReadProcessorLines(const std::string& proc_root) {
  return ReadTextFile(JoinPath(proc_root, "stat"), PastProcessorLines);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next blank-separated word of `line`, removed from it; empty at the end.
std::string_view NextWord(std::string_view& line) {
  while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
  std::size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string_view word = line.substr(0, end);
  line.remove_prefix(end);
  return word;
}

ProcResult<CpuTimes> ParseCpuTimes(std::string_view all) {
  const std::size_t first_end = all.find('\n');
  std::string_view line = all.substr(0, first_end);
  if (NextWord(line) != "cpu") return ProcError::kAbsentField;
  if (first_end == std::string_view::npos) return ProcError::kTruncated;

  // user nice system idle iowait ...: only the 4th and 5th are used, but the three before
  // them must be numbers too, or the columns are not what we think they are.
  std::uint64_t numbers[5] = {};
  for (std::uint64_t& number : numbers) {
    const std::string_view word = NextWord(line);
    if (word.empty()) return ProcError::kTruncated;
    const auto parsed = ParseDecimal(word);
    if (!parsed) return parsed.error();
    number = *parsed;
  }
  return CpuTimes{numbers[3], numbers[4]};
}

std::uint32_t CountProcessors(std::string_view all) {
  std::uint32_t processors = 0;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t newline = all.find('\n', start);
    if (newline == std::string_view::npos) break;
    const std::string_view line = all.substr(start, newline - start);
    start = newline + 1;
    if (line.size() >= 4 && line.substr(0, 3) == "cpu" && line[3] >= '0' && line[3] <= '9') {
      ++processors;
    } else if (line.substr(0, 3) != "cpu") {
      break;  // past the processor lines
    }
  }
  return processors;
}

}  // namespace

ProcResult<CpuTimes> ReadCpuTimes(const std::string& proc_root) {
  const auto text = ReadProcessorLines(proc_root);
  if (!text) return text.error();
  return ParseCpuTimes(*text);
}

ProcResult<std::uint32_t> ReadProcessorCount(const std::string& proc_root) {
  const auto text = ReadProcessorLines(proc_root);
  if (!text) return text.error();
  return CountProcessors(*text);
}

ProcResult<CpuStat> ReadCpuStat(const std::string& proc_root) {
  const auto text = ReadProcessorLines(proc_root);
  if (!text) return text.error();
  const auto times = ParseCpuTimes(*text);
  if (!times) return times.error();
  return CpuStat{*times, CountProcessors(*text)};
}

}  // namespace platform::procfs
