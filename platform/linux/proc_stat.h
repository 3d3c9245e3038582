#pragma once
// The processor lines at the top of /proc/stat.
#include <cstdint>
#include <string>

#include "platform/linux/proc_result.h"

namespace platform::procfs {

// The first ("cpu") line, summed over all processors, in USER_HZ ticks
// (Documentation/filesystems/proc.rst, "1.8 Miscellaneous kernel statistics"):
// the 4th and 5th numbers, idle and iowait.
struct CpuTimes {
  std::uint64_t idle_ticks = 0;
  std::uint64_t iowait_ticks = 0;
};

// Reads the first line of `<proc_root>/stat`; without iowait column (kernels before 2.5.41)
// iowait is 0. When that "cpu" total is missing or has fewer than four numbers, the sum of
// the complete "cpuN" lines after it stands in; when there are none either: kAbsentField
// (no total line) or kTruncated (a short one or no end of line). Words or figures beyond
// 64 bits in the total line are kNotANumber and kOverflow.
ProcResult<CpuTimes> ReadCpuTimes(const std::string& proc_root);

// The number of "cpuN" lines after it in `<proc_root>/stat`, one per online processor;
// 0 when there are none. A line cut off at the end of the file is not counted.
ProcResult<std::uint32_t> ReadProcessorCount(const std::string& proc_root);

struct CpuStat {
  CpuTimes times;
  std::uint32_t processors = 0;
};

// Both from one reading of the file, which is one moment: the kernel formats the whole file
// for every reading, so one reading instead of two halves its cost.
ProcResult<CpuStat> ReadCpuStat(const std::string& proc_root);

// All read the file only up to the end of its processor lines: the interrupt lines after
// them can be long and are not needed.

}  // namespace platform::procfs
