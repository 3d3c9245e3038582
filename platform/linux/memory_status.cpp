#include "platform/linux/memory_status.h"

#include <sys/resource.h>

#include <algorithm>

#include "platform/linux/meminfo.h"
#include "platform/linux/proc_self_status.h"

namespace platform::procfs {
namespace {

// a + b, or 0 when either is unknown or the sum would wrap.
std::uint64_t SumOrZero(const ProcResult<std::uint64_t>& a, const ProcResult<std::uint64_t>& b) {
  std::uint64_t sum = 0;
  if (!a || !b || __builtin_add_overflow(*a, *b, &sum)) return 0;
  return sum;
}

}  // namespace

std::uint64_t ArchitectureUserSpace() {
  // The kernels' TASK_SIZE for a process of this build (arch/*/include/asm/processor.h).
#if defined(__x86_64__) && defined(__ILP32__)
  return std::uint64_t{1} << 32;  // x32: 4 GiB
#elif defined(__x86_64__)
  return std::uint64_t{1} << 47;  // 4-level page tables: 128 TiB
#elif defined(__aarch64__)
  return std::uint64_t{1} << 48;  // 48-bit virtual addresses: 256 TiB
#elif UINTPTR_MAX > 0xFFFFFFFFu
  return std::uint64_t{1} << 47;  // other 64-bit kernels use a 128 TiB default window
#else
  return std::uint64_t{3} << 30;  // 32-bit kernels' default 3 GiB / 1 GiB split
#endif
}

std::uint64_t ProcessAddressSpace() {
  const std::uint64_t architecture = ArchitectureUserSpace();
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    return std::min<std::uint64_t>(limit.rlim_cur, architecture);
  }
  return architecture;
}

void FillMemoryStatus(const std::string& proc_root, MEMORYSTATUS* status) {
  *status = MEMORYSTATUS{};
  status->dwLength = sizeof(MEMORYSTATUS);

  const auto meminfo = ReadMeminfo(proc_root);
  if (meminfo) {
    const Meminfo& info = *meminfo;
    status->dwTotalPhys = info.mem_total.value_or(0);
    status->dwAvailPhys = info.available.value_or(0);
    // The page file is what can be committed: physical memory plus swap, as free's Mem and
    // Swap rows add up (its total and available columns, and the swap row's total and free).
    status->dwTotalPageFile = SumOrZero(info.mem_total, info.swap_total);
    status->dwAvailPageFile = SumOrZero(info.available, info.swap_free);
    if (info.mem_total && info.available && *info.mem_total > 0) {
      const std::uint64_t total = *info.mem_total;
      const std::uint64_t used = total - std::min(total, *info.available);
      // The share of physical memory in use, (MemTotal - MemAvailable) / MemTotal, as the
      // classic figure is total less available physical. In double: used * 100 could wrap
      // for absurd totals, and a percent needs no more precision than a double has.
      status->dwMemoryLoad =
          static_cast<DWORD>(100.0 * static_cast<double>(used) / static_cast<double>(total));
    }
  }

  // Virtual: the address space less what this process has mapped (VmSize).
  status->dwTotalVirtual = ProcessAddressSpace();
  const auto mapped = ReadVmSize(proc_root);
  if (mapped) {
    status->dwAvailVirtual = status->dwTotalVirtual - std::min(status->dwTotalVirtual, *mapped);
  }
}

}  // namespace platform::procfs
