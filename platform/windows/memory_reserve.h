#pragma once
// When the release may commit one more block on Windows.
#include <cstdint>

namespace platform::windows {

// What must be left to everything else on the machine: max(256 MiB, 10 % of physical
// memory), the same margin as on Linux.
std::uint64_t SafetyReserve(std::uint64_t total_phys);

// True when committing `bytes` more leaves at least the reserve of available commit. Committed
// memory is backed by physical memory or the page file, and available commit (the commit limit
// less what is committed) already counts both, so available physical memory adds nothing to it.
bool RoomForBlock(std::uint64_t total_phys, std::uint64_t avail_commit, std::uint64_t bytes);

}  // namespace platform::windows
