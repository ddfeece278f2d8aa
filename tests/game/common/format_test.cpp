/*
 * Checks the helpers that turn numbers into on-screen text, along with the rounding and unit
 * conversions that feed them. Formatting and RoundToInt share one rule: round the exact binary
 * value to the nearest, with true ties going to the even neighbour. Grouping and the currency sign
 * are applied to the digits left after rounding. The tables concentrate on ties, signs of zero,
 * integer limits and values that are not finite.
 */
#include "game/common/format.h"

#include "game/common/units.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace fp {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Shared by the one-decimal and the whole-number tables.
struct DoubleCase {
  double value;
  std::string_view text;
};

// A tie exists only where the binary value is exactly halfway, as with 0.25 and 0.75; other
// decimals ending in 5 go whichever way their stored value leans. A result that rounds to zero
// loses its minus sign, and 99.96 shows the carry adding a digit.
TEST(FormatTest, F1RoundsTheExactBinaryValue) {
  constexpr DoubleCase kCases[] = {
      {328.08, "328.1"},
      {0.0, "0.0"},
      {-0.0, "0.0"},
      {-0.04, "0.0"},  // no "-0.0"
      {0.04, "0.0"},
      {0.05, "0.1"},  // stored slightly above 0.05
      {-0.05, "-0.1"},
      {0.35, "0.3"},  // stored slightly below 0.35
      {2.45, "2.5"},  // stored slightly above 2.45
      {0.25, "0.2"},  // exact tie goes to the even digit
      {0.75, "0.8"},
      {-12.75, "-12.8"},
      {99.96, "100.0"},
      {1234567.89, "1234567.9"},  // no thousands separators
      {1e15, "1000000000000000.0"},
      {kNaN, "NaN"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
  };
  for (const DoubleCase& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatF1(c.value), c.text);
  }
}

TEST(FormatTest, F1OfAFloatPrintsTheFloatsOwnValue) {
  // 0.45f is stored as 0.449999988..., unlike the double 0.45 (0.450000000000000011...).
  EXPECT_EQ(FormatF1(0.45f), "0.4");
  // Widening a float to double is exact, so the two calls receive different numbers and must print
  // differently.
  EXPECT_EQ(FormatF1(0.45), "0.5");
}

TEST(FormatTest, F0RoundsHalvesToEven) {
  constexpr DoubleCase kCases[] = {
      {2.5, "2"},
      {3.5, "4"},
      {-2.5, "-2"},
      {-3.5, "-4"},
      {0.5, "0"},
      {1.5, "2"},
      {2.4999, "2"},
      {2.5001, "3"},
      {-0.4, "0"},
      {-0.5, "0"},
      {0.0, "0"},
      {999.5, "1000"},
      {1e6 + 0.5, "1000000"},
      {-1234567.0, "-1234567"},
  };
  for (const DoubleCase& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatF0(c.value), c.text);
  }
}

TEST(FormatTest, FixedClampsTheDecimals) {
  EXPECT_EQ(FormatFixed(1.25, 2), "1.25");
  EXPECT_EQ(FormatFixed(1.125, 2), "1.12");
  // A negative count acts as zero decimals, so 1.5 is a tie between 1 and 2 and prints as 2.
  EXPECT_EQ(FormatFixed(1.5, -3), "2");
  // The count is capped at 100: two characters for "1." plus 100 decimals make 102.
  EXPECT_EQ(FormatFixed(1.0, 1000).size(), std::string_view("1.").size() + 100);
}

struct IntCase {
  int64_t value;
  std::string_view thousands;
  std::string_view money;
};

// The minus sign goes before the currency sign. 999 and 1000 straddle the first comma, and 100000
// must not start with one. The lowest int64_t is the hard case: its magnitude is one more than the
// type can hold, so negating it as a signed value would overflow.
TEST(FormatTest, ThousandsAndMoneyOfIntegers) {
  constexpr IntCase kCases[] = {
      {0, "0", "$0"},
      {7, "7", "$7"},
      {999, "999", "$999"},
      {1000, "1,000", "$1,000"},
      {50000, "50,000", "$50,000"},
      {100000, "100,000", "$100,000"},
      {1000000, "1,000,000", "$1,000,000"},
      {-1, "-1", "-$1"},
      {-999, "-999", "-$999"},
      {-1000, "-1,000", "-$1,000"},
      {-1234567, "-1,234,567", "-$1,234,567"},
      {std::numeric_limits<int64_t>::max(), "9,223,372,036,854,775,807",
       "$9,223,372,036,854,775,807"},
      {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808",
       "-$9,223,372,036,854,775,808"},
  };
  for (const IntCase& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatThousands(c.value), c.thousands);
    EXPECT_EQ(FormatMoney(c.value), c.money);
  }
  // The game's money and points are 32-bit fields; they must pick an integer overload.
  EXPECT_EQ(FormatThousands(int32_t{-2147483647 - 1}), "-2,147,483,648");
  EXPECT_EQ(FormatMoney(int32_t{2147483647}), "$2,147,483,647");
}

struct DoubleGroupCase {
  double value;
  std::string_view thousands;
  std::string_view money;
};

// Rounding has to come before grouping: 999.5 becomes 1000 and so gains a comma. 1e20 is beyond
// int64_t, so the digits cannot come from a cast to that type. NaN and the infinities are printed
// as words without a currency sign.
TEST(FormatTest, ThousandsAndMoneyOfDoublesRoundFirst) {
  constexpr DoubleGroupCase kCases[] = {
      {2.5, "2", "$2"},
      {3.5, "4", "$4"},
      {50000.0, "50,000", "$50,000"},
      {1234.5, "1,234", "$1,234"},
      {1235.5, "1,236", "$1,236"},
      {999.5, "1,000", "$1,000"},
      {-0.4, "0", "$0"},
      {-1234567.5, "-1,234,568", "-$1,234,568"},
      {1e20, "100,000,000,000,000,000,000", "$100,000,000,000,000,000,000"},
      {kNaN, "NaN", "NaN"},
      {-kInf, "-Infinity", "-Infinity"},
  };
  for (const DoubleGroupCase& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatThousands(c.value), c.thousands);
    EXPECT_EQ(FormatMoney(c.value), c.money);
  }
  // 2500.5 is exact in float, so this is a true tie and goes to the even 2500.
  EXPECT_EQ(FormatThousands(2500.5f), "2,500");
}

// Converting a double outside int's range is undefined in C++, so large values must stop at the
// limits and NaN needs a result of its own, 0. Just inside the edge, 2147483646.5 is a tie that
// goes to the even 2147483646, while 2147483646.6 rounds up to the maximum.
TEST(RoundTest, NearestWithHalvesToEvenSaturating) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Case {
    double value;
    int rounded;
  };
  constexpr Case kCases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {-0.5, 0},
      {1.5, 2},
      {2.4999999, 2},
      {2.5000001, 3},
      {-2.5000001, -3},
      {0.49999999999999994, 0},  // floor(x + 0.5) would give 1
      {0.0, 0},
      {2147483646.5, 2147483646},
      {2147483646.6, kMax},
      {-2147483647.5, kMin},
      {1e10, kMax},
      {-1e10, kMin},
      {kInf, kMax},
      {-kInf, kMin},
      {kNaN, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoundToInt(c.value), c.rounded);
  }
}

TEST(RoundTest, FloatInputRoundsItsOwnValue) {
  struct Case {
    float value;
    int rounded;
  };
  // Near 8388609 floats are 1 apart, so adding 0.5f would already round up to 8388610; the row
  // catches rounding done by adding a half in float.
  constexpr Case kCases[] = {
      {2.5f, 2},
      {3.5f, 4},
      {-2.5f, -2},
      {0.49999997f, 0},  // 0.49999997f + 0.5f rounds to 1 in float
      {8388609.0f, 8388609},
      {3e9f, std::numeric_limits<int>::max()},
      {-3e9f, std::numeric_limits<int>::min()},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RoundToInt(c.value), c.rounded);
  }
}

// Runs conversion and formatting together: 100 m is about 328.08 ft and prints as 328.1, and 10
// m/s is about 22.37 mph and prints as 22.
TEST(ReadoutTest, DistanceAndSpeedAsPrinted) {
  EXPECT_EQ(FormatF1(MetresToFeet(100.0f)), "328.1");
  EXPECT_EQ(FormatF1(MetresToFeet(0.0f)), "0.0");
  EXPECT_EQ(FormatF0(MetresPerSecondToMph(10.0f)), "22");
  EXPECT_EQ(FormatF0(MetresPerSecondToKmh(10.0f)), "36");
}

// Both orders of the feet pair are tried. Two float multiplications need not return the identical
// bits, so the comparison allows the few units in the last place that EXPECT_FLOAT_EQ accepts.
TEST(UnitsTest, InversesComeBack) {
  for (float value : {0.0f, 1.0f, 91.44f, 300.0f, -5.0f}) {
    SCOPED_TRACE(value);
    EXPECT_FLOAT_EQ(FeetToMetres(MetresToFeet(value)), value);
    EXPECT_FLOAT_EQ(MetresToFeet(FeetToMetres(value)), value);
    EXPECT_FLOAT_EQ(MphToMetresPerSecond(MetresPerSecondToMph(value)), value);
    EXPECT_FLOAT_EQ(KmhToMetresPerSecond(MetresPerSecondToKmh(value)), value);
  }
}

}  // namespace
}  // namespace fp
