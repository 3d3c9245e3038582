#include "platform/windows/memory_reserve.h"

#include <algorithm>

namespace platform::windows {

std::uint64_t SafetyReserve(std::uint64_t total_phys) {
  return std::max<std::uint64_t>(std::uint64_t{256} << 20, total_phys / 10);
}

bool RoomForBlock(std::uint64_t total_phys, std::uint64_t avail_commit, std::uint64_t bytes) {
  // Compared by subtraction, so that no figure, however large, wraps.
  const std::uint64_t reserve = SafetyReserve(total_phys);
  return avail_commit >= reserve && avail_commit - reserve >= bytes;
}

}  // namespace platform::windows
