#pragma once
// Where the main window's parts are, in window pixels: the designed places in twips divided
// by 15 (96 dots per inch), so the tests state positions in the units the window is laid
// out in.
#include "e2e/support/xwd_image.h"

namespace e2e {

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  int Right() const { return x + width - 1; }    // last column inside
  int Bottom() const { return y + height - 1; }  // last row inside
  int CentreX() const { return x + width / 2; }
  int CentreY() const { return y + height / 2; }
};

constexpr Rect Twips(int left, int top, int width, int height) {
  return {left / 15, top / 15, width / 15, height / 15};
}

namespace layout {

constexpr int kWidth = 381, kHeight = 297;

// The text lines above the four meters, and the meters: physical memory, virtual address
// space, page file, processor.
constexpr Rect kTextLine[4] = {Twips(720, 840, 2775, 255), Twips(720, 1320, 2790, 255),
                               Twips(720, 1800, 2775, 255), Twips(720, 2280, 2775, 255)};
constexpr Rect kMeter[4] = {Twips(720, 1080, 2775, 210), Twips(720, 1560, 2775, 210),
                            Twips(720, 2040, 2775, 210), Twips(720, 2520, 2775, 210)};
constexpr int kMeterInnerTwips = 2775 - 30;

constexpr Rect kReleaseButton = Twips(3840, 960, 1215, 375);  // cmd(1)
constexpr Rect kExitButton = Twips(3840, 1560, 1215, 375);    // cmd(0)

constexpr Rect kProgressTitle = Twips(720, 2760, 2775, 255);  // lbl(8)
constexpr Rect kProgressMeter = Twips(720, 3000, 2775, 210);  // pb(4)
constexpr Rect kReport = Twips(720, 3000, 3615, 255);         // lbl(4)

constexpr Rect kDonationLink = Twips(840, 3600, 1935, 255);  // lbl(7)
constexpr Rect kHomepageLink = Twips(1320, 3840, 1935, 255);  // lbl(10)
constexpr Rect kMailLink = Twips(3840, 3840, 1455, 255);      // lbl(6)
constexpr Rect kContactLine = Twips(3000, 3600, 2055, 255);   // lbl(12)

constexpr Rect kCloseButton{331, 2, 42, 15};
constexpr Rect kTitleBand{0, 2, 381, 23};
constexpr Rect kIcon{10, 4, 16, 16};
constexpr Rect kCaption{32, 7, 140, 13};
constexpr Rect kSeparator = Twips(720, 3555, 4140, 15);

// A spot of the bare window surface, away from every control and the title band.
constexpr int kBareX = 300, kBareY = 150;

}  // namespace layout

namespace colours {
constexpr Rgb kBackground{244, 244, 244};
constexpr Rgb kOutline{85, 87, 98};
constexpr Rgb kMeterFrame{128, 128, 128};
constexpr Rgb kMeterFill{153, 204, 51};
constexpr Rgb kMeterRest{234, 234, 234};
constexpr Rgb kText{64, 64, 64};
constexpr Rgb kButtonText{85, 87, 98};
constexpr Rgb kButtonHoverText{160, 40, 40};
constexpr Rgb kButtonPressedText{40, 40, 160};
constexpr Rgb kReportText{102, 153, 34};
constexpr Rgb kLinkHover{255, 0, 0};
constexpr Rgb kHomepageRest{0, 0, 255};
}  // namespace colours

}  // namespace e2e
