// The driver bot: the input seam it drives through, and what it does to a real pull in the
// track scene: the sliders it sets, the clutch it slips, the lane it keeps, and how the skill
// levels differ.
#include "game/bot/driver_bot.h"

#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/drivetrain.h"
#include "tools/pull_sim.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace fp {
namespace {

// The stand-in for every catalogue path is a turbocharged tractor with a manual clutch; the
// real descriptions keep this one turbocharged.
constexpr const char* kTurboTractor = "IH1066";

class InputAppendScript : public ::testing::Test {
 protected:
  void SetUp() override { Input::Reset(); }
  void TearDown() override { Input::Reset(); }
};

TEST_F(InputAppendScript, EventsJoinThePlayingScriptInTimeOrder) {
  Input::SetScript(InputScript().Axis(1.0, "Throttle", 0.5f));
  // Appended while the script plays: one before the queued event, one at the same time.
  Input::AppendScript(InputScript().Axis(1.0, "Throttle", 0.9f).Axis(0.5, "Throttle", 0.2f));
  Input::BeginFrame(0.1f, 0.4);
  EXPECT_EQ(Input::GetAxisRaw("Throttle"), 0);
  Input::BeginFrame(0.1f, 0.6);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Throttle"), 0.2f);
  Input::BeginFrame(0.1f, 1.0);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Throttle"), 0.9f)
      << "at equal times the event queued first is applied first";
  // Appending again after everything has played keeps working.
  Input::AppendScript(InputScript().Axis(1.1, "Throttle", 0.3f));
  Input::BeginFrame(0.1f, 1.1);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Throttle"), 0.3f);
}

TEST_F(InputAppendScript, KeepsWhatTheScriptHoldsAndAppliesUnknownNamesHarmlessly) {
  Input::SetScript(InputScript().Axis(0, "Throttle", 0.7f));
  Input::BeginFrame(0.1f, 0.1);
  // A held key does not reach a name the script has taken, appended events or not.
  Input::SetKey(KeyCode::w, true);
  Input::AppendScript(InputScript().Axis(0.2, "NoSuchAxis", 1).Press(0.2, "ShiftUp", 0.05));
  Input::BeginFrame(0.1f, 0.2);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Throttle"), 0.7f);
  EXPECT_TRUE(Input::GetButtonDown("ShiftUp"));
  Input::BeginFrame(0.1f, 0.3);
  EXPECT_FALSE(Input::GetButton("ShiftUp"));
}

TEST(BotSkills, NamesRoundTripAndLevelsDiffer) {
  for (BotSkill skill : {BotSkill::expert, BotSkill::average, BotSkill::novice})
    EXPECT_EQ(BotSkillFromName(BotSkillName(skill)), skill);
  EXPECT_FALSE(BotSkillFromName("Expert").has_value());
  EXPECT_FALSE(BotSkillFromName("").has_value());
  const BotSkillProfile e = ProfileFor(BotSkill::expert);
  const BotSkillProfile a = ProfileFor(BotSkill::average);
  const BotSkillProfile n = ProfileFor(BotSkill::novice);
  EXPECT_LT(e.reaction_s, a.reaction_s);
  EXPECT_LT(a.reaction_s, n.reaction_s);
  EXPECT_LE(e.slider_spread, a.slider_spread);
  EXPECT_LT(a.slider_spread, n.slider_spread);
  EXPECT_LT(e.lane_dead_band_m, n.lane_dead_band_m);
  // The expert always lets the clutch out past a quarter of full boost.
  EXPECT_GT(e.release_boost_share - 4 * e.release_boost_spread, 0.25f);
  // The expert keeps its foot down; the novice lifts longer and further than the average.
  EXPECT_EQ(e.lifts * e.lift_time_s, 0);
  EXPECT_GT(a.lifts, 0);
  EXPECT_LE(a.lifts, n.lifts);
  EXPECT_LT(a.lift_time_s, n.lift_time_s);
  EXPECT_LT(n.lift_throttle, 0.5f) << "a lift below half throttle cuts the drive";
  EXPECT_LE(n.lift_throttle, a.lift_throttle);
}

PullReport RunOne(PullSimOptions o) {
  PullSimResult result = RunContest(o);
  EXPECT_TRUE(result.ok()) << result.error;
  if (result.pulls.empty()) return {};
  return result.pulls.front();
}

PullSimOptions Options(uint64_t seed) {
  PullSimOptions o;
  o.vehicle = kTurboTractor;
  o.level = "County";
  o.seed = seed;
  return o;
}

// The sliders are set by touching them, before PULL is pressed: the grip the pull button
// computed is the one of the sliders as the bot left them.
TEST(DriverBot, SetsTheSlidersByTheMoistureOrTheOptimumBeforePressingPull) {
  bool saw_wet = false, saw_dry = false;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    const PullReport r = RunOne(Options(seed));
    const float aim = r.track_wet ? 0.75f : 0.25f;
    (r.track_wet ? saw_wet : saw_dry) = true;
    EXPECT_NEAR(r.psi, aim, 1e-4) << "seed " << seed;
    EXPECT_NEAR(r.weight, aim, 1e-4) << "seed " << seed;
    EXPECT_NEAR(
        r.power_factor,
        PullPowerFactor("County", false, r.optimal_psi, r.psi, r.optimal_weight, r.weight, 0), 1e-5)
        << "seed " << seed;
  }
  EXPECT_TRUE(saw_wet && saw_dry) << "the seeds cover a wet and a dry track";

  struct Case {
    const char* what;
    bool optimal;
    std::optional<float> psi, weight;
  };
  for (const Case& k : {Case{"optimal", true, {}, {}}, Case{"fixed", false, 0.4f, 0.9f},
                        Case{"fixed wins", true, 0.0f, 1.0f}}) {
    PullSimOptions o = Options(3);
    o.optimal_sliders = k.optimal;
    o.psi = k.psi;
    o.weight = k.weight;
    const PullReport r = RunOne(o);
    EXPECT_NEAR(r.psi, k.psi ? *k.psi : r.optimal_psi, 1e-4) << k.what;
    EXPECT_NEAR(r.weight, k.weight ? *k.weight : r.optimal_weight, 1e-4) << k.what;
  }
}

std::vector<std::vector<float>> ReadTrace(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  std::vector<std::vector<float>> rows;
  while (std::getline(in, line)) {
    std::vector<float> row;
    std::stringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) row.push_back(std::stof(field));
    rows.push_back(row);
  }
  return rows;
}

// Heat past 7 needs the pedal off the floor; boost survives only if the pedal stays below
// half way until a quarter of full boost is built.
TEST(DriverBot, SlipsTheClutchToBuildBoostAndLetsItOutPastAQuarter) {
  const auto dir = test::MakeTempDir("bot-boost");
  float max_psi = 0;
  bool manual_turbo = false;
  PullSimOptions o = Options(2);
  o.trace = dir / "trace.csv";
  o.on_scene_start = [&](Controller& c) {
    max_psi = c.dt->max_psi;
    manual_turbo = c.dt->has_turbo && !c.dt->autoClutch;
  };
  const PullReport r = RunOne(o);
  if (!manual_turbo) GTEST_SKIP() << kTurboTractor << " has no turbo with a manual clutch";
  EXPECT_GT(r.peak_temp, 7.5f);
  EXPECT_GT(r.peak_psi, 0.5f * max_psi) << "boost did not collapse";
  EXPECT_TRUE(r.end != kEndNoBoost && r.end != kEndKilled && r.end != kEndBogged) << r.end;
  EXPECT_GT(r.distance_ft, 10);

  const auto rows = ReadTrace(o.trace.string());
  ASSERT_FALSE(rows.empty());
  // Columns: t, vehicle_z, sled_z, speed_mps, rpm, engine_temp, turbo_psi, clutch_input, ...
  const auto engaged = std::find_if(rows.begin(), rows.end(), [](const auto& row) {
    return row[7] < 0.5f && row[8] > 0.5f;  // pedal past half way with the throttle down
  });
  ASSERT_NE(engaged, rows.end());
  EXPECT_GE((*engaged)[6], 0.25f * max_psi) << "at t " << (*engaged)[0];
  const auto slipping = std::find_if(
      rows.begin(), rows.end(), [](const auto& row) { return row[7] < 0.98f && row[7] > 0.5f; });
  ASSERT_NE(slipping, rows.end()) << "the pedal was slipped, not dropped";
  EXPECT_GT((*slipping)[4], 0.5f * rows.front()[4]) << "the engine was revving while slipping";
}

// A drift stronger than any vehicle's pushes the vehicle sideways; steering against it keeps
// it near the centre line, where leaving the wheel alone takes it far off.
TEST(DriverBot, BrakeSteersAgainstTheDrift) {
  for (float direction : {1.0f, -1.0f}) {
    PullSimOptions o = Options(4);
    o.on_scene_start = [direction](Controller& c) {
      c.num1 = direction;
      c.max_lateral_force = 20;
    };
    const PullReport steered = RunOne(o);
    o.steer = false;
    const PullReport hands_off = RunOne(o);
    EXPECT_GT(hands_off.lane_x_max, 1.0f) << "the drift moves the vehicle";
    EXPECT_LT(steered.lane_x_max, 0.5f * hands_off.lane_x_max) << "drift " << direction;
    EXPECT_LT(steered.lane_x_max, 1.0f) << "drift " << direction;
    EXPECT_NE(steered.end, kEndOutOfBounds);
  }
}

// Whatever the description fits, the bot gets the vehicle into first gear and down the lane.
TEST(DriverBot, DrivesEveryKindOfGearboxAndClutch) {
  struct Case {
    const char* what;
    std::function<void(Controller&)> fit;
  };
  const Case cases[] = {
      {"as described", [](Controller&) {}},
      {"H-pattern lever", [](Controller& c) { c.dt->shifter = true; }},
      {"automatic clutch",
       [](Controller& c) {
         c.dt->autoClutch = true;
         c.vc->auto_clutch = true;
       }},
      {"no turbo", [](Controller& c) { c.dt->has_turbo = false; }},
  };
  for (const Case& k : cases) {
    PullSimOptions o = Options(1);
    o.pulloff = false;
    o.on_scene_start = [&](Controller& c) {
      if (c.dt && c.vc) k.fit(c);
    };
    const PullReport r = RunOne(o);
    EXPECT_GT(r.distance_ft, 50) << k.what << ": " << r.end;
    EXPECT_TRUE(r.end == kEndStopped || r.end == kEndExplosion) << k.what << ": " << r.end;
  }
}

TEST(DriverBot, TheExpertPullsFurtherThanTheNovice) {
  std::vector<float> expert, novice;
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    PullSimOptions o = Options(seed);
    expert.push_back(RunOne(o).distance_ft);
    o.skill = BotSkill::novice;
    novice.push_back(RunOne(o).distance_ft);
  }
  std::sort(expert.begin(), expert.end());
  std::sort(novice.begin(), novice.end());
  EXPECT_GT(expert[2], novice[2]) << "median distances, ft";
}

// The novice's mistakes cost a pull in every class, whatever its engine: the tyres of every
// vehicle can take less than its engine gives, so a boost that never came costs little, but a
// foot lifted under a heavy sled costs the speed the pull lives on.
TEST(DriverBot, TheNoviceFallsAtLeastFortyFeetShortInEveryClass) {
  const char* const vehicles[] = {"DodgeRam",     "DodgeRam_SS", "MidnightGambler", "MackSemi",
                                  "Chevy1979FWD", "IH1066",      "PS_Rocky",        "JD7280",
                                  "MM_turbine",   "LM_v8",       "UM_turbine",      "garden_green"};
  for (const char* vehicle : vehicles) {
    float median[2];
    for (BotSkill skill : {BotSkill::expert, BotSkill::novice}) {
      std::vector<float> pulls;
      for (uint64_t seed = 1; seed <= 3; ++seed) {
        PullSimOptions o = Options(seed);
        o.vehicle = vehicle;
        o.skill = skill;
        o.pulloff = false;
        pulls.push_back(RunOne(o).distance_ft);
      }
      std::sort(pulls.begin(), pulls.end());
      median[skill == BotSkill::expert ? 0 : 1] = pulls[1];
    }
    EXPECT_GE(median[0] - median[1], 40)
        << vehicle << ": expert " << median[0] << ", novice " << median[1] << " ft";
  }
}

// An expert slips the clutch until the boost is there; a novice lets it out in a jerk as soon
// as the vehicle rolls, boost or not.
TEST(DriverBot, TheNoviceDumpsTheClutchOnceTheVehicleRolls) {
  const auto dir = test::MakeTempDir("bot-dump");
  float max_psi = 0;
  float engaged_psi[2] = {0, 0}, release_s[2] = {0, 0};
  for (BotSkill skill : {BotSkill::expert, BotSkill::novice}) {
    PullSimOptions o = Options(1);
    o.skill = skill;
    o.pulloff = false;
    o.trace = dir / (std::string(BotSkillName(skill)) + ".csv");
    o.on_scene_start = [&](Controller& c) { max_psi = c.dt->max_psi; };
    RunOne(o);
    const auto rows = ReadTrace(o.trace.string());
    // Columns: t, vehicle_z, sled_z, speed_mps, rpm, engine_temp, turbo_psi, clutch_input, ...
    const auto rolling =
        std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row[3] > 2; });
    const auto engaged =
        std::find_if(rows.begin(), rows.end(), [](const auto& row) { return row[7] <= 0; });
    ASSERT_NE(rolling, rows.end());
    ASSERT_NE(engaged, rows.end());
    const int i = skill == BotSkill::expert ? 0 : 1;
    engaged_psi[i] = (*engaged)[6];
    release_s[i] = (*engaged)[0] - (*rolling)[0];
  }
  EXPECT_GE(engaged_psi[0], 0.25f * max_psi) << "the expert waits for the boost";
  EXPECT_LT(engaged_psi[1], 0.1f * max_psi) << "the novice does not";
  EXPECT_LT(release_s[1], 1.0f) << "the novice's clutch is out within a second of rolling";
}

// Without a turbo there is no boost for the novice to fail at; it still loses the pull by
// lifting off when the load comes on, and the average lands between the two.
TEST(DriverBot, WithoutATurboTheNoviceStillFallsClearlyShort) {
  for (const char* vehicle : {"HogWild", "Chevy1979FWD"}) {  // supercharged, unboosted
    bool turbo = false;
    std::vector<float> by_skill[3];
    for (uint64_t seed = 1; seed <= 3; ++seed) {
      for (BotSkill skill : {BotSkill::expert, BotSkill::average, BotSkill::novice}) {
        PullSimOptions o = Options(seed);
        o.vehicle = vehicle;
        o.skill = skill;
        o.pulloff = false;
        o.on_scene_start = [&](Controller& c) { turbo = turbo || (c.dt && c.dt->has_turbo); };
        by_skill[static_cast<int>(skill)].push_back(RunOne(o).distance_ft);
      }
    }
    ASSERT_FALSE(turbo) << vehicle << " is meant to be a vehicle without a turbo";
    float median[3];
    for (int i = 0; i < 3; ++i) {
      std::sort(by_skill[i].begin(), by_skill[i].end());
      median[i] = by_skill[i][1];
    }
    const float expert = median[static_cast<int>(BotSkill::expert)];
    const float average = median[static_cast<int>(BotSkill::average)];
    const float novice = median[static_cast<int>(BotSkill::novice)];
    EXPECT_GT(expert, 260) << vehicle;
    EXPECT_GE(expert - novice, 40) << vehicle << ": expert " << expert << ", novice " << novice;
    EXPECT_GT(average, novice) << vehicle;
    EXPECT_LT(average, expert) << vehicle;
  }
}

}  // namespace
}  // namespace fp
