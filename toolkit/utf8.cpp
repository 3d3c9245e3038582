/*
 * Converts between UTF-8, UTF-32 and UTF-16 one code point at a time; both decoders loop on
 * NextCodePoint, which advances pos itself.
 */
#include "toolkit/utf8.h"

#include "toolkit/text/font_utf8.h"

namespace toolkit {

std::u32string Utf8ToUtf32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) out.push_back(NextCodePoint(s, pos));
  return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t cp : text) {
    // A lone surrogate has no valid UTF-8 form.
    if (cp >= 0xD800 && cp <= 0xDFFF) cp = U'\uFFFD';
    if (cp < 0x80) {
      out.push_back(char(cp));
    } else if (cp < 0x800) {
      out.push_back(char(0xC0 | (cp >> 6)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      // U+4E2D becomes E4 B8 AD.
      out.push_back(char(0xE0 | (cp >> 12)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp <= 0x10FFFF) {
      out.push_back(char(0xF0 | (cp >> 18)));
      out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
      // U+FFFD already encoded, for values above U+10FFFF.
      out += "\xEF\xBF\xBD";
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough: a four-byte sequence gives two units, shorter ones give one.
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const char32_t cp = NextCodePoint(s, pos);
    if (cp < 0x10000) {
      out.push_back(char16_t(cp));
    } else {
      // A surrogate pair carries the 20 bits left after subtracting 0x10000: U+1F600 leaves
      // 0xF600, giving D83D DE00.
      out.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

}  // namespace toolkit
