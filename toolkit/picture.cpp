// Pictures from BMP bytes. The decoding itself is stb_image's; before handing it the bytes we
// check the headers and the extent of the pixel data ourselves, because stb reads missing
// bytes as zeros (a truncated file would decode "successfully") and takes palette indices
// beyond the colour table from uninitialised memory.
#include "toolkit/picture.h"

#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "toolkit/units.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb_image.h>

namespace toolkit {
namespace {

// Larger than any skin bitmap by far; bounds the memory a corrupt header can ask for.
constexpr std::int64_t kMaxSide = 16384;

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeader = 40;    // BITMAPINFOHEADER
constexpr std::uint32_t kV4Header = 108;     // BITMAPV4HEADER
constexpr std::uint32_t kV5Header = 124;     // BITMAPV5HEADER
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

std::uint32_t Read16(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8);
}
std::uint32_t Read32(std::span<const std::uint8_t> b, std::size_t at) {
  return Read16(b, at) | (Read16(b, at + 2) << 16);
}

[[noreturn]] void Malformed(const std::string& why) { throw Error("malformed bitmap: " + why); }

struct BmpLayout {
  std::int64_t width = 0, height = 0;
  std::uint32_t bits = 0, offset = 0;
  std::uint64_t stride = 0, palette = 0;
};

// Accepts the Windows BMP layouts stb decodes faithfully: the 40-byte header (with colour
// masks after it for BI_BITFIELDS) and the version 4 and 5 headers; 1, 4 or 8 bits with a
// colour table, or 16, 24 or 32 bits; uncompressed or BI_BITFIELDS. Everything the pixel
// data needs must lie inside `b`.

BmpLayout CheckBmpHeaders(std::span<const std::uint8_t> b) {
  if (b.size() < kFileHeaderSize + kInfoHeader) Malformed("too short");
  if (b[0] != 'B' || b[1] != 'M') Malformed("not a BMP");
  if (b.size() > std::size_t(INT_MAX)) Malformed("too large");
  const std::uint32_t offset = Read32(b, 10);
  const std::uint32_t header = Read32(b, 14);
  if (header != kInfoHeader && header != kV4Header && header != kV5Header) Malformed("unsupported header");
  if (b.size() < kFileHeaderSize + header) Malformed("truncated header");

  const auto width = std::int64_t(std::int32_t(Read32(b, 18)));
  const auto signed_height = std::int64_t(std::int32_t(Read32(b, 22)));
  const std::int64_t height = signed_height < 0 ? -signed_height : signed_height;
  if (width <= 0 || height == 0) Malformed("empty");
  if (width > kMaxSide || height > kMaxSide) Malformed("too large");
  if (Read16(b, 26) != 1) Malformed("planes");
  const std::uint32_t bits = Read16(b, 28);
  const std::uint32_t compression = Read32(b, 30);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) Malformed("bit depth");
  if (compression != kBiRgb && !(compression == kBiBitfields && (bits == 16 || bits == 32))) {
    Malformed("unsupported compression");
  }

  std::uint64_t table = kFileHeaderSize + header;  // where the colour table (or masks) start
  if (header == kInfoHeader && compression == kBiBitfields) table += 12;
  std::uint64_t palette = 0;
  if (bits <= 8) {
    if (offset < table + 4) Malformed("no colour table");
    palette = (offset - table) / 4;
    if (palette > 256) Malformed("colour table too large");
  } else if (offset != table) {
    Malformed("pixel data not after the header");
  }

  const std::uint64_t stride = ((std::uint64_t(width) * bits + 31) / 32) * 4;
  if (std::uint64_t(offset) + stride * std::uint64_t(height) > b.size()) Malformed("truncated pixel data");
  return {width, height, bits, offset, stride, palette};
}

// Every palette index must name a colour of the table (a walk over every pixel, so it is left
// to the decoding).
void CheckPaletteIndices(std::span<const std::uint8_t> b, const BmpLayout& l) {
  const std::int64_t width = l.width, height = l.height;
  const std::uint32_t bits = l.bits;
  const std::uint64_t offset = l.offset, stride = l.stride, palette = l.palette;
  if (bits <= 8) {
    const std::uint32_t per_byte = 8 / bits;
    const std::uint32_t field = (1u << bits) - 1;
    for (std::int64_t y = 0; y < height; ++y) {
      const std::size_t row = std::size_t(offset + std::uint64_t(y) * stride);
      for (std::int64_t x = 0; x < width; ++x) {
        const std::uint8_t byte = b[row + std::size_t(x) / per_byte];
        const std::uint32_t shift = 8 - bits * (std::uint32_t(x) % per_byte + 1);
        if (((byte >> shift) & field) >= palette) Malformed("colour index beyond the table");
      }
    }
  }
}

void CheckBmp(std::span<const std::uint8_t> b) { CheckPaletteIndices(b, CheckBmpHeaders(b)); }

struct StbFree {
  void operator()(stbi_uc* p) const { stbi_image_free(p); }
};

// Decodes checked BMP bytes into pixels and, for a picture with transparency, a mask.
void DecodeChecked(std::span<const std::uint8_t> bytes, Bitmap& image, std::vector<std::uint8_t>& mask) {
  int width = 0, height = 0, channels = 0;
  const std::unique_ptr<stbi_uc, StbFree> rgba(
      stbi_load_from_memory(bytes.data(), int(bytes.size()), &width, &height, &channels, 4));
  if (!rgba) {
    // The decoder's own allocation failing is no fault of the bitmap.
    const char* why = stbi_failure_reason();
    if (why != nullptr && std::strcmp(why, "outofmem") == 0) throw std::bad_alloc();
    Malformed(why != nullptr ? why : "undecodable");
  }

  image = Bitmap(width, height);
  const std::size_t count = std::size_t(width) * std::size_t(height);
  bool translucent = false;
  for (std::size_t i = 0; i < count; ++i) {
    const stbi_uc* p = rgba.get() + 4 * i;
    image.pixels[i] = PixelFromRGB(p[0], p[1], p[2]);
    translucent = translucent || p[3] < 255;
  }
  // Only pictures with transparency carry a mask, and it is all-or-nothing per pixel, as an
  // icon's 1-bit mask is.
  mask.clear();
  if (translucent) {
    mask.resize(count);
    for (std::size_t i = 0; i < count; ++i) mask[i] = rgba.get()[4 * i + 3] < 128 ? 0 : 255;
  }
}

}  // namespace

std::shared_ptr<const PictureData> PictureData::Deferred(std::span<const std::uint8_t> bmp, int width,
                                                         int height) {
  auto p = std::make_shared<PictureData>();
  p->width_ = width;
  p->height_ = height;
  p->encoded_ = bmp;
  return p;
}

void PictureData::Decode() const {
  const std::span<const std::uint8_t> bytes = encoded_;
  CheckPaletteIndices(bytes, CheckBmpHeaders(bytes));
  Bitmap image;
  std::vector<std::uint8_t> mask;
  DecodeChecked(bytes, image, mask);
  if (image.width != width_ || image.height != height_) Malformed("size differs from the header");
  image_ = std::move(image);
  mask_ = std::move(mask);
  encoded_ = {};
}

const Bitmap& PictureData::Image() const {
  if (!encoded_.empty()) Decode();
  return image_;
}

const std::vector<std::uint8_t>& PictureData::Mask() const {
  if (!encoded_.empty()) Decode();
  return mask_;
}

Picture LoadPictureFromMemory(std::span<const std::uint8_t> bytes) {
  CheckBmp(bytes);
  Bitmap image;
  std::vector<std::uint8_t> mask;
  DecodeChecked(bytes, image, mask);
  return std::make_shared<PictureData>(std::move(image), std::move(mask));
}

Picture LoadPictureDeferred(std::span<const std::uint8_t> bytes) {
  const BmpLayout layout = CheckBmpHeaders(bytes);
  return PictureData::Deferred(bytes, int(layout.width), int(layout.height));
}

double PictureWidthTwips(const Picture& p) { return p ? PixelsToTwipsX(p->Width()) : 0.0; }
double PictureHeightTwips(const Picture& p) { return p ? PixelsToTwipsY(p->Height()) : 0.0; }

}  // namespace toolkit
