// orvane.exe under Wine on a screen of 192 dpi (LogPixels, in a Wine prefix of the test's own
// so that no other test sees it): aware of each monitor's density, the program opens its
// window doubled, centred, shaped by the doubled region, every pixel a sharp 2 x 2 block of
// the headless rendering, and the pointer finds the buttons at doubled positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/support/button_look.h"
#include "e2e/support/run_tool.h"
#include "e2e/support/scaled_image.h"
#include "e2e/support/temp_dir.h"
#include "support/main_window.h"
#include "wine/wine_app.h"

namespace wine {
namespace {

namespace layout = e2e::layout;
namespace colours = e2e::colours;

constexpr int kScale = 2;

// A fresh Wine prefix whose desktop runs at 192 dpi; its server is ended with it.
class DensePrefix {
 public:
  DensePrefix() {
    if (!dir_.Ok()) return;
    path_ = (dir_.Path() / "prefix").string();
    env_ = WineEnvironment(Display());
    std::erase_if(env_, [](const std::string& v) { return v.starts_with("WINEPREFIX="); });
    env_.push_back("WINEPREFIX=" + path_);
    ok_ = e2e::RunTool({"wineboot", "-i"}, env_, true, 180s).Ok() &&
          e2e::RunTool({"wine", "reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t",
                        "REG_DWORD", "/d", "192", "/f"},
                       env_, true, 60s)
              .Ok();
  }
  ~DensePrefix() {
    if (!path_.empty()) e2e::RunTool({"wineserver", "-k"}, env_, true, 30s);
  }
  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }

 private:
  e2e::TempDir dir_;
  std::string path_;
  std::vector<std::string> env_;
  bool ok_ = false;
};

TEST(WineDenseWindow, OpensDoubledSharpAndShapedWithThePointerAtDoubledPositions) {
  DensePrefix prefix;
  ASSERT_TRUE(prefix.Ok()) << "cannot make a Wine prefix at 192 dpi";
  WineApp app;
  ASSERT_TRUE(app.Start(kScale, prefix.Path()));

  const auto g = app.Position();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->width, layout::kWidth * kScale);
  EXPECT_EQ(g->height, layout::kHeight * kScale);
  const auto screen = app.X().CaptureRoot();
  ASSERT_TRUE(screen);
  EXPECT_EQ(g->x, (screen->width - layout::kWidth * kScale) / 2);
  EXPECT_EQ(g->y, (screen->height - layout::kHeight * kScale) / 2);
  const e2e::ToolResult shape = app.X().Run({"xwininfo", "-shape", "-id", std::to_string(app.Window())});
  EXPECT_NE(shape.out.find("Window shape extents:  760x592+0+0"), std::string::npos) << shape.out;

  // Sharp blocks, and within the region (less the figures, which move) the headless pixels.
  testing_support::MainWindow headless;
  frmMain& form = headless.Start();
  const toolkit::Bitmap& expected = headless.h.display.Window(form.Window()).pixels;
  const toolkit::Region* region = form.WindowRegion();
  ASSERT_NE(region, nullptr);
  const auto big = app.Capture();
  ASSERT_TRUE(big);
  std::string why;
  const auto image = e2e::Unscaled(*big, kScale, &why);
  ASSERT_TRUE(image) << why;
  const auto changing = [](int x, int y) {
    for (int i = 0; i < 4; ++i)
      for (const e2e::Rect& r : {layout::kTextLine[i], layout::kMeter[i]})
        if (x >= r.x && y >= r.y && x <= r.Right() && y <= r.Bottom()) return true;
    return false;
  };
  int compared = 0, differing = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (!region->Contains(x, y) || changing(x, y)) continue;
      ++compared;
      const toolkit::Pixel p = expected.At(x, y);
      const e2e::Rgb want{std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
      if (image->At(x, y) != want && ++differing <= 10)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << image->At(x, y) << ", headless " << want;
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_GT(compared, 90000);

  // The pointer on the exit button's doubled place shows its hover row.
  const e2e::Rect exit = layout::kExitButton;
  ASSERT_TRUE(app.MoveTo(exit.CentreX() * kScale + 1, exit.CentreY() * kScale + 1));
  const auto hovered = app.WaitForImage(
      [&](const e2e::Image& i) {
        const auto small = e2e::Unscaled(i, kScale);
        return small && e2e::LookOf(*small, exit) == e2e::ButtonLook::kHover;
      },
      5s);
  EXPECT_TRUE(hovered) << "no hover row on the exit button at its doubled place";
  EXPECT_TRUE(app.Process().Running());
}

}  // namespace
}  // namespace wine
