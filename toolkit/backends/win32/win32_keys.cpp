/*
 * Turns a virtual-key code into a toolkit key by fixed cases first, asking the caller's layout
 * lookup only about what is left.
 */
#include "toolkit/backends/win32/win32_keys.h"

#include "toolkit/backend.h"

namespace toolkit::win32 {
namespace {
// The few virtual-key codes the table needs, as the system numbers them.
constexpr unsigned kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B, kVkSpace = 0x20;
constexpr unsigned kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;
}  // namespace

std::uint32_t KeyFromVirtualKey(unsigned vk, std::uint32_t (*to_char)(unsigned vk)) {
  switch (vk) {
    case kVkTab: return kKeyTab;
    case kVkReturn: return kKeyReturn;
    case kVkEscape: return kKeyEscape;
    case kVkSpace: return ' ';
    case kVkShift: case kVkControl: case kVkMenu: return 0;
    default: break;
  }
  // Letter codes equal upper-case ASCII: 0x41 becomes 0x61, 'a'.
  if (vk >= 'A' && vk <= 'Z') return vk - 'A' + 'a';
  if (vk >= '0' && vk <= '9') return vk;
  if (to_char == nullptr) return 0;
  const std::uint32_t c = to_char(vk);
  // Drops control characters and DEL, and with them the lookup's 0 for none.
  if (c < 0x20 || c == 0x7F) return 0;
  return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

}  // namespace toolkit::win32
