/*
 * Turns numbers into the texts shown to the player and rounds them to whole numbers. Thousands and
 * money texts end in Group, which works on bare digits, so the integer and double helpers split
 * off the sign first. Fixed-point text comes from AppendFixed, and GroupDouble builds on it too,
 * so grouped doubles inherit its rounding and its unsigned zero. Nothing here keeps state between
 * calls.
 */
#include "game/common/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace fp {
namespace {

constexpr int kMaxDecimals = 100;

// Inserts a comma every three digits of the integer text `digits` (no sign) and puts the
// sign ahead of the prefix: "-$1,000".
std::string Group(std::string_view digits, bool negative, std::string_view prefix) {
  // A comma goes in where the digits still to come are a multiple of three: "1234567" has 6 left
  // at i = 1 and 3 left at i = 4, giving "1,234,567". Testing i > 0 keeps "123" from becoming
  // ",123".
  std::string text;
  text.reserve(digits.size() + digits.size() / 3 + prefix.size() + 1);
  if (negative) text += '-';
  text += prefix;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string GroupInteger(int64_t value, std::string_view prefix) {
  // Through unsigned so that the lowest int64 has a magnitude.
  const uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // The largest uint64 has 20 digits, so the conversion cannot run out of room.
  std::array<char, 24> buffer;
  char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude).ptr;
  return Group(std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data())), value < 0,
               prefix);
}

std::string GroupDouble(double value, std::string_view prefix) {
  // Rounding comes before grouping because it can add a digit: 999.5 becomes "1000", then "1,000".
  const std::string rounded = FormatFixed(value, 0);
  // Without this return, commas would land among the letters of "Infinity".
  if (!std::isfinite(value)) return rounded;
  const bool negative = rounded.front() == '-';
  return Group(std::string_view(rounded).substr(negative ? 1 : 0), negative, prefix);
}

}  // namespace

void AppendFixed(std::string& out, double value, int decimals) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value > 0 ? "Infinity" : "-Infinity";
    return;
  }
  // The clamp also bounds the buffer: sign, 309 digits, point and 100 decimals make 411
  // characters.
  decimals = std::clamp(decimals, 0, kMaxDecimals);
  // The largest double has 309 integer digits.
  std::array<char, 320 + kMaxDecimals> buffer;
  char* end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                            std::chars_format::fixed, decimals)
                  .ptr;
  std::string_view text(buffer.data(), static_cast<size_t>(end - buffer.data()));
  if (text.front() == '-' && text.find_first_not_of("0.", 1) == std::string_view::npos)
    text.remove_prefix(1);
  out += text;
}

std::string FormatFixed(double value, int decimals) {
  std::string text;
  AppendFixed(text, value, decimals);
  return text;
}

std::string FormatF1(double value) {
  return FormatFixed(value, 1);
}
std::string FormatF0(double value) {
  return FormatFixed(value, 0);
}

std::string FormatThousands(int32_t value) {
  return GroupInteger(value, "");
}
std::string FormatThousands(int64_t value) {
  return GroupInteger(value, "");
}
std::string FormatThousands(double value) {
  return GroupDouble(value, "");
}

std::string FormatMoney(int32_t value) {
  return GroupInteger(value, "$");
}
std::string FormatMoney(int64_t value) {
  return GroupInteger(value, "$");
}
std::string FormatMoney(double value) {
  return GroupDouble(value, "$");
}

double RoundHalfEven(double value) {
  if (!std::isfinite(value)) return value;
  // value - floor(value) is exact, so the tie test sees the true fraction; adding 0.5 first
  // would round 0.49999999999999994 up.
  const double floor = std::floor(value);
  const double fraction = value - floor;
  if (fraction > 0.5) return floor + 1.0;
  if (fraction < 0.5) return floor;
  // Only exact ties get here: -2.5 has floor -3, which is odd, so the result is -2.
  return std::fmod(floor, 2.0) == 0.0 ? floor : floor + 1.0;
}

int RoundToInt(double value) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  // NaN fails both range tests below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  // Both bounds are exact in double, and anything strictly between rounds into range.
  if (value >= static_cast<double>(kMax)) return kMax;
  if (value <= static_cast<double>(kMin)) return kMin;
  return static_cast<int>(RoundHalfEven(value));
}

int RoundToInt(float value) {
  return RoundToInt(static_cast<double>(value));
}

}  // namespace fp
