#pragma once
// GBK through the system's code page 936. No <windows.h> here.
#include <optional>
#include <string>
#include <string_view>

namespace platform::windows {

// `utf8` in GBK; empty when a character has no GBK form or the text is not valid UTF-8.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

}  // namespace platform::windows
