#pragma once

#include <cstdint>
#include <string>

namespace fp {

// Number texts as the player sees them.
//
// Fixed-point formats print the correctly rounded decimal of the exact binary value, and
// only an exact binary tie goes to the even digit: 0.25 -> "0.2", but 0.05 (stored just
// above 0.05) -> "0.1" and 0.35 (stored just below) -> "0.3". A float argument is widened
// to double exactly, so it prints the float's own value.
//
// A result that shows as zero has no sign: -0.04 -> "0.0", -0.4 -> "0". NaN and the
// infinities print as "NaN", "Infinity" and "-Infinity"; none should reach a label.

// Fixed point with the given number of decimals (clamped to 0..100).
std::string FormatFixed(double value, int decimals);
// FormatFixed's text added to the end of `out`: for readouts refreshed every frame, which
// allocate nothing once their string has grown to its size.
void AppendFixed(std::string& out, double value, int decimals);
// "F1" / "f1": 328.08 -> "328.1". No thousands separators.
std::string FormatF1(double value);
// "F0": 2.5 -> "2", 3.5 -> "4".
std::string FormatF0(double value);

// "#,##0": 50000 -> "50,000", -1234567 -> "-1,234,567". A double is rounded first, halves
// to even, with no range limit.
std::string FormatThousands(int32_t value);
std::string FormatThousands(int64_t value);
std::string FormatThousands(double value);

// "$" then "#,##0": 50000 -> "$50,000". Money below zero can only come from a bug; it
// reads "-$1,000" so the sign is not lost inside the number.
std::string FormatMoney(int32_t value);
std::string FormatMoney(int64_t value);
std::string FormatMoney(double value);

// Nearest integer, halves to even: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
double RoundHalfEven(double value);

// As RoundHalfEven, saturating at the int range instead of overflowing; NaN gives 0.
int RoundToInt(double value);
int RoundToInt(float value);

}  // namespace fp
