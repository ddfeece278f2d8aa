// The pull simulator: whole contests in the real track scene, their determinism, the trace,
// the report lines and the errors for what cannot be pulled.
#include "tools/pull_sim.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fp {
namespace {

uint32_t Bits(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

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
  constexpr uint64_t kStored = 0xf8d7f4bf2fb574b1ull;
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
            "sled_load_n");
  // One run of rows per track scene (a pull-off adds a second), its time from 0.
  int64_t rows = 0;
  double last_t = -1;
  std::vector<float> last_sled;
  while (std::getline(in, line)) {
    ++rows;
    std::vector<double> v;
    size_t start = 0;
    for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      v.push_back(std::stod(line.substr(start, comma - start)));
    v.push_back(std::stod(line.substr(start)));
    ASSERT_EQ(v.size(), 10u) << line;
    if (last_t < 0 || v[0] < last_t) {
      last_sled.push_back(0);
    } else {
      EXPECT_NEAR(v[0] - last_t, 0.02, 1e-6) << line;
    }
    last_t = v[0];
    last_sled.back() = static_cast<float>(v[2]);
    EXPECT_GE(v[9], 0) << "sled load";
  }
  int64_t steps = 0;
  for (const PullReport& r : result.pulls) steps += r.physics_steps;
  EXPECT_EQ(rows, steps);
  ASSERT_EQ(last_sled.size(), result.pulls.size());
  for (size_t i = 0; i < last_sled.size(); ++i)
    EXPECT_NEAR(last_sled[i] * 3.2808f, result.pulls[i].distance_ft, 0.05f)
        << "the distance is the sled's z in feet";
}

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
  r.end = std::string(kEndNoBoost);
  r.message = "No Boost Built\n\nSlowly Raise \"Clutch\" Pedal\\";
  r.duration_s = 12.5;
  r.place = 2;
  r.prize = 1234;
  r.points = 21;
  r.pulloff = true;
  const std::string line = ReportJson(r);
  EXPECT_EQ(line.find('\n'), std::string::npos) << "one line";
  const char* keys[] = {"vehicle",     "class", "level",   "upgrades",   "skill",    "seed",
                        "distance_ft", "end",   "message", "duration_s", "peak_rpm", "peak_temp",
                        "peak_psi",    "place", "prize",   "points",     "pulloff"};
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
  for (const std::string message : {"tab\there", "cr\r\nlf", "sep\x1c" "after", "slash/\\"}) {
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

}  // namespace
}  // namespace fp
