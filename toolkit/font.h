#pragma once
// Fonts: the description a surface or label carries, and the engine that measures and draws
// text with it. The engine is the only place that knows where glyphs come from (a table of
// glyph bitmaps compiled into the program), so every platform draws the same pixels.
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/bitmap.h"

namespace toolkit {

struct Font {
  std::string Name = "宋体";
  double Size = 9.0;  // points; 9 pt is 12 pixels at 96 dpi
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  int Charset = 134;  // GB2312
  friend bool operator==(const Font&, const Font&) = default;
};

class FontEngine {
 public:
  virtual ~FontEngine() = default;
  // Extent of one line of UTF-8 text in pixels: advance width and line height.
  virtual PixelSize Measure(const Font& font, std::string_view utf8) = 0;
  // Draws one line with its cell's top left at (x, y), in `colour`, touching only glyph (and
  // underline) pixels inside `clip`. Invalid UTF-8 is drawn as U+FFFD, never read past.
  virtual void Draw(Bitmap& target, const PixelRect& clip, int x, int y, const Font& font,
                    std::string_view utf8, Pixel colour) = 0;

  // The process-wide engine, drawing from the compiled-in glyph table.
  static FontEngine& Default();
};

}  // namespace toolkit
