#pragma once
// What the memory status needs of /proc/self/status.
#include <cstdint>
#include <string>

#include "platform/linux/proc_result.h"

namespace platform::procfs {

// VmSize of `<proc_root>/self/status` in bytes: the process's whole mapped address space
// (fs/proc/task_mmu.c task_mem, total_vm pages), which is what is no longer available.
ProcResult<std::uint64_t> ReadVmSize(const std::string& proc_root);

}  // namespace platform::procfs
