#pragma once
// Encoders for the file formats the skin is stored in. All write bottom-up rows padded to
// four bytes, as every BMP reader expects, at 96 dots per inch.
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"
#include "palette.h"

namespace skingen {

using Bytes = std::vector<std::uint8_t>;

// 8-bit palette BMP with a full 256-entry colour table.
Bytes EncodeBmp8(const IndexedImage& image);
// 24-bit BMP; opacity is not stored.
Bytes EncodeBmp24(const Image& image);
// 32-bit BMP with an alpha channel (version 5 header with explicit channel masks).
Bytes EncodeBmp32(const Image& image);
// An icon file holding one image: 24-bit colour and a 1-bit mask, set where alpha < 128.
Bytes EncodeIco(const Image& image);

void WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace skingen
