// The surface's drawing primitives, read back pixel by pixel at 15 twips to the pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "resources/res_picture.h"
#include "resources/resources.h"
#include "toolkit/bitmap.h"
#include "toolkit/colour.h"
#include "toolkit/picture.h"
#include "toolkit/surface.h"
#include "toolkit/units.h"

namespace toolkit {
namespace {

constexpr Pixel kPaper = PixelFromRGB(1, 2, 3);  // what a test surface starts as
constexpr Pixel kInk = PixelFromRGB(255, 0, 0);

// A surface as an owner sees it: sized by ResizeSurface, clipped during a paint, and told
// about damage and background changes.
class TestSurface : public Surface {
 public:
  TestSurface(int width_px, int height_px) {
    ResizeSurface(width_px, height_px);
    Pixels().Fill(Pixels().Bounds(), kPaper);
  }
  using Surface::ResetClip;
  using Surface::SetClip;

  Pixel At(int x, int y) const { return Pixels().At(x, y); }
  // Every pixel that is no longer paper.
  std::set<std::pair<int, int>> Inked() const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < Pixels().height; ++y)
      for (int x = 0; x < Pixels().width; ++x)
        if (At(x, y) != kPaper) out.insert({x, y});
    return out;
  }
  PixelRect DamageUnion() const {
    PixelRect u;
    for (const PixelRect& r : damaged) u = u.Union(r);
    return u;
  }

  std::vector<PixelRect> damaged;
  int back_colour_changes = 0;

 protected:
  void SurfaceDamaged(const PixelRect& area) override { damaged.push_back(area); }
  void BackColorChanged() override { ++back_colour_changes; }
};

// A picture whose every pixel tells where it came from.
Picture NumberedPicture(int w, int h) {
  Bitmap image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.At(x, y) = PixelFromRGB(x, y, 7);
  return std::make_shared<PictureData>(std::move(image));
}
Pixel Numbered(int x, int y) { return PixelFromRGB(x, y, 7); }

// ---- colours and units ------------------------------------------------------------------

TEST(Colour, SystemColoursResolveToTheStandardScheme) {
  EXPECT_EQ(ResolveColour(vbHighlightText), RGB(255, 255, 255));
  EXPECT_EQ(ResolveColour(vbButtonFace), RGB(212, 208, 200));
  EXPECT_EQ(ResolveColour(vbButtonText), RGB(0, 0, 0));
  EXPECT_EQ(ResolveColour(0x80000005), RGB(255, 255, 255));  // window
  EXPECT_EQ(ResolveColour(0x80000008), RGB(0, 0, 0));        // window text
  EXPECT_EQ(ResolveColour(0x80000018), RGB(255, 255, 225));  // last known index
  EXPECT_EQ(ResolveColour(0x80000019), RGB(0, 0, 0));        // unknown indices draw black
  EXPECT_EQ(ResolveColour(0xFFFFFFFF), RGB(0, 0, 0));
  EXPECT_EQ(ResolveColour(RGB(153, 204, 51)), RGB(153, 204, 51));
  // Packed &HBBGGRR becomes a framebuffer 0xRRGGBB.
  EXPECT_EQ(ToPixel(0x33CC99), PixelFromRGB(153, 204, 51));
  EXPECT_EQ(ToPixel(vbButtonFace), PixelFromRGB(212, 208, 200));
}

TEST(Units, FifteenTwipsToThePixel) {
  EXPECT_EQ(Screen.TwipsPerPixelX, 15);
  EXPECT_EQ(Screen.TwipsPerPixelY, 15);
  EXPECT_EQ(TwipsToPixelX(29.9), 1);
  EXPECT_EQ(TwipsToPixelX(-1), -1);  // a coordinate floors
  EXPECT_EQ(TwipsToPixelsW(-75), -5);
}

// ---- bitmap -----------------------------------------------------------------------------

TEST(Bitmap, FillAndBlitClipToTheTarget) {
  Bitmap target(4, 3, 0);
  target.Fill({-5, 1, 7, 9}, 9);  // reaches out left and down
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(target.At(x, y), (y >= 1 && x < 2) ? 9u : 0u) << x << "," << y;

  Bitmap src(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) src.At(x, y) = Pixel(100 + 10 * y + x);
  Bitmap dst(4, 3, 0);
  dst.Blit(src, 2, -1);  // only src columns 0..1, rows 1..2 land
  EXPECT_EQ(dst.At(2, 0), 110u);
  EXPECT_EQ(dst.At(3, 0), 111u);
  EXPECT_EQ(dst.At(2, 1), 120u);
  EXPECT_EQ(dst.At(3, 1), 121u);
  EXPECT_EQ(dst.At(1, 0), 0u);
  EXPECT_EQ(dst.At(2, 2), 0u);
  dst.Blit(src, 10, 10);  // wholly outside: nothing, no fault
  dst.Blit(src, -10, 0);
}

// Wide areas are filled by copies: every width must end exactly at its last pixel, whatever
// power of two it lies beside, and leave the pixels around it as they were.
TEST(Bitmap, FillCoversExactlyTheAreaAtEveryWidth) {
  for (const int w : {15, 16, 17, 31, 32, 33, 64, 185, 200}) {
    SCOPED_TRACE(w);
    Bitmap target(203, 5, 1);
    target.Fill({1, 1, w, 3}, 7);
    int wrong = 0;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 203; ++x) {
        const bool inside = y >= 1 && y < 4 && x >= 1 && x < 1 + w;
        wrong += target.At(x, y) != (inside ? 7u : 1u);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// ---- state ------------------------------------------------------------------------------

TEST(Surface, DefaultsAndSize) {
  TestSurface s(185, 14);
  EXPECT_EQ(s.ForeColor(), vbButtonText);
  EXPECT_EQ(s.BackColor(), vbButtonFace);
  EXPECT_EQ(s.ScaleWidth(), 2775);
  EXPECT_EQ(s.ScaleHeight(), 210);
  EXPECT_EQ(s.CurrentX(), 0);
  EXPECT_EQ(s.CurrentY(), 0);
}

// ---- Line -------------------------------------------------------------------------------

struct LineCase {
  const char* name;
  double x1, y1, x2, y2;
  std::set<std::pair<int, int>> pixels;
};

TEST(Line, LeavesOutTheEndPointInEveryDirection) {
  const std::vector<LineCase> cases = {
      {"right", 15, 30, 75, 30, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
      {"left", 75, 30, 15, 30, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
      {"down", 30, 15, 30, 75, {{2, 1}, {2, 2}, {2, 3}, {2, 4}}},
      {"up", 30, 75, 30, 15, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}},
      {"diagonal down-right", 0, 0, 60, 60, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {"diagonal up-left", 60, 60, 0, 0, {{4, 4}, {3, 3}, {2, 2}, {1, 1}}},
      {"steep", 0, 0, 30, 90, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}}},
      {"shallow up-right", 0, 90, 90, 60, {{0, 6}, {1, 6}, {2, 5}, {3, 5}, {4, 5}, {5, 4}}},
      // Exactly half way between two rows the step is taken.
      {"half step", 0, 0, 60, 15, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      // Twips within one pixel floor to it.
      {"fractional", 14.9, 29.9, 59.9, 29.9, {{0, 1}, {1, 1}, {2, 1}}},
      {"one pixel", 15, 15, 30, 15, {{1, 1}}},
      {"equal points", 45, 45, 45, 45, {}},
      {"same pixel", 45, 45, 59, 50, {}},
  };
  for (const LineCase& c : cases) {
    TestSurface s(8, 8);
    s.SetForeColor(RGB(255, 0, 0));
    s.Line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(s.Inked(), c.pixels) << c.name;
    for (const auto& [x, y] : s.Inked()) {
      EXPECT_EQ(s.At(x, y), kInk) << c.name;
      EXPECT_TRUE(s.DamageUnion().Contains(x, y)) << c.name << " damage misses " << x << "," << y;
    }
    if (c.pixels.empty()) {
      EXPECT_TRUE(s.damaged.empty()) << c.name;
    }
  }
}

TEST(Line, ClipsToTheSurfaceEdge) {
  TestSurface s(6, 4);
  s.SetForeColor(RGB(255, 0, 0));
  s.Line(-150, 15, 1500, 15);  // far beyond both sides
  s.Line(75, -1e12, 75, 1e12);  // absurd twips stay safe
  s.Line(-1500, -1500, 1500, 1500);  // diagonal through the corner
  std::set<std::pair<int, int>> expected;
  for (int x = 0; x < 6; ++x) expected.insert({x, 1});
  for (int y = 0; y < 4; ++y) expected.insert({5, y});
  for (int i = 0; i < 4; ++i) expected.insert({i, i});
  EXPECT_EQ(s.Inked(), expected);
  for (const PixelRect& d : s.damaged) EXPECT_EQ(d.Intersect({0, 0, 6, 4}), d);
  s.damaged.clear();
  s.Line(-150, -15, 1500, -15);  // a row above the surface
  s.Line(-150, -150, -15, 1500);  // a steep line left of it
  EXPECT_TRUE(s.damaged.empty());
}

// ---- PaintPicture -----------------------------------------------------------------------

TEST(PaintPicture, CopiesOneStateRowOneToOne) {
  // Three 4 x 3 state rows; row 1 copied over the whole 4 x 3 surface.
  TestSurface s(4, 3);
  s.PaintPicture(NumberedPicture(4, 9), 0, 0, 60, 45, 0, 45, 60, 45);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.At(x, y), Numbered(x, y + 3)) << x << "," << y;
  EXPECT_EQ(s.DamageUnion(), (PixelRect{0, 0, 4, 3}));
}

TEST(PaintPicture, NegativeSizesMirrorFromTheFirstPoint) {
  struct Case {
    const char* name;
    double x1, y1, w1, h1;
    int dest_x(int i) const { return w1 < 0 ? 9 - i : 2 + i; }
    int dest_y(int j) const { return h1 < 0 ? 9 - j : 2 + j; }
  };
  for (const Case c : {Case{"left-right", 135, 30, -75, 75}, Case{"top-bottom", 30, 135, 75, -75},
                       Case{"both", 135, 135, -75, -75}}) {
    TestSurface s(10, 10);
    s.PaintPicture(NumberedPicture(5, 5), c.x1, c.y1, c.w1, c.h1, 0, 0, 75, 75);
    std::set<std::pair<int, int>> covered;
    for (int j = 0; j < 5; ++j) {
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.At(c.dest_x(i), c.dest_y(j)), Numbered(i, j)) << c.name << " source " << i << "," << j;
        covered.insert({c.dest_x(i), c.dest_y(j)});
      }
    }
    EXPECT_EQ(s.Inked(), covered) << c.name;
    for (const auto& [x, y] : covered) EXPECT_TRUE(s.DamageUnion().Contains(x, y)) << c.name;
  }
}

TEST(PaintPicture, StretchesNearestNeighbour) {
  struct Case {
    int src_w, dst_w;
  };
  // A button face widened 73 -> 81, the title strip narrowed 495 -> 381, one strip column
  // spread into a band.
  for (const Case c : {Case{73, 81}, Case{495, 381}, Case{1, 23}}) {
    TestSurface s(c.dst_w, 2);
    Bitmap image(c.src_w, 1);
    for (int x = 0; x < c.src_w; ++x) image.At(x, 0) = Pixel(0x100000 + x);
    const auto pic = std::make_shared<PictureData>(std::move(image));
    s.PaintPicture(pic, 0, 0, 15.0 * c.dst_w, 30, 0, 0, 15.0 * c.src_w, 15);
    for (int i = 0; i < c.dst_w; ++i) {
      const Pixel want = Pixel(0x100000 + (i * c.src_w) / c.dst_w);
      ASSERT_EQ(s.At(i, 0), want) << c.src_w << "->" << c.dst_w << " column " << i;
      ASSERT_EQ(s.At(i, 1), want) << c.src_w << "->" << c.dst_w << " column " << i;
    }
    EXPECT_EQ(s.At(0, 0), Pixel(0x100000));
    EXPECT_EQ(s.At(c.dst_w - 1, 0), Pixel(0x100000 + (c.dst_w - 1) * c.src_w / c.dst_w));
  }
}

TEST(PaintPicture, ClipsToTheSurfaceEdge) {
  TestSurface s(4, 4);
  // 5 x 5 from pixel (2, -1): only columns 2..3, rows 0..3 land.
  s.PaintPicture(NumberedPicture(5, 5), 30, -15, 75, 75, 0, 0, 75, 75);
  std::set<std::pair<int, int>> expected;
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 4; ++x) {
      EXPECT_EQ(s.At(x, y), Numbered(x - 2, y + 1));
      expected.insert({x, y});
    }
  EXPECT_EQ(s.Inked(), expected);
  EXPECT_EQ(s.DamageUnion(), (PixelRect{2, 0, 2, 4}));

  // Mirrored from column 1: source columns 0 and 1 land on 1 and 0, the rest falls off.
  TestSurface m(4, 1);
  m.PaintPicture(NumberedPicture(5, 1), 15, 0, -75, 15, 0, 0, 75, 15);
  EXPECT_EQ(m.At(1, 0), Numbered(0, 0));
  EXPECT_EQ(m.At(0, 0), Numbered(1, 0));
  EXPECT_EQ(m.At(2, 0), kPaper);

  // Far outside: nothing, and no damage.
  TestSurface far(4, 4);
  far.PaintPicture(NumberedPicture(5, 5), 1e6, 0, 75, 75, 0, 0, 75, 75);
  far.PaintPicture(NumberedPicture(5, 5), 0, 0, 0, 75, 0, 0, 75, 75);  // zero width
  EXPECT_TRUE(far.Inked().empty());
  EXPECT_TRUE(far.damaged.empty());
}

TEST(PaintPicture, SkipsSourcePixelsOutsideThePicture) {
  TestSurface s(6, 6);
  // A 4 x 4 source rectangle from (3, 3) of a 5 x 5 picture: only its top-left 2 x 2 exists.
  s.PaintPicture(NumberedPicture(5, 5), 0, 0, 60, 60, 45, 45, 60, 60);
  EXPECT_EQ(s.Inked(), (std::set<std::pair<int, int>>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  EXPECT_EQ(s.At(1, 1), Numbered(4, 4));
  // A source rectangle left of the picture: nothing at all.
  TestSurface t(6, 6);
  t.PaintPicture(NumberedPicture(5, 5), 0, 0, 60, 60, -90, 0, 60, 60);
  EXPECT_TRUE(t.Inked().empty());
}

// A resource picture is loaded afresh for every paint; only a paint that draws some of it
// inside the clip may pay for decoding it, and what it then draws is the resource's pixels.
TEST(PaintPicture, DecodesAResourcePictureOnlyWhenItDrawsInsideTheClip) {
  struct Case {
    const char* name;
    PixelRect clip;
    double x, y;  // where the 5 x 5 corner goes, twips
    bool decoded;
  };
  const Case cases[] = {
      {"clip elsewhere", {20, 20, 10, 10}, 0, 0, false},
      {"clip beside the picture's edge", {5, 0, 5, 5}, 0, 0, false},
      {"nothing left of an empty clip", {0, 0, 0, 0}, 0, 0, false},
      {"the picture placed outside the surface", {0, 0, 40, 40}, 900, 900, false},
      {"one pixel of it inside", {4, 4, 10, 10}, 0, 0, true},
  };
  const Picture reference = LoadPictureFromMemory(resources::Find(resources::kFrameCorner));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture p = resources::LoadResPicture(resources::kFrameCorner);
    EXPECT_EQ(p->Width(), 5);  // known from the header alone
    EXPECT_EQ(p->Height(), 5);
    EXPECT_FALSE(p->Decoded());
    TestSurface s(40, 40);
    s.SetClip(c.clip);
    s.PaintPicture(p, c.x, c.y, 75, 75, 0, 0, 75, 75);
    EXPECT_EQ(p->Decoded(), c.decoded);
    if (c.decoded) {
      EXPECT_EQ(s.At(4, 4), reference->Image().At(4, 4));
    }
  }
}

TEST(PaintPicture, LeavesMaskedPixelsUntouched) {
  // A diagonal is opaque.
  const auto pic = std::make_shared<PictureData>(Bitmap(2, 2, PixelFromRGB(0, 0, 200)),
                                                 std::vector<std::uint8_t>{255, 0, 0, 255});
  TestSurface s(4, 4);
  s.PaintPicture(pic, 0, 0, 60, 60, 0, 0, 30, 30);  // doubled
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const bool opaque = (x / 2) == (y / 2);
      EXPECT_EQ(s.At(x, y), opaque ? PixelFromRGB(0, 0, 200) : kPaper) << x << "," << y;
    }
}

TEST(PaintPicture, EmptyPictureThrows) {
  TestSurface s(4, 4);
  EXPECT_THROW(s.PaintPicture(Picture{}, 0, 0, 60, 60, 0, 0, 60, 60), Error);
  EXPECT_THROW(s.PaintPicture(std::make_shared<PictureData>(), 0, 0, 60, 60, 0, 0, 60, 60), Error);
  EXPECT_TRUE(s.Inked().empty());
}

// ---- Cls, BackColor and the paint clip ----------------------------------------------------

TEST(Surface, ClsClearsTheClipAndHomesThePosition) {
  TestSurface s(6, 6);
  s.SetBackColor(RGB(10, 20, 30));
  s.Pixels().Fill(s.Pixels().Bounds(), kPaper);
  s.damaged.clear();
  s.SetCurrentX(480);
  s.SetCurrentY(105);
  s.SetClip({1, 2, 3, 2});
  s.Cls();
  EXPECT_EQ(s.CurrentX(), 0);
  EXPECT_EQ(s.CurrentY(), 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(s.At(x, y), (PixelRect{1, 2, 3, 2}.Contains(x, y)) ? PixelFromRGB(10, 20, 30) : kPaper);
  ASSERT_EQ(s.damaged.size(), 1u);
  EXPECT_EQ(s.damaged[0], (PixelRect{1, 2, 3, 2}));
}

TEST(Surface, SetBackColorErasesEverythingAndTellsTheOwner) {
  TestSurface s(5, 3);
  s.SetClip({0, 0, 1, 1});  // setting the colour erases beyond a paint's clip
  s.SetBackColor(RGB(244, 244, 244));
  EXPECT_EQ(s.BackColor(), RGB(244, 244, 244));
  EXPECT_EQ(s.back_colour_changes, 1);
  for (const Pixel p : s.Pixels().pixels) EXPECT_EQ(p, PixelFromRGB(244, 244, 244));
  s.SetBackColor(vbHighlightText);  // system colours resolve when drawn
  for (const Pixel p : s.Pixels().pixels) EXPECT_EQ(p, PixelFromRGB(255, 255, 255));
}

TEST(Surface, DrawingDuringAPaintStaysInsideTheClip) {
  TestSurface s(10, 10);
  const PixelRect clip{3, 2, 4, 5};
  s.SetClip(clip);
  s.SetForeColor(RGB(255, 0, 0));
  s.Line(0, 60, 150, 60);        // across the clip
  s.Line(75, 0, 75, 150);        // down through it
  s.Line(0, 0, 150, 150);        // diagonally through it
  s.Line(0, 135, 150, 135);      // wholly below it
  s.Line(150, 30, 0, 90);        // right to left, starting beyond it
  s.Line(60, 150, 90, 0);        // upwards, starting below it
  s.PaintPicture(NumberedPicture(10, 10), 135, 135, -150, -150, 0, 0, 150, 150);  // mirrored
  s.PaintPicture(NumberedPicture(10, 10), 0, 0, 150, 150, 0, 0, 150, 150);
  for (const auto& [x, y] : s.Inked()) EXPECT_TRUE(clip.Contains(x, y)) << x << "," << y;
  EXPECT_EQ(s.At(3, 2), Numbered(3, 2));  // the picture came last over the whole clip
  EXPECT_EQ(s.At(6, 6), Numbered(6, 6));
  for (const PixelRect& d : s.damaged) EXPECT_EQ(d.Intersect(clip), d);

  // After the paint the whole surface is drawable again.
  s.ResetClip();
  s.Line(0, 135, 150, 135);
  EXPECT_EQ(s.At(0, 9), kInk);
  EXPECT_EQ(s.At(9, 9), kInk);
}

// ---- text -------------------------------------------------------------------------------

TEST(Print, DrawsInForeColorFromTheCurrentPointThenMovesDownALine) {
  TestSurface s(120, 40);
  s.SetForeColor(RGB(85, 87, 98));
  s.SetCurrentX(480);
  s.SetCurrentY(105);
  const double width = s.TextWidth("内存整理"), height = s.TextHeight("内存整理");
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);
  EXPECT_EQ(std::fmod(width, 15), 0);
  EXPECT_EQ(std::fmod(height, 15), 0);
  EXPECT_GT(s.TextWidth("内存整理器"), width);

  s.Print("内存整理");
  EXPECT_EQ(s.CurrentX(), 0);
  EXPECT_EQ(s.CurrentY(), 105 + height);
  // Only glyph pixels change, all of them in ForeColor, inside the cell at pixel (32, 7).
  const PixelRect cell{32, 7, int(width / 15), int(height / 15)};
  const auto inked = s.Inked();
  EXPECT_GT(inked.size(), 20u);
  for (const auto& [x, y] : inked) {
    EXPECT_EQ(s.At(x, y), PixelFromRGB(85, 87, 98)) << x << "," << y;
    EXPECT_TRUE(cell.Contains(x, y)) << x << "," << y;
    EXPECT_TRUE(s.DamageUnion().Contains(x, y)) << "damage misses " << x << "," << y;
  }
}

TEST(Print, StaysInsideThePaintClip) {
  TestSurface whole(120, 40), clipped(120, 40);
  const PixelRect clip{0, 0, 40, 40};
  clipped.SetClip(clip);
  for (TestSurface* s : {&whole, &clipped}) {
    s->SetForeColor(RGB(255, 0, 0));
    s->SetCurrentX(30);
    s->Print("内存整理");
  }
  for (const auto& [x, y] : whole.Inked()) {
    EXPECT_EQ(clipped.At(x, y), clip.Contains(x, y) ? kInk : kPaper) << x << "," << y;
  }
  for (const PixelRect& d : clipped.damaged) EXPECT_EQ(d.Intersect(clip), d);
  // An empty clip draws nothing but still moves to the next line.
  TestSurface none(120, 40);
  none.SetClip({200, 200, 5, 5});
  none.Print("内存整理");
  EXPECT_TRUE(none.Inked().empty());
  EXPECT_EQ(none.CurrentY(), none.TextHeight("内存整理"));
  // So does a clip across the surface but wholly below the line, and it is told of no damage.
  TestSurface below(120, 40);
  below.SetClip({0, 13, 120, 27});
  below.Print("内存整理");
  EXPECT_TRUE(below.Inked().empty());
  EXPECT_TRUE(below.damaged.empty());
  EXPECT_EQ(below.CurrentY(), below.TextHeight("内存整理"));
}

}  // namespace
}  // namespace toolkit
