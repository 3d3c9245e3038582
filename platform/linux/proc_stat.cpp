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

// Idle and iowait from the numbers after a processor line's name: "user nice system idle
// iowait ...". The three before idle must be numbers too, or the columns are not what we
// think they are. Kernels before 2.5.41 print no iowait column; it is 0 there.
ProcResult<CpuTimes> ParseTimes(std::string_view line) {
  std::uint64_t numbers[5] = {};
  int read = 0;
  for (std::uint64_t& number : numbers) {
    const std::string_view word = NextWord(line);
    if (word.empty()) break;
    const auto parsed = ParseDecimal(word);
    if (!parsed) return parsed.error();
    number = *parsed;
    ++read;
  }
  if (read < 4) return ProcError::kTruncated;
  return CpuTimes{numbers[3], numbers[4]};
}

bool IsProcessorLine(std::string_view line) {
  return line.size() >= 4 && line.substr(0, 3) == "cpu" && line[3] >= '0' && line[3] <= '9';
}

// The complete "cpuN" lines at the top of `all` (a line cut off at the end of the text is
// left out), each handed to `visit` without its name; stops at the first line `visit`
// refuses. The number of lines visited.
template <typename Visit>
std::uint32_t ForEachProcessorLine(std::string_view all, Visit visit) {
  std::uint32_t processors = 0;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t newline = all.find('\n', start);
    if (newline == std::string_view::npos) break;
    std::string_view line = all.substr(start, newline - start);
    start = newline + 1;
    if (IsProcessorLine(line)) {
      NextWord(line);
      if (!visit(line)) break;
      ++processors;
    } else if (line.substr(0, 3) != "cpu") {
      break;  // past the processor lines
    }
  }
  return processors;
}

// The sum of the processor lines, for a file whose total line is missing or short: the
// kernel's total is that sum (fs/proc/stat.c adds the same per-processor figures).
ProcResult<CpuTimes> SumProcessorLines(std::string_view all) {
  CpuTimes sum;
  ProcError error = ProcError::kAbsentField;
  bool failed = false;
  const std::uint32_t lines = ForEachProcessorLine(all, [&](std::string_view line) {
    const auto times = ParseTimes(line);
    if (!times) {
      error = times.error();
      failed = true;
      return false;
    }
    if (__builtin_add_overflow(sum.idle_ticks, times->idle_ticks, &sum.idle_ticks) ||
        __builtin_add_overflow(sum.iowait_ticks, times->iowait_ticks, &sum.iowait_ticks)) {
      error = ProcError::kOverflow;
      failed = true;
      return false;
    }
    return true;
  });
  if (failed || lines == 0) return error;
  return sum;
}

ProcResult<CpuTimes> ParseCpuTimes(std::string_view all) {
  const std::size_t first_end = all.find('\n');
  std::string_view line = all.substr(0, first_end);
  ProcResult<CpuTimes> total = ProcError::kAbsentField;
  if (NextWord(line) == "cpu") {
    total = first_end == std::string_view::npos ? ProcResult<CpuTimes>(ProcError::kTruncated)
                                                : ParseTimes(line);
  }
  // Words or overflowing figures in the total line are a file we do not understand; a line
  // that is not there or stops early is one the processor lines can stand in for.
  if (total || (total.error() != ProcError::kAbsentField && total.error() != ProcError::kTruncated)) {
    return total;
  }
  const auto sum = SumProcessorLines(all);
  if (!sum) return total;
  return sum;
}

std::uint32_t CountProcessors(std::string_view all) {
  return ForEachProcessorLine(all, [](std::string_view) { return true; });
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
