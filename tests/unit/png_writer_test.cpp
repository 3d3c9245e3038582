// The PNG a window is written to (the snapshot tool's, a failed pixel test's): the window's
// pixels, and outside its shape nothing at all.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/headless_app.h"
#include "toolkit/region.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

using namespace toolkit;

struct Rgba {
  int r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

class PngTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-png-XXXXXX").string();
    const int fd = ::mkstemp(pattern.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    path_ = pattern;
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // Writes `form`'s window and reads it back.
  void WriteAndRead(const Form& form) {
    ASSERT_TRUE(h.display.WriteWindowPng(form.Window(), path_));
    int channels = 0;
    unsigned char* data = stbi_load(path_.c_str(), &width_, &height_, &channels, 4);
    ASSERT_NE(data, nullptr) << stbi_failure_reason();
    pixels_.assign(data, data + std::size_t(width_) * std::size_t(height_) * 4);
    stbi_image_free(data);
  }
  Rgba At(int x, int y) const {
    const unsigned char* p = &pixels_[(std::size_t(y) * std::size_t(width_) + std::size_t(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

  testing_support::HeadlessApp h;
  std::string path_;
  int width_ = 0, height_ = 0;
  std::vector<unsigned char> pixels_;
};

struct Plain : Form {
  Plain() {
    SetClientSize(100 * 15, 60 * 15);
    SetBackColor(RGB(10, 20, 30));
  }
};

TEST_F(PngTest, PixelsOutsideTheWindowsShapeAreTransparent) {
  Plain form;
  form.Show();
  form.SetRegion(Region::RoundRect(0, 0, 100, 60, 20, 20), true);
  h.app.DoEvents();
  WriteAndRead(form);
  ASSERT_EQ(width_, 100);
  ASSERT_EQ(height_, 60);
  const Rgba inside{10, 20, 30, 255};
  EXPECT_EQ(At(50, 30), inside);
  EXPECT_EQ(At(10, 0), inside);  // the top edge beyond the corner's curve
  for (const auto& [x, y] : {std::pair{0, 0}, {99, 59}, {0, 59}, {99, 0}}) {
    EXPECT_EQ(At(x, y).a, 0) << "corner " << x << "," << y;
  }
  EXPECT_EQ(At(99, 30).a, 0);  // the region leaves out the right column
  EXPECT_EQ(At(50, 59).a, 0);  // and the bottom row
  // Every pixel is either the window's, opaque, or none of it.
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      const Rgba p = At(x, y);
      ASSERT_TRUE(p.a == 0 || p == inside) << x << "," << y;
      ASSERT_EQ(p.a == 255, form.WindowRegion()->Contains(x, y)) << x << "," << y;
    }
}

TEST_F(PngTest, AWindowWithoutAShapeIsOpaqueThroughout) {
  Plain form;
  form.Show();
  h.app.DoEvents();
  WriteAndRead(form);
  for (const auto& [x, y] : {std::pair{0, 0}, {99, 59}, {50, 30}}) EXPECT_EQ(At(x, y), (Rgba{10, 20, 30, 255}));
}

}  // namespace
