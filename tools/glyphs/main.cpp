// orvane-glyphgen: makes the program's compiled-in glyph table from the 12-pixel bitmap
// strike of AR PL UMing CN, for printable ASCII and all of GB2312, and writes it with the
// list of the characters it covers into the folder given:
//
//   orvane-glyphgen <uming.ttc> <resources/glyphs folder>
//
// The same font file gives the same bytes, so the committed table can be checked against it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "gb2312.h"
#include "strike.h"
#include "table_writer.h"
#include "toolkit/text/font_table.h"
#include "toolkit/utf8.h"

namespace {

using namespace glyphgen;

constexpr const char* kFamily = "AR PL UMing CN";
constexpr int kPixels = 12;  // "宋体" 9 pt at 96 dpi
constexpr const char* kTableFile = "uming12.glyphs";
constexpr const char* kCoverageFile = "coverage.txt";

class Face {
 public:
  explicit Face(const std::string& path) {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType does not start");
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) {
      FT_Done_FreeType(library_);
      throw std::runtime_error(path + ": FreeType cannot open it");
    }
  }
  ~Face() {
    FT_Done_Face(face_);
    FT_Done_FreeType(library_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  FT_Face get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// An English entry of the face's name table (UTF-16 big-endian) as UTF-8; empty if absent.
std::string NameEntry(FT_Face face, FT_UShort name_id) {
  for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != name_id) continue;
    if (name.platform_id != TT_PLATFORM_MICROSOFT || name.language_id != TT_MS_LANGID_ENGLISH_UNITED_STATES) continue;
    std::u32string text;
    for (FT_UInt j = 0; j + 1 < name.string_len; j += 2) text += char32_t(name.string[j] << 8 | name.string[j + 1]);
    while (!text.empty() && (text.back() == U' ' || text.back() == U'\n')) text.pop_back();
    return toolkit::Utf32ToUtf8(text);
  }
  return {};
}

// The licence asks every modified file to say how and when it was changed; the table says
// so itself, after the font's own copyright and version.
std::string Notice(FT_Face face) {
  return NameEntry(face, TT_NAME_ID_COPYRIGHT) + "\n" + kFamily + ", " + NameEntry(face, TT_NAME_ID_VERSION_STRING) +
         ".\nModified in December 2026 for Orvane: its 12-pixel bitmap strike converted to a one-bit glyph table "
         "and reduced to printable ASCII and GB2312, by tools/glyphs. Distributed under the Arphic Public "
         "License (LICENSE beside the table).";
}

std::vector<char32_t> CoveredCodePoints() {
  std::vector<char32_t> code_points;
  for (char32_t c = 0x20; c <= 0x7E; ++c) code_points.push_back(c);
  for (char32_t c : Gb2312CodePoints()) {
    if (c > 0x7E) code_points.push_back(c);  // ascending, after ASCII
  }
  return code_points;
}

// Reads the bytes back as the program will and compares every glyph with its image.
void CheckRoundTrip(const std::vector<std::uint8_t>& bytes, const std::vector<TableGlyph>& glyphs,
                    const GlyphImage& missing) {
  const toolkit::GlyphTable table(bytes);
  if (!table.Valid() || table.Size() != glyphs.size()) throw std::runtime_error("the table does not read back");
  for (std::size_t i = 0; i <= glyphs.size(); ++i) {
    const GlyphImage& want = i < glyphs.size() ? glyphs[i].image : missing;
    const char32_t cp = i < glyphs.size() ? glyphs[i].code_point : 0;
    if (i < glyphs.size() && (table.CodePoint(i) != cp || table.Find(cp) != i)) {
      throw std::runtime_error("a code point does not read back");
    }
    const toolkit::GlyphBits got = table.Glyph(i);
    bool same = got.left == want.left && got.top == want.top && got.width == want.width && got.rows == want.rows &&
                got.advance == want.advance;
    for (int r = 0; same && r < want.rows; ++r) {
      for (int c = 0; c < want.width; ++c) same = same && (((got.Row(r) >> (31 - c)) & 1) != 0) == want.Inked(c, r);
    }
    if (!same) throw std::runtime_error("a glyph does not read back");
  }
}

template <typename Bytes>
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out.flush()) throw std::runtime_error(path.string() + ": cannot write it");
}

void Generate(const std::string& font_path, const std::filesystem::path& folder) {
  const Face face(font_path);
  if (face.get()->family_name == nullptr || std::string(face.get()->family_name) != kFamily) {
    throw std::runtime_error(font_path + ": its first face is not " + kFamily);
  }
  const std::optional<LineMetrics> line = SelectStrike(face.get(), kPixels);
  if (!line) throw std::runtime_error(font_path + ": the face has no 12-pixel bitmap strike");

  std::vector<TableGlyph> glyphs;
  std::vector<char32_t> lacking;
  for (const char32_t cp : CoveredCodePoints()) {
    const FT_UInt index = FT_Get_Char_Index(face.get(), FT_ULong(cp));
    if (index == 0) {
      lacking.push_back(cp);  // would draw as the missing glyph anyway; left out of the table
      continue;
    }
    glyphs.push_back({cp, TrimmedToInk(RasteriseGlyph(face.get(), index))});
  }
  const GlyphImage missing = TrimmedToInk(RasteriseGlyph(face.get(), 0));

  const std::vector<std::uint8_t> bytes = EncodeTable(*line, Notice(face.get()), glyphs, missing);
  CheckRoundTrip(bytes, glyphs, missing);
  std::filesystem::create_directories(folder);
  WriteFile(folder / kTableFile, bytes);
  const std::string coverage = CoverageList(glyphs);
  WriteFile(folder / kCoverageFile, coverage);

  std::printf("%s: %zu glyphs, %zu bytes; cell %d rows, baseline %d, underline %d+%d\n",
              (folder / kTableFile).string().c_str(), glyphs.size(), bytes.size(), line->height, line->ascent,
              line->underline_offset, line->underline_thickness);
  for (const char32_t cp : lacking)
    std::printf("  U+%04X is not in the font; it draws as the missing glyph\n", unsigned(cp));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <uming.ttc> <output folder>\n", argv[0]);
    return 2;
  }
  try {
    Generate(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvane-glyphgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
