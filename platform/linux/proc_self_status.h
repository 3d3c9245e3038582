#pragma once
// What the memory status needs of the process's own memory files.
#include <cstdint>
#include <string>

#include "platform/linux/proc_result.h"

namespace platform::procfs {

// The process's whole mapped address space in bytes (fs/proc/task_mmu.c, total_vm pages),
// which is what is no longer available: the first figure of `<proc_root>/self/statm`, in
// pages, or where that file is missing, VmSize of `<proc_root>/self/status`. statm is the
// cheaper of the two by far: the kernel prints seven numbers instead of some fifty lines.
ProcResult<std::uint64_t> ReadVmSize(const std::string& proc_root);

}  // namespace platform::procfs
