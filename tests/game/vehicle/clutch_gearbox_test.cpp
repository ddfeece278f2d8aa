/*
 * Checks the way from engine to wheels: clutch, gear requests, timed and automatic gear changes,
 * wheel layouts and the differential. Formulas and request rules are tested on a bare Clutch or
 * Drivetrain. Everything that takes time runs in a DrivetrainVehicle, which gets its drivetrain
 * settings from a lambda and moves on when Step is called. Such tests mostly take one step first,
 * then write engine speed, clutch, wheel or body state by hand, and step again to see the
 * reaction, so that order matters. The last test feeds in broken gear tables and expects a log
 * line and a vehicle that still runs.
 */
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "game/vehicle/clutch.h"
#include "game/vehicle/drivetrain.h"

#include "drivetrain_test_vehicle.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace fp {
namespace {

using test::DrivetrainVehicle;

// Gear indices of the default table: reverse, neutral, then five forward gears.
constexpr int kReverse = 0, kNeutral = 1, kFirst = 2, kSecond = 3, kThird = 4;

// --------------------------------------------------------------- clutch ----

TEST(Clutch, PassesTheImpulseThatEvensOutBothSidesUpToItsCapacity) {
  // The clutch's capacity is an impulse per step, so it depends on this: 400 N m x 0.02 s = 8 N m
  // s.
  Time::fixedDeltaTime = 0.02f;
  struct Case {
    const char* what;
    // The drive side's inertia is divided by the ratio squared, 10/100 = 0.1. A speed difference
    // of 10 then needs 10 x 0.1 x 0.3/0.4 = 0.75 to even out. A ratio of 0 stands for neutral and
    // has to pass nothing.
    float position, engine_speed, drive_speed, ratio, wheel_impulse, torque_impulse, impulse;
  };
  // Engine inertia 0.3, drive side 10 kg m^2 seen through a ratio of 10 as 0.1;
  // capacity 400 N m gives 8 N m s per step fully engaged.
  const Case cases[] = {
      {"same speeds, nothing to pass", 1, 90, 90, 10, 0, 0, 0},
      {"speed difference shared by inertia", 1, 100, 90, 10, 0, 0, 10 * 0.1f * 0.3f / 0.4f},
      {"engine torque shared by inertia", 1, 90, 90, 10, 0, 2, 0.1f * 2 / 0.4f},
      {"a road load on the wheels", 1, 90, 90, 10, 10, 0, -(10.0f / 10) * 0.3f / 0.4f},
      {"more than the capacity slips", 1, 300, 0, 10, 0, 0, 8},
      {"and the other way", 1, 0, 300, 10, 0, 0, -8},
      {"half engaged, half the capacity", 0.5f, 300, 0, 10, 0, 0, 4},
      {"free", 0, 300, 0, 10, 0, 0, 0},
      {"neutral passes nothing", 1, 300, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Clutch clutch;
    clutch.maxTorque = 400;
    clutch.SetClutchPosition(c.position);
    const float j = clutch.GetDragImpulse(c.engine_speed, c.drive_speed, 0.3f, 10, c.ratio,
                                          c.wheel_impulse, c.torque_impulse);
    EXPECT_NEAR(j, c.impulse, 1e-5f) << c.what;
    // Recorded even when nothing passes, as in the free and neutral rows; the automatic gearbox
    // tests below rely on speedDiff.
    EXPECT_EQ(clutch.speedDiff, c.engine_speed - c.drive_speed) << c.what;
    // Follows the clutch position alone, so the neutral row still has a limit of 8 although its
    // impulse is 0.
    EXPECT_NEAR(clutch.impulseLimit, c.position * 8, 1e-5f) << c.what;
  }

  // Within capacity both sides leave the step at one speed.
  Clutch clutch;
  clutch.maxTorque = 400;
  clutch.SetClutchPosition(1);
  // The speed difference asks for 0.75 and the engine's own impulse for 0.1 x 1/0.4 = 0.25, so j
  // is 1, well inside the limit of 8.
  const float j = clutch.GetDragImpulse(100, 90, 0.3f, 10, 10, 0, 1);
  // The clutch takes j from the engine and hands j x 10 to the wheels, whose speed counts tenfold
  // back at the clutch. With j = 1 both sides end at 100.
  EXPECT_NEAR(100 + (1 - j) / 0.3f, 90 + j * 10 * 10 / 10, 1e-3f);
}

TEST(Clutch, CapacityIsOnePointSixTimesTheBestNetTorqueRoundedHalfToEven) {
  struct Case {
    float max_net_torque, power_multiplier, capacity;
  };
  const Case cases[] = {
      {250.3125f, 1, 400},  // 400.5 rounds down to the even 400
      {250.9375f, 1, 402},  // 401.5 rounds up to the even 402
      {250.3125f, 2, 800},  // then times powerMultiplier
      {100, 1, 160},
  };
  // Rounding comes before powerMultiplier: 400.5 becomes 400 and then 800, whereas multiplying
  // first would give 801.
  for (const Case& c : cases) {
    Drivetrain d;
    d.maxNetTorque = c.max_net_torque;
    d.powerMultiplier = c.power_multiplier;
    d.CalcClutchTorque();
    EXPECT_EQ(d.clutchMaxTorque, c.capacity) << c.max_net_torque << " x " << c.power_multiplier;
    EXPECT_EQ(d.clutch->maxTorque, c.capacity);
  }
}

// ------------------------------------------------------------- requests ----

TEST(GearRequests, AreIgnoredOutsideTheTableWhileAChangeRunsOrWithTheManualClutchIn) {
  // A request has to pass three tests: its index is in the table, no change is running, and a
  // manual clutch is fully free. A position of 0.01 is already too much, while the automatic
  // clutch accepts any position.
  struct Case {
    const char* what;
    bool auto_clutch;
    float clutch_position;
    int request;
    bool changing_before, accepted;
  };
  const Case cases[] = {
      {"automatic clutch, any position", true, 1, kSecond, false, true},
      {"manual clutch, pedal on the floor", false, 0, kSecond, false, true},
      {"manual clutch barely engaged", false, 0.01f, kSecond, false, false},
      {"manual clutch half engaged", false, 0.5f, kSecond, false, false},
      {"manual clutch engaged", false, 1, kSecond, false, false},
      {"below the table", true, 0, -1, false, false},
      {"past the table", true, 0, 7, false, false},
      {"a change is already running", true, 0, kSecond, true, false},
  };
  for (const Case& c : cases) {
    Drivetrain d;
    d.autoClutch = c.auto_clutch;
    d.clutch->SetClutchPosition(c.clutch_position);
    d.gear = kFirst;
    // Set by hand, since no vehicle and no step are involved here.
    d.neutral = kNeutral;
    d.first = kFirst;
    d.changingGear = c.changing_before;
    // A marker that equals none of the requests, not even -1, so nextGear matches the request only
    // if Shift took it.
    d.nextGear = -5;
    d.Shift(c.request);
    EXPECT_EQ(d.nextGear == c.request, c.accepted) << c.what;
  }
}

TEST(GearRequests, ThroughNeutralIntoFirstOrReverseAndWithAShifterAreImmediate) {
  struct Case {
    const char* what;
    int from, to;
    bool shifter, immediate;
  };
  const Case cases[] = {
      {"neutral to first", kNeutral, kFirst, false, true},
      {"neutral to reverse", kNeutral, kReverse, false, true},
      {"into neutral", kSecond, kNeutral, false, true},
      {"first to second", kFirst, kSecond, false, false},
      {"neutral to second", kNeutral, kSecond, false, false},
      {"reverse to first", kReverse, kFirst, false, false},
      {"H-pattern shifter", kFirst, kThird, true, true},
  };
  for (const Case& c : cases) {
    // The automatic gearbox is off, so that no shift but the requested one can change the gear.
    DrivetrainVehicle v([&](Drivetrain& d) {
      d.automatic = false;
      d.shifter = c.shifter;
      d.gear = c.from;
    });
    v.Step();
    v.dt->Shift(c.to);
    v.Step();
    EXPECT_EQ(v.dt->gear == c.to, c.immediate) << c.what;
    // After one step a request is either done or still running: an immediate one must not leave
    // changingGear set, or the next request would be ignored.
    EXPECT_EQ(v.dt->changingGear, !c.immediate) << c.what;
  }
}

// ------------------------------------------------------------ gear change ----

// A vehicle in first at idle, nothing engaged, with a manual gearbox.
class GearChange : public ::testing::Test {
 protected:
  // Also called by a test between its cases, to put the same vehicle back to 1000 rpm in first;
  // other settings stay as the test left them.
  void SetUp() override {
    v.Step();
    v.SetEngineSpeed(1000);
    v.dt->gear = kFirst;
  }
  // Game time from the request until `done` first holds, s; empty if it never does.
  template <typename Done>
  std::optional<float> TimeUntil(Done done, int max_steps = 60) {
    // The first step counts as 0.02 s here, whereas the timed shift test below counts it as time
    // 0. The default limit of 60 steps is 1.2 s, more than twice the shift time.
    for (int i = 0; i < max_steps; ++i) {
      v.Step();
      if (done()) return (i + 1) * 0.02f;
    }
    return std::nullopt;
  }
  DrivetrainVehicle v{[](Drivetrain& d) { d.automatic = false; }};
};

TEST_F(GearChange, TimedShiftFreesTheClutchPassesNeutralAtAThirdAndEndsAtShiftTime) {
  Drivetrain& d = *v.dt;
  d.Shift(kSecond);
  std::optional<float> neutral_at, second_at, end_at;
  for (int i = 1; i <= 40 && !end_at; ++i) {
    v.Step();
    if (d.changingGear) {
      EXPECT_EQ(d.clutch->GetClutchPosition(), 0) << "step " << i;
    }
    // The gear is sampled after each step and only its first appearance is kept; i - 1 makes the
    // first step time 0.
    if (!neutral_at && d.gear == kNeutral) neutral_at = (i - 1) * 0.02f;
    if (!second_at && d.gear == kSecond) second_at = (i - 1) * 0.02f;
    if (!d.changingGear) end_at = (i - 1) * 0.02f;
  }
  // The first step of the change is its time 0.
  ASSERT_TRUE(neutral_at && second_at && end_at);
  // With a shift time of 0.5 s, neutral is due at 0.165 s, second at 0.33 s and the end at 0.5 s.
  // A tolerance of one step is needed because 0.165 s lies between the steps at 0.16 and 0.18.
  EXPECT_NEAR(*neutral_at, 0.33f * 0.5f, 0.02f);
  EXPECT_NEAR(*second_at, 0.66f * 0.5f, 0.02f);
  EXPECT_NEAR(*end_at, 0.5f, 0.02f);
  EXPECT_TRUE(d.shiftTriggered);
}

TEST_F(GearChange, AutomaticGearboxHoldsATimedShiftWhileTheThrottleIsOpen) {
  struct Case {
    const char* what;
    bool automatic;
    float throttle_of_idle;  // throttle as a multiple of the idle throttle at idle
    bool waits;
  };
  const Case cases[] = {
      {"automatic, throttle open", true, 6, true},
      {"automatic, throttle at idle", true, 1, false},
      {"manual gearbox, throttle open", false, 6, false},
  };
  for (const Case& c : cases) {
    // Back to first at 1000 rpm, because the case before may have got part of the way through its
    // change.
    SetUp();
    Drivetrain& d = *v.dt;
    d.automatic = c.automatic;
    d.throttle = c.throttle_of_idle * d.idlethrottleMinRPMDown;
    d.Shift(kSecond);
    v.Steps(5);
    // A held change is accepted but its timer does not start, so after five steps it still reads
    // 0.
    EXPECT_EQ(d.shiftTimer == 0, c.waits) << c.what;
    // Drops the open change; while it is set, the next case's Shift would be ignored.
    d.changingGear = false;
  }
}

TEST_F(GearChange, WithAManualClutchTheChangeEndsEvenWhenThePedalComesUpAtSpeed) {
  Drivetrain& d = *v.dt;
  d.autoClutch = false;
  d.Shift(kSecond);
  ASSERT_TRUE(d.changingGear);
  // Input and position run in opposite senses: an input of 0 is the pedal up, a clutch position of
  // 0 is the clutch free.
  v.input->clutchInput = 0;  // pedal up again, engine revving free
  d.throttle = 1;
  EXPECT_TRUE(TimeUntil([&] { return !d.changingGear; }).has_value());
  // Shows that the change ended with the engine at or above engageRPM, which is the situation this
  // test is about.
  EXPECT_GE(d.rpm, d.engageRPM);
  EXPECT_EQ(d.gear, kSecond);
  // A manual request is taken only with the clutch fully free, so the pedal goes down again first.
  d.clutch->SetClutchPosition(0);
  d.Shift(kThird);
  EXPECT_TRUE(d.changingGear) << "the next request is taken";
}

TEST_F(GearChange, WithTheAutomaticClutchARevvingEngineKeepsTheChangeOpenUntilEngaged) {
  Drivetrain& d = *v.dt;
  for (int w : {DrivetrainVehicle::kRearLeft, DrivetrainVehicle::kRearRight})
    v.wheel(w).rotationalInertia = 2;
  d.throttle = 1;
  d.Shift(kSecond);
  const std::optional<float> end = TimeUntil([&] { return !d.changingGear; });
  ASSERT_TRUE(end.has_value());
  // TimeUntil counts the first step as 0.02 s, so a change that ends exactly at shiftTime would
  // read 0.52 s. Anything longer was spent waiting for the clutch to engage.
  EXPECT_GT(*end, 0.5f + 0.02f) << "open past shiftTime";
  EXPECT_EQ(d.clutch->GetClutchPosition(), 1);
  EXPECT_FALSE(d.engaging);
}

// ----------------------------------------------------- automatic gearbox ----

TEST(AutomaticGearbox, ShiftsUpOnlyWithGripAClutchThatHoldsAndAWheelOnTheGround) {
  // Each row after the first alters one condition. Slip is compared with the ideal 0.1, and
  // speed_diff by sign: 50 blocks the shift because the engine runs ahead, while -80 does not.
  struct Case {
    const char* what;
    float slip, speed_diff;
    bool on_ground, engaging, shifts, pause_restarts;
  };
  const Case cases[] = {
      {"gripping, clutch holding", 0.05f, 10, true, false, true, true},
      {"slip above the ideal slip", 0.15f, 10, true, false, false, false},
      {"clutch slipping by 50 rad/s", 0.05f, 50, true, false, false, false},
      {"the drive side running ahead", 0.05f, -80, true, false, true, true},
      {"no powered wheel on the ground: blocked, and the pause restarts", 0.05f, 10, false, false,
       false, true},
      {"automatic clutch still engaging", 0.05f, 10, true, true, false, false},
  };
  for (const Case& c : cases) {
    DrivetrainVehicle v([](Drivetrain& d) { d.gear = kFirst; });
    v.Step();
    for (int w : {DrivetrainVehicle::kRearLeft, DrivetrainVehicle::kRearRight})
      v.wheel(w).onGroundDown = c.on_ground;
    Drivetrain& d = *v.dt;
    // Written after the first step and directly before the one that is judged, with the clutch
    // fully engaged so that its position cannot be what blocks the shift.
    d.clutch->SetClutchPosition(1);
    d.clutch->speedDiff = c.speed_diff;
    d.slipRatio = c.slip;
    d.idealSlipRatio = 0.1f;
    d.engaging = c.engaging;
    v.SetEngineSpeed(5200);
    v.Step();
    EXPECT_EQ(d.changingGear && d.nextGear == kSecond, c.shifts) << c.what;
    // CanShiftAgain turns false when the pause between shifts restarts. Wheels in the air restart
    // it without a shift; slip, a slipping clutch and an engaging one leave it alone.
    EXPECT_EQ(d.CanShiftAgain, !c.pause_restarts) << c.what;
  }
}

TEST(AutomaticGearbox, ShiftsDownAGearOrStraightIntoFirstWhenNearlyStopped) {
  struct Case {
    float speed;  // m/s
    int to;
  };
  // Both cases start in third at 1800 rpm, low enough to shift down. Road speed alone decides the
  // target: at 2 m/s second is skipped, at 10 m/s it is taken.
  for (const Case& c : {Case{2, kFirst}, Case{10, kSecond}}) {
    DrivetrainVehicle v([](Drivetrain& d) { d.gear = kThird; });
    v.Step();
    for (int w : {DrivetrainVehicle::kRearLeft, DrivetrainVehicle::kRearRight})
      v.wheel(w).onGroundDown = true;
    v.dt->clutch->SetClutchPosition(1);
    v.dt->clutch->speedDiff = 0;
    v.body->SetVelocity({0, 0, c.speed});
    v.SetEngineSpeed(1800);
    v.Step();
    EXPECT_TRUE(v.dt->changingGear) << c.speed << " m/s";
    EXPECT_EQ(v.dt->nextGear, c.to) << c.speed << " m/s";
  }
}

// ---------------------------------------------------------------- drive ----

TEST(Transmission, LayoutsPowerTheirWheelsAndShareTheDrive) {
  using V = DrivetrainVehicle;
  struct Case {
    const char* what;
    Transmissions layout;
    // Axle marks matter for XWD only. The RWD and FWD rows mark the opposite axle on purpose, to
    // show that it is ignored.
    bool front_marked, rear_marked;
    std::vector<int> powered;
  };
  const Case cases[] = {
      {"rear", Transmissions::RWD, true, false, {V::kRearLeft, V::kRearRight}},
      {"front", Transmissions::FWD, false, true, {V::kFrontLeft, V::kFrontRight}},
      {"all",
       Transmissions::AWD,
       false,
       false,
       {V::kFrontLeft, V::kFrontRight, V::kRearLeft, V::kRearRight}},
      {"marked axles, front first",
       Transmissions::XWD,
       true,
       true,
       {V::kFrontLeft, V::kFrontRight, V::kRearLeft, V::kRearRight}},
      {"marked front axle", Transmissions::XWD, true, false, {V::kFrontLeft, V::kFrontRight}},
      {"no marked axle: nothing driven", Transmissions::XWD, false, false, {}},
  };
  for (const Case& c : cases) {
    V v;
    v.Step();
    for (int w = 0; w < 4; ++w) {
      // All wheels start out as powered and with leftovers of 5, so SetTransmission has to clear
      // them on every wheel, including those that lose their drive.
      v.wheel(w).isPowered = true;
      v.wheel(w).lockingTorqueImpulse = 5;
      v.wheel(w).drivetrainInertia = 5;
    }
    v.axles->frontAxle.powered = c.front_marked;
    v.axles->rearAxle.powered = c.rear_marked;
    v.dt->SetTransmission(c.layout);
    std::vector<Wheel*> expected;
    for (int w : c.powered) expected.push_back(&v.wheel(w));
    // Compares the order too: front wheels come before rear, left before right.
    EXPECT_EQ(v.dt->poweredWheels, expected) << c.what;
    for (int w = 0; w < 4; ++w) {
      const bool powered = std::find(c.powered.begin(), c.powered.end(), w) != c.powered.end();
      EXPECT_EQ(v.wheel(w).isPowered, powered) << c.what << ", wheel " << w;
      EXPECT_EQ(v.wheel(w).lockingTorqueImpulse, 0) << c.what;
      EXPECT_EQ(v.wheel(w).drivetrainInertia, 0) << c.what;
    }
    // One over the number of driven wheels, 0.5 or 0.25, and 0 instead of a division by zero when
    // nothing is driven.
    EXPECT_EQ(v.dt->drivetrainFraction, c.powered.empty() ? 0 : 1.0f / c.powered.size()) << c.what;
    v.Steps(3);  // and the vehicle runs with that layout
    EXPECT_TRUE(std::isfinite(v.dt->differentialSpeed)) << c.what;
  }
}

TEST(Differential, PullsThePoweredWheelsTowardsTheirMeanSpeed) {
  struct Case {
    float coefficient, step, impulse;
  };
  // Wheels at 10 and 14 rad/s, mean 12: (12 - 10) x 80 x 0.02 = 3.2.
  const Case cases[] = {{80, 0.02f, 3.2f}, {80, 0.01f, 1.6f}, {0, 0.02f, 0}};
  for (const Case& c : cases) {
    // The gear is left at its default, neutral, so the locking impulse is the only thing acting
    // between the wheels.
    DrivetrainVehicle v([&](Drivetrain& d) { d.differentialLockCoefficient = c.coefficient; });
    v.Step();
    Wheel& left = v.wheel(DrivetrainVehicle::kRearLeft);
    Wheel& right = v.wheel(DrivetrainVehicle::kRearRight);
    left.angularVelocity = 10;
    right.angularVelocity = 14;
    left.wheelTireVelo = 4;
    right.wheelTireVelo = 6;
    v.Step(c.step);
    // Coefficient times distance from the mean times step, equal and opposite on the two wheels,
    // so it adds no net drive. A coefficient of 0 leaves the differential open.
    EXPECT_NEAR(left.lockingTorqueImpulse, c.impulse, 1e-5f);
    EXPECT_NEAR(right.lockingTorqueImpulse, -c.impulse, 1e-5f);
    // In neutral the drive side follows the wheels and changes neither of them.
    EXPECT_FLOAT_EQ(v.dt->differentialSpeed, 12);
    EXPECT_FLOAT_EQ(left.angularVelocity, 10);
    EXPECT_FLOAT_EQ(right.angularVelocity, 14);
    EXPECT_FLOAT_EQ(v.dt->wheelTireVelo, 5);
    EXPECT_EQ(left.drivetrainInertia, 0) << "a free clutch passes no shaft inertia";
  }
}

TEST(Differential, EngagedInFirstEachWheelFeelsItsShareOfTheShafts) {
  DrivetrainVehicle v([](Drivetrain& d) {
    d.gear = kFirst;
    d.automatic = false;
    d.autoClutch = false;
  });
  v.Step();
  v.dt->clutch->SetClutchPosition(1);
  v.Step();
  // Gear ratio times final drive, about 16.2. Squared it is 262.4; half of that for each of two
  // driven wheels, times the inertia of 0.02, gives 2.62.
  const float ratio = 2.66f * 6.09f;
  EXPECT_NEAR(v.wheel(DrivetrainVehicle::kRearLeft).drivetrainInertia, ratio * ratio * 0.5f * 0.02f,
              1e-4f);
  EXPECT_EQ(v.wheel(DrivetrainVehicle::kFrontLeft).drivetrainInertia, 0) << "not driven";
}

TEST(Differential, AFreeEngineRocksTheBodyWithAtMost2000Nm) {
  struct Case {
    float power_multiplier;
    bool capped;
  };
  for (const Case& c : {Case{1, false}, Case{20, true}}) {
    DrivetrainVehicle v([&](Drivetrain& d) { d.powerMultiplier = c.power_multiplier; });
    v.Step();
    // Free to turn, without drag or spin and with an inertia of 100, the body shows one step's
    // torque directly: 2000/100 x 0.02 = 0.4 rad/s at the cap.
    v.body->SetFreezeRotation(false);
    v.body->SetInertiaTensor({100, 100, 100});
    v.body->angularDrag = 0;
    v.body->SetAngularVelocity({0, 0, 0});
    v.dt->throttle = 1;
    v.Step();
    const float torque = c.capped ? 2000 : v.dt->netTorque;
    // The uncapped case proves something only if the engine's torque really lies below the limit.
    if (!c.capped) {
      ASSERT_LT(torque, 2000);
    }
    // About the crankshaft (+z), against the engine's torque.
    EXPECT_NEAR(v.body->angularVelocity().z, -torque / 100 * 0.02f, torque / 100 * 0.02f * 0.02f)
        << "powerMultiplier " << c.power_multiplier;
  }
}

// A vehicle pulling away in first with the automatic clutch, its rear wheels
// free in the air, stays finite at every step length the game uses.
TEST(Drive, StaysFiniteAndWithinItsLimitsAtEveryStepLength) {
  for (float step : {0.01f, 0.02f, 0.03f}) {
    DrivetrainVehicle v([](Drivetrain& d) {
      d.gear = kFirst;
      d.automatic = false;
    });
    for (int w : {DrivetrainVehicle::kRearLeft, DrivetrainVehicle::kRearRight})
      v.wheel(w).rotationalInertia = 3;
    v.Step(step);
    v.dt->throttle = 1;
    float top_position = 0;
    // Covers 5 s at each length: 500 steps at 0.01 s, 166 at 0.03 s.
    for (int i = 0; i < static_cast<int>(5 / step); ++i) {
      v.Step(step);
      const Drivetrain& d = *v.dt;
      ASSERT_TRUE(std::isfinite(d.engineAngularVelo) && std::isfinite(d.differentialSpeed))
          << step << " s, step " << i;
      // The limit is the clutch's torque over one step; the factor 1.0001 leaves room for float
      // rounding.
      ASSERT_LE(std::fabs(d.clutchDragImpulse), d.clutch->maxTorque * step * 1.0001f);
      ASSERT_LT(d.rpm, 9000);
      ASSERT_GE(d.engine_temp, 0);
      ASSERT_LE(d.engine_temp, 10);
      // Keeps the highest position, since engaging fully at some point is what counts, not where
      // the clutch stands at the end.
      top_position = std::max(top_position, d.clutch->GetClutchPosition());
    }
    EXPECT_EQ(top_position, 1) << step << " s: the automatic clutch engaged";
    EXPECT_GT(v.wheel(DrivetrainVehicle::kRearLeft).angularVelocity, 10) << step << " s";
  }
}

// --------------------------------------------------------- bad descriptions ----

TEST(GearboxDescription, AMissingNeutralOrABadGearIsReportedByNameAndTheVehicleRuns) {
  struct Case {
    // A table without a 0 has no neutral, and an empty one has no gears at all. The last table is
    // sound, but its starting gear 9 lies outside it.
    std::vector<float> ratios;
    int gear;
    const char* line;
  };
  const Case cases[] = {
      {{3, 2, 1},
       0,
       "Neutral gear (a gear with value 0) is missing in gearRatios array. Neutral gear is "
       "mandatory (Odd Truck)"},
      {{}, 1, "Neutral gear (a gear with value 0) is missing"},
      {{-2, 0, 2}, 9, "Drivetrain of Odd Truck: gear 9 is not in gearRatios"},
  };
  for (const Case& c : cases) {
    // Made before the vehicle, so that messages from its construction are caught as well.
    LogCapture log;
    DrivetrainVehicle v(
        [&](Drivetrain& d) {
          d.gearRatios = c.ratios;
          d.gear = c.gear;
        },
        "Odd Truck");
    v.dt->throttle = 1;
    v.Steps(20);
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
    EXPECT_TRUE(std::isfinite(v.dt->engineAngularVelo));
    // Nothing is checked after this. Index 0 does not exist in the empty table, and getting
    // through another 30 steps is the whole test.
    v.dt->Shift(0);
    v.Steps(30);
  }
}

}  // namespace
}  // namespace fp
