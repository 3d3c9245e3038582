#include "gb2312.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace glyphgen {
namespace {

class Converter {
 public:
  Converter() : cd_(iconv_open("UTF-32LE", "GB2312")) {
    if (cd_ == iconv_t(-1)) throw std::runtime_error("the C library cannot convert from GB2312");
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The code point of one two-byte GB2312 character, 0 when the pair is unassigned.
  char32_t Convert(unsigned char first, unsigned char second) {
    char in[2] = {char(first), char(second)};
    unsigned char out[8] = {};
    char* in_p = in;
    char* out_p = reinterpret_cast<char*>(out);
    std::size_t in_left = sizeof in, out_left = sizeof out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // no state carried from a refused pair
    if (iconv(cd_, &in_p, &in_left, &out_p, &out_left) == std::size_t(-1) || in_left != 0 ||
        sizeof out - out_left != 4) {
      return 0;
    }
    return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::vector<char32_t> Gb2312CodePoints() {
  Converter converter;
  std::vector<char32_t> code_points;
  // EUC-CN: rows 0xA1-0xF7 and cells 0xA1-0xFE; rows 0xAA-0xAF and 0xF8-0xFE hold nothing.
  for (int row = 0xA1; row <= 0xF7; ++row) {
    for (int cell = 0xA1; cell <= 0xFE; ++cell) {
      if (const char32_t cp = converter.Convert(static_cast<unsigned char>(row), static_cast<unsigned char>(cell))) {
        code_points.push_back(cp);
      }
    }
  }
  std::sort(code_points.begin(), code_points.end());
  code_points.erase(std::unique(code_points.begin(), code_points.end()), code_points.end());
  return code_points;
}

}  // namespace glyphgen
