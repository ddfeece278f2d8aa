/*
 * Checks the mass of the sled as it travels down the track, and the weights shown on it, for
 * several pull classes. SledLoadFor gives a class its starting mass and the mass to add, and
 * SledMassAt turns these and a distance in metres into the mass at that point. The two helpers
 * join these calls, one taking feet and the other metres, and the tests compare the results with
 * tables worked out by hand.
 */
#include "game/common/units.h"
#include "game/pull/sled_controller.h"

#include <gtest/gtest.h>

namespace fp {
namespace {

// The pull-off factor scales the added mass alone, so the starting mass is the same in both kinds
// of run.
float AtFeet(float ft, Pull_Classes c, bool pulloff = false) {
  const SledLoad load = SledLoadFor(c);
  return SledMassAt(FeetToMetres(ft), load.start_mass, load.mass_to_add * (pulloff ? 1.025f : 1));
}

float AtMetres(float z, Pull_Classes c) {
  const SledLoad load = SledLoadFor(c);
  return SledMassAt(z, load.start_mass, load.mass_to_add);
}

TEST(SledLoad, GrowsOverSixtyMetresHoldsThenGrowsPast290Feet) {
  struct Case {
    const char* what;
    Pull_Classes c;
    float metres;  // used when feet < 0
    float feet;
    float expected;
  };
  const Case cases[] = {
      {"start line", Pull_Classes::super_farm, 0, -1, 12000},
      {"half the ramp", Pull_Classes::super_farm, 30, -1, 24825},
      {"top of the ramp", Pull_Classes::super_farm, 60, -1, 37650},
      {"100 ft", Pull_Classes::super_farm, 0, 100, 25030.36f},
      {"level to 290 ft", Pull_Classes::super_farm, 0, 290, 37650},
      {"300 ft", Pull_Classes::super_farm, 0, 300, 40215},
      {"315 ft", Pull_Classes::super_farm, 0, 315, 44062.5f},
      {"super semi at 300 ft", Pull_Classes::super_semi, 0, 300, 102495},
      {"garden half way up", Pull_Classes::garden, 30, -1, 3570},
      {"behind the line", Pull_Classes::work_stock_truck, -5, -1, 22350 - 24800.0f * 5 / 60},
      {"far behind never pulls forward", Pull_Classes::garden, -100, -1, 0},
  };
  for (const Case& c : cases) {
    // A feet value of -1 marks a row given in metres, so a distance of 0 ft would still count as
    // feet.
    const float got = c.feet >= 0 ? AtFeet(c.feet, c.c) : AtMetres(c.metres, c.c);
    // The margin grows with the mass, and the fixed 0.5 keeps it above zero for the row that
    // expects 0.
    EXPECT_NEAR(got, c.expected, c.expected * 1e-4f + 0.5f) << c.what;
  }
}

TEST(SledLoad, PulloffAddsTwoAndAHalfPercentToBothRamps) {
  // 44800 + 52450 * 1.025 * (1 + 0.1)
  EXPECT_NEAR(AtFeet(300, Pull_Classes::super_semi, true), 103937.4f, 1.0f);
  // Taking off the starting 12000 leaves the ramp's share, about 13030, which is the part the
  // 1.025 applies to.
  EXPECT_NEAR(AtFeet(100, Pull_Classes::super_farm, true) - 12000,
              (AtFeet(100, Pull_Classes::super_farm) - 12000) * 1.025f, 0.5f);
}

TEST(SledLoad, WeightsShownPerClass) {
  struct Case {
    Pull_Classes c;
    int weights;
    float scale;
  };
  const Case cases[] = {{Pull_Classes::garden, 1, 0.6f},
                        {Pull_Classes::work_stock_truck, 2, 1},
                        {Pull_Classes::unlimited_modified, 5, 1},
                        {Pull_Classes::super_semi, 5, 1},
                        {Pull_Classes::mini_modified, 3, 0.8f}};
  for (const Case& c : cases) {
    EXPECT_EQ(SledLoadFor(c.c).number_weights, c.weights) << static_cast<int>(c.c);
    EXPECT_FLOAT_EQ(SledLoadFor(c.c).big_sled_scale, c.scale) << static_cast<int>(c.c);
  }
}

}  // namespace
}  // namespace fp
