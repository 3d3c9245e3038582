#pragma once
// The characters of GB2312, the character set of Simplified Chinese text that the classic
// interface and any build-time text are written in.
#include <vector>

namespace glyphgen {

// Every character GB2312 assigns (its symbols and its 6,763 hanzi) as Unicode code points,
// ascending, as the C library's converter maps them. Throws std::runtime_error when the C
// library has no GB2312 converter.
std::vector<char32_t> Gb2312CodePoints();

}  // namespace glyphgen
