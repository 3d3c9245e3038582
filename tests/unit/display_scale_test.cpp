// The scale a dense screen gets, and the arithmetic of blowing the window up by it: the
// choice from densities and overrides, the mapping of the screen's positions and areas to
// the window's own pixels, and the blow-up of an area.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/backends/display_scale.h"
#include "toolkit/backends/scaled_pixels.h"

namespace {

using namespace toolkit;

// Runs the scale and pixel arithmetic on tables of literal values, with no display involved. The
// scale tests follow the stages of a decision: text to density, density to whole scale, an
// override in place of that scale, and a reduction until the window fits. The ScaledPixels tests
// cover both directions, from screen coordinates back to window pixels and from window pixels out
// to blocks. Each stage is called on its own, so a failure points to one function.
TEST(DisplayScale, DensityToTheNearestWholeScaleHalvesDown) {
  // The ratio is taken to 96 dpi: 144 is exactly 1.5 and stays at 1, while 144.01 already gives 2.
  // Results are held between 1 and 4, so 1200 gives 4 and zero or negative densities give 1.
  const struct {
    double dpi;
    int scale;
  } cases[] = {
      {96, 1},   {120, 1},  {144, 1},  {144.01, 2}, {168, 2}, {192, 2}, {240, 2},
      {240.5, 3}, {288, 3}, {336, 3},  {384, 4},    {432, 4}, {480, 4}, {1200, 4},
      {72, 1},   {1, 1},    {0, 1},    {-192, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ScaleForDpi(c.dpi), c.scale) << c.dpi << " dpi";
  EXPECT_EQ(ScaleForDpi(std::numeric_limits<double>::quiet_NaN()), 1);
  // Infinity falls back to 1, not to the upper bound that 1200 dpi gets, so clamping alone would
  // not pass.
  EXPECT_EQ(ScaleForDpi(std::numeric_limits<double>::infinity()), 1);
}

// Blanks around the number are accepted, but signs, exponents, hex, inf and nan are refused,
// although strtod would take them. Trailing text refuses the whole value instead of yielding its
// leading digits.
TEST(DisplayScale, DensityTextsAreDecimalNumbersOnly) {
  const struct {
    const char* text;
    std::optional<double> dpi;
  } cases[] = {
      {"192", 192.0},    {" 192\t", 192.0}, {"96.5", 96.5}, {"144.", 144.0}, {".5", 0.5},
      {"", std::nullopt}, {"  ", std::nullopt}, {"-192", std::nullopt}, {"+192", std::nullopt},
      {"1e3", std::nullopt}, {"0x100", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
      {"192dpi", std::nullopt}, {"1.2.3", std::nullopt}, {".", std::nullopt},
      {"19 2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDpi(c.text), c.dpi) << '"' << c.text << '"';
}

// An empty override counts as unset and gives no warning. A refused one leaves the screen's scale
// in force and warns. Matching is stricter than for densities: " 2" is refused, and "22" must not
// pass as 2.
TEST(DisplayScale, TheOverrideWinsWhenItNamesAScaleAndIsIgnoredAloudOtherwise) {
  const struct {
    int screen_scale;
    const char* override_value;
    int scale;
    bool warned;
  } cases[] = {
      {2, nullptr, 2, false}, {2, "", 2, false},   {2, "1", 1, false}, {1, "3", 3, false},
      {1, "4", 4, false},     {3, "2", 2, false},  {2, "0", 2, true},  {2, "5", 2, true},
      {1, "2.0", 1, true},    {1, " 2", 1, true},  {1, "2x", 1, true}, {1, "-2", 1, true},
      {2, "auto", 2, true},   {1, "22", 1, true},
      // The screen's own scale is kept within bounds whatever it was.
      {0, nullptr, 1, false}, {9, nullptr, kMaxScale, false},
  };
  for (const auto& c : cases) {
    const ScaleChoice choice = ChooseScale(c.screen_scale, c.override_value);
    const char* shown = c.override_value ? c.override_value : "(unset)";
    EXPECT_EQ(choice.scale, c.scale) << shown;
    EXPECT_EQ(!choice.warning.empty(), c.warned) << shown << ": " << choice.warning;
    // Only a scale the user named escapes fitting to the monitor.
    EXPECT_EQ(choice.overridden, c.override_value != nullptr && *c.override_value != '\0' && !c.warned) << shown;
    EXPECT_EQ(choice.warning.find('\n'), std::string::npos) << "one line";
  }
}

TEST(DisplayScale, TheDensitysScaleIsLoweredUntilTheWindowFitsTheArea) {
  // At 4x this window needs 1524 x 1188, so an area of 1523 x 1188 drops it to 3x, which needs
  // 1143 x 891. The result never goes below 1, even where the window itself is larger than the
  // area.
  const PixelSize window{381, 297};
  const struct {
    const char* name;
    int scale;
    PixelSize area;
    int fitting;
  } cases[] = {
      {"room for 4x", 4, {1600, 1200}, 4},
      {"4x one pixel too wide", 4, {1523, 1188}, 3},
      {"4x one pixel too high", 4, {1524, 1187}, 3},
      {"3x exactly", 3, {1143, 891}, 3},
      {"3x on a 1024x768 monitor", 3, {1024, 768}, 2},
      {"4x on 320x240: not even 1x fits", 4, {320, 240}, 1},
      {"3x on 320x240", 3, {320, 240}, 1},
      {"no area at all", 2, {0, 0}, 1},
      {"1x stays", 1, {1600, 1200}, 1},
      {"a scale out of bounds is held to them", 9, {4000, 4000}, kMaxScale},
      {"nor below 1", 0, {4000, 4000}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(FittingScale(c.scale, window, c.area), c.fitting) << c.name;
}

TEST(DisplayScale, ARefusedOverrideIsQuotedShortAndPrintable) {
  const std::string long_value(300, 'x');
  const ScaleChoice choice = ChooseScale(1, (long_value + "\n\x1b[2J").c_str());
  // The value alone has 300 characters, so staying under 160 for the whole message proves that it
  // was cut.
  EXPECT_LT(choice.warning.size(), 160u);
  for (char c : choice.warning) EXPECT_TRUE(c >= 0x20 && c < 0x7F) << int(c);
  EXPECT_NE(ChooseScale(1, "seven").warning.find("\"seven\""), std::string::npos);
}

// Plain C++ division truncates toward zero and would put -1 / 2 in block 0, together with
// positions inside the window. Flooring gives -1, and -3 / 2 gives -2.
TEST(ScaledPixels, ScreenPositionsFallInTheBlockThatCoversThem) {
  const struct {
    int v, n, expected;
  } cases[] = {
      {0, 2, 0}, {1, 2, 0}, {2, 2, 1}, {759, 2, 379}, {760, 2, 380},
      {-1, 2, -1}, {-2, 2, -1}, {-3, 2, -2}, {-1, 3, -1}, {-4, 3, -2}, {5, 1, 5}, {-5, 1, -5},
  };
  for (const auto& c : cases) EXPECT_EQ(FloorDiv(c.v, c.n), c.expected) << c.v << " / " << c.n;
}

// The result is rounded outward. For {-1, -3, 2, 4} at 2, columns -1 to 0 touch blocks -1 to 0 and
// rows -3 to 0 touch blocks -2 to 0, hence {-1, -2, 2, 3}. An empty area must give the default
// rectangle, not the block it lies in.
TEST(ScaledPixels, AScreenAreaIsCoveredByTheWindowPixelsItTouches) {
  const struct {
    PixelRect screen;
    int n;
    PixelRect covering;
  } cases[] = {
      {{0, 0, 762, 594}, 2, {0, 0, 381, 297}},
      {{1, 1, 1, 1}, 2, {0, 0, 1, 1}},
      {{1, 1, 2, 2}, 2, {0, 0, 2, 2}},      // straddles two blocks each way
      {{4, 6, 2, 2}, 2, {2, 3, 1, 1}},
      {{3, 3, 3, 3}, 3, {1, 1, 1, 1}},
      {{-1, -3, 2, 4}, 2, {-1, -2, 2, 3}},
      {{5, 5, 0, 3}, 2, {}},
  };
  for (const auto& c : cases) {
    const PixelRect r = CoveringArea(c.screen, c.n);
    EXPECT_EQ(r, c.covering) << c.screen.x << "," << c.screen.y << " " << c.screen.w << "x"
                             << c.screen.h << " at " << c.n;
  }
}

TEST(ScaledPixels, AnAreaBlowsUpIntoItsBlocksAndNothingElse) {
  // A 3 x 2 frame; its middle column is blown up by 3 into a 9 x 6 target filled with a marker.
  std::vector<Pixel> frame{1, 2, 3, 4, 5, 6};
  const WindowPixels from{frame.data(), 3, 2, 3};
  constexpr Pixel kUntouched = 0xABCDEF;
  std::vector<Pixel> target(9 * 6, kUntouched);
  BlowUp(from, {1, 0, 1, 2}, 3, target.data(), 9);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 9; ++x) {
      // Dividing y by 3 finds the frame row, and + 1 picks the middle column: at y = 4 that is
      // frame[4], the value 5.
      const Pixel expected = (x >= 3 && x < 6) ? frame[std::size_t(y / 3) * 3 + 1] : kUntouched;
      EXPECT_EQ(target[std::size_t(y) * 9 + std::size_t(x)], expected) << x << "," << y;
    }
  }
  // A target with a wider stride than the blown-up frame keeps its padding.
  std::vector<Pixel> padded(10 * 2, kUntouched);
  BlowUp(from, {0, 0, 3, 1}, 2, padded.data(), 10);
  const std::vector<Pixel> row{1, 1, 2, 2, 3, 3, kUntouched, kUntouched, kUntouched, kUntouched};
  EXPECT_EQ(std::vector<Pixel>(padded.begin(), padded.begin() + 10), row);
  // One frame row at scale 2 fills two target rows, so the second must equal the first, including
  // its four padding pixels.
  EXPECT_EQ(std::vector<Pixel>(padded.begin() + 10, padded.end()), row);
}

TEST(ScaledPixels, IconsAndTheirMasksBlowUpAlike) {
  Bitmap icon(2, 1);
  icon.pixels = {0x111111, 0x222222};
  const Bitmap big = BlowUp(icon, 2);
  EXPECT_EQ(big.width, 4);
  EXPECT_EQ(big.height, 2);
  EXPECT_EQ(big.pixels, (std::vector<Pixel>{0x111111, 0x111111, 0x222222, 0x222222, 0x111111,
                                             0x111111, 0x222222, 0x222222}));
  // A mask is a bare byte vector, so its width has to be passed along with the scale; both are 2
  // here. The result must follow the icon's layout, or mask and pixels would no longer line up.
  EXPECT_EQ(BlowUp(std::vector<std::uint8_t>{255, 0}, 2, 2),
            (std::vector<std::uint8_t>{255, 255, 0, 0, 255, 255, 0, 0}));
}

}  // namespace
