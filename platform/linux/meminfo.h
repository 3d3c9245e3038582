#pragma once
// The figures of /proc/meminfo the program shows, in bytes.
#include <cstdint>
#include <string>

#include "platform/linux/proc_result.h"

namespace platform::procfs {

// Each field on its own, so that one missing line (MemAvailable before Linux 3.14, say)
// costs only the figures that need it.
struct Meminfo {
  ProcResult<std::uint64_t> mem_total = ProcError::kAbsentField;
  ProcResult<std::uint64_t> mem_available = ProcError::kAbsentField;
  ProcResult<std::uint64_t> swap_total = ProcError::kAbsentField;
  ProcResult<std::uint64_t> swap_free = ProcError::kAbsentField;
};

// Reads `<proc_root>/meminfo`; kMissingFile when it cannot be read. The fields are
// MemTotal, MemAvailable, SwapTotal and SwapFree, as `free` shows them ("total",
// "available" and the swap row; procps' meminfo.c reads the same lines).
ProcResult<Meminfo> ReadMeminfo(const std::string& proc_root);

}  // namespace platform::procfs
