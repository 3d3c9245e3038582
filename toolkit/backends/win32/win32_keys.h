#pragma once
// Virtual-key codes to the toolkit's keys. Kept free of <windows.h> so that every platform's
// tests can check the table.
#include <cstdint>

namespace toolkit::win32 {

// The toolkit's key for a virtual-key code: letters and digits as their lower-case character,
// Tab, Return and Escape as the toolkit numbers them, other keys through `to_char` (the
// keyboard layout's unshifted character, 0 for none). 0 when the key means nothing to the
// toolkit (modifier keys, function keys).
std::uint32_t KeyFromVirtualKey(unsigned vk, std::uint32_t (*to_char)(unsigned vk));

}  // namespace toolkit::win32
