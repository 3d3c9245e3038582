#pragma once
// UTF-8 decoding for text drawing. Captions come from anywhere (resources, figures, user
// settings), so a bad byte must become a visible replacement, never a crash or a read past
// the end.
#include <cstddef>
#include <string_view>

namespace toolkit {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the code point starting at `pos` and moves `pos` past it. Each maximal ill-formed
// subsequence (a stray continuation byte, a sequence cut short by the end or by a wrong
// byte, an overlong form, a surrogate, a value above U+10FFFF) yields one U+FFFD, the
// substitution Unicode recommends, so a bad byte never swallows the good text after it.
// Requires pos < text.size().
char32_t NextCodePoint(std::string_view text, std::size_t& pos);

}  // namespace toolkit
