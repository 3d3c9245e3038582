// The image command button on a headless form: where its caption and access key land, which
// face row and text colour each state shows under injected input, when the hover look ends,
// the access key's click, and what it keeps in the property bag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "controls/img_cmd.h"
#include "resources/res_picture.h"
#include "support/headless_app.h"
#include "toolkit/picture.h"
#include "toolkit/property_bag.h"
#include "toolkit/timer.h"

namespace {

using testing_support::HeadlessApp;
using toolkit::Bitmap;
using toolkit::Pixel;
using toolkit::PixelFromRGB;
using toolkit::PixelRect;

constexpr Pixel kNormalText = PixelFromRGB(85, 87, 98);
constexpr Pixel kHoverText = PixelFromRGB(160, 40, 40);
constexpr Pixel kPressedText = PixelFromRGB(40, 40, 160);

// The button under test, with its property bag handler within reach.
class TestButton : public imgCMD {
 public:
  void Save(toolkit::PropertyBag& bag) { UserControl_WriteProperties(bag); }
};

// Like the main window: two buttons, cmd(0) first in tab order so that cmd(1), the one under
// test, starts without the focus. cmd(1) sits at pixel (10, 10).
class HostForm : public toolkit::Form {
 public:
  explicit HostForm(double width = 1215, const toolkit::PropertyBag* bag = nullptr) {
    SetClientSize(9000, 1200);
    SetBackColor(toolkit::RGB(244, 244, 244));
    toolkit::PropertyBag exit_bag;
    exit_bag.WriteProperty("Caption", "退出程序(&X)", "");
    cmd0 = &AddControl<imgCMD>("cmd", 0, 150, 600, 1215, 375, &exit_bag);
    cmd1 = &AddControl<TestButton>("cmd", 1, 150, 150, width, 375, bag);
    cmd1->Click.Connect([this] { log.push_back("click"); });
  }
  imgCMD* cmd0;
  TestButton* cmd1;
  std::vector<std::string> log;

 protected:
  void Form_Paint() override { log.push_back("paint"); }
};

// A plain surface to draw what the button is expected to show.
class Canvas : public toolkit::Surface {
 public:
  Canvas(int width_px, int height_px) { ResizeSurface(width_px, height_px); }
};

// The classic centring: the twips difference rounded, then halved toward zero.
double CentreTwips(double outer, double inner) { return double(std::lround(outer - inner) / 2); }

// The face row `row` of bitmap 104 stretched to the button, with `drawn` printed in `text`
// starting where `plain` would be centred; no underline.
Bitmap ExpectedFace(const PixelRect& box, int row, Pixel text, const std::string& drawn, const std::string& plain) {
  Canvas c(box.w, box.h);
  c.PaintPicture(resources::LoadResPicture(104), 0, 0, c.ScaleWidth(), c.ScaleHeight(), 0, row * 345, 1095, 345);
  c.SetForeColor(toolkit::RGB(toolkit::PixelRed(text), toolkit::PixelGreen(text), toolkit::PixelBlue(text)));
  c.SetCurrentX(CentreTwips(c.ScaleWidth(), c.TextWidth(plain)));
  c.SetCurrentY(CentreTwips(c.ScaleHeight(), c.TextHeight(plain)));
  c.Print(drawn);
  return c.Pixels();
}

struct ImgCmdTest : ::testing::Test {
  HeadlessApp h;

  // The button's pixels as the window shows them.
  Bitmap Shown(const HostForm& form, const imgCMD& b) {
    const PixelRect box = b.PixelBounds();
    Bitmap out(box.w, box.h);
    for (int y = 0; y < box.h; ++y)
      for (int x = 0; x < box.w; ++x) out.At(x, y) = h.Shown(form, box.x + x, box.y + y);
    return out;
  }
  // The pixels where the button differs from `want`; saves the window when `must_match`.
  std::vector<toolkit::Point> Differences(const HostForm& form, const imgCMD& b, const Bitmap& want,
                                          const std::string& name, bool must_match) {
    const Bitmap got = Shown(form, b);
    std::vector<toolkit::Point> diff;
    for (int y = 0; y < got.height; ++y)
      for (int x = 0; x < got.width; ++x)
        if (got.At(x, y) != want.At(x, y)) diff.push_back({x, y});
    if (must_match && !diff.empty()) SavePng(form, name);
    return diff;
  }
  void ExpectLook(const HostForm& form, int row, Pixel text, const std::string& name) {
    const Bitmap want = ExpectedFace(form.cmd1->PixelBounds(), row, text, form.cmd1->Caption(), form.cmd1->Caption());
    const auto diff = Differences(form, *form.cmd1, want, name, true);
    EXPECT_TRUE(diff.empty()) << diff.size() << " pixels differ from face row " << row << ", first at ("
                              << diff.front().x << ", " << diff.front().y << ")";
  }
  void SavePng(const HostForm& form, const std::string& name) {
    const std::string path = ::testing::TempDir() + "img_cmd_" + name + ".png";
    h.display.WriteWindowPng(form.Window(), path);
    ADD_FAILURE() << "the window is in " << path;
  }
  void MoveOver(const HostForm& form, int dx = 0) {
    const PixelRect box = form.cmd1->PixelBounds();
    h.MoveTo(form, box.x + box.w / 2 + dx, box.y + box.h / 2);
    h.app.DoEvents();
  }
  toolkit::Point ScreenCentre(const HostForm& form) const {
    const PixelRect box = form.cmd1->PixelBounds();
    return h.At(form, box.x + box.w / 2, box.y + box.h / 2);
  }
};

TEST_F(ImgCmdTest, CaptionLayoutAndAccessKey) {
  std::string long_tail;
  for (int i = 0; i < 10; ++i) long_tail += "内存整理";  // 40 characters
  std::string first_30;
  for (int i = 0; i < 7; ++i) first_30 += "内存整理";
  first_30 += "内存";

  struct Case {
    const char* name;
    std::string caption;
    double width;  // twips; 0: one pixel narrower than the caption without its "&"
    std::string drawn, plain, key;
  };
  const Case cases[] = {
      {"key_in_the_middle", "立即整理(&C)", 1215, "立即整理(C)", "立即整理(C)", "C"},
      {"no_ampersand", "立即整理", 1215, "立即整理", "立即整理", ""},
      {"trailing_ampersand", "退出&", 1215, "退出", "退出", ""},
      // Only the first "&" marks the key; centring still leaves the second one out.
      {"second_ampersand_drawn", "A&B&C", 1215, "AB&C", "ABC", "B"},
      {"key_is_a_chinese_character", "内存(&整)理", 1215, "内存(整)理", "内存(整)理", "整"},
      // The tail counts characters, not bytes; the 31st would still be on the button.
      {"tail_cut_at_30_characters", "&K" + long_tail, 8250, "K" + first_30, "K" + long_tail, "K"},
      // A difference of -15 twips halves to -7, a twip left of the edge: the first text column
      // is cut off.
      {"wider_than_the_button", "立即整理内存", 0, "立即整理内存", "立即整理内存", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double width = c.width;
    if (width == 0) width = Canvas(1, 1).TextWidth(c.plain) - 15;
    HostForm form(width);
    form.Show();
    h.app.DoEvents();
    form.cmd1->SetCaption(c.caption);
    EXPECT_EQ(form.cmd1->Caption(), c.caption);
    EXPECT_EQ(form.cmd1->AccessKeys(), c.key);

    const PixelRect box = form.cmd1->PixelBounds();
    const Bitmap want = ExpectedFace(box, 0, kNormalText, c.drawn, c.plain);
    const auto diff = Differences(form, *form.cmd1, want, c.name, c.key.empty());
    if (c.key.empty()) {
      EXPECT_TRUE(diff.empty()) << diff.size() << " pixels differ, first at (" << diff.front().x << ", "
                                << diff.front().y << ")";
      continue;
    }
    // The underline, and nothing else, sets the key apart: every differing pixel lies under
    // the key's columns, in the text colour.
    Canvas m(1, 1);
    const double head_width = m.TextWidth(c.drawn.substr(0, c.drawn.find(c.key)));
    const int key_left = int(std::floor((CentreTwips(box.w * 15.0, m.TextWidth(c.plain)) + head_width) / 15));
    const int key_right = key_left + int(m.TextWidth(c.key) / 15);
    EXPECT_FALSE(diff.empty()) << "the key is not underlined";
    const Bitmap got = Shown(form, *form.cmd1);
    bool stray = false;
    for (const toolkit::Point& p : diff) {
      if (p.x >= key_left && p.x < key_right && got.At(p.x, p.y) == kNormalText) continue;
      ADD_FAILURE() << "pixel (" << p.x << ", " << p.y << ") differs outside the key's underline (columns "
                    << key_left << " to " << key_right - 1 << ")";
      stray = true;
      break;
    }
    if (stray) SavePng(form, c.name);
  }
}

TEST_F(ImgCmdTest, StateLooksFollowInjectedInput) {
  HostForm form;
  form.Show();
  h.app.DoEvents();
  form.cmd1->SetCaption("立即整理");

  struct Step {
    const char* name;
    std::function<void()> act;
    int state, row;
    Pixel text;
    bool watching;  // the hover timer runs
  };
  const Step steps[] = {
      {"normal_without_focus", [] {}, 0, 0, kNormalText, false},
      {"move_without_button_hovers", [&] { MoveOver(form); }, 1, 1, kHoverText, true},
      {"press_shows_pressed",
       [&] {
         h.display.PressButton(toolkit::kLeftButton);
         h.app.DoEvents();
       },
       2, 2, kPressedText, true},
      {"move_with_left_button_keeps_pressed", [&] { MoveOver(form, 5); }, 2, 2, kPressedText, true},
      {"release_keeps_pressed_look",
       [&] {
         h.display.ReleaseButton(toolkit::kLeftButton);
         h.app.DoEvents();
       },
       2, 2, kPressedText, true},
      {"move_after_release_hovers", [&] { MoveOver(form); }, 1, 1, kHoverText, true},
      // The press gave it the focus: normal and focused shows the hover row in the normal colour.
      {"leaving_ends_hover_at_the_tick_focused",
       [&] {
         h.MoveTo(form, 300, 70);
         h.Run(200);
       },
       0, 1, kNormalText, false},
      {"losing_focus_shows_normal_row",
       [&] {
         h.display.PressKey(toolkit::kKeyTab);
         h.app.DoEvents();
       },
       0, 0, kNormalText, false},
      {"right_button_press_shows_pressed",
       [&] {
         MoveOver(form);
         h.display.PressButton(toolkit::kRightButton);
         h.app.DoEvents();
       },
       2, 2, kPressedText, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.act();
    EXPECT_EQ(form.cmd1->State(), s.state);
    EXPECT_EQ(form.cmd1->HoverWatchRunning(), s.watching);
    ExpectLook(form, s.row, s.text, s.name);
  }
  EXPECT_EQ(std::count(form.log.begin(), form.log.end(), "click"), 1);
}

TEST_F(ImgCmdTest, HoverEndsAtTheNextTickAfterThePointerGoesToAnotherProgramsWindow) {
  for (const bool pressed : {false, true}) {
    SCOPED_TRACE(pressed ? "pressed" : "hovering");
    HostForm form;
    form.Show();
    h.app.DoEvents();
    form.cmd1->SetCaption("立即整理");
    MoveOver(form);
    if (pressed) {
      h.display.PressButton(toolkit::kLeftButton);
      h.app.DoEvents();
    }
    const int row = pressed ? 2 : 1;
    const Pixel text = pressed ? kPressedText : kHoverText;
    h.Run(100);
    // Another program's window comes up over the button, under the resting pointer.
    const toolkit::Point p = ScreenCentre(form);
    h.display.SetForeignWindow({p.x - 20, p.y - 20, 40, 40});
    h.display.MovePointer(p);
    h.Run(90);
    EXPECT_EQ(form.cmd1->State(), pressed ? 2 : 1);
    ExpectLook(form, row, text, "before_the_tick");
    h.Run(10);  // 200 ms after the hover began
    EXPECT_EQ(form.cmd1->State(), 0);
    EXPECT_FALSE(form.cmd1->HoverWatchRunning());
    // A press gave it the focus, which keeps the hover row in the normal colour.
    ExpectLook(form, pressed ? 1 : 0, kNormalText, "after_the_tick");
    h.display.SetForeignWindow({});
    if (pressed) h.display.ReleaseButton(toolkit::kLeftButton);
    h.app.DoEvents();
  }
}

TEST_F(ImgCmdTest, AccessKeyClicksAfterWhatWasAlreadyQueued) {
  toolkit::PropertyBag bag;
  bag.WriteProperty("Caption", "立即整理(&C)", "");
  HostForm form(1215, &bag);
  toolkit::Timer due;
  due.SetInterval(100);
  due.Tick.Connect([&] { form.log.push_back("tick"); });
  form.Show();
  h.app.DoEvents();
  ASSERT_EQ(form.cmd1->AccessKeys(), "C");

  form.log.clear();
  h.display.AdvanceTime(100);          // the timer is due
  form.Invalidate({0, 0, 5, 5});       // and a paint is queued
  h.display.PressKey('c', toolkit::kAlt);
  h.app.DoEvents();
  EXPECT_EQ(form.log, (std::vector<std::string>{"paint", "tick", "click"}));

  form.log.clear();
  h.display.PressKey('c');  // without Alt it is only a key
  h.app.DoEvents();
  EXPECT_TRUE(form.log.empty());
}

TEST_F(ImgCmdTest, PropertyBag) {
  struct Case {
    const char* name;
    bool with_bag;
    const char* stored;  // the bag's caption, or none
    std::string caption;
  };
  const Case cases[] = {
      {"read_from_the_bag", true, "退出程序(&X)", "退出程序(&X)"},
      {"bag_without_caption_gives_the_display_name", true, nullptr, "cmd(1)"},
      {"new_instance_takes_the_display_name", false, nullptr, "cmd(1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    toolkit::PropertyBag bag;
    if (c.stored) bag.WriteProperty("Caption", c.stored, "");
    HostForm form(1215, c.with_bag ? &bag : nullptr);
    EXPECT_EQ(form.cmd1->Caption(), c.caption);
  }

  HostForm form;
  toolkit::PropertyBag saved;
  saved.WriteProperty("Caption", "stale", "");
  form.cmd1->Save(saved);
  EXPECT_FALSE(saved.Has("Caption")) << "the default is not written";
  form.cmd1->SetCaption("立即整理(&C)");
  form.cmd1->Save(saved);
  EXPECT_EQ(saved.ReadProperty("Caption", ""), "立即整理(&C)");
}

}  // namespace
