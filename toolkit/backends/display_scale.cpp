#include "toolkit/backends/display_scale.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace toolkit {

int ScaleForDpi(double dpi) {
  if (!(dpi > 0) || !std::isfinite(dpi)) return 1;
  // Halves down: the ceiling of (ratio - 1/2). 96 is a power of two times 3, so the ratios of
  // whole densities at the halves (144, 240, 336) are exact and land on whole numbers here.
  const double n = std::ceil(dpi / 96.0 - 0.5);
  if (n < 1) return 1;
  if (n > kMaxScale) return kMaxScale;
  return int(n);
}

int FittingScale(int scale, PixelSize size, PixelSize area) {
  int n = scale > kMaxScale ? kMaxScale : scale;
  // 64-bit products: a size from outside may be anything.
  while (n > 1 && (std::int64_t(size.width) * n > area.width || std::int64_t(size.height) * n > area.height)) --n;
  return n < 1 ? 1 : n;
}

std::optional<double> ParseDpi(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty() || text.size() > 32) return std::nullopt;
  // Digits with at most one point: no sign, exponent, hexadecimal or "inf" that strtod
  // would take.
  int points = 0, digits = 0;
  for (char c : text) {
    if (c == '.') {
      ++points;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (points > 1 || digits == 0) return std::nullopt;
  const std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

ScaleChoice ChooseScale(int screen_scale, const char* override_value) {
  ScaleChoice out;
  out.scale = screen_scale < 1 ? 1 : screen_scale > kMaxScale ? kMaxScale : screen_scale;
  if (override_value == nullptr || *override_value == '\0') return out;
  const std::string_view v(override_value);
  if (v.size() == 1 && v[0] >= '1' && v[0] <= '0' + kMaxScale) {
    out.scale = v[0] - '0';
    out.overridden = true;
    return out;
  }
  // Quoted and cut short: the value is the user's, and may be anything.
  std::string shown;
  for (char c : v.substr(0, 40)) shown += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (v.size() > 40) shown += "...";
  out.warning = "orvane: ORVANE_SCALE=\"" + shown + "\" is not a whole number from 1 to " +
                std::to_string(kMaxScale) + "; ignored, scale " + std::to_string(out.scale);
  return out;
}

ScaleChoice ScaleFromEnvironment(int screen_scale) {
  const ScaleChoice c = ChooseScale(screen_scale, std::getenv("ORVANE_SCALE"));
  if (!c.warning.empty()) std::fprintf(stderr, "%s\n", c.warning.c_str());
  return c;
}

std::optional<int> ScaleOverrideFromEnvironment() {
  const ScaleChoice c = ScaleFromEnvironment(1);
  return c.overridden ? std::optional<int>(c.scale) : std::nullopt;
}

}  // namespace toolkit
