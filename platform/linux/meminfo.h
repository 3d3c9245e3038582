#pragma once
// The figures of /proc/meminfo the program shows, in bytes.
#include <cstdint>
#include <string>

#include "platform/linux/proc_result.h"

namespace platform::procfs {

// Each field on its own, so that one missing line costs only the figures that need it.
struct Meminfo {
  ProcResult<std::uint64_t> mem_total = ProcError::kAbsentField;
  ProcResult<std::uint64_t> mem_available = ProcError::kAbsentField;  // the line as it reads
  ProcResult<std::uint64_t> swap_total = ProcError::kAbsentField;
  ProcResult<std::uint64_t> swap_free = ProcError::kAbsentField;
  // What the program takes as available memory: MemAvailable, or where the kernel has no such
  // line (before Linux 3.14) the estimate below; never more than MemTotal.
  ProcResult<std::uint64_t> available = ProcError::kAbsentField;
};

// Reads `<proc_root>/meminfo`; kMissingFile or kUnreadable when it cannot be read. The
// fields are MemTotal, MemAvailable, SwapTotal and SwapFree, as `free` shows them ("total",
// "available" and the swap row; procps' meminfo.c reads the same lines).
//
// Without a MemAvailable line, available memory is estimated as procps-ng's `free` does for
// those kernels (its sysinfo.c fallback, which is the kernel's own si_mem_available formula
// with the zones' low watermarks taken as 5/4 of vm.min_free_kbytes):
//   MemFree - low + file - min(file / 2, low) + SReclaimable - min(SReclaimable / 2, low),
//   file = Active(file) + Inactive(file), low = min_free_kbytes * 5 / 4, at least 0;
// and as MemFree alone where even the file lists are not shown (kernels before 2.6.28), as
// procps does for kernels before 2.6.27. A min_free_kbytes that cannot be read counts as 0.
// An available figure above MemTotal (a container's view of its host, or a file that reads
// wrong) is MemTotal: no more can be available than there is.
ProcResult<Meminfo> ReadMeminfo(const std::string& proc_root);

}  // namespace platform::procfs
