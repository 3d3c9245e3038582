// The frame bitmap button on a headless form, created at run time as the frame creates its
// close button: which bitmap row each state shows, the four drawing modes, the hover watch,
// and the events its owner hears.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controls/cmd_mize.h"
#include "resources/res_picture.h"
#include "support/headless_app.h"
#include "toolkit/picture.h"

namespace {

using testing_support::HeadlessApp;
using toolkit::Bitmap;
using toolkit::Pixel;
using toolkit::PixelFromRGB;
using toolkit::PixelRect;

constexpr Pixel kControlBack = PixelFromRGB(192, 192, 255);
constexpr Pixel kInk = PixelFromRGB(0, 0, 0);
constexpr Pixel kPaper = PixelFromRGB(255, 255, 255);
constexpr Pixel kMarker = PixelFromRGB(255, 0, 0);

// A form holding one button at pixel (10, 10), made the way the frame makes its close button.
class HostForm : public toolkit::Form {
 public:
  explicit HostForm(double side_w = 630, double side_h = 225, bool with_picture = true) {
    SetClientSize(4500, 1500);
    SetBackColor(toolkit::RGB(244, 244, 244));
    button = &Controls().Add<cmdMize>("cmdClose", [this](std::string_view name) { heard.emplace_back(name); });
    button->Click.Connect([this] { raised.push_back("Click"); });
    button->MouseUp.Connect([this] { raised.push_back("MouseUp"); });
    button->MouseDown.Connect([this] {
      raised.push_back("MouseDown");
      at_mouse_down = Frame();
    });
    if (with_picture) button->SetPicture(resources::LoadResPicture(101));
    button->Move(150, 150, side_w, side_h);
    button->SetVisible(true);
  }
  cmdMize* button;
  std::vector<std::string> heard;   // through the run-time hook
  std::vector<std::string> raised;  // through the typed events
  Bitmap at_mouse_down;             // what the window showed when MouseDown was raised
};

// Three 9 x 9 rows; row 0 holds an arrow pointing left (its tip the only ink in column 0) with
// a marker in its top-left cell; rows 1 and 2 are plain.
toolkit::Picture ArrowPicture() {
  Bitmap image(9, 27, kPaper);
  for (int c = 0; c < 4; ++c)
    for (int r = 4 - c; r <= 4 + c; ++r) image.At(c, r) = kInk;  // head
  for (int c = 4; c < 9; ++c)
    for (int r = 3; r <= 5; ++r) image.At(c, r) = kInk;  // shaft
  image.At(0, 0) = kMarker;
  image.Fill({0, 9, 9, 18}, PixelFromRGB(90, 90, 90));
  return std::make_shared<toolkit::PictureData>(std::move(image));
}

// Where an arrow points: the edge of the image on which it has a single ink pixel.
std::string Pointing(const Bitmap& b) {
  int left = 0, right = 0, top = 0, bottom = 0;
  for (int i = 0; i < b.height; ++i) left += b.At(0, i) == kInk, right += b.At(b.width - 1, i) == kInk;
  for (int i = 0; i < b.width; ++i) top += b.At(i, 0) == kInk, bottom += b.At(i, b.height - 1) == kInk;
  if (left == 1) return "left";
  if (right == 1) return "right";
  if (top == 1) return "up";
  if (bottom == 1) return "down";
  return "nowhere";
}

struct CmdMizeTest : ::testing::Test {
  HeadlessApp h;

  Bitmap Shown(const HostForm& form) {
    const PixelRect box = form.button->PixelBounds();
    Bitmap out(box.w, box.h);
    for (int y = 0; y < box.h; ++y)
      for (int x = 0; x < box.w; ++x) out.At(x, y) = h.Shown(form, box.x + x, box.y + y);
    return out;
  }
  // Compares the button with `want(x, y)` at every pixel; saves the window when they differ.
  void ExpectShows(const HostForm& form, const std::function<Pixel(int, int)>& want, const std::string& name) {
    const Bitmap got = Shown(form);
    int wrong = 0;
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x)
        if (got.At(x, y) != want(x, y) && wrong++ == 0)
          ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << "): " << std::hex << got.At(x, y)
                        << " instead of " << want(x, y);
    if (wrong) {
      const std::string path = ::testing::TempDir() + "cmd_mize_" + name + ".png";
      h.display.WriteWindowPng(form.Window(), path);
      ADD_FAILURE() << wrong << " wrong pixels; the window is in " << path;
    }
  }
  // State row `row` of bitmap 101, copied 1:1.
  void ExpectRow(const HostForm& form, int row, const std::string& name) {
    const toolkit::Picture bmp = resources::LoadResPicture(101);
    ExpectShows(form, [&](int x, int y) { return bmp->Image().At(x, row * 15 + y); }, name);
  }
  void MoveOver(const HostForm& form) {
    h.MoveTo(form, 30, 17);
    h.app.DoEvents();
  }
  void MoveAway(const HostForm& form) {
    h.MoveTo(form, 200, 80);
    h.app.DoEvents();
  }
  void Press() {
    h.display.PressButton(toolkit::kLeftButton);
    h.app.DoEvents();
  }
  void Release() {
    h.display.ReleaseButton(toolkit::kLeftButton);
    h.app.DoEvents();
  }

  struct Step {
    const char* name;
    std::function<void()> act;
    int state, row;  // row of bitmap 101 on screen
    bool watching;   // the hover timer runs
    std::vector<std::string> events;
  };
  void RunSteps(const HostForm& form, const std::vector<Step>& steps) {
    for (const Step& s : steps) {
      SCOPED_TRACE(s.name);
      s.act();
      EXPECT_EQ(form.button->State(), s.state);
      EXPECT_EQ(form.button->HoverWatchRunning(), s.watching);
      EXPECT_EQ(form.heard, s.events);
      EXPECT_EQ(form.raised, s.events);
      ExpectRow(form, s.row, s.name);
    }
  }
};

TEST_F(CmdMizeTest, EachStateShowsItsRowOfTheCloseBitmapOneToOne) {
  HostForm form;
  form.Show();
  h.app.DoEvents();
  ASSERT_EQ(form.button->PixelBounds(), (PixelRect{10, 10, 42, 15}));
  ExpectRow(form, 0, "state0");
  MoveOver(form);
  ExpectRow(form, 1, "state1");
  Press();
  ExpectRow(form, 2, "state2");
}

TEST_F(CmdMizeTest, ClickRunsDownUpClickAndLeavesThePressedRowUntilTheNextMove) {
  HostForm form;
  form.Show();
  h.app.DoEvents();
  using V = std::vector<std::string>;
  RunSteps(form, {
                     {"hover", [&] { MoveOver(form); }, 1, 1, true, {}},
                     {"press", [&] { Press(); }, 2, 2, true, V{"MouseDown"}},
                     {"release_inside_state_0_pressed_row_kept", [&] { Release(); }, 0, 2, true,
                      V{"MouseDown", "MouseUp", "Click"}},
                     {"move_without_button_hovers", [&] { MoveOver(form); }, 1, 1, true,
                      V{"MouseDown", "MouseUp", "Click"}},
                     {"leaving_ends_hover_at_the_next_tick",
                      [&] {
                        MoveAway(form);
                        h.Run(100);
                      },
                      0, 0, false, V{"MouseDown", "MouseUp", "Click"}},
                 });
  // The pressed row was on screen before the owner heard of the press.
  const toolkit::Picture bmp = resources::LoadResPicture(101);
  int wrong = 0;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 42; ++x) wrong += form.at_mouse_down.At(10 + x, 10 + y) != bmp->Image().At(x, 30 + y);
  EXPECT_EQ(wrong, 0);
}

TEST_F(CmdMizeTest, HeldDownOutsideStaysPressedUntilReleasedAndTheNextTick) {
  HostForm form;
  form.Show();
  h.app.DoEvents();
  using V = std::vector<std::string>;
  RunSteps(form, {
                     {"press", [&] {
                        MoveOver(form);
                        Press();
                      },
                      2, 2, true, V{"MouseDown"}},
                     {"leave_holding_the_button",
                      [&] {
                        MoveAway(form);
                        h.Run(300);
                      },
                      2, 2, true, V{"MouseDown"}},
                     {"release_outside_no_click", [&] { Release(); }, 0, 2, true, V{"MouseDown", "MouseUp"}},
                     {"next_tick_shows_normal", [&] { h.Run(100); }, 0, 0, false, V{"MouseDown", "MouseUp"}},
                 });
}

TEST_F(CmdMizeTest, MirroredModeOnA42PixelControl) {
  HostForm form;
  form.button->SetPostion(1);
  form.Show();
  h.app.DoEvents();
  const toolkit::Picture bmp = resources::LoadResPicture(101);
  const Bitmap got = Shown(form);
  EXPECT_EQ(got.At(41, 7), bmp->Image().At(0, 7));
  EXPECT_EQ(got.At(0, 7), bmp->Image().At(41, 7));
  ExpectShows(form, [&](int x, int y) { return bmp->Image().At(41 - x, y); }, "mode1");
}

TEST_F(CmdMizeTest, ModesTurnALeftArrowOnASquareControl) {
  const toolkit::Picture arrow = ArrowPicture();
  const auto p = [&](int x, int y) { return arrow->Image().At(x, y); };
  struct Case {
    int mode;
    const char* pointing;
    std::function<Pixel(int, int)> want;  // the screen pixel (x, y) in terms of the picture's row 0
  };
  const Case cases[] = {
      {0, "left", [&](int x, int y) { return p(x, y); }},
      {1, "right", [&](int x, int y) { return p(8 - x, y); }},
      {2, "up", [&](int x, int y) { return p(y, x); }},
      // Transposed, then flipped about the height: cell (0, 0) lands at (0, h - 15).
      {3, "down", [&](int x, int y) { return p(8 - y, x); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    HostForm form(135, 135);
    form.button->SetPicture(arrow);
    form.button->SetPostion(c.mode);
    form.Show();
    h.app.DoEvents();
    EXPECT_EQ(Pointing(Shown(form)), c.pointing);
    ExpectShows(form, c.want, "mode" + std::to_string(c.mode));
  }
}

TEST_F(CmdMizeTest, PostionAndPictureShowOnlyAtTheNextPaint) {
  HostForm form;
  form.Show();
  h.app.DoEvents();
  const toolkit::Picture bmp = resources::LoadResPicture(101);
  const int presents = h.display.Window(form.Window()).presents;

  form.button->SetPostion(1);
  ExpectRow(form, 0, "postion_not_yet");
  form.Refresh();
  ExpectShows(form, [&](int x, int y) { return bmp->Image().At(41 - x, y); }, "postion_at_paint");

  // The button keeps the caller's picture itself, so a change to it shows at the next paint.
  auto own = std::make_shared<toolkit::PictureData>(Bitmap(42, 45, PixelFromRGB(0, 128, 0)));
  form.button->SetPicture(own);
  EXPECT_EQ(h.display.Window(form.Window()).presents, presents + 1);  // only the Refresh
  ExpectShows(form, [&](int x, int y) { return bmp->Image().At(41 - x, y); }, "picture_not_yet");
  own->Image().Fill({0, 15, 42, 15}, PixelFromRGB(0, 0, 128));
  MoveOver(form);  // hover repaints with row 1
  ExpectShows(form, [](int, int) { return PixelFromRGB(0, 0, 128); }, "picture_at_paint");
}

TEST_F(CmdMizeTest, NothingToDrawShowsTheBackground) {
  struct Case {
    const char* name;
    bool picture;
    int mode;
  };
  const Case cases[] = {
      {"no_picture_mode_0", false, 0},
      {"no_picture_mode_3", false, 3},
      {"mode_4", true, 4},
      {"mode_minus_1", true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostForm form(630, 225, c.picture);
    form.button->SetPostion(c.mode);
    form.Show();
    h.app.DoEvents();
    ExpectShows(form, [](int, int) { return kControlBack; }, c.name);
    MoveOver(form);  // a repaint of its own does no more
    Press();
    EXPECT_EQ(form.button->State(), 2);
    ExpectShows(form, [](int, int) { return kControlBack; }, c.name);
    Release();
  }
}

}  // namespace
