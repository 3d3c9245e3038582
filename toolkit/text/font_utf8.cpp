#include "toolkit/text/font_utf8.h"

namespace toolkit {

char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte_at(pos++);
  if (lead < 0x80) return lead;

  // The lead byte fixes the length and the range allowed for the first continuation byte;
  // narrowing that range is what rules out overlong forms, surrogates and values past
  // U+10FFFF without decoding them first.
  int continuation = 0;
  char32_t cp = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuation = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuation = 2;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuation = 3;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacementCharacter;  // a continuation byte or a byte that never starts one
  }

  for (int i = 0; i < continuation; ++i) {
    if (pos >= text.size()) return kReplacementCharacter;
    const unsigned char next = byte_at(pos);
    // The offending byte is not consumed: it may start the next, valid, character.
    if (next < low || next > high) return kReplacementCharacter;
    cp = (cp << 6) | (next & 0x3F);
    ++pos;
    low = 0x80;
    high = 0xBF;
  }
  return cp;
}

}  // namespace toolkit
