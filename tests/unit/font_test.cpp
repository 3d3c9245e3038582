// The font engine with the real fonts: the default Song face must give the classic 12-pixel
// cell, one-bit glyphs, and safe handling of bad text, since every label and button
// depends on its measurements.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "toolkit/bitmap.h"
#include "toolkit/font.h"
#include "toolkit/text/font_utf8.h"

namespace toolkit {
namespace {

constexpr Pixel kPaper = 0xF4F4F4;
constexpr Pixel kInk = 0x102030;

Font Song9(bool bold = false, bool underline = false) {
  Font f;  // the toolkit's default: "宋体" 9 pt
  f.Bold = bold;
  f.Underline = underline;
  return f;
}

Bitmap Render(const Font& font, std::string_view text, int x = 4, int y = 3) {
  Bitmap b(80, 24, kPaper);
  FontEngine::Default().Draw(b, b.Bounds(), x, y, font, text, kInk);
  return b;
}

// The smallest rectangle holding every pixel that differs from the paper.
PixelRect InkBounds(const Bitmap& b) {
  PixelRect ink;
  for (int y = 0; y < b.height; ++y) {
    for (int x = 0; x < b.width; ++x) {
      if (b.At(x, y) != kPaper) ink = ink.Union({x, y, 1, 1});
    }
  }
  return ink;
}

int InkInRow(const Bitmap& b, int y, int from, int to) {
  int n = 0;
  for (int x = from; x < to; ++x) n += b.At(x, y) != kPaper;
  return n;
}

// 9 pt is 12 pixels: CJK glyphs are one em wide, Latin half of it, the line the classic cell.
TEST(FontEngine, MeasuresTheClassicTwelvePixelCell) {
  struct Case {
    std::string_view text;
    PixelSize size;
  } const cases[] = {
      {"物理内存", {48, 12}},
      {"", {0, 12}},
      {"CPU Usage  10%", {84, 12}},
      {"物理内存  1234M/4096M", {48 + 2 * 6 + 11 * 6, 12}},
      {"立即整理(C)", {48 + 3 * 6, 12}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontEngine::Default().Measure(Song9(), c.text), c.size) << c.text;
  }
}

TEST(FontEngine, PointSizesRoundToPixels) {
  Font f = Song9();
  struct Case {
    double points;
    int height;
  } const cases[] = {
      {9, 12}, {10.5, 14}, {12, 16},  // every size draws on a cell one em tall
      {0, 12}, {-3, 12},              // meaningless sizes draw at the default
      {std::numeric_limits<double>::quiet_NaN(), 12},
  };
  for (const Case& c : cases) {
    f.Size = c.points;
    const PixelSize s = FontEngine::Default().Measure(f, "内");
    EXPECT_EQ(s.height, c.height) << c.points;
    EXPECT_EQ(s.width, c.height) << c.points;
  }

  // An absurd size is bounded rather than rasterised at millions of pixels.
  f.Size = 1e300;
  const PixelSize huge = FontEngine::Default().Measure(f, "内");
  EXPECT_EQ(huge.width, 512);
  EXPECT_GE(huge.height, 512);
  EXPECT_LT(huge.height, 600);
}

TEST(FontEngine, DrawsOneBitGlyphsInsideTheCell) {
  for (std::string_view text : {"物理内存", "Orvane内存整理器", "CPU Usage  10%", "gjpqy_|"}) {
    const Bitmap b = Render(Song9(), text, 4, 3);
    const PixelSize size = FontEngine::Default().Measure(Song9(), text);
    int inked = 0;
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        const Pixel p = b.At(x, y);
        ASSERT_TRUE(p == kPaper || p == kInk) << text << " grey pixel at " << x << "," << y;
        if (p != kInk) continue;
        ++inked;
        EXPECT_TRUE((PixelRect{4, 3, size.width, size.height}.Contains(x, y))) << text << " " << x << "," << y;
      }
    }
    EXPECT_GT(inked, 0) << text;
  }
}

// The baseline sits eleven rows down: CJK strike glyphs fill rows 1-11 of the cell, Latin
// capitals rows 1-10, and descenders reach the last row.
TEST(FontEngine, GlyphsSitOnTheBaselineOfTheCell) {
  struct Case {
    std::string_view text;
    int top, bottom;  // first and last inked row within the cell
  } const cases[] = {
      {"物理内存", 1, 11},
      {"CM0", 1, 10},
      {"gp", 4, 11},
  };
  for (const Case& c : cases) {
    const PixelRect ink = InkBounds(Render(Song9(), c.text, 0, 0));
    EXPECT_EQ(ink.y, c.top) << c.text;
    EXPECT_EQ(ink.Bottom() - 1, c.bottom) << c.text;
  }
}

TEST(FontEngine, SyntheticBoldWidensEveryGlyphByOnePixel) {
  for (std::string_view text : {"提示", "物理内存", "CPU 10%", " "}) {
    std::size_t glyphs = 0;
    for (std::size_t pos = 0; pos < text.size(); ++glyphs) NextCodePoint(text, pos);
    const PixelSize regular = FontEngine::Default().Measure(Song9(), text);
    const PixelSize bold = FontEngine::Default().Measure(Song9(true), text);
    EXPECT_EQ(bold.width, regular.width + int(glyphs)) << text;
    EXPECT_EQ(bold.height, regular.height) << text;
  }

  // Every regular ink pixel stays, and the one to its right is added.
  const Bitmap regular = Render(Song9(), "提示", 0, 0);
  const Bitmap bold = Render(Song9(true), "提示", 0, 0);
  int extra = 0;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 12; ++x) {  // the first glyph, where the two layouts agree
      const bool was = regular.At(x, y) == kInk;
      const bool left = x > 0 && regular.At(x - 1, y) == kInk;
      EXPECT_EQ(bold.At(x, y) == kInk, was || left) << x << "," << y;
      extra += (bold.At(x, y) == kInk) && !was;
    }
  }
  EXPECT_GT(extra, 0);
}

// The face puts its underline 1.2 pixels under the baseline: on the row just below the
// 12-pixel cell, clear of every glyph, descenders and the cell's bottom strokes included.
TEST(FontEngine, UnderlineRunsBelowTheGlyphsAcrossTheAdvance) {
  const Font underlined = Song9(false, true);
  for (std::string_view text : {"C", "CPU gjp", "立即整理(C)"}) {
    const PixelSize size = FontEngine::Default().Measure(underlined, text);
    EXPECT_EQ(size, FontEngine::Default().Measure(Song9(), text)) << text;
    const Bitmap plain = Render(Song9(), text, 4, 3);
    const Bitmap lined = Render(underlined, text, 4, 3);
    const int row = 3 + 12;
    EXPECT_LT(InkBounds(plain).Bottom(), row + 1) << text;
    EXPECT_EQ(InkInRow(lined, row, 4, 4 + size.width), size.width) << text;
    EXPECT_EQ(InkInRow(lined, row, 0, 4) + InkInRow(lined, row, 4 + size.width, lined.width), 0) << text;
    // Away from that row the text is drawn as without the underline.
    for (int y = 0; y < lined.height; ++y) {
      if (y == row) continue;
      for (int x = 0; x < lined.width; ++x) ASSERT_EQ(lined.At(x, y), plain.At(x, y)) << text << " " << x << "," << y;
    }
  }
  // Bold widens the line with the text.
  const PixelSize bold = FontEngine::Default().Measure(Song9(true, true), "提示");
  EXPECT_EQ(InkInRow(Render(Song9(true, true), "提示", 4, 3), 3 + 12, 0, 80), bold.width);
}

TEST(FontEngine, DrawingStaysInsideTheClip) {
  const Font underlined = Song9(true, true);
  const std::string_view text = "物理内存 CPU";
  const Bitmap full = Render(underlined, text, 2, 5);
  const PixelRect clips[] = {
      {10, 7, 20, 6},     // through the middle of the glyphs
      {0, 0, 80, 17},     // cuts off the underline row
      {-20, -20, 25, 40}, // partly off the bitmap
      {200, 0, 10, 10},   // entirely off the bitmap
      {30, 10, 0, 5},     // empty
  };
  for (const PixelRect& clip : clips) {
    Bitmap b(80, 24, kPaper);
    FontEngine::Default().Draw(b, clip, 2, 5, underlined, text, kInk);
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        const Pixel want = clip.Contains(x, y) ? full.At(x, y) : kPaper;
        ASSERT_EQ(b.At(x, y), want) << "clip " << clip.x << "," << clip.y << " at " << x << "," << y;
      }
    }
  }
}

TEST(FontEngine, TextPartlyOrWhollyOffTheBitmapIsClippedSafely) {
  for (const Point at : {Point{-30, -5}, Point{70, 18}, Point{-100000, 0}, Point{1 << 30, 1 << 30},
                         Point{std::numeric_limits<int>::max() - 5, std::numeric_limits<int>::max() - 5}}) {
    Bitmap b(40, 20, kPaper);
    FontEngine::Default().Draw(b, b.Bounds(), at.x, at.y, Song9(true, true), "物理内存 1234M", kInk);
    for (const Pixel p : b.pixels) ASSERT_TRUE(p == kPaper || p == kInk);
  }
}

// Characters drawn one after another, in any order, each keep their own glyph: also two that
// the engine's memory of recent characters files under the same slot (点 and 物, 这 and 存).
// Cells of the same character are alike and cells of different ones differ.
TEST(FontEngine, EachCharacterKeepsItsGlyphWhateverWasDrawnBefore) {
  const std::string_view lines[] = {"点物点物", "物点物点", "这存存这", "内存物理"};
  for (const std::string_view line : lines) {
    const Bitmap drawn = Render(Song9(), line, 0, 0);
    const auto cell = [&](std::size_t i) {
      std::string pixels;
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) pixels.push_back(drawn.At(12 * int(i) + x, y) == kPaper ? '.' : '#');
      return pixels;
    };
    const std::size_t n = line.size() / 3;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j)
        EXPECT_EQ(cell(i) == cell(j), line.substr(3 * i, 3) == line.substr(3 * j, 3)) << line << ": " << i << ", " << j;
  }
}

TEST(FontEngine, InvalidUtf8MeasuresAsReplacementGlyphs) {
  const int replacement = FontEngine::Default().Measure(Song9(), "\xEF\xBF\xBD").width;
  const int cjk = FontEngine::Default().Measure(Song9(), "内").width;
  struct Case {
    std::string text;
    int width;
  } const cases[] = {
      {"\xE5\x86", replacement},                    // truncated at the end
      {"\xF0\x9F\x98", replacement},                // truncated four-byte sequence
      {"\x80\xBF", 2 * replacement},                // lone continuation bytes
      {"\xC0\xAF", 2 * replacement},                // overlong, never valid as a lead
      {"\xED\xA0\x80", 3 * replacement},            // a surrogate
      {"\xE5\x86\xE5\x86\x85", replacement + cjk},  // a cut sequence does not eat the next one
      {std::string("\xE5\x00", 2), replacement + FontEngine::Default().Measure(Song9(), std::string(1, '\0')).width},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FontEngine::Default().Measure(Song9(), c.text), (PixelSize{c.width, 12})) << c.width;
    Bitmap b(60, 16, kPaper);
    FontEngine::Default().Draw(b, b.Bounds(), 0, 0, Song9(), c.text, kInk);
  }
  // Only the bytes of the view count, not what follows them in memory.
  const std::string_view cut("内存", 4);
  EXPECT_EQ(FontEngine::Default().Measure(Song9(), cut).width, cjk + replacement);
}

TEST(Utf8Decoding, DecodesEveryWellFormedLength) {
  const std::string_view text = "A\xC3\xA9\xE5\x86\x85\xF0\x9F\x98\x80";
  std::size_t pos = 0;
  EXPECT_EQ(NextCodePoint(text, pos), U'A');
  EXPECT_EQ(NextCodePoint(text, pos), U'\u00E9');
  EXPECT_EQ(NextCodePoint(text, pos), U'\u5185');
  EXPECT_EQ(NextCodePoint(text, pos), U'\U0001F600');
  EXPECT_EQ(pos, text.size());

  const std::string_view beyond = "\xF4\x90\x80\x80";  // above U+10FFFF
  pos = 0;
  EXPECT_EQ(NextCodePoint(beyond, pos), kReplacementCharacter);
  EXPECT_EQ(pos, 1u);
}

TEST(FontEngine, MissingFamilyFallsBackToAChineseFace) {
  Font missing = Song9();
  missing.Name = "No Such Face 1f3a";
  EXPECT_EQ(FontEngine::Default().Measure(missing, "物理内存").width, 48);
  const Bitmap b = Render(missing, "物理内存");
  EXPECT_GT(InkBounds(b).w, 40);

  // Drawn in a face with the characters, not boxes for missing glyphs.
  const Bitmap missing_glyphs = Render(Song9(), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_NE(b.pixels, missing_glyphs.pixels);
}

// The program has one face compiled in: whatever family a font names, its text is drawn
// with the same glyphs as the default "宋体".
TEST(FontEngine, EveryFamilyNameDrawsTheBuiltInGlyphs) {
  for (const std::string_view name : {"DejaVu Sans", "SimSun", "新宋体", "Tahoma", ""}) {
    Font named = Song9(true, true);
    named.Name = std::string(name);
    for (const std::string_view text : {"Memory 10%", "物理"}) {
      EXPECT_EQ(FontEngine::Default().Measure(named, text), FontEngine::Default().Measure(Song9(true, true), text))
          << name << " " << text;
      EXPECT_EQ(Render(named, text).pixels, Render(Song9(true, true), text).pixels) << name << " " << text;
    }
  }
}

}  // namespace
}  // namespace toolkit
