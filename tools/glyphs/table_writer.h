#pragma once
// The glyph table's bytes (the layout is described in toolkit/text/font_table.h) and the plain
// list of the characters it covers, which the build reads to check its own texts.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "strike.h"

namespace glyphgen {

struct TableGlyph {
  char32_t code_point = 0;
  GlyphImage image;
};

// The table of `glyphs` (ascending code points) with `missing` for every other character.
// Throws std::runtime_error when a glyph does not fit the layout.
std::vector<std::uint8_t> EncodeTable(const LineMetrics& line, std::string_view notice,
                                      const std::vector<TableGlyph>& glyphs, const GlyphImage& missing);

// One line per covered character, "U+XXXX c", after comment lines starting with '#'.
std::string CoverageList(const std::vector<TableGlyph>& glyphs);

}  // namespace glyphgen
