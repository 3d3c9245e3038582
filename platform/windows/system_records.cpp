/*
 * Rebuilds the basic record field by field, because the two layouts part after byte 28.
 */
#include "platform/windows/system_records.h"

#include <algorithm>
#include <cstring>

#include "platform/types.h"

namespace platform::windows {

void ClassicBasicInformation(const unsigned char* native, unsigned char* classic) {
  std::memset(classic, 0, kBasicInformationLength);
  std::memcpy(classic, native, 28);
  for (int i = 0; i < 3; ++i) {
    std::uint64_t wide = 0;
    std::memcpy(&wide, native + 32 + 8 * i, 8);
    // Clamped, not truncated: 0x7FFFFFFEFFFF becomes 0xFFFFFFFF, where a bare cast would leave
    // 0xFFFEFFFF.
    const std::uint32_t narrow = std::uint32_t(std::min<std::uint64_t>(wide, 0xFFFFFFFFu));
    std::memcpy(classic + 28 + 4 * i, &narrow, 4);
  }
  classic[40] = native[56];
}

}  // namespace platform::windows
