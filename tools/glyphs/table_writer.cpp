/*
 * Packs glyph images into the table's byte layout and lists the covered characters as text.
 * EncodeTable fills three buffers side by side, code points, fixed-size records and ink bits, so
 * that entry i of the first belongs to record i of the second. They are joined behind the header
 * only at the end, because the header holds the total ink size. CoverageList reads the same glyph
 * list but does not check its order.
 */
#include "table_writer.h"

#include <cstdio>
#include <stdexcept>

#include "toolkit/text/font_table.h"
#include "toolkit/utf8.h"

namespace glyphgen {
namespace {

namespace format = toolkit::glyph_table_format;

void Put8(std::vector<std::uint8_t>& out, unsigned v) { out.push_back(std::uint8_t(v)); }
// Low byte first, so 0x1234 is stored as 34 12; Put32 builds on this and is little-endian too.
void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  Put8(out, v & 0xFF);
  Put8(out, (v >> 8) & 0xFF);
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Checks the range before masking, so a value is never cut short silently. Negative values come
// out in two's complement: -3 becomes 253. Header fields and the missing glyph pass code point 0,
// so their errors read U+0000.
unsigned Byte(int v, int low, int high, const char* what, char32_t cp) {
  if (v < low || v > high) {
    char message[96];
    std::snprintf(message, sizeof message, "U+%04X: %s %d does not fit the table", unsigned(cp), what, v);
    throw std::runtime_error(message);
  }
  return unsigned(v) & 0xFF;
}

// One glyph's record, with its ink appended to `ink`.
void PutGlyph(std::vector<std::uint8_t>& records, std::vector<std::uint8_t>& ink, const GlyphImage& g, char32_t cp) {
  // Called for its check alone; the width byte itself is written below.
  Byte(g.width, 0, format::kMaxWidth, "width", cp);
  // The offset must be taken before this glyph's bits are appended, so that it points at their
  // first byte. Each record is ten bytes long.
  Put32(records, std::uint32_t(ink.size()));
  Put8(records, Byte(g.left, -128, 127, "left bearing", cp));
  Put8(records, Byte(g.top, -128, 127, "top", cp));
  Put8(records, unsigned(g.width));
  Put8(records, Byte(g.rows, 0, 255, "height", cp));
  Put8(records, Byte(g.advance, 0, 255, "advance", cp));
  Put8(records, 0);
  // Rows start on a byte boundary, leftmost pixel in the top bit. A 9-pixel row takes two bytes:
  // column 8 is 0x80 of the second, and its other seven bits stay 0.
  const int stride = (g.width + 7) / 8;
  for (int r = 0; r < g.rows; ++r) {
    for (int b = 0; b < stride; ++b) {
      unsigned byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int c = b * 8 + bit;
        if (c < g.width && g.Inked(c, r)) byte |= 0x80u >> bit;
      }
      Put8(ink, byte);
    }
  }
}

}  // namespace

std::vector<std::uint8_t> EncodeTable(const LineMetrics& line, std::string_view notice,
                                      const std::vector<TableGlyph>& glyphs, const GlyphImage& missing) {
  if (notice.size() > 0xFFFF) throw std::runtime_error("the notice is too long for the table");
  if (glyphs.size() >= 0xFFFF) throw std::runtime_error("too many glyphs for the table");
  std::vector<std::uint8_t> code, records, ink;
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // Equal code points are refused as well, so each character has one record.
    if (i > 0 && glyphs[i].code_point <= glyphs[i - 1].code_point) {
      throw std::runtime_error("glyphs are not in ascending code point order");
    }
    Put32(code, std::uint32_t(glyphs[i].code_point));
    PutGlyph(records, ink, glyphs[i].image, glyphs[i].code_point);
  }
  // The fallback goes last and has no code point entry, so there is one more record than the glyph
  // count in the header.
  PutGlyph(records, ink, missing, 0);

  std::vector<std::uint8_t> out(format::kMagic.begin(), format::kMagic.end());
  Put8(out, Byte(line.height, 2, 255, "em", 0));
  // The height was checked to be at least 2 just above, so this range is never empty.
  Put8(out, Byte(line.ascent, 1, line.height - 1, "ascent", 0));
  Put8(out, Byte(line.underline_offset, 0, 255, "underline offset", 0));
  Put8(out, Byte(line.underline_thickness, 1, 255, "underline thickness", 0));
  Put32(out, std::uint32_t(glyphs.size()));
  Put32(out, std::uint32_t(ink.size()));
  Put16(out, unsigned(notice.size()));
  out.insert(out.end(), notice.begin(), notice.end());
  out.insert(out.end(), code.begin(), code.end());
  out.insert(out.end(), records.begin(), records.end());
  out.insert(out.end(), ink.begin(), ink.end());
  return out;
}

std::string CoverageList(const std::vector<TableGlyph>& glyphs) {
  std::string out =
      "# The characters the compiled-in glyph table covers, one a line: its code point and the\n"
      "# character. Written by orvane-glyphgen with the table; the build checks its texts here.\n";
  for (const TableGlyph& g : glyphs) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X ", unsigned(g.code_point));
    out += code;
    out += toolkit::Utf32ToUtf8(std::u32string(1, g.code_point));
    out += '\n';
  }
  return out;
}

}  // namespace glyphgen
