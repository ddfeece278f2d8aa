/*
 * Checks how raw bits are mapped into a range and how the shared Random state behaves.
 * FloatInRange and IntInRange take their bits as an argument, so both ends can be tested exactly;
 * tests that draw from Random seed it first and so repeat.
 */
#include <regex>
#include <set>

#include <gtest/gtest.h>

#include "engine/core/random.h"

namespace fp {
namespace {

TEST(RandomRanges, FloatRangeReachesBothEnds) {
  struct Case {
    float a, b;
  };
  for (Case c : {Case{0, 1}, Case{0.1f, 0.3f}, Case{-5, 12.5f}, Case{3, 3}}) {
    EXPECT_EQ(FloatInRange(0, c.a, c.b), c.a);
    // The largest 24-bit input, 16777215, must give b itself, so the float range includes its
    // upper end.
    EXPECT_EQ(FloatInRange((1u << 24) - 1, c.a, c.b), c.b);
    const float mid = FloatInRange(1u << 23, c.a, c.b);
    EXPECT_GE(mid, c.a);
    EXPECT_LE(mid, c.b);
  }
}

TEST(RandomRanges, IntRangeNeverReturnsItsUpperEnd) {
  struct Case {
    int a, b, lowest, highest;
  };
  // 0..40 yields 0 to 39. An empty range (7..7) or a reversed one (9..2) yields its first bound.
  const Case cases[] = {{0, 40, 0, 39}, {-3, 2, -3, 1}, {5, 6, 5, 5}, {7, 7, 7, 7}, {9, 2, 9, 9}};
  for (const Case& c : cases) {
    EXPECT_EQ(IntInRange(0, c.a, c.b), c.lowest) << c.a << ".." << c.b;
    EXPECT_EQ(IntInRange(~0ull, c.a, c.b), c.highest) << c.a << ".." << c.b;
  }
  Random::InitState(7);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(Random::Range(0, 5));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
}

TEST(RandomRanges, SameSeedSameDraws) {
  Random::InitState(42);
  const float f = Random::Range(0.0f, 100.0f);
  const int i = Random::Range(0, 1000);
  const std::string g = Random::NewGuid();
  // Seeding again restarts the sequence, so the draws below must keep the same order and ranges.
  Random::InitState(42);
  EXPECT_EQ(Random::Range(0.0f, 100.0f), f);
  EXPECT_EQ(Random::Range(0, 1000), i);
  EXPECT_EQ(Random::NewGuid(), g);
}

TEST(RandomRanges, GuidHasTheUsualForm) {
  Random::InitState(3);
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string g = Random::NewGuid();
    EXPECT_TRUE(std::regex_match(g, form)) << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace fp
