/*
 * Pins the numbers that the blending helpers must return: clamped interpolation, angle arithmetic
 * in degrees, steps of limited size, and a damped spring. The simpler helpers are checked by
 * tables of inputs and expected results. SmoothDamp is also run frame by frame, because it keeps
 * its state in the caller's velocity variable, which has to be handed back unchanged on the next
 * call. Scalar and vector forms are held to the same rules.
 */
#include "game/common/blend.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace fp {
namespace {

constexpr float kFrame = 1.0f / 30.0f;  // the app's frame rate

TEST(LerpTest, ClampsT) {
  struct Case {
    float a, b, t, expected;
  };
  constexpr Case kCases[] = {
      {0, 10, 0.5f, 5}, {0, 10, 0, 0},        {0, 10, 1, 10}, {0, 10, -1, 0},
      {0, 10, 2, 10},   {10, 0, 0.25f, 7.5f}, {10, 0, 5, 0},  {-4, 4, 0.75f, 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.t);
    EXPECT_FLOAT_EQ(Lerp(c.a, c.b, c.t), c.expected);
  }
  const Vector3 a(0, 0, 0);
  const Vector3 b(2, -4, 8);
  EXPECT_EQ(Lerp(a, b, 0.5f), Vector3(1, -2, 4));
  // Compared exactly, with no tolerance: a t outside 0 to 1 has to give the end point itself.
  EXPECT_EQ(Lerp(a, b, -3.0f), a);
  EXPECT_EQ(Lerp(a, b, 3.0f), b);
}

// Equal ends make the plain formula divide by zero, so the result is fixed at 0 even when the
// value (7) lies off the point (3). A falling range works too: (2.5 - 10) / (0 - 10) = 0.75.
TEST(LerpTest, InverseLerpClampsAndSurvivesEqualEnds) {
  struct Case {
    float a, b, value, expected;
  };
  constexpr Case kCases[] = {
      {0, 10, 5, 0.5f},     {0, 10, -5, 0}, {0, 10, 15, 1},
      {10, 0, 2.5f, 0.75f}, {3, 3, 3, 0},   {3, 3, 7, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_FLOAT_EQ(InverseLerp(c.a, c.b, c.value), c.expected);
  }
}

// The result lies above -180 and goes up to 180 inclusive, so both 0 -> 180 and 0 -> -180 give
// +180. Whole turns drop out: 720 -> 10 is -710, plus two turns is 10.
TEST(AngleTest, DeltaAngleIsTheShortTurnWithAHalfTurnPositive) {
  struct Case {
    float current, target, expected;
  };
  constexpr Case kCases[] = {
      {350, 10, 20},  {10, 350, -20}, {0, 180, 180},  {0, -180, 180}, {180, 0, 180},
      {0, 190, -170}, {720, 10, 10},  {-90, 90, 180}, {45, 45, 0},    {-350, 350, -20},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target);
    EXPECT_FLOAT_EQ(DeltaAngle(c.current, c.target), c.expected);
  }
}

// The result is the start plus a clamped share of the short turn and is not wrapped back into 0 to
// 360. From 350 to 10 the turn is +20, so t = 1 gives 370, and t = 3 gives the same.
TEST(AngleTest, LerpAngleCrossesZeroBothWaysUnwrapped) {
  struct Case {
    float a, b, t, expected;
  };
  constexpr Case kCases[] = {
      {350, 10, 0.5f, 360}, {10, 350, 0.5f, 0}, {350, 10, 0.25f, 355}, {10, 350, 0.25f, 5},
      {350, 10, 1, 370},    {350, 10, 3, 370},  {350, 10, -1, 350},    {0, 90, 0.5f, 45},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.a << " -> " << c.b << " at " << c.t);
    EXPECT_FLOAT_EQ(LerpAngle(c.a, c.b, c.t), c.expected);
  }
}

// max_delta is a size without direction; the sign comes from the target, so -2 towards -8 by 4
// gives -6.
TEST(MoveTowardsTest, StepsAndStopsOnTheTarget) {
  struct Case {
    float current, target, max_delta, expected;
  };
  constexpr Case kCases[] = {
      {0, 10, 3, 3}, {0, 10, 20, 10}, {10, 0, 3, 7}, {0, 1, 1, 1}, {5, 5, 1, 5}, {-2, -8, 4, -6},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target);
    EXPECT_FLOAT_EQ(MoveTowards(c.current, c.target, c.max_delta), c.expected);
  }
}

TEST(MoveTowardsTest, RepeatedStepsNeverPassTheTarget) {
  float value = 0;
  for (int i = 0; i < 20; ++i) {
    value = MoveTowards(value, 1.0f, 0.3f);
    EXPECT_LE(value, 1.0f);
  }
  // Three steps reach about 0.9 and the fourth has less than 0.3 left, so it must return the
  // target itself. Exact equality lets callers test for arrival with ==.
  EXPECT_EQ(value, 1.0f);

  Vector3 position(0, 0, 0);
  const Vector3 target(3, 4, 0);
  position = MoveTowards(position, target, 2.0f);
  // The limit applies to the length of the move, not to each axis; 2 per axis would give a length
  // of about 2.83. The target is 5 away, so the third step has 1 left and lands on it.
  EXPECT_FLOAT_EQ(glm::length(position), 2.0f);
  position = MoveTowards(position, target, 2.0f);
  position = MoveTowards(position, target, 2.0f);
  EXPECT_EQ(position, target);
}

// On arrival the target comes back as it was passed: 350 towards 10 by 30 gives 10, where
// LerpAngle would give 370.
TEST(MoveTowardsTest, AngleGoesTheShortWayRound) {
  struct Case {
    float current, target, max_delta, expected;
  };
  constexpr Case kCases[] = {
      {350, 10, 5, 355}, {350, 10, 30, 10}, {10, 350, 5, 5}, {10, 350, 25, 350}, {0, 90, 45, 45},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.current << " -> " << c.target);
    EXPECT_FLOAT_EQ(MoveTowardsAngle(c.current, c.target, c.max_delta), c.expected);
  }
}

TEST(SmoothDampTest, StepTargetSettlesWithoutPassingEitherWay) {
  struct Case {
    float start, target, smooth_time;
  };
  constexpr Case kCases[] = {{0, 10, 0.3f}, {10, -5, 0.3f}, {0, 1, 0.05f}, {100, 99, 2.0f}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.start << " -> " << c.target << " in " << c.smooth_time);
    // Multiplying by the direction lets the same two checks serve rising and falling cases: the
    // signed error stays at or below zero and the signed progress at or above it.
    const float direction = c.target > c.start ? 1.0f : -1.0f;
    float value = c.start;
    float velocity = 0;
    float previous = value;
    // 900 frames are 30 s, fifteen times the longest smooth time in the table.
    for (int frame = 0; frame < 900; ++frame) {
      value = SmoothDamp(value, c.target, velocity, c.smooth_time, kFrame);
      ASSERT_LE((value - c.target) * direction, 0.0f) << "passed at frame " << frame;
      ASSERT_GE((value - previous) * direction, 0.0f) << "turned back at frame " << frame;
      previous = value;
    }
    EXPECT_NEAR(value, c.target, 1e-3f);
    EXPECT_NEAR(velocity, 0.0f, 1e-3f);
  }
}

TEST(SmoothDampTest, FirstStepFollowsTheCubicDecay) {
  // Worked in double from omega = 2 / 0.3 and decay = 1 / (1 + x + 0.48x^2 + 0.235x^3);
  // the true exponential would give 0.2132, so other constants show up here.
  float velocity = 0;
  // Here x = (2 / 0.3) / 30 = 0.2222 and decay is about 0.80096, so the new value is 10 - (10 +
  // 2.2222) * 0.80096, about 0.2105.
  EXPECT_NEAR(SmoothDamp(0, 10, velocity, 0.3f, kFrame), 0.2105124f, 1e-5f);
  EXPECT_NEAR(velocity, 11.86605f, 1e-3f);

  Vector3 velocity3(0);
  const Vector3 step = SmoothDamp(Vector3(0), Vector3(0, 0, 10), velocity3, 0.3f, kFrame);
  EXPECT_NEAR(step.z, 0.2105124f, 1e-5f);
  EXPECT_NEAR(velocity3.z, 11.86605f, 1e-3f);
}

TEST(SmoothDampTest, SettlesInAboutTheSmoothTime) {
  float value = 0;
  float velocity = 0;
  // 1 s is several smooth times: a critically damped spring is then within a few percent.
  for (int frame = 0; frame < 30; ++frame) value = SmoothDamp(value, 10, velocity, 0.25f, kFrame);
  // The lower bound catches a spring that is too slow, the upper one a spring that has already
  // arrived or passed.
  EXPECT_GT(value, 9.5f);
  EXPECT_LT(value, 10.0f);
}

TEST(SmoothDampTest, MaxSpeedLimitsTheApproach) {
  float value = 0;
  float velocity = 0;
  for (int frame = 0; frame < 30; ++frame) {
    value = SmoothDamp(value, 100, velocity, 0.3f, kFrame, 2.0f);
  }
  // One second at 2 units per second allows at most 2 of the 100 units; the lower bound shows that
  // the limit still lets the value move.
  EXPECT_GT(value, 1.0f);
  EXPECT_LE(value, 2.0f);
}

TEST(SmoothDampTest, AStepThatWouldPassStopsExactlyOnTheTarget) {
  // At this speed the plain spring step would land near 2.69, well past 1. The velocity must also
  // drop to zero, or the next call would start by moving away from the target.
  float velocity = 100;
  EXPECT_EQ(SmoothDamp(0, 1, velocity, 0.3f, kFrame), 1.0f);
  EXPECT_EQ(velocity, 0.0f);

  // The mirrored case: passing has to be judged along the direction of approach, not by the value
  // being above the target.
  velocity = -100;
  EXPECT_EQ(SmoothDamp(1, 0, velocity, 0.3f, kFrame), 0.0f);
  EXPECT_EQ(velocity, 0.0f);

  const Vector3 target(1, 1, 0);
  Vector3 velocity3(100, 100, 0);
  EXPECT_EQ(SmoothDamp(Vector3(0), target, velocity3, 0.3f, kFrame), target);
  EXPECT_EQ(velocity3, Vector3(0));
}

// With no time passed, a velocity worked out by dividing by the frame time would not be finite.
// The starts lie below, on and above the target; starting on it must not count as an arrival that
// clears the velocity.
TEST(SmoothDampTest, ZeroDeltaTimeChangesNothing) {
  for (float start : {0.0f, 5.0f, 10.0f}) {
    SCOPED_TRACE(start);
    float velocity = 3;
    EXPECT_EQ(SmoothDamp(start, 5, velocity, 0.3f, 0), start);
    EXPECT_EQ(velocity, 3.0f);
  }
}

TEST(SmoothDampTest, VectorSettlesWithoutPassing) {
  const Vector3 start(0, 2, -1);
  const Vector3 target(6, -2, 3);
  Vector3 position = start;
  Vector3 velocity(0);
  for (int frame = 0; frame < 900; ++frame) {
    position = SmoothDamp(position, target, velocity, 0.3f, kFrame);
    // The dot product turns negative once the position crosses the plane through the target at
    // right angles to the path, which is what passing means in three dimensions.
    ASSERT_GE(glm::dot(target - start, target - position), 0.0f) << "passed at frame " << frame;
  }
  EXPECT_LT(glm::length(target - position), 1e-3f);
  EXPECT_LT(glm::length(velocity), 1e-3f);

  // The velocity still holds the end of the first run, so both it and the position are reset
  // before the speed-limited run.
  velocity = Vector3(0);
  position = start;
  for (int frame = 0; frame < 30; ++frame) {
    position = SmoothDamp(position, target, velocity, 0.3f, kFrame, 2.0f);
  }
  EXPECT_LE(glm::length(position - start), 2.0f);
}

}  // namespace
}  // namespace fp
