// The FreeType font engine: fontconfig finds the face, FreeType draws it one-bit, and every
// face, line cell and glyph stays cached, since labels and buttons redraw the same few
// strings every second.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

#include "toolkit/font.h"
#include "toolkit/font_match.h"
#include "toolkit/font_raster.h"
#include "toolkit/font_utf8.h"

namespace toolkit {
namespace {

constexpr int kMaxPixels = 512;          // beyond any screen text; bounds glyph memory
constexpr std::size_t kMaxGlyphs = 8192;  // far above the program's working set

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
PixelRect CellArea(const PixelRect& visible, int x, int y, long long width, int height) {
  if (visible.Empty()) return {};
  const long long left = std::max<long long>(visible.x, x);
  const long long top = std::max<long long>(visible.y, y);
  const long long right = std::min<long long>(visible.Right(), x + width);
  const long long bottom = std::min<long long>(visible.Bottom(), (long long)y + height);
  if (right <= left || bottom <= top) return {};
  return {int(left), int(top), int(right - left), int(bottom - top)};
}

struct LoadedFace {
  FT_Face face = nullptr;
  std::uint32_t id = 0;
  int current_pixels = 0;  // the size FreeType's face is set to
  std::map<int, std::optional<LineMetrics>> lines;
};

// Everything one string is drawn with.
struct Style {
  LoadedFace* face = nullptr;  // null when no font could be opened at all
  int pixels = 0;
  bool embolden = false;
  LineMetrics line;
};

class FreeTypeFontEngine final : public FontEngine {
 public:
  FreeTypeFontEngine() {
    if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
  }
  ~FreeTypeFontEngine() override {
    glyphs_.clear();
    for (auto& [file, face] : faces_) {
      if (face) FT_Done_Face(face->face);
    }
    if (library_) FT_Done_FreeType(library_);
  }
  FreeTypeFontEngine(const FreeTypeFontEngine&) = delete;
  FreeTypeFontEngine& operator=(const FreeTypeFontEngine&) = delete;

  PixelSize Measure(const Font& font, std::string_view utf8) override {
    const Style style = StyleFor(font);
    return {ClampToInt(Advance(style, utf8)), style.line.height};
  }

  void Draw(Bitmap& target, const PixelRect& clip, int x, int y, const Font& font, std::string_view utf8,
            Pixel colour) override {
    const Style style = StyleFor(font);
    if (!style.face) return;
    const long long width = Advance(style, utf8);
    // Glyphs stay inside the measured cell, so a caller's repaint of that cell covers them;
    // only the underline may take the row below it.
    const PixelRect visible = clip.Intersect(target.Bounds());
    const PixelRect area = CellArea(visible, x, y, width, style.line.height);

    const long long baseline = (long long)y + style.line.ascent;
    long long pen = x;
    for (std::size_t pos = 0; pos < utf8.size() && !area.Empty();) {
      const GlyphImage& glyph = Glyph(style, NextCodePoint(utf8, pos));
      Paint(target, area, glyph, pen + glyph.left, baseline - glyph.top, colour);
      pen += glyph.advance;
    }

    if (font.Underline) {
      const PixelRect columns = CellArea(visible, x, y, width, style.line.height + 1);
      const long long line_top = baseline + style.line.underline_offset;
      target.Fill(CellArea(columns, x, ClampToInt(line_top), width, style.line.underline_thickness), colour);
    }
  }

 private:
  static void Paint(Bitmap& target, const PixelRect& area, const GlyphImage& glyph, long long left, long long top,
                    Pixel colour) {
    for (int r = 0; r < glyph.rows; ++r) {
      const long long py = top + r;
      if (py < area.y || py >= area.Bottom()) continue;
      for (int c = 0; c < glyph.width; ++c) {
        const long long px = left + c;
        if (px >= area.x && px < area.Right() && glyph.Inked(c, r)) target.At(int(px), int(py)) = colour;
      }
    }
  }

  long long Advance(const Style& style, std::string_view utf8) {
    if (!style.face) return 0;
    long long width = 0;
    for (std::size_t pos = 0; pos < utf8.size();) width += Glyph(style, NextCodePoint(utf8, pos)).advance;
    return width;
  }

  Style StyleFor(const Font& font) {
    // Glyph references live only within one call, so this is the safe point to bound the cache.
    if (glyphs_.size() > kMaxGlyphs) glyphs_.clear();

    Style style;
    style.pixels = PixelsForPoints(font.Size);
    style.line.height = style.pixels;
    style.face = FaceFor(font);
    if (!style.face) return style;
    std::optional<LineMetrics> line = LineFor(*style.face, style.pixels);
    if (!line) {
      style.face = nullptr;
      return style;
    }
    style.line = *line;
    style.embolden = font.Bold && !(style.face->face->style_flags & FT_STYLE_FLAG_BOLD);
    return style;
  }

  LoadedFace* FaceFor(const Font& font) {
    const auto key = std::make_tuple(font.Name, font.Bold, font.Italic);
    if (auto found = resolved_.find(key); found != resolved_.end()) return found->second;
    LoadedFace* face = nullptr;
    if (std::optional<FaceFile> file = FindFace(font)) face = Open(*file);
    // A file fontconfig lists but FreeType cannot open (damaged, removed since) still
    // leaves the Chinese fallback.
    if (!face) {
      if (std::optional<FaceFile> file = FindFallbackFace(font)) face = Open(*file);
    }
    resolved_.emplace(key, face);
    return face;
  }

  LoadedFace* Open(const FaceFile& file) {
    const auto key = std::make_pair(file.path, file.index);
    if (auto found = faces_.find(key); found != faces_.end()) return found->second.get();
    std::unique_ptr<LoadedFace> loaded;
    FT_Face face = nullptr;
    if (library_ && FT_New_Face(library_, file.path.c_str(), file.index, &face) == 0) {
      loaded = std::make_unique<LoadedFace>();
      loaded->face = face;
      loaded->id = next_face_id_++;
    }
    return faces_.emplace(key, std::move(loaded)).first->second.get();
  }

  std::optional<LineMetrics> LineFor(LoadedFace& face, int pixels) {
    if (auto found = face.lines.find(pixels); found != face.lines.end()) return found->second;
    std::optional<LineMetrics> line = ApplyPixelSize(face.face, pixels);
    face.current_pixels = line ? pixels : 0;
    face.lines.emplace(pixels, line);
    return line;
  }

  const GlyphImage& Glyph(const Style& style, char32_t cp) {
    const std::uint64_t key = (std::uint64_t(style.face->id) << 32) | (std::uint64_t(style.pixels) << 22) |
                              (std::uint64_t(style.embolden) << 21) | std::uint64_t(cp & 0x1FFFFF);
    if (auto found = glyphs_.find(key); found != glyphs_.end()) return found->second;

    LoadedFace& face = *style.face;
    if (face.current_pixels != style.pixels) {
      // The face is shared by every size; only a cache miss needs it set to this one.
      face.current_pixels = ApplyPixelSize(face.face, style.pixels) ? style.pixels : 0;
    }
    GlyphImage glyph;
    if (face.current_pixels == style.pixels) {
      // A character the face lacks maps to glyph 0, its .notdef.
      glyph = RasteriseGlyph(face.face, FT_Get_Char_Index(face.face, FT_ULong(cp)));
      if (style.embolden) Embolden(glyph);
    }
    return glyphs_.emplace(key, std::move(glyph)).first->second;
  }

  FT_Library library_ = nullptr;
  std::uint32_t next_face_id_ = 0;
  std::map<std::pair<std::string, int>, std::unique_ptr<LoadedFace>> faces_;  // null: file would not open
  std::map<std::tuple<std::string, bool, bool>, LoadedFace*> resolved_;
  std::unordered_map<std::uint64_t, GlyphImage> glyphs_;
};

}  // namespace

FontEngine& FontEngine::Default() {
  // Never destroyed: a control torn down during exit may still measure its caption.
  static FreeTypeFontEngine& engine = *new FreeTypeFontEngine;
  return engine;
}

}  // namespace toolkit
