#pragma once
// UTF-8 to the system's UTF-16 and back, for the calls that take wide text.
#include <string>
#include <string_view>

namespace platform::windows {

// Invalid UTF-8 becomes U+FFFD, as the system converts it (toolkit::Utf8ToUtf16).
std::wstring Widen(std::string_view utf8);

}  // namespace platform::windows
