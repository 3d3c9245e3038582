/*
 * Builds BMP and ICO files in memory as byte vectors, which WriteFile then stores. Each encoder
 * works out its sizes first, because the headers come before the pixels and must state the offsets
 * and lengths exactly; the rows appended afterwards have to match them. The 24-bit BMP and the
 * icon share PutBgrRows, and every format shares PutInfoHeader. Pixels with alpha below 128 count
 * as fully transparent wherever an Image is encoded.
 */
#include "bmp_writer.h"

#include <fstream>
#include <stdexcept>

namespace skingen {
namespace {

constexpr std::uint32_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kV5HeaderSize = 124;
// 96 / 0.0254 is about 3779.5, rounded up.
constexpr std::int32_t kPixelsPerMetre = 3780;  // 96 dots per inch
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

// Low byte first, as these formats require; bits above the low sixteen are dropped.
void Put16(Bytes& out, std::uint32_t v) {
  out.push_back(std::uint8_t(v));
  out.push_back(std::uint8_t(v >> 8));
}
void Put32(Bytes& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Bytes in one row, rounded up to a multiple of four. A 42-pixel row at 24 bits needs 126 bytes
// and gets (1008 + 31) / 32 * 4 = 128.
std::uint32_t Stride(int width, int bits) { return ((std::uint32_t(width) * std::uint32_t(bits) + 31) / 32) * 4; }

// Both values count from the start of the file, so the 14 bytes written here are included in them.
void PutFileHeader(Bytes& out, std::uint32_t file_size, std::uint32_t pixel_offset) {
  out.push_back('B');
  out.push_back('M');
  Put32(out, file_size);
  Put32(out, 0);  // two reserved words
  Put32(out, pixel_offset);
}

// The BITMAPINFOHEADER fields; also the first 40 bytes of the version 5 header.
void PutInfoHeader(Bytes& out, std::uint32_t header_size, int width, int height, int bits,
                   std::uint32_t compression, std::uint32_t image_size, std::uint32_t colours) {
  Put32(out, header_size);
  Put32(out, std::uint32_t(width));
  Put32(out, std::uint32_t(height));
  Put16(out, 1);  // planes
  Put16(out, std::uint32_t(bits));
  Put32(out, compression);
  Put32(out, image_size);
  Put32(out, std::uint32_t(kPixelsPerMetre));
  Put32(out, std::uint32_t(kPixelsPerMetre));
  Put32(out, colours);
  Put32(out, 0);  // all colours important
}

// Measures from the row's own start, not from the start of the buffer: a 24-bit BMP's pixels begin
// at byte 54, which is not a multiple of four.
void PutPadding(Bytes& out, std::size_t row_start, std::uint32_t stride) {
  while (out.size() - row_start < stride) out.push_back(0);
}

// Bottom row first, each pixel as blue, green, red. Transparent pixels are written black whatever
// colour they hold.
void PutBgrRows(Bytes& out, const Image& image) {
  const std::uint32_t stride = Stride(image.Width(), 24);
  for (int y = image.Height() - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    for (int x = 0; x < image.Width(); ++x) {
      const Rgb c = image.Alpha(x, y) < 128 ? Rgb{} : image.At(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
    }
    PutPadding(out, start, stride);
  }
}

}  // namespace

Bytes EncodeBmp8(const IndexedImage& image) {
  // One-byte indices can reach no more than 256 entries.
  if (image.palette.empty() || image.palette.size() > 256) throw std::invalid_argument("palette size");
  const std::uint32_t stride = Stride(image.width, 8);
  const std::uint32_t data_size = stride * std::uint32_t(image.height);
  // 14 + 40 + 1024 = 1078. The colour table is counted at its full length, so the loop below must
  // write 256 entries even for a short palette.
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize + 256 * 4;
  Bytes out;
  PutFileHeader(out, offset + data_size, offset);
  PutInfoHeader(out, kInfoHeaderSize, image.width, image.height, 8, kBiRgb, data_size, 256);
  for (std::size_t i = 0; i < 256; ++i) {
    const Rgb c = i < image.palette.size() ? image.palette[i] : Rgb{};
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
    // The fourth byte of a colour table entry is reserved.
    out.push_back(0);
  }
  for (int y = image.height - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    // The indices are stored top row first, so y runs downwards here to turn the picture over.
    for (int x = 0; x < image.width; ++x) out.push_back(image.indices[std::size_t(y) * std::size_t(image.width) + std::size_t(x)]);
    PutPadding(out, start, stride);
  }
  return out;
}

Bytes EncodeBmp24(const Image& image) {
  const std::uint32_t data_size = Stride(image.Width(), 24) * std::uint32_t(image.Height());
  const std::uint32_t offset = kFileHeaderSize + kInfoHeaderSize;
  Bytes out;
  PutFileHeader(out, offset + data_size, offset);
  PutInfoHeader(out, kInfoHeaderSize, image.Width(), image.Height(), 24, kBiRgb, data_size, 0);
  PutBgrRows(out, image);
  return out;
}

Bytes EncodeBmp32(const Image& image) {
  // Four-byte pixels always end on a four-byte boundary, so the rows need no padding.
  const std::uint32_t data_size = 4 * std::uint32_t(image.Width()) * std::uint32_t(image.Height());
  const std::uint32_t offset = kFileHeaderSize + kV5HeaderSize;
  Bytes out;
  PutFileHeader(out, offset + data_size, offset);
  // Announces 124 bytes but writes only the first 40; the fields that follow must add exactly the
  // other 84: 16 of masks, 4 of colour space, 48 of zeros and 16 at the end.
  PutInfoHeader(out, kV5HeaderSize, image.Width(), image.Height(), 32, kBiBitfields, data_size, 0);
  Put32(out, 0x00FF0000);  // red mask
  Put32(out, 0x0000FF00);  // green mask
  Put32(out, 0x000000FF);  // blue mask
  Put32(out, 0xFF000000);  // alpha mask
  Put32(out, 0x73524742);  // colour space 'sRGB'
  for (int i = 0; i < 12; ++i) Put32(out, 0);  // end points and gamma, unused for sRGB
  Put32(out, 4);           // rendering intent: perceptual (LCS_GM_IMAGES)
  Put32(out, 0);           // no profile
  Put32(out, 0);
  Put32(out, 0);           // reserved
  for (int y = image.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < image.Width(); ++x) {
      // Opacity is reduced to two levels, 0 or 255, with the same threshold as the icon's mask.
      const bool clear = image.Alpha(x, y) < 128;
      const Rgb c = clear ? Rgb{} : image.At(x, y);
      out.push_back(c.b);
      out.push_back(c.g);
      out.push_back(c.r);
      out.push_back(clear ? 0 : 255);
    }
  }
  return out;
}

Bytes EncodeIco(const Image& image) {
  // A directory entry has one byte per dimension, so 256, kept as 0, is the most it can express.
  if (image.Width() > 256 || image.Height() > 256) throw std::invalid_argument("icon too large");
  const std::uint32_t colour_size = Stride(image.Width(), 24) * std::uint32_t(image.Height());
  const std::uint32_t mask_stride = Stride(image.Width(), 1);
  const std::uint32_t mask_size = mask_stride * std::uint32_t(image.Height());
  // Covers the info header, colour rows and mask rows; an image inside an icon has no BMP file
  // header. For 16 x 16 that is 40 + 768 + 64 = 872 bytes.
  const std::uint32_t image_size = kInfoHeaderSize + colour_size + mask_size;
  // The 6-byte icon header and one 16-byte directory entry come before the image.
  const std::uint32_t image_offset = 6 + 16;
  Bytes out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // type: icon
  Put16(out, 1);  // one image
  out.push_back(std::uint8_t(image.Width() & 0xFF));  // 256 is stored as 0
  out.push_back(std::uint8_t(image.Height() & 0xFF));
  out.push_back(0);  // not a palette image
  out.push_back(0);  // reserved
  Put16(out, 1);     // planes
  Put16(out, 24);    // bits per pixel
  Put32(out, image_size);
  Put32(out, image_offset);
  // The image's header counts the colour and mask halves together: twice the height.
  PutInfoHeader(out, kInfoHeaderSize, image.Width(), 2 * image.Height(), 24, kBiRgb, colour_size + mask_size, 0);
  PutBgrRows(out, image);  // transparent pixels black, so the mask's XOR leaves the screen alone
  // The mask follows in the same bottom-up order, with a set bit for each transparent pixel.
  for (int y = image.Height() - 1; y >= 0; --y) {
    const std::size_t start = out.size();
    std::uint8_t bits = 0;
    for (int x = 0; x < image.Width(); ++x) {
      if (image.Alpha(x, y) < 128) bits |= std::uint8_t(0x80 >> (x % 8));
      // Writes a byte after eight pixels, or earlier at the row's end. A 20-pixel row writes at x
      // = 7, 15 and 19, then gets one padding byte to reach its stride of 4.
      if (x % 8 == 7 || x == image.Width() - 1) {
        out.push_back(bits);
        bits = 0;
      }
    }
    PutPadding(out, start, mask_stride);
  }
  return out;
}

// Replaces any existing file. A failed open leaves the stream in a failed state, so the single
// check after the write catches that too.
void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace skingen
