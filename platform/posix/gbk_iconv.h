#pragma once
// GBK (code page 936) through the C library's iconv.
#include <optional>
#include <string>
#include <string_view>

namespace platform::posix {

// `utf8` in GBK; empty when a character has no GBK form, the text is not valid UTF-8 or the
// C library has no GBK converter.
std::optional<std::string> Utf8ToGbk(std::string_view utf8);

}  // namespace platform::posix
