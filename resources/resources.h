#pragma once
// The program's own resources: the skin bitmaps, the icon and the glyph table, embedded in the
// binary at build time from the files in this folder.
#include <cstdint>
#include <span>

namespace resources {

// Bitmap ids, as the drawing code loads them.
inline constexpr int kCloseButton = 101;    // 42 x 45, three state rows of the frame's close button
inline constexpr int kFrameCorner = 102;    // 5 x 5, the frame's top-left corner
inline constexpr int kFrameStrip = 103;     // 495 x 1, the title band profile and border colours
inline constexpr int kCommandButton = 104;  // 73 x 69, three state rows of the command button
inline constexpr int kIcon = 1;             // 80 x 80 with transparency, the application icon
inline constexpr int kSeparator = 2001;     // 276 x 1, the rule above the links
// Not a bitmap: the glyph table text is drawn from (toolkit/text/font_table.h), made by tools/glyphs.
inline constexpr int kGlyphTable = 3001;

// The stored bytes (a BMP file, or the glyph table) of resource `id`; empty for an unknown id. The bytes live as
// long as the program.
std::span<const std::uint8_t> Find(int id);

}  // namespace resources
