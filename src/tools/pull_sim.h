#pragma once

#include "game/bot/driver_bot.h"
#include "game/replay/replay.h"
#include "tools/pull_energy.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

class Controller;

// One contest to run headless: a pull in the real track scene, driven by the bot, and the
// pull-off after it when one is called.
struct PullSimOptions {
  std::string vehicle;               // vehicle id from the catalogue
  std::string level = "County";      // competition level
  int upgrades = 0;                  // sum of the vehicle's upgrade levels, 0..60
  std::optional<float> psi, weight;  // fixed slider settings, 0..1
  bool optimal_sliders = false;      // the bot sets the sliders to the drawn optimum
  BotSkill skill = BotSkill::expert;
  uint64_t seed = 1;  // the game's random seed; the bot's draws follow from it
  // Physics steps of 0.02 s per frame; 0 runs the game's own 30 frames a second.
  int frame_steps = 0;
  // Physics step length, s. The game keeps 0.02 s; a shorter one shows whether a pull's
  // result depends on the step.
  float physics_dt = 0.02f;
  std::filesystem::path trace;  // a CSV row per physics step; empty for none
  // The first pull's recording, as the game keeps it, written to this file; empty for none.
  std::filesystem::path record;
  // Drives a first pull to its results, then reloads the track scene with the same seed and
  // reports the pull that follows. Shows whether a reload changes anything.
  bool reload_first = false;
  // Game seconds in one track scene before giving up, and before giving up on a vehicle that
  // is not under way by then: wheels spinning in place keep a pull waiting for ever on the
  // line, or crawling below 3 mph in the starting state.
  float time_limit_s = 150;
  float start_limit_s = 45;
  bool steer = true;       // the bot brake-steers to keep in the lane
  bool pulloff = true;     // runs the pull-off when one is called
  bool particles = false;  // simulates the smoke and dirt, which nothing headless reads
  // Called once in every track scene, after the pull's start-up, before the bot drives: tests
  // change the pull's scene data here (a drift, an armed failure).
  std::function<void(Controller&)> on_scene_start;
};

// What one pull came to. A contest with a pull-off gives two: the pull (pulloff true, no
// prize yet) and then the pull-off (pulloff_round true).
struct PullReport {
  std::string vehicle, vehicle_class, level, skill;
  int upgrades = 0;
  uint64_t seed = 0;
  bool pulloff_round = false;  // this pull is the pull-off
  float distance_ft = 0;       // the sled's distance: the result's, or where it stood when given up
  float finish_ft = 0;         // the sled's distance in the frame the pull was finished
  std::string end;             // short name of the end condition
  std::string message;         // the end-of-pull message shown, empty for none
  double duration_s = 0;       // game time from leaving the line to the end of the pull
  float peak_rpm = 0, peak_temp = 0, peak_psi = 0;
  float peak_power_cv = 0;   // highest net power the engine gave while pulling, CV
  float rated_power_cv = 0;  // the engine's rating with full boost, CV
  int place = 0;
  int prize = 0;         // $ paid for this pull
  int points = 0;        // class points paid for this pull
  bool pulloff = false;  // a pull-off was called after this pull
  // The pre-pull screen: the moisture, the drawn optimum, the sliders as the bot left them
  // (what the bot aimed at beside them) and the grip the pull button made of them.
  bool track_wet = false;
  float optimal_psi = 0, optimal_weight = 0;
  float psi = 0, weight = 0;
  float chosen_psi = 0, chosen_weight = 0;
  float power_factor = 0;
  float lane_x_max = 0;  // m, the vehicle's largest distance from the centre line while pulling
  // Cost: game time simulated in this scene (set-up and results included) and wall time.
  double sim_s = 0;
  double wall_s = 0;
  int64_t physics_steps = 0;
  PullEnergy energy;  // where the pull's energy went, up to the step it was finished
  // FNV-1a over the bits of the final vehicle placement, the sled's z and the distance.
  uint64_t state_hash = 0;
};

struct PullSimResult {
  std::vector<PullReport> pulls;
  std::string error;               // empty when the contest ran
  std::vector<Replay> recordings;  // the game's recording of each pull, in order
  double setup_wall_s = 0;         // app start and garage, before the first track scene
  bool ok() const { return error.empty(); }
};

// Runs a whole contest in a fresh headless app with its own data folder, which is removed
// afterwards. Not re-entrant: the engine's services are global.
PullSimResult RunContest(const PullSimOptions& options);

// The catalogue's class of a vehicle that can be pulled, or empty.
std::string_view PullableVehicleClass(std::string_view vehicle);
// Every vehicle that can be pulled, in catalogue order.
std::vector<std::string_view> PullableVehicles();

// The short names of the end conditions.
inline constexpr std::string_view kEndStopped = "stopped";
inline constexpr std::string_view kEndBogged = "bogged";
inline constexpr std::string_view kEndLifted = "throttle_lifted";
inline constexpr std::string_view kEndKilled = "killed_engine";
inline constexpr std::string_view kEndNoBoost = "no_boost";
inline constexpr std::string_view kEndOutOfBounds = "out_of_bounds";
inline constexpr std::string_view kEndExplosion = "explosion";
inline constexpr std::string_view kEndBrokenAxle = "broken_axle";
inline constexpr std::string_view kEndTimeout = "timeout";
inline constexpr std::string_view kEndNoStart = "no_start";  // given up, still on the line
inline constexpr std::string_view kEndStuck = "stuck";       // given up, never above 3 mph

// One JSON object on one line, keys in a fixed order.
std::string ReportJson(const PullReport& report);
// A line for people.
std::string ReportText(const PullReport& report);
// A JSON text with quotes, backslashes and control characters escaped.
std::string JsonString(std::string_view text);

// What a --json line says, for collecting the lines of child processes. Only the keys the
// balance table needs are read; false when the line is not a report.
bool ParseReportJson(std::string_view line, PullReport& report);

}  // namespace fp
