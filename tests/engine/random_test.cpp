#include "engine/core/random.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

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

// True when `g` has the form of a version-4 UUID, written out as a template where `x` is any
// lower-case hex digit, `4` the version and `y` the variant (8, 9, a or b). A hand check,
// because GCC 12's <regex> trips its own warnings in a sanitizer build with -Werror.
bool HasUuidV4Form(std::string_view g) {
  constexpr std::string_view form = "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx";
  if (g.size() != form.size()) return false;
  constexpr std::string_view hex = "0123456789abcdef";
  for (size_t i = 0; i < g.size(); ++i) {
    const char c = g[i];
    const bool ok = form[i] == 'x'   ? hex.find(c) != std::string_view::npos
                    : form[i] == 'y' ? std::string_view("89ab").find(c) != std::string_view::npos
                                     : c == form[i];
    if (!ok) return false;
  }
  return true;
}

TEST(RandomRanges, GuidHasTheUsualForm) {
  for (std::string_view wrong :
       {"", "0123456789abcdef0123456789abcdef0123", "01234567-89ab-3def-8123-456789abcdef",
        "01234567-89ab-4def-c123-456789abcdef", "01234567-89AB-4def-8123-456789abcdef"}) {
    EXPECT_FALSE(HasUuidV4Form(wrong)) << "the check itself accepts " << wrong;
  }
  Random::InitState(3);
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string g = Random::NewGuid();
    EXPECT_TRUE(HasUuidV4Form(g)) << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 50u);
}

}  // namespace
}  // namespace fp
