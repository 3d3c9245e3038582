// A font engine that measures text as the classic Song face lays it out (an em per CJK
// character, half an em per Latin one, a one-em line) and draws no ink. It serves a build that
// has no glyph source yet: layout, hit areas and everything around the text stay right.
#include <algorithm>
#include <cmath>

#include "toolkit/font.h"
#include "toolkit/font_utf8.h"

namespace toolkit {
namespace {

constexpr int kMaxPixels = 512;

int PixelsForPoints(double points) {
  if (!std::isfinite(points) || points <= 0) points = Font{}.Size;
  return int(std::clamp(std::round(points * 96.0 / 72.0), 1.0, double(kMaxPixels)));
}

// East Asian wide characters take a full em; the rest half of it.
bool Wide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || cp == kReplacementCharacter;
}

class BlankFontEngine final : public FontEngine {
 public:
  PixelSize Measure(const Font& font, std::string_view utf8) override {
    const int em = PixelsForPoints(font.Size);
    long long width = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
      const char32_t cp = NextCodePoint(utf8, pos);
      width += Wide(cp) ? em : em / 2;
      if (font.Bold) ++width;
    }
    return {int(std::min<long long>(width, 1 << 30)), em};
  }
  void Draw(Bitmap&, const PixelRect&, int, int, const Font&, std::string_view, Pixel) override {}
};

}  // namespace

FontEngine& FontEngine::Default() {
  static FontEngine& engine = *new BlankFontEngine;
  return engine;
}

}  // namespace toolkit
