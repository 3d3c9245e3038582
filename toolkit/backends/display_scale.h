#pragma once
// How many screen pixels a pixel of ours becomes on a dense screen. The skin is pixel art, so
// it is only ever blown up by a whole number N: each pixel an N x N block, every edge sharp.
// The backends choose N once per screen (or monitor) from its density; the toolkit never
// sees it.
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/geometry.h"

namespace toolkit {

inline constexpr int kMaxScale = 4;

// N for a screen of `dpi` dots per inch: dpi / 96 to the nearest whole number, halves down
// (144 dpi is still 1, 240 still 2), from 1 to kMaxScale. Anything that is no positive
// density (zero, negative, not a number) is 1.
int ScaleForDpi(double dpi);

// A density as resource databases carry it ("192", "96.5"): a decimal number and nothing
// else around it but blanks; nullopt otherwise.
std::optional<double> ParseDpi(std::string_view text);

// The largest scale from 1 to `scale` at which a window of `size` (its own pixels) fits in
// `area` (the work area of the monitor it opens on), so that a dense but small monitor
// shows the whole window rather than its top-left corner; 1 when not even that fits.
int FittingScale(int scale, PixelSize size, PixelSize area);

struct ScaleChoice {
  int scale = 1;
  bool overridden = false;  // the user's override named it: no fitting to the monitor
  std::string warning;      // one line for standard error when the override was refused
};

// The user's override (ORVANE_SCALE: null or empty when not set) wins over the screen's own
// `screen_scale` when it is a whole number from 1 to kMaxScale; any other value is ignored,
// and `warning` says so.
ScaleChoice ChooseScale(int screen_scale, const char* override_value);

// The environment's ORVANE_SCALE when it names a scale; nullopt when it is not set or is
// refused, the warning printed then.
std::optional<int> ScaleOverrideFromEnvironment();

// ChooseScale with the environment's ORVANE_SCALE, printing the warning if there is one.
ScaleChoice ScaleFromEnvironment(int screen_scale);

}  // namespace toolkit
