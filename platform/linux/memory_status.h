#pragma once
// GlobalMemoryStatus from /proc.
#include <cstdint>
#include <string>

#include "platform/types.h"

namespace platform::procfs {

// The user address space of a process of this build when no limit is set.
std::uint64_t ArchitectureUserSpace();

// The address space this process may use: RLIMIT_AS when it is set (and smaller than the
// architecture's), else the architecture's user space.
std::uint64_t ProcessAddressSpace();

// Fills every field of `status` from `<proc_root>/meminfo` and `<proc_root>/self/status`.
// A figure that cannot be read, or that would not fit 64 bits, is 0; the others are still
// filled.
void FillMemoryStatus(const std::string& proc_root, MEMORYSTATUS* status);

}  // namespace platform::procfs
