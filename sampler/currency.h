#pragma once
// CURRENCY, the automation currency type: a signed 64-bit count of ten-thousandths.
// Sums, differences and products with small integers are exact; conversions from double
// round to four decimals, ties to even. Every operation that would leave the 64-bit range
// says so (an empty result) instead of wrapping: the classic type raises an overflow error
// there, and a wrapped figure would be a plainly wrong one.
#include <cmath>
#include <cstdint>
#include <optional>

class CURRENCY {
 public:
  static constexpr std::int64_t kScale = 10'000;

  constexpr CURRENCY() = default;
  // The value raw / 10,000.
  static constexpr CURRENCY FromRaw(std::int64_t raw) { return CURRENCY(raw); }
  constexpr std::int64_t raw() const { return raw_; }

  // x × 10,000 rounded to the nearest integer, ties to even (under the default rounding
  // mode, which the program never changes); empty for NaN and beyond the range.
  static std::optional<CURRENCY> FromDouble(double x) {
    const double scaled = std::nearbyint(x * static_cast<double>(kScale));
    // 2^63 is exact in a double; the range is [-2^63, 2^63).
    constexpr double kLimit = 9223372036854775808.0;
    if (!(scaled >= -kLimit && scaled < kLimit)) return std::nullopt;
    return CURRENCY(static_cast<std::int64_t>(scaled));
  }

  constexpr double ToDouble() const {
    return static_cast<double>(raw_) / static_cast<double>(kScale);
  }

  std::optional<CURRENCY> Plus(CURRENCY other) const {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(raw_, other.raw_, &sum)) return std::nullopt;
    return CURRENCY(sum);
  }
  std::optional<CURRENCY> Minus(CURRENCY other) const {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(raw_, other.raw_, &difference)) return std::nullopt;
    return CURRENCY(difference);
  }
  std::optional<CURRENCY> Times(std::int16_t factor) const {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(raw_, static_cast<std::int64_t>(factor), &product)) {
      return std::nullopt;
    }
    return CURRENCY(product);
  }

  // The greatest whole number not above the value.
  constexpr std::int64_t IntegerPart() const {
    const std::int64_t quotient = raw_ / kScale;  // truncates toward zero
    return (raw_ % kScale < 0) ? quotient - 1 : quotient;
  }

  friend constexpr bool operator==(const CURRENCY&, const CURRENCY&) = default;

 private:
  constexpr explicit CURRENCY(std::int64_t raw) : raw_(raw) {}
  std::int64_t raw_ = 0;
};
