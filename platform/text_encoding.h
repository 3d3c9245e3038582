#pragma once
// Text conversions the program needs from the system's code pages.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `utf8` in GBK (code page 936); empty when a character has no GBK form or the text is not
// valid UTF-8.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

}  // namespace platform
