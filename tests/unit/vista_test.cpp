// The window frame skin on a form like the main window: the frame's pixels, the controls it
// creates exactly once, its width test, the close relay and the window drag.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controls/cmd_mize.h"
#include "controls/vista.h"
#include "resources/res_picture.h"
#include "resources/resources.h"
#include "support/headless_app.h"
#include "toolkit/image.h"
#include "toolkit/picture.h"

namespace {

using testing_support::HeadlessApp;
using toolkit::Pixel;
using toolkit::PixelFromRGB;
using toolkit::PixelRect;

constexpr Pixel kOutline = PixelFromRGB(85, 87, 98);
constexpr Pixel kLight = PixelFromRGB(244, 244, 244);
constexpr Pixel kInnerFrame = PixelFromRGB(165, 172, 178);
constexpr Pixel kButtonFace = PixelFromRGB(212, 208, 200);  // a form's background before the frame

// The main window's shape: 5715 x 4455 twips, its caption and icon, the frame drawn on every
// paint and a press on the bare surface dragging the window.
class FramedForm : public toolkit::Form {
 public:
  explicit FramedForm(double width = 5715, double height = 4455, bool with_icon = true) {
    SetCaption("Orvane内存整理器");
    SetClientSize(width, height);
    if (with_icon) SetIcon(toolkit::LoadPictureFromMemory(resources::Find(resources::kIcon)));
    Vista1 = &AddControl<Vista>("Vista1", -1, 0, 0, 0, 0);
    Vista1->Click.Connect([this](std::int16_t& cmd) {
      clicks.push_back(cmd);
      cmd = 7;  // the frame passes a fresh 0 each time and never reads it back
    });
  }
  Vista* Vista1;
  std::vector<int> clicks;

  int Count(const std::string& name) {
    int n = 0;
    for (std::size_t i = 0; i < Controls().Count(); ++i) n += Controls().Item(i).Name() == name;
    return n;
  }
  toolkit::Image* Icon1() { return Find<toolkit::Image>("Image"); }
  cmdMize* Close() { return Find<cmdMize>("cmdClose"); }

 protected:
  void Form_Paint() override { Vista1->DrawFace(); }
  void Form_MouseDown(int, int, double, double) override { Vista1->MoveMe(); }

 private:
  template <class T>
  T* Find(const std::string& name) {
    for (std::size_t i = 0; i < Controls().Count(); ++i)
      if (Controls().Item(i).Name() == name) return dynamic_cast<T*>(&Controls().Item(i));
    return nullptr;
  }
};

// The toolkit only queues paints while the frame creates its controls. This window repaints
// at once when its background changes, as a window system that paints synchronously would, so
// a paint arrives between the icon and the close button.
class EagerForm : public FramedForm {
 public:
  int nested_paints = 0;
  int close_buttons_seen_nested = -1;

 private:
  void BackColorChanged() override {
    InvalidateAll();
    if (nested_paints++ > 0) return;
    close_buttons_seen_nested = Count("cmdClose");
    Refresh();
  }
};

// A plain surface for drawing what the frame is expected to show.
class Canvas : public toolkit::Surface {
 public:
  Canvas(int width_px, int height_px) { ResizeSurface(width_px, height_px); }
};

struct VistaTest : ::testing::Test {
  HeadlessApp h;

  void ShowAndSettle(FramedForm& form) {
    form.Show();
    h.app.DoEvents();
  }
  void SavePng(const FramedForm& form, const std::string& name) {
    const std::string path = ::testing::TempDir() + "vista_" + name + ".png";
    h.display.WriteWindowPng(form.Window(), path);
    ADD_FAILURE() << "the window is in " << path;
  }
};

TEST_F(VistaTest, FramePixelsOfTheMainWindow) {
  FramedForm form;
  ShowAndSettle(form);
  ASSERT_NE(form.WindowRegion(), nullptr);
  const toolkit::Region& region = *form.WindowRegion();
  EXPECT_EQ(region.Bounds(), (PixelRect{0, 0, 380, 296}));

  const toolkit::Picture close = resources::LoadResPicture(101);
  const toolkit::Picture corner = resources::LoadResPicture(102);
  const toolkit::Picture strip = resources::LoadResPicture(103);
  const auto c = [&](int x, int y) { return corner->Image().At(x, y); };
  // The title band stretches the 495-pixel strip over the 381 pixels of the window.
  const auto band = [&](int x, int) { return strip->Image().At(x * 495 / 381, 0); };
  const auto solid = [](Pixel p) { return [p](int, int) { return p; }; };

  struct Area {
    const char* name;
    int x0, y0, x1, y1;  // inclusive
    std::function<Pixel(int, int)> want;
  };
  const Area areas[] = {
      {"close_button", 331, 2, 372, 16, [&](int x, int y) { return close->Image().At(x - 331, y - 2); }},
      {"bracket_left", 330, 1, 330, 15, solid(kLight)},
      {"bracket_left_open_below", 330, 16, 330, 16, band},
      {"bracket_right", 373, 1, 373, 16, solid(kLight)},
      {"bracket_right_open_below", 373, 17, 373, 17, band},
      {"bracket_bottom", 330, 17, 372, 17, solid(kLight)},
      {"above_title_band", 150, 1, 329, 1, solid(kLight)},
      {"title_band", 150, 2, 329, 24, band},
      {"title_band_left_of_icon", 1, 5, 9, 24, band},
      {"title_band_right_below_bracket", 373, 18, 378, 24, band},
      {"outline_left", 0, 5, 0, 290, solid(kOutline)},
      {"outline_top", 5, 0, 374, 0, solid(kOutline)},
      {"outline_right", 379, 5, 379, 290, solid(kOutline)},
      {"outline_bottom", 5, 295, 374, 295, solid(kOutline)},
      {"outside_region_right", 380, 0, 380, 296, solid(0)},
      {"outside_region_bottom", 0, 296, 380, 296, solid(0)},
      {"corner_top_left", 0, 0, 4, 4, c},
      {"corner_top_right", 375, 0, 379, 4, [&](int x, int y) { return c(379 - x, y); }},
      {"corner_bottom_left", 0, 291, 4, 295, [&](int x, int y) { return c(x, 295 - y); }},
      {"corner_bottom_right", 375, 291, 379, 295, [&](int x, int y) { return c(379 - x, 295 - y); }},
      {"band_left", 1, 25, 4, 290, solid(strip->Image().At(30, 0))},
      {"band_right", 375, 25, 378, 290, solid(strip->Image().At(40, 0))},
      {"band_bottom", 5, 292, 374, 294, solid(strip->Image().At(40, 0))},
      {"outer_frame_top", 5, 25, 373, 25, solid(kInnerFrame)},
      {"outer_frame_left", 5, 25, 5, 290, solid(kInnerFrame)},
      {"outer_frame_right", 374, 25, 374, 290, solid(kInnerFrame)},
      {"outer_frame_bottom", 5, 291, 374, 291, solid(kInnerFrame)},
      {"inner_frame_top", 7, 27, 371, 27, solid(kInnerFrame)},
      {"inner_frame_left", 7, 27, 7, 288, solid(kInnerFrame)},
      {"inner_frame_right", 372, 27, 372, 288, solid(kInnerFrame)},
      {"inner_frame_bottom", 7, 289, 372, 289, solid(kInnerFrame)},
      {"between_the_frames_left_and_top", 6, 26, 373, 26, solid(kLight)},
      {"between_the_frames_right", 373, 26, 373, 290, solid(kLight)},
      {"inside", 8, 28, 371, 288, solid(kLight)},
  };
  bool any_wrong = false;
  for (const Area& a : areas) {
    SCOPED_TRACE(a.name);
    int wrong = 0;
    for (int y = a.y0; y <= a.y1; ++y)
      for (int x = a.x0; x <= a.x1; ++x) {
        // What the region cuts away shows nothing of the window.
        const Pixel want = region.Contains(x, y) ? a.want(x, y) : 0;
        const Pixel got = h.Shown(form, x, y);
        if (got != want && wrong++ == 0)
          ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << "): " << std::hex << got << " instead of "
                        << want;
      }
    EXPECT_EQ(wrong, 0);
    any_wrong |= wrong != 0;
  }
  // The corners' inner pixels are inside the region, so the mirroring was really compared.
  EXPECT_TRUE(region.Contains(375, 4) && region.Contains(4, 291) && region.Contains(375, 291));
  if (any_wrong) SavePng(form, "frame");
}

// A repaint of one area (a caption's each second, a button's) must show there what a paint of
// the whole window shows: the frame's lines next to such an area must not go missing, however
// close the area comes to them.
TEST_F(VistaTest, ARepaintOfOneAreaShowsWhatTheWholePaintShows) {
  FramedForm form;
  ShowAndSettle(form);
  const toolkit::Bitmap whole = form.Frame();
  const PixelRect areas[] = {
      {48, 56, 185, 17},   // a caption, well inside the frame
      {48, 27, 20, 3},     // from the inner frame's top line
      {48, 286, 20, 4},    // down to and over its bottom line
      {7, 100, 3, 10},     // from its left line
      {370, 100, 3, 10},   // up to and over its right line
      {8, 28, 364, 261},   // all of the inside, up to the lines
      {20, 4, 120, 18},    // the title
      {0, 0, 381, 297},    // everything
  };
  for (const PixelRect& area : areas) {
    form.Invalidate(area);
    h.app.DoEvents();
    const toolkit::Bitmap again = form.Frame();
    int differing = 0;
    for (int y = 0; y < whole.height; ++y)
      for (int x = 0; x < whole.width; ++x) differing += again.At(x, y) != whole.At(x, y);
    EXPECT_EQ(differing, 0) << "after repainting " << area.x << "," << area.y << " " << area.w << "x" << area.h;
  }
}

TEST_F(VistaTest, IconAndCaptionInTheTitleBand) {
  FramedForm form;
  ShowAndSettle(form);
  const toolkit::Picture strip = resources::LoadResPicture(103);
  const auto band = [&](int x) { return strip->Image().At(x * 495 / 381, 0); };

  // The icon: whatever differs from the band left of the caption lies in the 16 x 16 pixels at
  // (10, 4).
  PixelRect icon;
  int icon_pixels = 0;
  for (int y = 2; y <= 24; ++y)
    for (int x = 1; x <= 31; ++x)
      if (h.Shown(form, x, y) != band(x) && !(x < 5 && y < 5)) {
        icon = icon.Union({x, y, 1, 1});
        ++icon_pixels;
      }
  EXPECT_GE(icon_pixels, 64);
  EXPECT_EQ(icon.Intersect({10, 4, 16, 16}), icon) << icon.x << "," << icon.y << " " << icon.w << "x" << icon.h;

  // The caption: its ink starts where the same text printed at (32, 7) in the form's font does.
  Canvas canvas(300, 30);
  canvas.SetFont(form.Font());
  canvas.SetForeColor(toolkit::RGB(85, 87, 98));
  canvas.Pixels().Fill(canvas.Pixels().Bounds(), 0xFFFFFF);
  canvas.Print(form.Caption());
  PixelRect want;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 300; ++x)
      if (canvas.Pixels().At(x, y) == kOutline) want = want.Union({x + 32, y + 7, 1, 1});
  PixelRect got;
  for (int y = 2; y <= 24; ++y)
    for (int x = 26; x <= 329; ++x)
      if (h.Shown(form, x, y) == kOutline) got = got.Union({x, y, 1, 1});
  ASSERT_FALSE(want.Empty());
  EXPECT_EQ(got, want) << "caption ink at " << got.x << "," << got.y << " " << got.w << "x" << got.h
                       << ", expected at " << want.x << "," << want.y << " " << want.w << "x" << want.h;
  if (HasFailure()) SavePng(form, "title");
}

TEST_F(VistaTest, WidthTestAndControlsCreatedOnce) {
  struct Case {
    const char* name;
    // The surface is whole pixels, so W is a multiple of 15: 1575 is the widest that fails
    // the test (a 1579- or 1580-twip form is 105 pixels) and 1590 the narrowest that passes.
    double width;
    double scale_width;
    bool framed;
    bool icon;
  };
  const Case cases[] = {
      {"just_narrower", 1579, 1575, false, true},
      {"narrowest_framed", 1590, 1590, true, true},
      {"main_window", 5715, 5715, true, true},
      {"main_window_without_icon", 5715, 5715, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FramedForm form(c.width, 1500, c.icon);
    ShowAndSettle(form);
    for (int i = 0; i < 4; ++i) form.Refresh();
    form.Invalidate({0, 0, 50, 50});
    h.app.DoEvents();
    EXPECT_EQ(form.ScaleWidth(), c.scale_width);
    EXPECT_EQ(form.Vista1->Created(), c.framed);
    EXPECT_EQ(form.Controls().Count(), c.framed ? 3u : 1u);
    EXPECT_EQ(form.Count("Image"), c.framed ? 1 : 0);
    EXPECT_EQ(form.Count("cmdClose"), c.framed ? 1 : 0);
    EXPECT_EQ(form.WindowRegion() != nullptr, c.framed);
    EXPECT_EQ(form.BackColor(), c.framed ? toolkit::RGB(244, 244, 244) : toolkit::vbButtonFace);
    if (!c.framed) {
      // Nothing drawn: every pixel is the form's own background.
      int drawn = 0;
      const toolkit::Bitmap& shown = h.display.Window(form.Window()).pixels;
      for (Pixel p : shown.pixels) drawn += p != kButtonFace;
      EXPECT_EQ(drawn, 0);
      continue;
    }
    EXPECT_EQ(h.Shown(form, 0, 50), kOutline);
    ASSERT_NE(form.WindowRegion(), nullptr);
    EXPECT_EQ(form.WindowRegion()->Bounds(), (PixelRect{0, 0, int(c.scale_width / 15) - 1, 99}));

    toolkit::Image* icon = form.Icon1();
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ((PixelRect{int(icon->Left()), int(icon->Top()), int(icon->Width()), int(icon->Height())}),
              (PixelRect{150, 60, 240, 240}));
    EXPECT_TRUE(icon->Stretch());
    EXPECT_TRUE(icon->Visible());
    EXPECT_EQ(icon->Picture(), form.Icon());  // the form's own icon, or empty without one

    cmdMize* close = form.Close();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ((PixelRect{int(close->Left()), int(close->Top()), int(close->Width()), int(close->Height())}),
              (PixelRect{int(c.scale_width) - 750, 30, 630, 225}));
    EXPECT_TRUE(close->Visible());
    EXPECT_EQ(close->Postion(), 0);
  }
}

TEST_F(VistaTest, APaintDuringCreationOnlyDraws) {
  EagerForm form;
  ShowAndSettle(form);
  form.Refresh();
  EXPECT_GE(form.nested_paints, 1);
  EXPECT_EQ(form.close_buttons_seen_nested, 0) << "the nested paint came while the controls were being made";
  EXPECT_EQ(form.Count("Image"), 1);
  EXPECT_EQ(form.Count("cmdClose"), 1);
  EXPECT_EQ(form.Controls().Count(), 3u);
}

TEST_F(VistaTest, CloseButtonRelaysOnlyItsClick) {
  FramedForm form;
  ShowAndSettle(form);
  // A press and a release on the close button, each on its own.
  h.MoveTo(form, 350, 9);
  h.display.PressButton(toolkit::kLeftButton);
  h.app.DoEvents();
  EXPECT_TRUE(form.clicks.empty()) << "MouseDown raised the frame's Click";
  h.display.ReleaseButton(toolkit::kLeftButton);
  h.app.DoEvents();
  EXPECT_EQ(form.clicks, (std::vector<int>{0}));
  // Pressed, then released elsewhere: MouseDown and MouseUp, no Click.
  h.MoveTo(form, 350, 9);
  h.display.PressButton(toolkit::kLeftButton);
  h.MoveTo(form, 200, 150);
  h.display.ReleaseButton(toolkit::kLeftButton);
  h.app.DoEvents();
  EXPECT_EQ(form.clicks, (std::vector<int>{0}));
  // Again a full click: cmd is 0 whatever the last handler left in it.
  h.Click(form, 340, 5);
  EXPECT_EQ(form.clicks, (std::vector<int>{0, 0}));
  EXPECT_EQ(h.display.Window(form.Window()).moves_begun, 0);
}

TEST_F(VistaTest, MoveMeDragsTheWindowFromItsBareSurface) {
  FramedForm form;
  ShowAndSettle(form);
  const toolkit::Point before = form.ScreenPosition();
  h.MoveTo(form, 200, 150);
  h.display.PressButton(toolkit::kLeftButton);
  h.app.DoEvents();
  EXPECT_EQ(h.display.Window(form.Window()).moves_begun, 1);
  h.display.MovePointer({before.x + 200 + 30, before.y + 150 + 20});
  h.display.ReleaseButton(toolkit::kLeftButton);
  h.app.DoEvents();
  EXPECT_EQ(form.ScreenPosition(), (toolkit::Point{before.x + 30, before.y + 20}));
  EXPECT_TRUE(form.clicks.empty());
}

}  // namespace
