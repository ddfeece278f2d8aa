/*
 * Checks the engine side of the drivetrain: torque and friction curves, heat and boost, start-up,
 * and the behaviour of a running engine from step to step. The curve tests call the calculations
 * directly on a bare Drivetrain, while the heat, boost-target and governor formulas are also
 * tested as free functions with plain numbers. The remaining tests put the drivetrain in a small
 * scene. There the configure callback sets values before start-up, the first step runs start-up,
 * and only then does a test force an engine speed, pedal or boost and step again to read the
 * result. Forcing a state before that first step would not work for the engine speed, because
 * start-up sets its own.
 */
#include "game/vehicle/drivetrain.h"

#include "engine/core/log.h"
#include "engine/core/transform.h"

#include "drivetrain_test_vehicle.h"
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace fp {
namespace {

using test::DrivetrainVehicle;

// Torque of the default engine at its peak-power point: 210 CV at 5000 rpm.
const float kPowerPointTorque =
    210 * Drivetrain::CV2KW * 1000 / (5000 * Drivetrain::RPM2angularVelo);

// A bare Drivetrain has no scene to run its start-up, so CalcValues is called by hand here. The
// second argument is false for the built-in curve; the scan test that supplies a torque table
// passes true.
std::unique_ptr<Drivetrain> DefaultEngine() {
  auto d = std::make_unique<Drivetrain>();
  d->CalcValues(1, false);
  return d;
}

// ------------------------------------------------------------- curves ----

TEST(DrivetrainCurves, BuiltInTorqueRisesToItsPeakThenFallsThroughThePowerPoint) {
  const auto engine = DefaultEngine();
  const Drivetrain& d = *engine;
  struct Case {
    float rpm, factor, torque;
  };
  const Case cases[] = {
      {0, 1, 0},                     // a stopped engine
      {-100, 1, 0},                  // never negative
      {1250, 1, 360 * 0.75f},        // 360 x (1 - (0.5 - 1)^2)
      {2500, 1, 360},                // the peak
      {2500, 2, 720},                // times the factor
      {5000, 1, kPowerPointTorque},  // through the torque of peak power
      {9000, 1, 0},                  // the parabola is below 0 there
  };
  for (const Case& c : cases)
    EXPECT_NEAR(d.CalcEngineTorque(c.factor, c.rpm), c.torque, 0.01f) << c.rpm << " rpm";
  // Power and torque must agree at 5000 rpm: 295.11 N m at 523.6 rad/s is 154.5 kW, which is 210
  // CV again.
  EXPECT_NEAR(d.CalcEnginePower(5000, false, 1), 210, 0.05f) << "gross power at maxPowerRPM";
}

TEST(DrivetrainCurves, TableTorqueInterpolatesInsideAndGivesNothingOutside) {
  Drivetrain d;
  d.engineTorqueFromFile = true;
  d.torqueRPMValues = {{1000, 100}, {2000, 300}, {3000, 200}};
  d.torqueRPMValuesLen = 3;
  struct Case {
    float rpm;
    int right_point;
    float torque;
  };
  // The right point is the index of the first row whose speed lies strictly above the one asked
  // for, so 0 and the row count both mean outside the table. At 1500 rpm the result is halfway
  // from 100 to 300, and at 2999 rpm it is 300 - 0.999 x 100 = 200.1. At exactly 3000 rpm no row
  // is higher, so the torque is 0 although the last row holds 200.
  const Case cases[] = {
      {500, 0, 0},                                                      // before the first row
      {1000, 1, 100},                                                   // on the first row
      {1500, 1, 200}, {2500, 2, 250}, {2999, 2, 200.1f}, {3000, 3, 0},  // no row above: outside
      {3500, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(d.FindRightPoint(c.rpm), c.right_point) << c.rpm << " rpm";
    EXPECT_NEAR(d.CalcEngineTorque(1, c.rpm), c.torque, 0.01f) << c.rpm << " rpm";
  }
  // With two rows in use, 2500 rpm lies beyond the last one at 2000, so the result drops from 250
  // to 0 while the third row is still in the vector.
  d.torqueRPMValuesLen = 2;  // rows beyond the count are not in use
  EXPECT_EQ(d.CalcEngineTorque(1, 2500), 0);
  d.torqueRPMValues.clear();
  d.torqueRPMValuesLen = 0;
  EXPECT_EQ(d.FindRightPoint(1500), 0);
  EXPECT_EQ(d.CalcEngineTorque(1, 1500), 0);
}

TEST(DrivetrainCurves, FrictionIsATenthAboveIdleAndGrowsTowardsAStop) {
  const auto engine = DefaultEngine();
  const Drivetrain& d = *engine;
  const float base = kPowerPointTorque * 0.25f;  // maxPowerEngineTorque x engineFrictionFactor
  struct Case {
    float rpm, share;
  };
  // The share is f + (1 - f) x rpm / 6000, where f falls in a straight line from 1 at standstill
  // to 0.1 at the idle speed of 1000 and stays there. At 500 rpm f is 0.55 and the share 0.5875,
  // about 43.3 N m of the base 73.8; at idle the share is 0.25, or 18.44 N m.
  const Case cases[] = {
      {0, 1},                             // f = 1
      {500, 0.55f + 0.45f * 500 / 6000},  // f = 1 - 0.9 x 0.5
      {1000, 0.1f + 0.9f / 6},
      {6000, 1},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(d.CalcEngineFrictionTorque(1, c.rpm), base * c.share, 0.01f) << c.rpm << " rpm";
}

TEST(DrivetrainCurves, ScansKeepTheLastSpeedAtWhichTheCurveStillRose) {
  Drivetrain d;
  d.engineTorqueFromFile = true;
  d.engineFrictionFactor = 0;  // net equals gross
  // Two separate rises: to 300 at 2000 rpm and, after a dip, from 200 to 250 at 4000 rpm. The scan
  // follows the latest rise, so the second, lower peak replaces the first.
  d.torqueRPMValues = {{1000, 100}, {2000, 300}, {3000, 200}, {4000, 250}, {5000, 240}};
  d.torqueRPMValuesLen = 5;
  d.minRPM = 1000;
  d.maxRPM = 5000;
  d.CalcValues(1, true);
  EXPECT_NEAR(d.maxNetTorque, 250, 0.01f) << "not the higher peak at 2000 rpm";
  EXPECT_EQ(d.maxNetTorqueRPM, 4000);
  EXPECT_NEAR(d.maxTorque, 250, 0.01f) << "the table sets the peak torque";
  EXPECT_EQ(d.maxTorqueRPM, 4000);
}

TEST(DrivetrainCurves, IdleThrottleIsTheLeastThatCoversFrictionAtIdle) {
  struct Case {
    const char* what;
    float friction_factor, power_multiplier, idle_throttle;
  };
  // Default engine at idle: torque 230.4 N m, friction 295.11 x 0.25 x 0.25 = 18.44 N m.
  const Case cases[] = {
      {"default engine", 0.25f, 1, 0.0801f},
      {"the multiplier scales both sides", 0.25f, 2, 0.0801f},
      {"no friction", 0, 1, 0},
      {"friction above full torque", 4, 1, 1},
  };
  // The idle throttle is friction divided by full torque at idle: 18.44 / 230.4 = 0.0801. Doubling
  // the multiplier doubles both and leaves the ratio alone. With a friction factor of 4 the ratio
  // would be 295.11 / 230.4 = 1.28, so it is limited to 1.
  for (const Case& c : cases) {
    Drivetrain d;
    d.engineFrictionFactor = c.friction_factor;
    d.powerMultiplier = c.power_multiplier;
    d.CalcValues(1, false);
    d.CalcIdleThrottle();
    EXPECT_NEAR(d.idlethrottle, c.idle_throttle, 1e-5f) << c.what;
    EXPECT_EQ(d.idlethrottleMinRPMDown, d.idlethrottle) << c.what;
  }
  const auto engine = DefaultEngine();
  engine->CalcIdleThrottle();
  // What is left at idle on full throttle, 230.4 - 18.44 = 211.96 N m. The starter uses this same
  // value as its torque.
  EXPECT_NEAR(engine->idleNetTorque, 230.4f - kPowerPointTorque / 16, 0.01f);
}

// --------------------------------------------------------- heat, boost ----

TEST(EngineHeat, RisesAboveHalfSpeedFallsBelowAndStopsAtSevenWithThePedalDown) {
  struct Case {
    const char* what;
    float temp, multiplier, rpm, clutch, next;
  };
  const float dt = 0.02f;
  const Case cases[] = {
      {"at half speed it cools", 5, 1, 3000, 0, 5 - dt},
      {"never below 0 when cooling", 0.01f, 1, 1000, 0, 0},
      {"above half speed it heats", 5, 1, 4000, 0, 5 + 2.25f * dt},
      {"diesel rate", 5, 1.75f, 4000, 0, 5 + 2.25f * 1.75f * dt},
      {"at most 10", 9.99f, 1, 4000, 0, 10},
      {"pedal on the floor: capped at 7, then falls", 7, 1, 4000, 1, 7 - dt},
      {"pedal at 0.99 counts as the floor", 8, 1, 4000, 0.99f, 7 - 0.99f * dt},
      {"pedal at 0.98 is raised", 8, 1, 4000, 0.98f, 8 + 2.25f * dt},
  };
  // With the pedal at 0.99 or more, the cap at 7 is applied first and the cooling, pedal x dt, is
  // taken off afterwards. From 8 the heat goes to 8.045, is cut to 7 and ends at 7 - 0.0198 =
  // 6.9802, so a held pedal leaves the heat just under 7.
  for (const Case& c : cases)
    EXPECT_NEAR(NextEngineTemp(c.temp, c.multiplier, c.rpm, 6000, c.clutch, dt), c.next, 1e-5f)
        << c.what;
}

TEST(TurboBoost, TargetIsNothingUpToHeatSevenAndGrowsWithHeatAndBoost) {
  struct Case {
    float temp, psi, target;
  };
  const Case cases[] = {
      {6, 0, 0},                                            // clamped from below
      {7, 0, 0},    {8, 0, 18}, {10, 0, 54}, {10, 30, 57},  // boost already built raises the target
      {10, 60, 60},                                         // and it stops at max_psi
  };
  // With max_psi 60 and no boost, a unit of heat above 7 is worth 18 psi, so heat 8 gives 18 and
  // heat 10 gives 54. At heat 10, 30 psi already built add another 3, for 57.
  for (const Case& c : cases)
    EXPECT_NEAR(TurboTarget(60, c.temp, c.psi), c.target, 1e-4f)
        << "heat " << c.temp << ", " << c.psi << " psi";
}

// A turbo vehicle of max_psi 60 that has just started.
class TurboVehicle : public ::testing::Test {
 protected:
  void SetUp() override {
    v = std::make_unique<DrivetrainVehicle>([](Drivetrain& d) {
      d.has_turbo = true;
      d.max_psi = 60;
      d.turbo_power_percentage = 30;
      d.turbo_torque_percentage = 20;
    });
    // Runs start-up, which splits the engine into a base and a turbo part and sets its speed. The
    // tests force their own state after this step so that start-up cannot overwrite it.
    v->Step();
  }
  // Hot, revving and with the pedal partly raised, at `psi` of boost.
  void Revving(float psi, float clutch_input) {
    v->dt->engine_temp = 10;
    v->dt->turbo_psi = psi;
    v->dt->throttle = 1;
    v->input->clutchInput = clutch_input;
    // 4500 rpm is above half of maxRPM, so the heat set above stays at its limit of 10 during the
    // next step instead of cooling.
    v->SetEngineSpeed(4500);
  }
  std::unique_ptr<DrivetrainVehicle> v;
};

TEST_F(TurboVehicle, HotEngineWithThePedalPartlyUpAddsPointEightOnePsiInTheFirstStep) {
  Revving(0, 0.6f);
  v->Step();
  // From no boost the target at heat 10 is 54 psi, and 1.5 % of that is 0.81.
  EXPECT_NEAR(v->dt->turbo_psi, 0.81f, 1e-4f);
}

TEST_F(TurboVehicle, LettingTheClutchOutBeforeAQuarterOfFullBoostHalvesIt) {
  struct Case {
    const char* what;
    float psi, clutch, after;
  };
  // At heat 10 the target is 60 - 6 x (1 - psi / 60); boost moves 1.5 % of the way to it.
  const Case cases[] = {
      {"pedal below 0.5, under 15 psi: halved", 10, 0.4f, (10 + 45 * 0.015f) / 2},
      {"pedal at 0.6 keeps it", 10, 0.6f, 10 + 45 * 0.015f},
      {"above a quarter of full boost it holds", 16, 0.4f, 16 + 39.6f * 0.015f},
  };
  // The halving comes after the step's build-up. From 10 psi the target is 55, so boost rises by
  // 0.675 and 10.675 is halved to 5.34. Revving sets heat, boost and speed afresh, so no case
  // depends on the one before.
  for (const Case& c : cases) {
    Revving(c.psi, c.clutch);
    v->Step();
    EXPECT_NEAR(v->dt->turbo_psi, c.after, 1e-3f) << c.what;
  }
  Revving(10, 0.3f);
  // Adding about 0.8 psi and then halving, step after step, settles where both cancel, near 0.8
  // psi, which is why the limit below is 1.
  v->Steps(20);
  EXPECT_LT(v->dt->turbo_psi, 1) << "the boost cannot build while the clutch is out";
}

TEST_F(TurboVehicle, PowerAndTorqueFollowBoostFromSeventyPercentToFull) {
  Drivetrain& d = *v->dt;
  // Start-up sets the turbo's part aside: 30 % of 210 CV is 63 and leaves 147, and 20 % of 360 N m
  // is 72 and leaves 288.
  EXPECT_NEAR(d.original_max_power, 210, 1e-3f);
  EXPECT_NEAR(d.new_max_power, 147, 1e-3f);
  EXPECT_NEAR(d.turbo_power, 63, 1e-3f);
  EXPECT_NEAR(d.new_max_torque, 288, 1e-3f);
  EXPECT_NEAR(d.turbo_torque, 72, 1e-3f);

  Revving(60, 0.6f);
  v->Step();
  EXPECT_NEAR(d.maxPower, 210, 1e-3f) << "full boost gives back the whole engine";
  EXPECT_NEAR(d.maxTorque, 360, 1e-3f);

  Revving(30, 0.6f);
  v->Step();
  // Boost is read after the step because power follows the value the step has just moved. From 30
  // psi it goes to 30.405, so b is 0.50675 and the power 147 + 31.9 = 178.9 CV.
  const float b = d.turbo_psi / 60;
  EXPECT_NEAR(b, (30 + 27 * 0.015f) / 60, 1e-4f);
  EXPECT_NEAR(d.maxPower, 147 + b * 63, 1e-3f);
  EXPECT_NEAR(d.maxTorque, 288 + b * 72, 1e-3f);
}

TEST(TurboStartUp, FrictionIdleThrottleAndClutchAreThoseOfTheWholeEngine) {
  // One app at a time: a new app ends the scene of the last.
  float capacity, idle_throttle, friction_base;
  {
    DrivetrainVehicle plain;
    plain.Step();
    // Copied out because the plain vehicle is destroyed at the end of this block, before the turbo
    // one is built.
    capacity = plain.dt->clutchMaxTorque;
    idle_throttle = plain.dt->idlethrottleMinRPMDown;
    friction_base = plain.dt->maxPowerEngineTorque;
  }
  DrivetrainVehicle turbo([](Drivetrain& d) {
    d.has_turbo = true;
    d.max_psi = 60;
    d.turbo_power_percentage = 30;
    d.turbo_torque_percentage = 20;
  });
  turbo.Step();
  // The comparisons are exact: these values must come from the full 210 CV and 360 N m, not from
  // the 147 and 288 a turbo engine has without boost.
  EXPECT_EQ(turbo.dt->clutchMaxTorque, capacity);
  EXPECT_EQ(turbo.dt->idlethrottleMinRPMDown, idle_throttle);
  EXPECT_EQ(turbo.dt->maxPowerEngineTorque, friction_base);
}

TEST_F(TurboVehicle, IdlingWithoutBoostHoldsTheBrakesAndRunsWithoutBoost) {
  v->dt->throttle = 0;
  v->Steps(30);  // from 1.5 x idle down to idle
  ASSERT_NEAR(v->dt->rpm, 1000, 1);
  // The brake is released and some boost put in by hand, so the step itself must apply the brake
  // and ignore the boost. If the 4 psi counted, the power would be 151.2 CV instead of 147.
  v->input->brakeInput = 0;
  v->dt->turbo_psi = 4;
  v->Step();
  EXPECT_EQ(v->input->brakeInput, 1);
  EXPECT_EQ(v->dt->maxPower, v->dt->new_max_power);
  EXPECT_EQ(v->dt->maxTorque, v->dt->new_max_torque);
}

TEST_F(TurboVehicle, PedalOnTheFloorKeepsHeatAtSevenSoNoBoostBuildsUntilItIsRaised) {
  v->dt->throttle = 1;  // revving in neutral
  v->input->clutchInput = 1;
  v->Steps(400);  // heat nets 2.25 - 1 per second with the pedal down: 7 after 5.6 s
  EXPECT_GT(v->dt->rpm, 3000);
  EXPECT_LE(v->dt->engine_temp, 7);
  // The heat keeps being cut to 7 and cooled by 0.02 in the same step, so it ends near 6.98 and
  // not at 7.
  EXPECT_GT(v->dt->engine_temp, 6.9f);
  EXPECT_EQ(v->dt->turbo_psi, 0);

  // 0.9 is below the 0.99 that counts as the floor, so heat may pass 7, and above the 0.5 under
  // which low boost is halved.
  v->input->clutchInput = 0.9f;
  v->Steps(100);  // from 7 to 10 at 2.25 per second takes 1.33 s
  EXPECT_EQ(v->dt->engine_temp, 10);
  EXPECT_GT(v->dt->turbo_psi, 5);
}

TEST(Supercharger, BoostFollowsEngineSpeedUnclampedAndLeavesPowerAlone) {
  DrivetrainVehicle v([](Drivetrain& d) {
    d.has_supercharger = true;
    d.max_psi = 30;
    d.canStall = true;
  });
  v.Step();
  struct Case {
    float rpm, psi;
  };
  // Boost is max_psi times the position between idle and maxRPM: 30 x (3500 - 1000) / 5000 = 15.
  // Below idle it goes negative, -3 at 500 rpm. The vehicle is allowed to stall so that this last
  // speed is not raised to idle.
  const Case cases[] = {{1000, 0}, {3500, 15}, {6000, 30}, {500, -3}};
  for (const Case& c : cases) {
    v.SetEngineSpeed(c.rpm);
    v.Step();
    EXPECT_NEAR(v.dt->turbo_psi, c.psi, 1e-3f) << c.rpm << " rpm";
    EXPECT_EQ(v.dt->maxPower, 210);
    EXPECT_EQ(v.dt->maxTorque, 360);
  }
}

TEST(EngineStartUp, HeatRateIsSetByTheVehicleKind) {
  struct Case {
    bool diesel, alcohol;
    float configured, rate;
  };
  const Case cases[] = {
      {true, false, 3, 1.75f},    {false, true, 0.2f, 1.5f}, {true, true, 1, 1.75f},  // diesel wins
      {false, false, 0.5f, 1},                                                        // at least 1
      {false, false, 2.5f, 2.5f},
  };
  // The rate is fixed at start-up, so each case needs a new vehicle. The configured 3 and 0.2 show
  // that a diesel or alcohol vehicle ignores its own value, whether higher or lower.
  for (const Case& c : cases) {
    DrivetrainVehicle v([&](Drivetrain& d) {
      d.is_diesel_truck = c.diesel;
      d.is_alchohol_tractor = c.alcohol;
      d.engine_temp_multiplier = c.configured;
    });
    v.Step();
    EXPECT_EQ(v.dt->engine_temp_multiplier, c.rate)
        << "diesel " << c.diesel << ", alcohol " << c.alcohol << ", " << c.configured;
  }
}

TEST(EngineStartUp, LeavesTheEngineAtOneAndAHalfTimesIdleWithTheClutchFree) {
  DrivetrainVehicle v([](Drivetrain& d) {
    // Starts with the clutch away from 0, so that finding it at 0 afterwards shows start-up moved
    // it.
    d.clutch->SetClutchPosition(1);
    d.throttle = 0.5f;  // no engine braking in the first step, which measures the speed
  });
  v.Step();
  EXPECT_TRUE(v.dt->initialised);
  EXPECT_NEAR(v.dt->rpm, 1500, 0.5f);
  EXPECT_EQ(v.dt->clutch->GetClutchPosition(), 0);
  EXPECT_NEAR(v.dt->idlethrottle, 0.0801f, 1e-5f);
}

TEST(EngineStartUp, WaitsForABusySetupLoaderAndThenUsesItsTorqueTable) {
  SetupLoader* loader = nullptr;
  DrivetrainVehicle v([&](Drivetrain& d) {
    loader = d.gameObject().AddComponent<SetupLoader>();
    loader->loadingSetup = true;
  });
  v.Steps(5);
  EXPECT_FALSE(v.dt->initialised);
  EXPECT_EQ(v.dt->rpm, 0) << "the engine does not run while the setup loads";
  v.object->SetActive(false);  // ends the waiting start-up; it begins again on return
  v.Step();
  v.object->SetActive(true);
  v.Step();

  Drivetrain& d = *v.dt;
  // The table is switched on only now, after the restarted start-up has reached its wait. Start-up
  // turns the flag off when it begins, as the next test shows, so a flag set earlier would be
  // lost.
  d.engineTorqueFromFile = true;
  d.torqueRPMValues = {{0, 200}, {3000, 500}, {6500, 100}};
  d.torqueRPMValuesLen = 3;
  loader->loadingSetup = false;
  v.Steps(3);
  ASSERT_TRUE(d.initialised);
  EXPECT_EQ(d.maxTorqueRPM, 3000) << "the table sets the peak";
  EXPECT_NEAR(d.maxTorque, 500, 0.01f);
}

TEST(EngineStartUp, TorqueTableIsOffUntilALoaderTurnsItOn) {
  DrivetrainVehicle v([](Drivetrain& d) {
    d.engineTorqueFromFile = true;  // a description cannot turn it on by itself
    d.torqueRPMValues = {{0, 1}, {9000, 1}};
    d.torqueRPMValuesLen = 2;
  });
  v.Step();
  EXPECT_FALSE(v.dt->engineTorqueFromFile);
  // 360 N m is the built-in peak at 2500 rpm; the configured table would give 1.
  EXPECT_NEAR(v.dt->CalcEngineTorque(1, 2500), 360, 0.01f);
}

// ------------------------------------------------- running the engine ----

TEST(EngineStep, IdleThrottleFallsAwayAboveIdle) {
  // Stalling is allowed so that the 500 rpm case runs at that speed and is not lifted to idle.
  DrivetrainVehicle v([](Drivetrain& d) { d.canStall = true; });
  v.Step();
  // Taken from the field that keeps the start-up value, because idlethrottle itself is rewritten
  // as the speed changes.
  const float full = v.dt->idlethrottleMinRPMDown;
  struct Case {
    float rpm, share;
  };
  const Case cases[] = {
      {1000, 1},    {500, 1},  // at and below idle the full value
      {1100, 0.8f},            // 0.2 % less per rpm
      {1300, 0.4f},            // the last speed it applies: idle + 5 % of maxRPM
      {1301, 0},
  };
  for (const Case& c : cases) {
    v.SetEngineSpeed(c.rpm);
    v.Step();
    EXPECT_NEAR(v.dt->idlethrottle, full * c.share, 1e-5f) << c.rpm << " rpm";
  }
}

TEST(EngineStep, BelowIdleTheEngineIsHeldAtIdleUnlessItCanStall) {
  struct Case {
    bool can_stall;
    float rpm_after;
  };
  // At 300 rpm the idle throttle gives only about 0.08 x 81 = 6.5 N m against some 55 N m of
  // friction, so an engine that may stall runs down to 0 within the half second.
  for (const Case& c : {Case{false, 1000}, Case{true, 0}}) {
    DrivetrainVehicle v([&](Drivetrain& d) { d.canStall = c.can_stall; });
    v.Step();
    v.SetEngineSpeed(300);
    v.Steps(25);
    EXPECT_NEAR(v.dt->rpm, c.rpm_after, 0.5f) << "canStall " << c.can_stall;
  }
}

TEST(EngineStep, StarterTurnsAStoppedEngineInPulsesOfATenthWithPausesOfTwoTenths) {
  FuelTank* tank = nullptr;
  DrivetrainVehicle v([&](Drivetrain& d) {
    d.canStall = true;
    tank = d.gameObject().AddComponent<FuelTank>();
  });
  v.Step();
  tank->currentFuel = 0;  // the starter alone, so the engine never catches
  v.SetEngineSpeed(0);
  v.dt->startEngine = true;
  std::vector<bool> pulse;
  float top_rpm = 0;
  for (int i = 0; i < 60; ++i) {
    v.Step();
    pulse.push_back(v.dt->startTorque != 0);
    if (pulse.back()) {
      EXPECT_EQ(v.dt->startTorque, v.dt->idleNetTorque);
    }
    top_rpm = std::max(top_rpm, v.dt->rpm);
  }
  EXPECT_GT(top_rpm, 20) << "the starter turns the engine";
  // Lengths of the runs of equal steps, the last (unfinished) one left out.
  std::vector<int> runs{1};
  // Turns the list of steps into run lengths, counting the first step in the initial 1. A new
  // entry begins where the starter switches on or off.
  for (size_t i = 1; i < pulse.size(); ++i) {
    if (pulse[i] == pulse[i - 1]) {
      ++runs.back();
    } else {
      runs.push_back(1);
    }
  }
  runs.pop_back();
  // The first run must be a pulse, since the loop below takes even entries as pulses and odd ones
  // as pauses.
  ASSERT_TRUE(pulse.front());
  ASSERT_GE(runs.size(), 4u);
  for (size_t i = 0; i < runs.size(); ++i) {
    if (i % 2 == 0) {
      EXPECT_NEAR(runs[i], 6, 1) << "pulse " << i / 2 << ": 0.1 s and the step that ends it";
    } else {
      EXPECT_NEAR(runs[i], 10, 1) << "pause " << i / 2;
    }
  }
}

TEST(EngineStep, GovernorShareTapersTheFuelOverItsBandBelowMaxRpm) {
  struct Case {
    float rpm, band, share;
  };
  const Case cases[] = {
      {5000, 0.08f, 1}, {5520, 0.08f, 1},    {5760, 0.08f, 0.5f}, {6000, 0.08f, 0},
      {6500, 0.08f, 0}, {5910, 0.03f, 0.5f}, {5820, 0.03f, 1},    {5994, 0.01f, 0.1f},
  };
  // The share is the distance to maxRPM divided by the width of the band, kept between 0 and 1.
  // With a band of 0.08 the width is 480 rpm, so 5760 rpm gives 240 / 480 = 0.5.
  for (const Case& c : cases)
    EXPECT_NEAR(GovernorShare(c.rpm, 6000, c.band), c.share, 1e-4f) << c.rpm << " rpm, " << c.band;
}

// A free-revving engine at full throttle runs up into its governor's band and stays there:
// no step-to-step swing even with a narrow band on a light engine, where a governor taken
// from the speed at the start of the step would overshoot its band on every step. The
// pedal stays where the driver holds it.
TEST(EngineStep, GovernedEngineHoldsInItsBandWithoutSurgingAndLeavesThePedal) {
  struct Case {
    const char* what;
    float band, inertia;
  };
  const Case cases[] = {
      {"diesel droop", 0.08f, 0.3f},
      {"limiter", 0.03f, 0.3f},
      {"narrow limiter on a light engine", 0.01f, 0.05f},
  };
  for (const Case& c : cases) {
    DrivetrainVehicle v([&](Drivetrain& d) {
      d.revLimiter = true;
      d.governorBand = c.band;
      d.engineInertia = c.inertia;
    });
    v.Step();
    v.SetEngineSpeed(5000);
    std::vector<float> rpm;
    for (int i = 0; i < 150; ++i) {
      // The pedal is pressed again before each step, so the check after it tells whether that one
      // step changed it.
      v.dt->throttle = 1;
      v.Step();
      rpm.push_back(v.dt->rpm);
      EXPECT_FLOAT_EQ(v.dt->throttle, 1) << c.what;
    }
    const float low = 6000 * (1 - c.band);
    int flips = 0;
    // The first 100 steps, two seconds, are left for the run up from 5000 rpm and are not judged.
    for (size_t i = 100; i < rpm.size(); ++i) {
      EXPECT_GE(rpm[i], low) << c.what << " step " << i;
      EXPECT_LE(rpm[i], 6000) << c.what << " step " << i;
      // A flip is a rise followed by a fall or the reverse: 5900, 5910, 5903 has differences of 10
      // and -7, whose product is negative. Changes of 0.5 rpm or less are not counted.
      if ((rpm[i] - rpm[i - 1]) * (rpm[i - 1] - rpm[i - 2]) < 0 &&
          std::fabs(rpm[i] - rpm[i - 1]) > 0.5f)
        ++flips;
    }
    EXPECT_EQ(flips, 0) << c.what << ": the speed swings from step to step";
    EXPECT_TRUE(v.dt->revLimiterTriggered) << c.what;
    EXPECT_LT(v.dt->governorShare, 1) << c.what;
  }
}

// A free engine's spin is its whole account: what its torque did, less what the lifted foot's
// braking took and plus what the hold at idle gave, is the change of its kinetic energy,
// through a run up onto the governor, a lifted foot and the fall back to idle.
TEST(EngineStep, AFreeEnginesWorkAndBrakingAreItsChangeOfSpinEnergy) {
  struct Phase {
    float throttle;
    int steps;
  };
  const Phase phases[] = {{1, 60}, {0, 40}, {0.5f, 20}};
  DrivetrainVehicle v([](Drivetrain& d) { d.revLimiter = true; });
  v.Step();
  v.SetEngineSpeed(1500);
  const double inertia = v.dt->engineInertia;
  auto spin_energy = [&] {
    return 0.5 * inertia * v.dt->engineAngularVelo * v.dt->engineAngularVelo;
  };
  // Taken after the speed is forced, because that changes the spin energy without any work being
  // booked. The two counters are read here as well, since the start-up step may already have added
  // to them.
  const double start = spin_energy();
  const double work_before = v.dt->engineWork, braking_before = v.dt->engineBrakeWork;
  for (const Phase& p : phases) {
    for (int i = 0; i < p.steps; ++i) {
      v.dt->throttle = p.throttle;
      v.Step();
    }
  }
  const double work = v.dt->engineWork - work_before;
  const double braking = v.dt->engineBrakeWork - braking_before;
  EXPECT_GT(work, 0);
  EXPECT_GT(braking, 0) << "the lifted foot took energy";
  // Both sides are in joules, and the allowed gap is a thousandth of the work done.
  EXPECT_NEAR(work - braking, spin_energy() - start, 1e-3 * work);
  EXPECT_EQ(v.dt->clutchSlipWork, 0) << "no clutch in neutral";
}

TEST(EngineStep, FuelGateNeedsOneTankThatIsNotEmptyAndDrawsWhatTheEngineBurns) {
  struct Case {
    const char* what;
    std::vector<float> tanks;  // litres
    bool fuel;
  };
  const Case cases[] = {
      {"no tanks: always fuel", {}, true},
      {"one empty tank", {0}, false},
      {"the second tank has fuel", {0, 0.01f}, true},
  };
  for (const Case& c : cases) {
    std::vector<FuelTank*> tanks;
    DrivetrainVehicle v([&](Drivetrain& d) {
      for (float litres : c.tanks) {
        tanks.push_back(d.gameObject().AddComponent<FuelTank>());
        tanks.back()->currentFuel = litres;
      }
    });
    v.Step();
    v.dt->throttle = 1;
    v.SetEngineSpeed(3000);
    // Read after the first step, which may already have burnt some fuel. The last tank is the one
    // holding fuel in the case that checks the draw.
    const float before = tanks.empty() ? 0 : tanks.back()->currentFuel;
    v.Step();
    EXPECT_EQ(v.dt->fuel, c.fuel) << c.what;
    EXPECT_EQ(v.dt->torque > 0, c.fuel) << c.what;
    if (c.fuel && !tanks.empty()) {
      // At standstill the rate is that of 50 km/h: (50/130)^2 x rpm x throttle x 4.3 l
      // per (rpm in the last gear at 130 km/h x seconds to cover 100 km at 130 km/h).
      const float rpm_130 = 130 / (2 * 0.4f * 0.1885f / (0.71f * 6.09f));
      const float rate = (50.0f / 130) * (50.0f / 130) * 3000 * 4.3f / (rpm_130 * 100 / 130 * 3600);
      EXPECT_NEAR(v.dt->istantConsumption, rate, rate * 1e-3f) << c.what;
      // One step burns only about 3.7e-6 litres. The tank holds 0.01 so that a float can show this
      // difference; near 50 litres neighbouring floats are about that far apart.
      EXPECT_NEAR(before - tanks.back()->currentFuel, rate * 0.02f, rate * 1e-4f) << c.what;
    }
  }
}

TEST(EngineStep, FlapsOpenFromHalfSpeedToFullAtMaxRPM) {
  GameObject* flap = nullptr;
  DrivetrainVehicle v([&](Drivetrain& d) {
    flap = CreateGameObject("Flap", &d.transform());
    d.flaps.push_back(flap);
  });
  v.Step();
  struct Case {
    float rpm, degrees;
  };
  // The angle is -90 x (rpm - 3000) / 3000, so 4500 rpm gives -45 degrees, and below half speed
  // the flap stays shut.
  const Case cases[] = {{2000, 0}, {3000, 0}, {4500, -45}, {6000, -90}};
  for (const Case& c : cases) {
    v.SetEngineSpeed(c.rpm);
    v.Step();
    const Quaternion expected = AngleAxis(c.degrees, Vector3(1, 0, 0));
    // The absolute value is needed because a quaternion and its negative describe the same
    // rotation.
    EXPECT_NEAR(std::fabs(glm::dot(flap->transform().localRotation(), expected)), 1, 1e-5f)
        << c.rpm << " rpm";
  }
}

TEST(EngineStep, EngineSpeedThatIsNotANumberIsResetAndLogged) {
  DrivetrainVehicle v;
  v.Step();
  LogCapture log;
  v.dt->throttle = 1;
  // Only the angular speed is spoiled. The step must notice it and bring rpm to 0, and the open
  // throttle then lets the engine pick up again.
  v.dt->engineAngularVelo = std::numeric_limits<float>::quiet_NaN();
  v.Step();
  EXPECT_TRUE(log.Contains("TestTruck")) << "the line names the vehicle";
  EXPECT_EQ(v.dt->rpm, 0);
  v.Steps(5);
  EXPECT_TRUE(std::isfinite(v.dt->engineAngularVelo));
  EXPECT_GT(v.dt->rpm, 0) << "and the engine runs on";
}

TEST(EngineStep, TurboWithoutMaxPsiIsReportedByNameAndBuildsNoBoost) {
  // Opened before the vehicle exists, so that a line logged while it is built or started is
  // caught.
  LogCapture log;
  DrivetrainVehicle v([](Drivetrain& d) { d.has_turbo = true; }, "Bad Turbo");
  v.Step();
  EXPECT_TRUE(log.Contains("Drivetrain of Bad Turbo: max_psi must be above 0"));
  // Heat, throttle and pedal are set as they would be for building boost, so the missing max_psi
  // is what keeps it at 0. The boost share is psi / max_psi, which as 0 / 0 would not be a number;
  // the checks below make sure that never reaches the power.
  v.dt->engine_temp = 10;
  v.dt->throttle = 1;
  v.input->clutchInput = 0.6f;
  v.Steps(50);
  EXPECT_EQ(v.dt->turbo_psi, 0);
  EXPECT_TRUE(std::isfinite(v.dt->maxPower));
  EXPECT_EQ(v.dt->maxPower, v.dt->new_max_power);
  EXPECT_GT(v.dt->rpm, 3000) << "the engine itself runs";
}

TEST(EngineStep, AStandInWithoutABodyIsLeftAlone) {
  Drivetrain* dt = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    // The object carries a Drivetrain and nothing else: no body, axles or driver input. The speed
    // and boost set here are arbitrary marks that must still be there after three frames, and rpm
    // at 0 shows the engine was not started.
    dt = scene.CreateGameObject("Record")->AddComponent<Drivetrain>();
    dt->has_turbo = true;  // and no max_psi
    dt->velo = 3;
    dt->turbo_psi = 12;
  });
  app.RunFrames(3);
  EXPECT_EQ(dt->velo, 3);
  EXPECT_EQ(dt->turbo_psi, 12);
  EXPECT_EQ(dt->rpm, 0);
}

}  // namespace
}  // namespace fp
