#pragma once
// Mouse buttons, modifier keys and keys as the toolkit's events number them; what a control
// needs to read its input, without the display backend behind it.
#include <cstdint>

namespace toolkit {

enum MouseButton : int { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };
enum Modifier : unsigned { kShift = 1, kCtrl = 2, kAlt = 4 };
// Keys: printable keys as their lower-case Unicode code point; these for the rest.
enum Key : std::uint32_t { kKeyTab = 9, kKeyReturn = 13, kKeyEscape = 27 };

}  // namespace toolkit
