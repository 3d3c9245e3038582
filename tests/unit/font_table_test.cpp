// The compiled-in glyph table: what it covers, how characters it lacks are drawn, that a
// damaged table never reads out of bounds, and the engine's paths that the classic 9-point
// texts do not take (scaled sizes, long lines).
#include "toolkit/text/font_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "resources/resources.h"
#include "toolkit/bitmap.h"
#include "toolkit/font.h"
#include "toolkit/utf8.h"

namespace toolkit {
namespace {

constexpr Pixel kPaper = 0xF4F4F4;
constexpr Pixel kInk = 0x102030;

Font SongAt(double points, bool bold = false, bool underline = false) {
  Font f;
  f.Size = points;
  f.Bold = bold;
  f.Underline = underline;
  return f;
}

Bitmap Render(const Font& font, std::string_view text, int width = 120, int height = 40,
              PixelRect clip = {0, 0, 0, 0}) {
  Bitmap b(width, height, kPaper);
  FontEngine::Default().Draw(b, clip.Empty() ? b.Bounds() : clip, 3, 2, font, text, kInk);
  return b;
}

// Every character the build accepts in its texts must be drawable: the list the configure
// step checks and the table compiled in must agree entry for entry.
TEST(GlyphTable, BuiltInTableCoversExactlyTheListedCharacters) {
  const GlyphTable& table = BuiltInGlyphs();
  ASSERT_TRUE(table.Valid());
  EXPECT_EQ(table.Em(), 12);
  EXPECT_NE(table.Notice().find("Arphic"), std::string_view::npos);

  std::ifstream list(ORVANE_GLYPH_COVERAGE);
  ASSERT_TRUE(list) << ORVANE_GLYPH_COVERAGE;
  std::vector<char32_t> listed;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    ASSERT_EQ(line.rfind("U+", 0), 0u) << line;
    const char32_t cp = char32_t(std::stoul(line.substr(2), nullptr, 16));
    ASSERT_EQ(line.substr(line.find(' ') + 1), Utf32ToUtf8(std::u32string(1, cp))) << line;
    listed.push_back(cp);
  }
  ASSERT_EQ(listed.size(), table.Size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    ASSERT_EQ(table.CodePoint(i), listed[i]) << i;
    ASSERT_EQ(table.Find(listed[i]), i) << i;
  }

  // Printable ASCII, and GB2312 from its first symbol row to its last hanzi.
  for (char32_t c = 0x20; c <= 0x7E; ++c) EXPECT_LT(table.Find(c), table.Size()) << unsigned(c);
  for (const char32_t c : {U'　', U'。', U'：', U'Ａ', U'ぁ', U'Ω', U'Я', U'─', U'啊', U'齄', U'内', U'存'}) {
    EXPECT_LT(table.Find(c), table.Size()) << unsigned(c);
  }
  for (const char32_t c : {char32_t(0), char32_t(0x7F), char32_t(0xFFFD), U'體', U'\U0001F600'}) {
    EXPECT_EQ(table.Find(c), table.Size()) << unsigned(c);
  }
}

// A character outside the table is drawn as the font's missing glyph, the same box as the
// replacement character for bad UTF-8, so it is visible and takes its place in the line.
TEST(GlyphTable, CharactersOutsideTheTableDrawAsTheMissingGlyph) {
  const Font song = SongAt(9);
  const Bitmap missing = Render(song, "\xEF\xBF\xBD");
  const PixelSize missing_size = FontEngine::Default().Measure(song, "\xEF\xBF\xBD");
  EXPECT_GT(missing_size.width, 0);
  EXPECT_NE(missing.pixels, Render(song, "").pixels);
  for (const std::string_view text : {std::string_view("體"), std::string_view("\xF0\x9F\x98\x80"),
                                      std::string_view("\x7F"), std::string_view("\0", 1)}) {
    EXPECT_EQ(FontEngine::Default().Measure(song, text), missing_size) << text;
    EXPECT_EQ(Render(song, text).pixels, missing.pixels) << text;
  }
}

// A small table laid out by hand, to damage one field at a time.
std::vector<std::uint8_t> SmallTable() {
  std::vector<std::uint8_t> t = {'O', 'G', 'T', '1', 12, 10, 1, 1};
  auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) t.push_back(std::uint8_t(v >> (8 * i)));
  };
  put32(2);                             // glyphs
  put32(4);                             // ink bytes
  t.insert(t.end(), {2, 0, 'h', 'i'});  // notice "hi"
  put32('A');
  put32('B');
  // records: offset, left, top, width, rows, advance, zero
  t.insert(t.end(), {0, 0, 0, 0, 1, 5, 3, 2, 6, 0});
  t.insert(t.end(), {0, 0, 0, 0, 0, 0, 0, 0, 4, 0});
  t.insert(t.end(), {2, 0, 0, 0, 0, 4, 2, 2, 7, 0});  // the missing glyph
  t.insert(t.end(), {0b10100000, 0b01000000, 0b11000000, 0b11000000});
  return t;
}

TEST(GlyphTable, ReadsItsLayout) {
  const std::vector<std::uint8_t> bytes = SmallTable();
  const GlyphTable table(bytes);
  ASSERT_TRUE(table.Valid());
  EXPECT_EQ(table.Ascent(), 10);
  EXPECT_EQ(table.Notice(), "hi");
  EXPECT_EQ(table.Find('A'), 0u);
  EXPECT_EQ(table.Find('B'), 1u);
  EXPECT_EQ(table.Find('C'), 2u);
  EXPECT_EQ(table.Find('0'), 2u);

  const GlyphBits a = table.Glyph(0);
  EXPECT_EQ((std::vector<int>{a.left, a.top, a.width, a.rows, a.advance}), (std::vector<int>{1, 5, 3, 2, 6}));
  EXPECT_EQ(a.Row(0), 0xA0000000u);
  EXPECT_EQ(a.Row(1), 0x40000000u);
  const GlyphBits missing = table.Glyph(2);
  EXPECT_EQ(missing.top, 4);
  EXPECT_EQ(missing.Row(1), 0xC0000000u);
}

// Damage of every kind leaves an empty table: each character an empty glyph of no advance.
TEST(GlyphTable, DamagedTablesAreEmptyNotReadOutOfBounds) {
  struct Case {
    const char* what;
    std::size_t at;  // byte to change, or the size to cut to when `cut`
    std::uint8_t value;
    bool cut;
  } const cases[] = {
      {"no bytes", 0, 0, true},
      {"header cut short", 10, 0, true},
      {"last ink byte missing", SmallTable().size() - 1, 0, true},
      {"wrong magic", 3, '2', false},
      {"ascent below the cell", 5, 12, false},
      {"count past the bytes", 8, 3, false},
      {"notice longer than the bytes", 16, 200, false},
      {"code points out of order", 20, 'C', false},
      {"ink offset past the ink", 28, 3, false},
      {"glyph wider than a row", 34, 25, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes = SmallTable();
    if (c.cut) {
      bytes.resize(c.at);
    } else {
      bytes[c.at] = c.value;
    }
    const GlyphTable table(bytes);
    EXPECT_FALSE(table.Valid()) << c.what;
    EXPECT_EQ(table.Size(), 0u) << c.what;
    EXPECT_EQ(table.Find('A'), 0u) << c.what;
    const GlyphBits g = table.Glyph(0);
    EXPECT_EQ(g.width + g.rows + g.advance, 0) << c.what;
  }
  // The real table cut by one byte is refused the same way.
  const auto real = resources::Find(resources::kGlyphTable);
  EXPECT_FALSE(GlyphTable(real.first(real.size() - 1)).Valid());
}

// At a whole multiple of the table's size every pixel becomes a square block, so text at
// 18 pt is the 9-point text doubled; other sizes keep the cell one em tall.
TEST(FontEngineScaling, WholeMultiplesRepeatEveryPixel) {
  for (const std::string_view text : {"物理内存", "CPU 10%", "gjp"}) {
    const Bitmap small = Render(SongAt(9), text);
    const Bitmap large = Render(SongAt(18), text, 240, 60);
    const PixelSize size = FontEngine::Default().Measure(SongAt(18), text);
    EXPECT_EQ(size.width, 2 * FontEngine::Default().Measure(SongAt(9), text).width) << text;
    EXPECT_EQ(size.height, 24) << text;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < size.width; ++x) {
        ASSERT_EQ(large.At(3 + x, 2 + y), small.At(3 + x / 2, 2 + y / 2)) << text << " " << x << "," << y;
      }
    }
  }
  // Bold still adds one pixel per glyph, at any size.
  EXPECT_EQ(FontEngine::Default().Measure(SongAt(18, true), "提示").width,
            FontEngine::Default().Measure(SongAt(18), "提示").width + 2);
}

TEST(FontEngineScaling, ScaledTextStaysInsideItsCellAndTheClip) {
  for (const double points : {7.5, 10.5, 18.0, 30.0}) {
    const Font font = SongAt(points, true, true);
    const std::string_view text = "物理 Mem gj";
    const PixelSize size = FontEngine::Default().Measure(font, text);
    const Bitmap full = Render(font, text, 260, 60);
    for (int y = 0; y < full.height; ++y) {
      for (int x = 0; x < full.width; ++x) {
        if (full.At(x, y) == kPaper) continue;
        // Glyphs inside the cell; the underline may take the row below it.
        ASSERT_TRUE((PixelRect{3, 2, size.width, size.height + 1}.Contains(x, y))) << points << " " << x << "," << y;
      }
    }
    const PixelRect clip{9, 6, 37, 9};
    const Bitmap clipped = Render(font, text, 260, 60, clip);
    for (int y = 0; y < full.height; ++y) {
      for (int x = 0; x < full.width; ++x) {
        ASSERT_EQ(clipped.At(x, y), clip.Contains(x, y) ? full.At(x, y) : kPaper) << points << " " << x << "," << y;
      }
    }
  }
}

// A line longer than the engine keeps on its stack draws exactly as its pieces side by side.
TEST(FontEngine, LongLinesDrawAsTheirPieces) {
  const Font font = SongAt(9, true);
  std::string line;
  for (int i = 0; i < 30; ++i) line += "存A";  // 60 glyphs
  const std::string longer = line + line;      // 120
  const int half = FontEngine::Default().Measure(font, line).width;
  EXPECT_EQ(FontEngine::Default().Measure(font, longer).width, 2 * half);

  Bitmap whole(2 * half + 10, 16, kPaper), pieces(2 * half + 10, 16, kPaper);
  FontEngine::Default().Draw(whole, whole.Bounds(), 2, 1, font, longer, kInk);
  FontEngine::Default().Draw(pieces, pieces.Bounds(), 2, 1, font, line, kInk);
  FontEngine::Default().Draw(pieces, pieces.Bounds(), 2 + half, 1, font, line, kInk);
  EXPECT_EQ(whole.pixels, pieces.pixels);
}

}  // namespace
}  // namespace toolkit
