/*
 * Checks how a recorded pull is encoded, played back, turned into telemetry and kept in a
 * database. SampleReplay builds the made-up pull used throughout, with values that follow simple
 * formulas in the frame number, so that expected figures can be worked out by hand. The format
 * tests take it to bytes and back, then cut or alter the bytes and look for an error text in place
 * of a replay. Playback and telemetry work on the replay in memory alone. The store tests write to
 * a database file in a temporary folder, and some open that file a second time through SQLite to
 * disturb it.
 */
#include "game/replay/replay.h"

#include "engine/core/log.h"
#include "game/replay/replay_playback.h"
#include "game/replay/replay_store.h"
#include "game/replay/telemetry.h"

#include "support/test_app.h"
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fp {
namespace {

// A short pull with every field of every frame set to a value of its own.
Replay SampleReplay(const std::string& vehicle = "IH1066", const std::string& level = "County",
                    float distance_ft = 250.5f, int frames = 40) {
  Replay r;
  r.vehicle = vehicle;
  r.vehicle_class = "Super Farm";
  r.level = level;
  r.track = "Tracks/County_1";
  r.sky = "Golden evening";
  r.night = true;
  r.indoor = false;
  r.pulloff = true;
  r.upgrades = 17;
  r.neutral = 2;
  r.distance_ft = distance_ft;
  r.recorded_at = 1'798'761'600;
  r.step_s = 0.02f;
  for (int i = 0; i < frames; ++i) {
    const float k = static_cast<float>(i);
    ReplayFrame f;
    f.t = 0.02f * k;
    f.position = {0.01f * k, 0.9f, 0.5f * k};
    f.rotation = glm::normalize(Quaternion(1, 0.01f * k, 0.002f, -0.003f));
    f.velocity = {0.1f, -0.2f, 3 + k};
    f.sled_position = {0.02f, 0, 0.45f * k};
    f.sled_box_z = 1.5f + 0.01f * k;
    f.sled_pan_y = -0.3f;
    f.rpm = 2000 + 10 * k;
    f.gear = static_cast<int16_t>(i % 5);
    f.engine_temp = 0.05f * k;
    f.turbo_psi = 0.7f * k;
    f.throttle = 0.9f;
    f.clutch = 1 - 0.02f * k;
    f.brake = 0.1f;
    f.brake_left = -0.25f;
    f.brake_right = 0.75f;
    f.sled_load = 4000 + 100 * k;
    f.status = static_cast<ReplayStatus>(i % 4);
    for (int w = 0; w < 6; ++w) f.wheels.push_back({k * 7 + w, 3.5f - w, 0.5f * w, -0.01f * k});
    r.frames.push_back(f);
  }
  // The times fall on frames: clutch out at 0.4 s is frame 20, and the end at 0.78 s is frame 39,
  // the last of the default 40. They stay the same for other frame counts, so a 5-frame replay,
  // which stops at 0.08 s, has all its events after its last frame.
  r.events = {{ReplayEventKind::start, 0.1f, 0.6f, ""},
              {ReplayEventKind::clutch_out, 0.4f, 12.5f, ""},
              {ReplayEventKind::boost_mark, 0.5f, 20.1f, ""},
              {ReplayEventKind::end, 0.78f, distance_ft, "OUT OF BOUNDS"}};
  return r;
}

// Compares without tolerance, so a format that rounds a value fails. The sizes are asserted first
// because b is indexed by a's counts; such a failure ends this function but not the test that
// called it.
void ExpectSameFrames(const Replay& a, const Replay& b) {
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < a.frames.size(); ++i) {
    const ReplayFrame& x = a.frames[i];
    const ReplayFrame& y = b.frames[i];
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(x.t, y.t);
    EXPECT_EQ(x.position, y.position);
    EXPECT_EQ(x.rotation, y.rotation);
    EXPECT_EQ(x.velocity, y.velocity);
    EXPECT_EQ(x.sled_position, y.sled_position);
    EXPECT_EQ(x.sled_box_z, y.sled_box_z);
    EXPECT_EQ(x.sled_pan_y, y.sled_pan_y);
    EXPECT_EQ(x.rpm, y.rpm);
    EXPECT_EQ(x.gear, y.gear);
    EXPECT_EQ(x.engine_temp, y.engine_temp);
    EXPECT_EQ(x.turbo_psi, y.turbo_psi);
    EXPECT_EQ(x.throttle, y.throttle);
    EXPECT_EQ(x.clutch, y.clutch);
    EXPECT_EQ(x.brake, y.brake);
    EXPECT_EQ(x.brake_left, y.brake_left);
    EXPECT_EQ(x.brake_right, y.brake_right);
    EXPECT_EQ(x.sled_load, y.sled_load);
    EXPECT_EQ(x.status, y.status);
    ASSERT_EQ(x.wheels.size(), y.wheels.size());
    for (size_t w = 0; w < x.wheels.size(); ++w) {
      EXPECT_EQ(x.wheels[w].spin_deg, y.wheels[w].spin_deg);
      EXPECT_EQ(x.wheels[w].steer_deg, y.wheels[w].steer_deg);
      EXPECT_EQ(x.wheels[w].roll_deg, y.wheels[w].roll_deg);
      EXPECT_EQ(x.wheels[w].offset_y, y.wheels[w].offset_y);
    }
  }
}

// The parameter is the compress flag of EncodeReplay, so each test here runs on compressed and on
// plain bytes.
class ReplayFormatTest : public ::testing::TestWithParam<bool> {};

TEST_P(ReplayFormatTest, EveryFieldReadsBack) {
  const Replay original = SampleReplay();
  const std::vector<uint8_t> bytes = EncodeReplay(original, GetParam());
  Replay back;
  std::string error;
  ASSERT_TRUE(DecodeReplay(bytes, back, error)) << error;
  EXPECT_EQ(back.vehicle, original.vehicle);
  EXPECT_EQ(back.vehicle_class, original.vehicle_class);
  EXPECT_EQ(back.level, original.level);
  EXPECT_EQ(back.track, original.track);
  EXPECT_EQ(back.sky, original.sky);
  EXPECT_EQ(back.night, original.night);
  EXPECT_EQ(back.indoor, original.indoor);
  EXPECT_EQ(back.pulloff, original.pulloff);
  EXPECT_EQ(back.upgrades, original.upgrades);
  EXPECT_EQ(back.neutral, original.neutral);
  EXPECT_EQ(back.distance_ft, original.distance_ft);
  EXPECT_EQ(back.recorded_at, original.recorded_at);
  EXPECT_EQ(back.step_s, original.step_s);
  ExpectSameFrames(original, back);
  ASSERT_EQ(back.events.size(), original.events.size());
  for (size_t i = 0; i < back.events.size(); ++i) {
    EXPECT_EQ(back.events[i].kind, original.events[i].kind);
    EXPECT_EQ(back.events[i].t, original.events[i].t);
    EXPECT_EQ(back.events[i].distance_ft, original.events[i].distance_ft);
    EXPECT_EQ(back.events[i].reason, original.events[i].reason);
  }
}

TEST_P(ReplayFormatTest, ACutAnywhereIsReportedNotRead) {
  const std::vector<uint8_t> bytes = EncodeReplay(SampleReplay(), GetParam());
  // A cut at 0 or 3 ends before the version at byte 4, the half cut lies well inside the
  // recording, and the last lacks a single byte, which must be noticed in plain bytes as well.
  for (size_t keep :
       {size_t{0}, size_t{3}, size_t{7}, size_t{12}, bytes.size() / 2, bytes.size() - 1}) {
    Replay back;
    std::string error;
    EXPECT_FALSE(DecodeReplay(std::span(bytes).first(keep), back, error)) << keep;
    EXPECT_FALSE(error.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(CompressedAndPlain, ReplayFormatTest, ::testing::Bool());

TEST(ReplayFormat, CompressionShrinksARealisticRecording) {
  const Replay replay = SampleReplay("IH1066", "County", 300, 1000);
  EXPECT_LT(EncodeReplay(replay, true).size(), EncodeReplay(replay, false).size() / 2);
}

TEST(ReplayFormat, ForeignAndDamagedBytesSayWhatIsWrong) {
  std::vector<uint8_t> other_version = EncodeReplay(SampleReplay());
  other_version[4] = 9;  // the version's low byte
  std::vector<uint8_t> damaged = EncodeReplay(SampleReplay());
  damaged[damaged.size() - 20] ^= 0x5a;  // inside the zstd frame: its checksum fails
  const std::string text = "PNG\r\nnot a replay at all";
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
  } cases[] = {
      {"another format version", other_version, "format version 9"},
      {"damaged body", damaged, "damaged"},
      {"not a replay", std::vector<uint8_t>(text.begin(), text.end()), "not a Full Pull replay"},
      {"empty", {}, "not a Full Pull replay"},
  };
  for (const auto& c : cases) {
    Replay back;
    std::string error;
    EXPECT_FALSE(DecodeReplay(c.bytes, back, error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
}

TEST(ReplayFormat, FilesAreWrittenWholeOrNotAtAll) {
  const auto dir = test::MakeTempDir("replay_file");
  std::string error;
  Replay back;
  EXPECT_TRUE(WriteReplayFile(dir / "a.fpreplay", SampleReplay(), error)) << error;
  EXPECT_TRUE(ReadReplayFile(dir / "a.fpreplay", back, error)) << error;
  EXPECT_EQ(back.frames.size(), 40u);
  EXPECT_FALSE(WriteReplayFile(dir / "no" / "such" / "folder.fpreplay", SampleReplay(), error));
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
  EXPECT_FALSE(ReadReplayFile(dir / "missing.fpreplay", back, error));
  EXPECT_EQ(error, "no such file");
  std::filesystem::remove_all(dir);
}

// ---- Playback and telemetry

TEST(ReplayPlayback, FramesBlendBetweenStepsAndWheelsTurnTheShortWay) {
  Replay r = SampleReplay();
  // The time asked for, 0.03 s, is half way between frame 1 at 0.02 s and frame 2 at 0.04 s. So z,
  // 0.5 and 1 there, becomes 0.75, and rpm, 2010 and 2020, becomes 2015. The wheel goes 20 degrees
  // on from 350 to 10 and is half way at 360, which is 0.
  r.frames[1].wheels[0].spin_deg = 350;
  r.frames[2].wheels[0].spin_deg = 10;  // on through 360, not back through 180
  const ReplayFrame mid = ReplayFrameAt(r, 0.03f);
  EXPECT_NEAR(mid.position.z, 0.75f, 1e-4f);
  EXPECT_NEAR(mid.rpm, 2015, 1e-2f);
  EXPECT_EQ(mid.gear, r.frames[1].gear) << "the gear of the earlier frame";
  EXPECT_NEAR(std::fmod(mid.wheels[0].spin_deg + 360, 360.0f), 0, 1e-3f);
  // Times outside the recording give the first or last frame, and a time that falls on a frame
  // gives the index of that frame, not the one before.
  EXPECT_EQ(ReplayFrameAt(r, -5).t, 0);
  EXPECT_EQ(ReplayFrameAt(r, 99).rpm, r.frames.back().rpm);
  EXPECT_EQ(ReplayFrameIndex(r, 0.02f), 1u);
}

TEST(ReplayPlayback, TheClockPlaysPausesStepsAndKeepsToItsSpeeds) {
  ReplayClock clock;
  clock.duration = 1;
  clock.Advance(0.5f);
  EXPECT_FLOAT_EQ(clock.t, 0.5f);
  // Three steps of 0.02 s back from 0.5 s give 0.44 s, and stepping also pauses.
  clock.StepFrames(-3);
  EXPECT_FALSE(clock.playing);
  EXPECT_NEAR(clock.t, 0.44f, 1e-5f);
  clock.Advance(0.5f);
  EXPECT_NEAR(clock.t, 0.44f, 1e-5f) << "paused";
  // Nine presses are more than it takes to reach either end: the speed stops at 4 and at 0.25 and
  // does not go round.
  for (int i = 0; i < 9; ++i) clock.Faster();
  EXPECT_EQ(clock.speed, 4);
  for (int i = 0; i < 9; ++i) clock.Slower();
  EXPECT_EQ(clock.speed, 0.25f);
  clock.speed = 4;
  clock.TogglePlay();
  // One second at speed 4 asks for 4 s with 0.56 s left, so the time stops at exactly 1, the end
  // is marked and the clock pauses. The next toggle goes back to 0.
  clock.Advance(1);
  EXPECT_EQ(clock.t, 1);
  EXPECT_TRUE(clock.reached_end);
  EXPECT_FALSE(clock.playing);
  clock.TogglePlay();
  EXPECT_EQ(clock.t, 0) << "play at the end starts again";
}

TEST(Telemetry, TheCsvHasItsHeaderAndOneRowPerFrameWithTheEvents) {
  const Replay r = SampleReplay();
  const std::string csv = TelemetryCsv(r);
  std::vector<std::string> lines;
  // Text counts as a line only up to its newline, so the size check also demands a newline after
  // the last row.
  for (size_t at = 0, nl; (nl = csv.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(csv.substr(at, nl - at));
  ASSERT_EQ(lines.size(), r.frames.size() + 1);
  EXPECT_EQ(lines[0],
            "t_s,distance_ft,speed_mph,rpm,gear,engine_temp,turbo_psi,throttle,clutch_pedal,"
            "brake,sled_load_n,status,vehicle_x_m,vehicle_y_m,vehicle_z_m,events");
  for (const std::string& line : lines)
    EXPECT_EQ(std::count(line.begin(), line.end(), ','), 15) << line;
  // The speed is the forward part of the velocity: 3 m/s in frame 0 times 2.237 is 6.711 mph,
  // while the full length of the vector would give 6.729.
  EXPECT_TRUE(lines[1].starts_with("0.000,0.00,6.711,2000.0,-2,"));  // gear 0 is 2 below neutral
  EXPECT_TRUE(lines[21].ends_with(",clutch out")) << lines[21];
  EXPECT_TRUE(lines.back().ends_with(",end: OUT OF BOUNDS")) << lines.back();
}

TEST(Telemetry, CurvesAreThinnedButKeepTheirPeaks) {
  Replay r = SampleReplay("IH1066", "County", 300, 2000);
  // Going from 2000 frames to 100 points by keeping each twentieth would miss frame 1234, as 1234
  // is not a multiple of 20. The thinning has to look at what it leaves out.
  r.frames[1234].turbo_psi = 5000;  // far above the ramp round it
  const std::vector<TelemetryPoint> curve = TelemetryCurve(r, TelemetryChannel::boost, false, 100);
  EXPECT_LE(curve.size(), 100u);
  float peak = 0;
  for (const TelemetryPoint& p : curve) peak = std::max(peak, p.y);
  EXPECT_EQ(peak, 5000);
}

// ---- The store

class ReplayStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = test::MakeTempDir("replay_store");
    ASSERT_TRUE(store_.Open(dir_ / "replays.db"));
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Saves a 5-frame sample under the given vehicle, level and distance and checks the id itself,
  // so callers can use the result at once.
  int64_t Save(const std::string& vehicle, const std::string& level, float feet) {
    std::string error;
    const int64_t id = store_.Save(SampleReplay(vehicle, level, feet, 5), &error);
    EXPECT_GT(id, 0) << error;
    return id;
  }

  std::set<int64_t> Ids() const {
    std::set<int64_t> ids;
    for (const ReplaySummary& row : store_.List()) ids.insert(row.id);
    return ids;
  }

  // Changes the database through a connection of its own, behind the store, to make rows that Save
  // would not write.
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "replays.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }

  std::filesystem::path dir_;
  ReplayStore store_;
};

TEST_F(ReplayStoreTest, KeepsTheLastTwentyAndTheBestOfEachVehicleAndLevel) {
  const int64_t best_county = Save("IH1066", "County", 310);
  const int64_t best_state = Save("IH1066", "State", 200);
  const int64_t other_vehicle = Save("DodgeRam", "County", 90);
  Save("IH1066", "County", 150);  // shorter than the best: goes when it leaves the last 20
  std::vector<int64_t> recent;
  // These 25 go from 100 to 124 ft, all short of 310. Of 29 rows, 23 stay: the last 20 and the
  // three bests, while the 150 ft pull and the first five of these go.
  for (int i = 0; i < 25; ++i) recent.push_back(Save("IH1066", "County", 100 + i));
  const std::set<int64_t> ids = Ids();
  std::set<int64_t> expected(recent.end() - 20, recent.end());
  expected.insert({best_county, best_state, other_vehicle});
  EXPECT_EQ(ids, expected);

  // A new best takes the place of the old one, which then leaves as it is not recent.
  const int64_t new_best = Save("IH1066", "County", 320);
  EXPECT_FALSE(Ids().contains(best_county));
  EXPECT_TRUE(Ids().contains(new_best));
  ASSERT_TRUE(store_.Best("IH1066", "County"));
  EXPECT_EQ(store_.Best("IH1066", "County")->distance_ft, 320);

  // One row for each vehicle and level, in order of vehicle and then level.
  std::vector<ReplaySummary> best = store_.BestPulls();
  ASSERT_EQ(best.size(), 3u);
  EXPECT_EQ(best[0].vehicle, "DodgeRam");
  EXPECT_EQ(best[1].level, "County");
  EXPECT_EQ(best[1].distance_ft, 320);
  EXPECT_EQ(best[2].level, "State");
}

TEST_F(ReplayStoreTest, ACorruptRowIsSkippedWithALogLineNamingIt) {
  const int64_t longest = Save("IH1066", "County", 300);
  Save("IH1066", "County", 280);
  // The fifth byte, 02, is the version's low byte, so the recording is refused as format version
  // 2. The row's other columns are untouched, and the log line can still name its vehicle and
  // level.
  Sql("UPDATE replays SET recording = x'46505259020000000000000000' WHERE id = " +
      std::to_string(longest));
  LogCapture log;
  EXPECT_FALSE(store_.Load(longest));
  EXPECT_TRUE(log.Contains("row " + std::to_string(longest) + " (IH1066 at County)"));
  // The ghost falls back on the best row that reads.
  const std::optional<Replay> best = store_.Best("IH1066", "County");
  ASSERT_TRUE(best);
  EXPECT_EQ(best->distance_ft, 280);
  EXPECT_TRUE(log.Contains("format version 2"));
}

TEST_F(ReplayStoreTest, AFileThatIsNoStoreIsMovedAsideAndAFreshOneStarts) {
  const auto file = dir_ / "other.db";
  // The stream is a temporary, so the text is written and the file closed at the end of this
  // statement, before the store opens it.
  std::ofstream(file) << "this is not an SQLite file, it only carries the name of one";
  LogCapture log;
  ReplayStore store;
  ASSERT_TRUE(store.Open(file));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "other.db.corrupt"));
  EXPECT_TRUE(log.Contains("moved aside"));
  EXPECT_GT(store.Save(SampleReplay()), 0);
}

TEST_F(ReplayStoreTest, AFailedSaveLeavesTheStoreAsItWas) {
  Save("IH1066", "County", 300);
  // Another program holds the write lock, as a full or busy disk refuses the write.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "replays.db").c_str(), &other), SQLITE_OK);
  // An exclusive transaction keeps other connections from writing until it is rolled back, so the
  // save in between has to fail with 0 and an error text.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::string error;
  EXPECT_EQ(store_.Save(SampleReplay(), &error), 0);
  EXPECT_FALSE(error.empty());
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(store_.List().size(), 1u);
  EXPECT_GT(Save("IH1066", "County", 10), 0);
}

}  // namespace
}  // namespace fp
