#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/career/challenges.h"
#include "game/common/classes.h"
#include "game/pull/progress_watch.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

inline constexpr float kLaneEdgeX = 4.8f;  // m either side of the centre line

// Whether anything on the vehicle's layer (its body, its lane outline) crosses either edge
// line of the lane along the first 90 m, as the rays 1 m above the lane see it.
bool LaneEdgeCrossed();

class CarCameras;
class CarDynamics;
class Drivetrain;
struct RivalRoster;
class GameObject;
class SceneController;
class SledController;
class UILabel;
class UISlider;
class VehicleController;

// Runs one pull in the track scene: measures the distance, moves the pull from
// idle through starting and pulling to finished, ends it on one of its end
// conditions with the matching message, and hands over to the results two
// seconds later. Found by the tag "Controller".
class Controller : public Component {
 public:
  Pull_Statuses pulling_status = Pull_Statuses::idle;
  Pull_Classes pulling_class = Pull_Classes::super_farm;
  float start_timer = 0;   // s; 3 at start-up, counts down in idle
  float finish_timer = 0;  // s; shared by the stop tests and the results delay
  bool oob = false;
  bool explosion = false;
  bool broken = false;
  bool cause_explosion = false;
  bool cause_break_wheel = false;
  float break_distance = 0;  // m along the lane where an armed failure happens
  float max_lateral_force = 0;
  float num1 = 0;           // drift direction of this pull: -1, 0 or +1
  float num2 = 0;           // current sideways drift factor, read by the wheels
  float pull_distance = 0;  // ft, set by the results
  // ft, the sled's distance in the frame the pull was finished; what the results score.
  // Below 0 until then.
  float finish_distance = -1;
  bool pulloff_round = false;
  bool debug = false;
  bool use_touch_controls = false;

  Ref<SceneController> sc;
  Ref<GameObject> vehicle;
  Ref<VehicleController> vc;
  Ref<Drivetrain> dt;
  Ref<CarDynamics> cd;
  Ref<GameObject> sled;
  Ref<SledController> sled_controller;

  Ref<UILabel> feet_label, stats, message_label;
  Ref<GameObject> rpm_needle, mph_needle, temp_needle, boost_needle;
  Ref<GameObject> boost_message1, boost_message2;
  Ref<UISlider> throttle_slider, clutch_slider;
  Ref<UISlider> psi, weight;
  Ref<GameObject> pulling_interface, track_conditions_menu, pull_results_menu;
  Ref<GameObject> pulloff_button, pull_again_button, garage_button, challenge_button,
      BeatChallengeLabel;
  std::array<Ref<UILabel>, 6> results;  // results1 ... results6
  // Beside each distance: who pulled it ("YOU" on the player's row), and why the pull ended.
  std::array<Ref<UILabel>, 6> results_names;
  Ref<UILabel> end_reason;
  std::shared_ptr<const RivalRoster> rival_roster;  // the class's rivals fill the other rows
  Ref<UILabel> payout, points;
  Ref<UILabel> track_condition;
  Ref<CarCameras> arena_camera, bleacher_camera;

  bool track_is_wet = false;
  bool day_lm = false;
  bool night_lm = false;
  float optimal_psi = 0;
  float optimal_weight = 0;
  float vehicle_power_factor = 1;
  std::map<std::string, int> payout_values;
  std::map<std::string, int> point_values;
  std::map<std::string, float> difficulty_multipliers;

  int results_produced = 0;  // how often PullingResults has run in this scene
  // Spinning wheels that move the sled less than a foot in ten seconds end the pull.
  ProgressWatch progress_watch;

  void Update() override;

  // ---- Set-up of the pull and the pre-pull screen (pull_setup.cpp)
  // Test mode makes its SceneController from this template when the scene has none.
  std::string scene_controller_debug = "SceneController";
  // Where the class's other vehicles park. A placed track layout's own spawn points (children
  // named kPitSpawnName) take their place.
  std::vector<Ref<GameObject>> pit_spawns;
  Ref<GameObject> exhaust_tube;   // the arena's exhaust hose, shown indoors
  Ref<GameObject> track_dirt_ps;  // the lane's dirt effect, shown from quality level 1
  Color track_dirt_color_min, track_dirt_color_max;  // its start colours, tinted by the ambient
  std::vector<std::string> day_skyboxes, night_skyboxes;      // sky materials by name
  std::vector<Color> day_ambient_color, night_ambient_color;  // ambient light of each sky
  std::string PP_med, PP_high;          // post-processing profiles by name, quality levels 1 and 2
  Ref<GameObject> pull_button;          // on the pre-pull screen
  Ref<GameObject> setup_garage_button;  // on the pre-pull screen, shown when no pull can start
  // For the renderer: the scene's sky material (empty: the scene's own) and ambient light.
  std::string skybox;
  Color ambient_light{0.5f, 0.5f, 0.5f, 1};
  Ref<GameObject> track_layout;                   // the placed layout, run time
  std::vector<Ref<GameObject>> spawned_vehicles;  // parked in the pits, run time

  void Start() override;
  void PullButton();

  // ---- Results (pull_results.cpp)
  void PullingResults();
  // Bound to challenge_button: opens the page that submits this pull as a challenge.
  void SubmitChallenge();
  // Outline or shadow colour of each results row, beside the text colour in its label's style.
  std::array<Color, 6> results_effect_colors{};
  // One opponent's distance in feet for the level's multiplier. Empty: DrawOpponentDistance.
  std::function<float(float multiplier)> opponent_draw;
  // Enciphers the device id in the challenge link; empty uses the request cipher sc->EC.
  RequestCipher request_cipher;

  // ---- Buttons and the rest (controller.cpp)
  void SwitchCameras();
  void HintsButton() {}
  void PulloffButton();
  void PullAgainButton();
  void GarageButton();

  // Activates the message label and shows `text` in it.
  void ShowMessage(const std::string& text);
  float SledZ() const;

 private:
  void RefreshReadouts();
  void IdleStep(float frame_time);
  void StartingStep();
  void PullingStep(float frame_time);
  void FinishedStep(float frame_time);
  void LaneChecks();
  void NoProgressCheck(float frame_time);
  void FreezeVehicleX();
  float ClutchInput() const;
  float SpeedMph() const;

  float ft_label_timer = 0;
  bool missing_vehicle_logged_ = false;
};

// ---- Results helpers (pull_results.cpp)
// An opponent's distance in feet: clamp(multiplier * a * b, 0, c).
float OpponentDistance(float multiplier, float a, float b, float c);
// Draws a from [0, 250], b from [1, 2] and c from [320, 325], in this order.
float DrawOpponentDistance(float multiplier);
// Why the pull ended, for the results card: an explosion, a broken axle, out of bounds, a
// stalled engine, no boost, or else the sled's weight.
std::string PullEndReason(const Controller& c);

struct PullPrize {
  int32_t money = 0;   // $
  int32_t points = 0;  // class points
};
// The prize for 1-based `place`: money = (P + P * (L div 10)) / sqrt(place) and
// points = L / sqrt(place), both rounded halves to even.
PullPrize ComputePrize(int32_t base_prize, int32_t level_points, int place);

// ---- Set-up helpers (pull_setup.cpp)
// Resource paths of the track layouts, and the name of a layout's pit spawn points.
inline constexpr std::string_view kCountyTrack = "Tracks/County_1";
inline constexpr std::string_view kStateTrack = "Tracks/State_1";
inline constexpr std::string_view kNationalTrack = "Tracks/National_1";
inline constexpr std::string_view kGrandNationalTrack = "Tracks/Grand_National";
inline constexpr std::string_view kIndoorArenaTrack = "Tracks/Indoor_Arena";
inline constexpr std::string_view kPitSpawnName = "PitSpawn";
// Garden, Work Stock Truck and Super Semi never pull in the indoor arena.
bool AlwaysPullsOutdoors(Pull_Classes pulling_class);
// The indoor rule at "National" and "Grand National" for a draw r from [0, 1].
bool PullsIndoors(float r, bool pulloff_round, bool is_indoor_arena);
// The layout path for `level`, or empty for a level that is none of the five. `indoors`
// counts at "National" and "Grand National"; at "Regional" a draw below 0.5 gives State's.
std::string_view TrackForLevel(std::string_view level, bool indoors, float regional_draw);
// -1, 0 or +1 for a draw r from [-1, 1]: r rounded, halves to even.
float DriftDirection(float r);
struct EngineFailure {
  bool armed = false;
  float break_distance = 0;  // m
};
// Draws an integer from [0, 40); when it is 5 (1 in 40), draws the distance from [4, 90] m.
EngineFailure DrawEngineFailure();
// The most grip the pull button gives the lane: its cap is drawn from [1.02, 1.1].
inline constexpr float kBestLaneGrip = 1.1f;
// The lane grip before its cap: 0.94, less the level's deduction (part of it returned when
// the vehicle has no forced induction), up to 0.03 for each slider set near its optimum,
// and upgrade_count / 100. A level that is none of the five deducts nothing.
float PullPowerFactor(std::string_view level, bool no_fi, float optimal_psi, float psi,
                      float optimal_weight, float weight, int upgrade_count);

// Shows or hides a screen part, if there is one.
void SetShown(const Ref<GameObject>& object, bool shown);

// The pull controller of the loaded scene, or nullptr (logged once per scene).
Controller* FindController();

}  // namespace fp
