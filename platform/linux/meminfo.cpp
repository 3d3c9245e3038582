#include "platform/linux/meminfo.h"

#include <algorithm>
#include <string_view>

#include "platform/linux/proc_text.h"

namespace platform::procfs {
namespace {

ProcResult<std::uint64_t> Field(std::string_view text, std::string_view key) {
  const auto line = FindKeyedLine(text, key);
  if (!line) return line.error();
  return ParseKilobyteValue(*line);
}

// vm.min_free_kbytes in bytes; 0 when it cannot be read.
std::uint64_t MinFreeBytes(const std::string& proc_root) {
  const auto text = ReadTextFile(JoinPath(proc_root, "sys/vm/min_free_kbytes"));
  if (!text) return 0;
  std::string_view value = *text;
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
  const auto kilobytes = ParseDecimal(value);
  if (!kilobytes) return 0;
  return CheckedMultiply(*kilobytes, 1024).value_or(0);
}

// The estimate of available memory for a file without MemAvailable (see the header).
ProcResult<std::uint64_t> EstimateAvailable(std::string_view text, const std::string& proc_root) {
  const auto free = Field(text, "MemFree:");
  if (!free) return free.error();
  const auto active_file = Field(text, "Active(file):");
  const auto inactive_file = Field(text, "Inactive(file):");
  if (!active_file && !inactive_file && active_file.error() == ProcError::kAbsentField &&
      inactive_file.error() == ProcError::kAbsentField) {
    return free;
  }
  if (!active_file) return active_file.error();
  if (!inactive_file) return inactive_file.error();
  const auto reclaimable = Field(text, "SReclaimable:");
  if (!reclaimable && reclaimable.error() != ProcError::kAbsentField) return reclaimable.error();

  const std::uint64_t low = MinFreeBytes(proc_root) / 4 * 5;
  std::uint64_t file = 0;
  if (__builtin_add_overflow(*active_file, *inactive_file, &file)) return ProcError::kOverflow;
  const std::uint64_t slab = reclaimable.value_or(0);
  // Each part is at least 0 except the first, so the sum is taken in steps that cannot wrap.
  const std::uint64_t parts = (file - std::min(file / 2, low)) + (slab - std::min(slab / 2, low));
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(*free, parts, &sum)) return ProcError::kOverflow;
  return sum > low ? sum - low : 0;
}

// True once the four lines read on every tick are in. Reading on to the end would cost the
// kernel a second rendering of the whole file (a read past the start of a kernel file renders
// it again) only to learn that nothing follows. Without MemAvailable the estimate needs lines
// further down, so such a file is read to its end.
bool HasTheTickLines(std::string_view text) {
  for (const std::string_view key : {"MemTotal:", "MemAvailable:", "SwapTotal:", "SwapFree:"}) {
    if (!FindKeyedLine(text, key)) return false;
  }
  return true;
}

}  // namespace

ProcResult<Meminfo> ReadMeminfo(const std::string& proc_root) {
  const auto text = ReadTextFile(JoinPath(proc_root, "meminfo"), HasTheTickLines);
  if (!text) return text.error();
  Meminfo info;
  info.mem_total = Field(*text, "MemTotal:");
  info.mem_available = Field(*text, "MemAvailable:");
  info.swap_total = Field(*text, "SwapTotal:");
  info.swap_free = Field(*text, "SwapFree:");
  // Only a missing line calls for the estimate: one that is cut short or garbled is a file
  // that reads wrong, and guessing around it would hide that.
  info.available = info.mem_available ? info.mem_available
                   : info.mem_available.error() == ProcError::kAbsentField
                       ? EstimateAvailable(*text, proc_root)
                       : info.mem_available;
  if (info.available && info.mem_total && *info.available > *info.mem_total) {
    info.available = info.mem_total;
  }
  return info;
}

}  // namespace platform::procfs
