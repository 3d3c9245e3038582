// The two command buttons of the real window: the focus look at start, hover and press looks
// following the real pointer, and the ways the exit and close buttons end the program.
#include <gtest/gtest.h>

#include "e2e/support/button_look.h"
#include "e2e/support/orvane_app.h"

namespace e2e {
namespace {

TEST(X11Buttons, TheReleaseButtonHasTheFocusAtStartAndShowsTheHoverRow) {
  OrvaneApp app;
  ASSERT_TRUE(app.Start());
  const auto image = app.Capture();
  ASSERT_TRUE(image);
  EXPECT_EQ(LookOf(*image, layout::kReleaseButton), ButtonLook::kHover);
  // The focus chooses the row, not the caption's colour: the text stays the normal slate.
  EXPECT_GT(CaptionPixels(*image, layout::kReleaseButton, colours::kButtonText), 40);
  EXPECT_EQ(CaptionPixels(*image, layout::kReleaseButton, colours::kButtonHoverText), 0);
  EXPECT_EQ(LookOf(*image, layout::kExitButton), ButtonLook::kNormal);
  EXPECT_GT(CaptionPixels(*image, layout::kExitButton, colours::kButtonText), 40);
}

struct HoverCase {
  const char* name;
  Rect button;
  ButtonLook after_leaving;  // the focused button keeps its hover row, the other goes grey
};

TEST(X11Buttons, ThePointerOverAButtonShowsTheHoverLookUntilItLeaves) {
  const HoverCase cases[] = {
      {"exit button", layout::kExitButton, ButtonLook::kNormal},
      {"release button (focused)", layout::kReleaseButton, ButtonLook::kHover},
  };
  for (const HoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    OrvaneApp app;
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(app.MoveTo(c.button.CentreX(), c.button.CentreY()));
    const auto hovered = app.WaitForImage(
        [&](const Image& i) {
          return LookOf(i, c.button) == ButtonLook::kHover &&
                 CaptionPixels(i, c.button, colours::kButtonHoverText) > 40;
        },
        5s);
    EXPECT_TRUE(hovered) << "no hover row with the red-brown caption under the pointer";

    // The hover watch polls the pointer five times a second; off the button it goes back.
    ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
    const auto left = app.WaitForImage(
        [&](const Image& i) {
          return LookOf(i, c.button) == c.after_leaving &&
                 CaptionPixels(i, c.button, colours::kButtonHoverText) == 0 &&
                 CaptionPixels(i, c.button, colours::kButtonText) > 40;
        },
        5s);
    EXPECT_TRUE(left) << "the button did not return to the " << c.after_leaving;
  }
}

TEST(X11Buttons, APressShowsThePressedRowAndAReleaseElsewhereDoesNotClick) {
  for (int button : {1, 3}) {
    SCOPED_TRACE("mouse button " + std::to_string(button));
    OrvaneApp app;
    ASSERT_TRUE(app.Start());
    const Rect exit = layout::kExitButton;
    ASSERT_TRUE(app.MoveTo(exit.CentreX(), exit.CentreY()));
    ASSERT_TRUE(app.Press(button));
    const auto pressed = app.WaitForImage(
        [&](const Image& i) {
          return LookOf(i, exit) == ButtonLook::kPressed &&
                 CaptionPixels(i, exit, colours::kButtonPressedText) > 40;
        },
        5s);
    EXPECT_TRUE(pressed) << "no steel-blue row with the blue caption while the button is down";

    // Let go over the bare window: no click, so the exit button does not end the program,
    // and once the pointer is found elsewhere the pressed look goes.
    ASSERT_TRUE(app.MoveTo(layout::kBareX, layout::kBareY));
    ASSERT_TRUE(app.Release(button));
    const auto released = app.WaitForImage(
        [&](const Image& i) {
          return LookOf(i, exit) != ButtonLook::kPressed &&
                 CaptionPixels(i, exit, colours::kButtonPressedText) == 0;
        },
        5s);
    EXPECT_TRUE(released) << "the pressed look stayed after the pointer left";
    EXPECT_FALSE(app.WaitExit(500ms)) << "a press released outside the exit button ended the program";
  }
}

struct ExitCase {
  const char* name;
  bool (*act)(OrvaneApp&);
};

TEST(X11Buttons, TheExitAndCloseButtonsEndTheProgramWithStatusZero) {
  const ExitCase cases[] = {
      {"a click on the exit button", [](OrvaneApp& a) {
         return a.ClickAt(layout::kExitButton.CentreX(), layout::kExitButton.CentreY());
       }},
      {"Alt+X", [](OrvaneApp& a) { return a.Keys("alt+x"); }},
      {"a click on the close button", [](OrvaneApp& a) {
         return a.ClickAt(layout::kCloseButton.CentreX(), layout::kCloseButton.CentreY());
       }},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    OrvaneApp app;
    ASSERT_TRUE(app.Start());
    ASSERT_TRUE(c.act(app));
    const auto status = app.WaitExit(5s);
    EXPECT_TRUE(ExitedWith(status, 0)) << DescribeStatus(status);
  }
}

}  // namespace
}  // namespace e2e
