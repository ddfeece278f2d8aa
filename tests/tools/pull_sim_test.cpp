// The pull simulator: whole contests in the real track scene, their determinism, the trace,
// the report lines and the errors for what cannot be pulled.
#include "tools/pull_sim.h"

#include "content/screen_layout_check.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/paths.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace fp {
namespace {

// The float's bit pattern, for comparisons stricter than ==: 0.0 and -0.0 differ, and a NaN
// matches a NaN with the same bits. Copying with memcpy avoids the undefined behaviour of reading
// a float through an integer pointer.
uint32_t Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Skill and upgrades stay at their defaults; ReportsAWholePullAndItsCost relies on the default
// skill being reported as "expert".
PullSimOptions Expert(uint64_t seed) {
  PullSimOptions o;
  o.vehicle = "IH1066";
  o.level = "County";
  o.seed = seed;
  return o;
}

// The same vehicle, level, seed and skill give the same pull to the last bit: twice in a row
// in one process, and after the track scene has been reloaded (a pull-again) in between.
// When the physics, the bot or the vehicle's description is changed on purpose, check that
// the pull still behaves and store the new value this test prints.
TEST(PullSimDeterminism, ASeededPullEndsInTheStoredStateAgainAndAfterAReload) {
  constexpr uint64_t kStored = 0xc4ec45810f849180ull;
  const PullSimOptions o = Expert(4);
  const PullSimResult first = RunContest(o);
  ASSERT_TRUE(first.ok()) << first.error;
  const PullSimResult second = RunContest(o);
  ASSERT_TRUE(second.ok()) << second.error;
  PullSimOptions reload = o;
  reload.reload_first = true;
  const PullSimResult reloaded = RunContest(reload);
  ASSERT_TRUE(reloaded.ok()) << reloaded.error;
  ASSERT_FALSE(first.pulls.empty());
  ASSERT_EQ(first.pulls.size(), second.pulls.size());
  ASSERT_EQ(first.pulls.size(), reloaded.pulls.size());
  for (size_t i = 0; i < first.pulls.size(); ++i) {
    EXPECT_EQ(Bits(first.pulls[i].distance_ft), Bits(second.pulls[i].distance_ft));
    EXPECT_EQ(first.pulls[i].state_hash, second.pulls[i].state_hash);
    EXPECT_EQ(first.pulls[i].state_hash, reloaded.pulls[i].state_hash) << "after a reload";
    EXPECT_EQ(first.pulls[i].end, reloaded.pulls[i].end);
    EXPECT_EQ(first.pulls[i].place, reloaded.pulls[i].place);
  }
  EXPECT_EQ(first.pulls.front().state_hash, kStored)
      << "state hash 0x" << std::hex << first.pulls.front().state_hash << std::dec << " ("
      << first.pulls.front().distance_ft << " ft)";
  // Another seed is another pull.
  const PullSimResult other = RunContest(Expert(5));
  ASSERT_TRUE(other.ok());
  EXPECT_NE(other.pulls.front().state_hash, first.pulls.front().state_hash);
}

// Headless pulls leave the smoke and dirt unsimulated; simulating them changes nothing of
// the pull.
TEST(PullSimDeterminism, TheParticlesDoNotChangeThePull) {
  PullSimOptions o = Expert(4);
  o.pulloff = false;
  const PullSimResult without = RunContest(o);
  o.particles = true;
  const PullSimResult with = RunContest(o);
  ASSERT_TRUE(without.ok() && with.ok());
  ASSERT_EQ(without.pulls.size(), with.pulls.size());
  for (size_t i = 0; i < with.pulls.size(); ++i) {
    EXPECT_EQ(with.pulls[i].state_hash, without.pulls[i].state_hash);
    EXPECT_EQ(Bits(with.pulls[i].distance_ft), Bits(without.pulls[i].distance_ft));
    EXPECT_EQ(with.pulls[i].place, without.pulls[i].place);
  }
}

TEST(PullSim, ReportsAWholePullAndItsCost) {
  const PullSimResult result = RunContest(Expert(1));
  ASSERT_TRUE(result.ok()) << result.error;
  ASSERT_FALSE(result.pulls.empty());
  const PullReport& r = result.pulls.front();
  EXPECT_EQ(r.vehicle, "IH1066");
  EXPECT_EQ(r.vehicle_class, "Super Farm");
  EXPECT_EQ(r.skill, "expert");
  EXPECT_FALSE(r.pulloff_round);
  EXPECT_GT(r.distance_ft, 0);
  EXPECT_FALSE(r.end.empty());
  EXPECT_NE(r.end, kEndTimeout);
  EXPECT_GT(r.duration_s, 1);
  EXPECT_GT(r.sim_s, r.duration_s) << "the scene runs before and after the pull";
  EXPECT_GT(r.peak_rpm, 0);
  EXPECT_GE(r.place, 1);
  EXPECT_LE(r.place, 6);
  if (!r.pulloff) {
    EXPECT_GT(r.prize, 0) << "every place pays";
    EXPECT_GT(r.points, 0);
  } else {
    EXPECT_EQ(r.prize, 0) << "nothing is paid before the pull-off";
    ASSERT_EQ(result.pulls.size(), 2u);
    EXPECT_TRUE(result.pulls[1].pulloff_round);
  }
  EXPECT_GT(r.physics_steps, 0);
  EXPECT_NEAR(r.sim_s / r.physics_steps, 0.02, 0.002) << "one physics step each 0.02 s";
  EXPECT_GT(r.wall_s, 0);
  EXPECT_GT(r.peak_power_cv, 0);
  EXPECT_LE(r.peak_power_cv, r.rated_power_cv * 1.05f) << "net power stays near the rating";
}

TEST(PullSim, RunsAnotherPhysicsStep) {
  PullSimOptions o = Expert(1);
  o.physics_dt = 0.01f;
  const PullSimResult result = RunContest(o);
  ASSERT_TRUE(result.ok()) << result.error;
  const PullReport& r = result.pulls.front();
  EXPECT_NEAR(r.sim_s / r.physics_steps, 0.01, 0.001) << "two physics steps each 0.02 s";
  EXPECT_GT(r.distance_ft, 0);
  o.physics_dt = 0;
  EXPECT_NE(RunContest(o).error.find("physics step"), std::string::npos);
}

TEST(PullSim, TracesEveryPhysicsStep) {
  const auto dir = test::MakeTempDir("pullsim-trace");
  PullSimOptions o = Expert(2);
  o.trace = dir / "pull.csv";
  const PullSimResult result = RunContest(o);
  ASSERT_TRUE(result.ok()) << result.error;
  std::ifstream in(o.trace);
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line,
            "t,vehicle_z,sled_z,speed_mps,rpm,engine_temp,turbo_psi,clutch_input,throttle,"
            "sled_load_n,engine_power_cv,gear,pitch_deg,yaw_deg,drive_load_n,drive_fx_n,drive_slip,"
            "drive_tread_mps,undriven_load_n");
  // One run of rows per track scene (a pull-off adds a second), its time from 0.
  int64_t rows = 0;
  double last_t = -1;
  std::vector<float> last_sled;
  std::vector<float> finish_speed;  // the vehicle's speed as the sled passed the scored distance
  while (std::getline(in, line)) {
    ++rows;
    std::vector<double> v;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      v.push_back(std::stod(line.substr(start, comma - start)));
    v.push_back(std::stod(line.substr(start)));
    ASSERT_EQ(v.size(), 19u) << line;
    if (last_t < 0 || v[0] < last_t) {
      last_sled.push_back(0);
      finish_speed.push_back(-1);
    } else {
      EXPECT_NEAR(v[0] - last_t, 0.02, 1e-6) << line;
    }
    last_t = v[0];
    last_sled.back() = static_cast<float>(v[2]);
    const size_t pull = last_sled.size() - 1;
    if (finish_speed.back() < 0 && pull < result.pulls.size() &&
        v[2] * 3.2808 >= result.pulls[pull].distance_ft - 0.05)
      finish_speed.back() = static_cast<float>(v[3]);
    EXPECT_GE(v[9], 0) << "sled load";
    EXPECT_GE(v[14], 0) << "driven tyres' load";
    EXPECT_GE(v[18], 0) << "the other tyres' load";
  }
  int64_t steps = 0;
  for (const PullReport& r : result.pulls) steps += r.physics_steps;
  EXPECT_EQ(rows, steps);
  ASSERT_EQ(last_sled.size(), result.pulls.size());
  for (size_t i = 0; i < last_sled.size(); ++i) {
    EXPECT_EQ(result.pulls[i].distance_ft, result.pulls[i].finish_ft)
        << "the distance scored is the pull's";
    EXPECT_GE(last_sled[i] * 3.2808f, result.pulls[i].distance_ft - 0.05f);
    // A vehicle that stopped takes the sled at most a foot further; one whose engine let go
    // at speed stops within what its brakes and the sled's drag (at least 5 m/s^2) allow.
    const float v = std::max(finish_speed[i], 0.0f);
    const float allowed_ft = 1 + 3.2808f * v * v / (2 * 5);
    EXPECT_LE(last_sled[i] * 3.2808f, result.pulls[i].distance_ft + allowed_ft)
        << "the braked vehicle takes the sled no further than it can stop, from " << v << " m/s ("
        << result.pulls[i].end << ")";
    if (result.pulls[i].end == "stopped") {
      EXPECT_LT(v, 0.5f) << "a stopped pull ends at a standstill";
    }
  }
}

// What a trace shows of the loaded steps (moving, before the end): the share of them whose
// change of speed flips sign against the step before (a body that chatters from step to step
// comes near 1), and the largest yaw away from the lane, degrees.
struct LoadedSteps {
  double chatter = 0;
  double max_yaw_deg = 0;
};

LoadedSteps ReadLoadedSteps(const std::filesystem::path& trace, float finish_ft) {
  std::ifstream in(trace);
  std::string line;
  std::getline(in, line);
  std::vector<double> speed, sled, yaw;
  double last_t = -1;
  while (std::getline(in, line)) {
    std::vector<double> v;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      v.push_back(std::stod(line.substr(start, comma - start)));
    v.push_back(std::stod(line.substr(start)));
    if (v[0] < last_t) break;  // a pull-off's rows
    last_t = v[0];
    speed.push_back(v[3]);
    sled.push_back(v[2]);
    yaw.push_back(v[13]);
  }
  LoadedSteps out;
  int loaded = 0, flips = 0;
  for (size_t i = 2; i < speed.size(); ++i) {
    if (speed[i] < 0.1 || sled[i] * 3.2808 > finish_ft - 0.1) continue;
    ++loaded;
    if ((speed[i] - speed[i - 1]) * (speed[i - 1] - speed[i - 2]) < 0) ++flips;
    out.max_yaw_deg = std::max(out.max_yaw_deg, std::abs(yaw[i]));
  }
  out.chatter = loaded > 0 ? static_cast<double>(flips) / loaded : 0;
  return out;
}

// One vehicle a class, at the game's step and at half of it: the body does not chatter nor
// turn away from the lane, the engine turns most of its rating into the pull, and the distance does
// not depend on the step (the Modifieds and the garden tractor, whose pulls move much load to the
// driven axle, lost or gained 10 to 16 % while the body's pitch was damped as hard as its yaw).
TEST(PullPhysics, EveryClassPullsSmoothlyAndHalfTheStepLandsWithinFivePercent) {
  const char* const vehicles[] = {"IH1066",      "PS_Rocky",     "JD7280",          "LM_allison",
                                  "UM_allison",  "MM_v8",        "garden_red",      "FordF350",
                                  "DodgeRam_SS", "KenworthK100", "MidnightGambler", "Chevy1979FWD"};
  const auto dir = test::MakeTempDir("pullsim-physics");
  for (const char* vehicle : vehicles) {
    PullSimOptions o = Expert(1);
    o.vehicle = vehicle;
    o.pulloff = false;
    o.trace = dir / (std::string(vehicle) + ".csv");
    const PullSimResult game_step = RunContest(o);
    ASSERT_TRUE(game_step.ok()) << game_step.error;
    const PullReport& a = game_step.pulls.front();
    const LoadedSteps steps = ReadLoadedSteps(o.trace, a.finish_ft);
    EXPECT_LT(steps.chatter, 0.06) << vehicle;
    // The chain holds the vehicle straight; the garden tractors used to turn 45 to 60 degrees
    // away from the lane and stop wherever that happened.
    EXPECT_LT(steps.max_yaw_deg, 3) << vehicle << ": pulls straight down the lane";
    EXPECT_GT(a.distance_ft, 150) << vehicle;
    EXPECT_GE(a.peak_power_cv, 0.6 * a.rated_power_cv)
        << vehicle << ": the rating reaches the wheels";
    o.trace.clear();
    o.physics_dt = 0.01f;
    const PullSimResult half_step = RunContest(o);
    ASSERT_TRUE(half_step.ok()) << half_step.error;
    EXPECT_NEAR(half_step.pulls.front().distance_ft, a.distance_ft, 0.05f * a.distance_ft)
        << vehicle;
  }
}

// The engine's speed at every physics step, and whether its governor metered the fuel.
struct GovernedStep {
  float rpm;
  bool governed;
};

class GovernorWatch : public Component {
 public:
  Controller* controller = nullptr;
  bool free_rev = false;  // the driver input is off: neutral and the pedal on the floor
  std::vector<GovernedStep>* steps = nullptr;

  void FixedUpdate() override {
    Drivetrain* d = controller->dt.get();
    if (!d || controller->results_produced > 0 ||
        (!free_rev && controller->pulling_status != Pull_Statuses::pulling))
      return;
    if (free_rev) {
      d->gear = d->neutral;
      d->throttle = 1;
    }
    steps->push_back({d->rpm, d->revLimiterTriggered});
  }
};

// Every kind of engine holds in its governor's band at full throttle, free in neutral and
// through a pull whose tyres spin, without a swing from one step to the next (the timed cut
// this replaced surged on 7 to 18 % of the steps), and the pull is not ended as a lifted foot.
// Each stretch on the governor is judged from its fifth step on: before, the engine runs up
// into the band.
TEST(PullPhysics, EveryKindOfEngineHoldsInItsGovernorsBandWithoutSurging) {
  struct Case {
    const char* vehicle;  // the kind's engine
    float max_rpm, band;  // as in its description
  };
  const Case cases[] = {
      {"IH1066", 3800, 0.158f},      // diesel, a mechanical governor with droop
      {"LM_allison", 4200, 0.03f},   // alcohol, a limiter
      {"LM_turbine", 17000, 0.04f},  // the power turbine's governor
  };
  for (const Case& k : cases) {
    for (const bool free_rev : {true, false}) {
      PullSimOptions o = Expert(1);
      o.vehicle = k.vehicle;
      o.pulloff = false;
      if (free_rev) o.time_limit_s = o.start_limit_s = 6;
      std::vector<GovernedStep> steps;
      o.on_scene_start = [&](Controller& c) {
        if (free_rev) SelectInputVariant(*c.vehicle, "external");
        // Pulled in first gear, the only one left: its tyres reach the governor's speed at a
        // walking pace, so the engine holds the governor through the pull.
        c.dt->gearRatios.resize(static_cast<size_t>(c.dt->first) + 1);
        auto* watch = c.vehicle->AddComponent<GovernorWatch>();
        watch->controller = &c;
        watch->free_rev = free_rev;
        watch->steps = &steps;
      };
      const PullSimResult result = RunContest(o);
      ASSERT_TRUE(result.ok()) << result.error;
      const std::string what = std::string(k.vehicle) + (free_rev ? " in neutral" : " pulling");
      int judged = 0, flips = 0, run = 0;
      for (size_t i = 0; i < steps.size(); ++i) {
        run = steps[i].governed ? run + 1 : 0;
        if (run < 5) continue;
        ++judged;
        const float rpm = steps[i].rpm;
        EXPECT_GE(rpm, k.max_rpm * (1 - k.band) - 1) << what << ", step " << i;
        EXPECT_LE(rpm, k.max_rpm) << what << ", step " << i;
        const float a = rpm - steps[i - 1].rpm, b = steps[i - 1].rpm - steps[i - 2].rpm;
        if (a * b < 0 && std::fabs(a) > 0.002f * k.max_rpm) ++flips;
      }
      EXPECT_GT(judged, 50) << what << ": the governor hardly metered the fuel";
      EXPECT_LE(flips, judged / 100) << what << ": the speed surges";
      // Seconds on the governor are not a lifted foot: the let-off test reads the pedal.
      if (!free_rev) {
        EXPECT_NE(result.pulls.front().end, kEndLifted) << what;
      }
    }
  }
}

// The energy of a pull, step by step, from the engine to the sled: what the engine's net
// torque does, what the driven treads do on the ground, what the tyres do on the body, and
// what the body does against the sled's load.
struct Energy {
  double engine = 0, tread = 0, body = 0, sled = 0;  // J
  double engine_spin_at_start = -1;                  // J, the engine's own kinetic energy
};

class EnergyLedger : public Component {
 public:
  Controller* controller = nullptr;
  Energy* e = nullptr;  // outlives the scene

  void FixedUpdate() override {
    Drivetrain* d = controller->dt.get();
    Rigidbody* rb = gameObject().GetComponent<Rigidbody>();
    if (!d || !rb || controller->results_produced > 0) return;
    const double dt = Time::fixedDeltaTime;
    const double w = d->engineAngularVelo;
    if (e->engine_spin_at_start < 0) e->engine_spin_at_start = 0.5 * d->engineInertia * w * w;
    e->engine += d->netTorqueImpulse * w;
    for (Wheel* wheel : d->poweredWheels)
      e->tread += wheel->roadTorqueImpulse * wheel->angularVelocity;
    for (Wheel* wheel : gameObject().GetComponentsInChildren<Wheel>())
      e->body += wheel->roadForce.z * rb->GetPointVelocity(wheel->hitPoint).z * dt;
    const float vz = rb->velocity().z;
    if (controller->pulling_status != Pull_Statuses::finished && vz > 0.05f &&
        controller->sled_controller)
      e->sled += controller->sled_controller->mass * vz * dt;
  }
};

// Nothing on the way gains energy: the sled takes no more than the tyres gave the body, the
// tyres give the body no more than the treads did on the ground (the rest is slip), and the
// treads no more than the engine made (and had stored in its own spin at the start).
TEST(PullPhysics, EnergyFlowsFromTheEngineToTheSledAndNothingIsGainedOnTheWay) {
  for (const char* vehicle : {"IH1066", "LM_allison", "KenworthK100", "DodgeRam"}) {
    PullSimOptions o = Expert(1);
    o.vehicle = vehicle;
    o.pulloff = false;
    Energy e;
    o.on_scene_start = [&](Controller& c) {
      auto* ledger = c.vehicle->AddComponent<EnergyLedger>();
      ledger->controller = &c;
      ledger->e = &e;
    };
    const PullSimResult result = RunContest(o);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_GT(e.sled, 0) << vehicle;
    // Sled and body are summed with the speed the step ended at; half a percent covers that.
    EXPECT_LE(e.sled, e.body * 1.005) << vehicle;
    EXPECT_LE(e.body, e.tread * 1.01) << vehicle;
    EXPECT_LE(e.tread, e.engine + e.engine_spin_at_start) << vehicle;
  }
}

// The whole pull's account, loss by loss, closes: the engine's work is the clutch's slip, the
// spin's friction and rolling, the tyres' slip, the sled's work and the energy the vehicle
// gained, to within what taking each work over a step and the body's other forces leave
// (0.2 to 1.1 % of the engine's work). No loss is a gain, and one vehicle a class.
TEST(PullPhysics, TheEnergyAccountOfAPullClosesLossByLoss) {
  const char* const vehicles[] = {"IH1066",      "PS_Rocky",     "JD7280",          "LM_allison",
                                  "UM_allison",  "MM_v8",        "garden_red",      "FordF350",
                                  "DodgeRam_SS", "KenworthK100", "MidnightGambler", "Chevy1979FWD"};
  for (const char* vehicle : vehicles) {
    PullSimOptions o = Expert(1);
    o.vehicle = vehicle;
    o.pulloff = false;
    const PullSimResult result = RunContest(o);
    ASSERT_TRUE(result.ok()) << result.error;
    const PullEnergy& e = result.pulls.front().energy;
    // The engine's work goes into the ground: the sled's load and the tyres' spin take most of
    // it (the expert pulls in a gear whose tyres spin, so the slip takes more than the sled).
    EXPECT_GT(e.sled + e.tyre_slip, 0.75 * e.engine) << vehicle << ": " << EnergyJson(e);
    for (const double loss : {e.clutch_slip, e.friction, e.rolling, e.tyre_slip})
      EXPECT_GE(loss, 0) << vehicle << ": a loss that gives energy, " << EnergyJson(e);
    EXPECT_LT(std::fabs(e.unexplained), 0.02 * e.engine) << vehicle << ": " << EnergyJson(e);
  }
}

// Each case spoils one setting of an otherwise valid contest, and the error must name the
// offending value or, for upgrades, the setting. A refused contest must also return no pulls.
TEST(PullSim, RefusesWhatCannotBePulled) {
  struct Case {
    const char* vehicle;
    const char* level;
    int upgrades;
    const char* error_has;
  };
  const Case cases[] = {
      {"NoSuchTractor", "County", 0, "NoSuchTractor"},
      {"Peterbilt379", "County", 0, "Peterbilt379"},  // in the catalogue, without a model
      {"ih1066", "County", 0, "ih1066"},              // ids are case-sensitive
      {"IH1066", "Backyard", 0, "Backyard"},
      {"IH1066", "county", 0, "county"},
      {"IH1066", "County", 61, "upgrades"},
      {"IH1066", "County", -1, "upgrades"},
  };
  for (const Case& k : cases) {
    PullSimOptions o = Expert(1);
    o.vehicle = k.vehicle;
    o.level = k.level;
    o.upgrades = k.upgrades;
    const PullSimResult r = RunContest(o);
    EXPECT_FALSE(r.ok()) << k.vehicle << " " << k.level;
    EXPECT_NE(r.error.find(k.error_has), std::string::npos) << r.error;
    EXPECT_TRUE(r.pulls.empty());
  }
  // The contest itself is valid here; only the trace file cannot be created, because its folder
  // does not exist.
  PullSimOptions o = Expert(1);
  o.trace = "/nonexistent-folder/trace.csv";
  EXPECT_NE(RunContest(o).error.find("trace"), std::string::npos);
}

TEST(PullSimReport, JsonLinesHoldTheKeysInOrderAndReadBack) {
  PullReport r;
  r.vehicle = "twd_tbucket_pw";
  r.vehicle_class = "TWD Truck";
  r.level = "Grand National";
  r.upgrades = 30;
  r.skill = "novice";
  r.seed = 18446744073709551615ull;
  r.distance_ft = 301.25f;
  r.finish_ft = 300.5f;
  r.end = std::string(kEndNoBoost);
  r.message = "No Boost Built\n\nSlowly Raise \"Clutch\" Pedal\\";
  r.duration_s = 12.5;
  r.place = 2;
  r.prize = 1234;
  r.points = 21;
  r.pulloff = true;
  const std::string line = ReportJson(r);
  EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
  const char* keys[] = {
      "vehicle",       "class", "level",   "upgrades",   "skill",    "seed",       "distance_ft",
      "finish_ft",     "end",   "message", "duration_s", "peak_rpm", "peak_temp",  "peak_psi",
      "peak_power_cv", "place", "prize",   "points",     "pulloff",  "state_hash", "energy"};
  size_t at = 0;
  for (const char* key : keys) {
    const size_t found = line.find("\"" + std::string(key) + "\":", at);
    ASSERT_NE(found, std::string::npos) << key << " in " << line;
    at = found;
  }
  EXPECT_NE(line.find("\"message\": \"No Boost Built\\n\\nSlowly Raise \\\"Clutch\\\" Pedal\\\\\""),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("\"distance_ft\": 301.25,"), std::string::npos) << line;
  EXPECT_NE(line.find("\"pulloff\": true"), std::string::npos);

  PullReport back;
  ASSERT_TRUE(ParseReportJson(line, back));
  EXPECT_EQ(back.vehicle, r.vehicle);
  EXPECT_EQ(back.vehicle_class, r.vehicle_class);
  EXPECT_EQ(back.level, r.level);
  EXPECT_EQ(back.upgrades, 30);
  EXPECT_EQ(back.seed, r.seed);
  EXPECT_EQ(Bits(back.distance_ft), Bits(r.distance_ft));
  EXPECT_EQ(Bits(back.finish_ft), Bits(r.finish_ft));
  EXPECT_EQ(back.end, r.end);
  EXPECT_EQ(back.message, r.message);
  EXPECT_EQ(back.place, 2);
  EXPECT_EQ(back.prize, 1234);
  EXPECT_TRUE(back.pulloff);
  EXPECT_FALSE(ParseReportJson("12/40 contests", back));
  EXPECT_FALSE(ParseReportJson("{\"vehicle\": \"IH1066\"}", back));
  EXPECT_EQ(JsonString("a\x01"
                       "b"),
            "\"a\\u0001b\"");

  // Every escape reads back as the character it stands for, and a line that is not a whole
  // JSON object is refused.
  for (const std::string message : {"tab\there", "cr\r\nlf",
                                    "sep\x1c"
                                    "after",
                                    "slash/\\"}) {
    r.message = message;
    PullReport again;
    ASSERT_TRUE(ParseReportJson(ReportJson(r), again)) << message;
    EXPECT_EQ(again.message, message);
  }
  EXPECT_FALSE(ParseReportJson(line.substr(0, line.size() - 1), back)) << "cut short";
  std::string wrong_type = line;
  wrong_type.replace(wrong_type.find(JsonString(r.vehicle)), JsonString(r.vehicle).size(), "7");
  EXPECT_FALSE(ParseReportJson(wrong_type, back)) << "a number for text: " << wrong_type;
}

// A track whose screen layout cannot be read builds only part of the scene, and the part that
// is there still pulls, with the sliders it lacks left at their defaults. That must come back
// as an error naming the file, never as a distance; and the game itself refuses to start on it.
TEST(PullSim, ABrokenLayoutIsAnErrorNotAPull) {
  const std::filesystem::path data = test::MakeTempDir("broken_layout");
  std::filesystem::copy(ContentDir(), data, std::filesystem::copy_options::recursive);
  const std::filesystem::path track = data / "ui" / "track.toml";
  std::string text;
  {
    std::ifstream in(track);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  const size_t at = text.find("rect");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 4, "rekt");
  std::ofstream(track) << text;

  setenv("FULLPULL_CONTENT_DIR", data.c_str(), 1);
  const std::vector<std::string> problems = ScreenLayoutProblems();
  const PullSimResult result = RunContest(Expert(1));
  unsetenv("FULLPULL_CONTENT_DIR");
  std::filesystem::remove_all(data);

  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("track.toml"), std::string::npos) << problems[0];
  EXPECT_NE(problems[0].find("'rekt'"), std::string::npos) << problems[0];
  EXPECT_FALSE(result.ok());
  EXPECT_TRUE(result.pulls.empty());
  EXPECT_NE(result.error.find("track.toml"), std::string::npos) << result.error;
  EXPECT_TRUE(ScreenLayoutProblems().empty()) << "the game's own layouts read";
}

}  // namespace
}  // namespace fp
