#pragma once
// Captions are UTF-8; where a routine counts characters it counts code points.
#include <string>
#include <string_view>

namespace toolkit {

// Decodes UTF-8; a malformed or truncated sequence becomes U+FFFD, never read past the end.
std::u32string Utf8ToUtf32(std::string_view text);
std::string Utf32ToUtf8(std::u32string_view text);
// UTF-16, as the Windows calls that take wide text want it; malformed UTF-8 decodes as above.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace toolkit
