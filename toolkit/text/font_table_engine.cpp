// The font engine: every font draws from the compiled-in glyph table. Its glyphs are the
// classic Song face's 12-pixel screen bitmaps, so "宋体" 9 pt (and any name, as the program
// draws nothing else) shows them pixel for pixel; other sizes scale them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "toolkit/font.h"
#include "toolkit/text/font_blit.h"
#include "toolkit/text/font_table.h"
#include "toolkit/text/font_utf8.h"

namespace toolkit {
namespace {

constexpr int kMaxPixels = 512;  // beyond any screen text; bounds the work of one glyph

// Points to pixels at 96 dpi. A size that means nothing draws at the default size.
int PixelsForPoints(double points) {
  if (!std::isfinite(points) || points <= 0) points = Font{}.Size;
  const double pixels = std::round(points * 96.0 / 72.0);
  return int(std::clamp(pixels, 1.0, double(kMaxPixels)));
}

int ClampToInt(long long v) {
  return int(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// `visible` limited to the cell at (x, y), computed wide: a cell near the end of the int
// range must not overflow on its way to being clipped away.
PixelRect CellArea(const PixelRect& visible, long long x, long long y, long long width, long long height) {
  if (visible.Empty()) return {};
  const long long left = std::max<long long>(visible.x, x);
  const long long top = std::max<long long>(visible.y, y);
  const long long right = std::min<long long>(visible.Right(), x + width);
  const long long bottom = std::min<long long>(visible.Bottom(), y + height);
  if (right <= left || bottom <= top) return {};
  return {int(left), int(top), int(right - left), int(bottom - top)};
}

// The line cell and underline of one size, and how glyphs scale to it.
struct Style {
  GlyphScale scale;
  bool bold = false;
  int ascent = 0;  // at this size
  int underline_offset = 0;
  int underline_thickness = 1;

  bool Native() const { return scale.pixels == scale.em; }
  int Height() const { return scale.pixels; }
  int Advance(const GlyphBits& g) const { return (Native() ? g.advance : scale.Length(g.advance)) + (bold ? 1 : 0); }
};

Style StyleFor(const GlyphTable& table, const Font& font) {
  Style s;
  s.scale = {table.Em(), PixelsForPoints(font.Size)};
  s.bold = font.Bold;
  // The cell stays one em tall at every size; the baseline and the underline scale with it
  // and keep the limits the table's own size has: the line starts at most one row below the
  // cell and ends at most one row past it.
  const int pixels = s.scale.pixels;
  s.ascent = pixels < 2 ? 1 : std::clamp(s.scale.Length(table.Ascent()), 1, pixels - 1);
  const int descent = std::max(0, pixels - s.ascent);
  s.underline_thickness = std::clamp(s.scale.Length(table.UnderlineThickness()), 1, descent + 1);
  s.underline_offset = std::clamp(s.scale.Length(table.UnderlineOffset()), 0, descent + 1 - s.underline_thickness);
  return s;
}

// The glyph indices of the characters drawn lately. The same captions are drawn every second,
// each after a second of sleep in which the caches went cold: a halving search over the code
// table is a dozen dependent reads of lines far apart, a hit here is one read. Direct-mapped:
// a character that collides with another is looked up again, nothing worse. The engine runs
// on the window's thread only.
class RecentGlyphs {
 public:
  explicit RecentGlyphs(const GlyphTable& table) : table_(table) {}
  std::size_t Find(char32_t cp) {
    Entry& e = entries_[(std::uint32_t(cp) * 0x9E3779B1u) >> (32 - kBits)];
    if (e.code != cp) e = {cp, std::uint32_t(table_.Find(cp))};
    return e.index;
  }

 private:
  static constexpr int kBits = 6;
  struct Entry {
    char32_t code = ~char32_t{0};  // no character
    std::uint32_t index = 0;
  };
  const GlyphTable& table_;
  std::array<Entry, std::size_t{1} << kBits> entries_{};
};

// The glyphs of one line, each looked up once for both the line's width and its drawing.
class GlyphRun {
 public:
  GlyphRun(RecentGlyphs& glyphs, std::string_view utf8) {
    for (std::size_t pos = 0; pos < utf8.size();) Push(std::uint32_t(glyphs.Find(NextCodePoint(utf8, pos))));
  }
  std::span<const std::uint32_t> Indices() const {
    return heap_.empty() ? std::span<const std::uint32_t>(inline_.data(), size_)
                         : std::span<const std::uint32_t>(heap_);
  }

 private:
  void Push(std::uint32_t index) {
    if (heap_.empty() && size_ < inline_.size()) {
      inline_[size_++] = index;
      return;
    }
    // Captions are short; only an unusually long line costs an allocation.
    if (heap_.empty()) heap_.assign(inline_.begin(), inline_.end());
    heap_.push_back(index);
  }

  std::array<std::uint32_t, 64> inline_{};
  std::size_t size_ = 0;
  std::vector<std::uint32_t> heap_;
};

class TableFontEngine final : public FontEngine {
 public:
  explicit TableFontEngine(const GlyphTable& table) : table_(table), recent_(table) {}

  PixelSize Measure(const Font& font, std::string_view utf8) override {
    const Style style = StyleFor(table_, font);
    long long width = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
      width += style.Advance(table_.Glyph(recent_.Find(NextCodePoint(utf8, pos))));
    }
    return {ClampToInt(width), style.Height()};
  }

  void Draw(Bitmap& target, const PixelRect& clip, int x, int y, const Font& font, std::string_view utf8,
            Pixel colour) override {
    const Style style = StyleFor(table_, font);
    const GlyphRun run(recent_, utf8);
    long long width = 0;
    for (const std::uint32_t index : run.Indices()) width += style.Advance(table_.Glyph(index));

    // Glyphs stay inside the measured cell, so a caller's repaint of that cell covers them;
    // only the underline may take the row below it.
    const PixelRect visible = clip.Intersect(target.Bounds());
    const PixelRect area = CellArea(visible, x, y, width, style.Height());
    if (!area.Empty()) {
      long long pen = x;
      const long long baseline = (long long)y + style.ascent;
      for (const std::uint32_t index : run.Indices()) {
        const GlyphBits glyph = table_.Glyph(index);
        if (style.Native()) {
          BlitGlyph(target, area, glyph, pen + glyph.left, baseline - glyph.top, style.bold, colour);
        } else {
          BlitScaledGlyph(target, area, glyph, style.scale, table_.Ascent(), pen, y, style.bold, colour);
        }
        pen += style.Advance(glyph);
      }
    }

    if (font.Underline) {
      const PixelRect columns = CellArea(visible, x, y, width, style.Height() + 1);
      const long long line_top = (long long)y + style.ascent + style.underline_offset;
      target.Fill(CellArea(columns, x, line_top, width, style.underline_thickness), colour);
    }
  }

 private:
  const GlyphTable& table_;
  RecentGlyphs recent_;
};

}  // namespace

FontEngine& FontEngine::Default() {
  // Never destroyed: a control torn down during exit may still measure its caption.
  static TableFontEngine& engine = *new TableFontEngine(BuiltInGlyphs());
  return engine;
}

}  // namespace toolkit
