#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string_view>

namespace fp {

class Controller;
class Drivetrain;
class InputScript;

enum class BotSkill { expert, average, novice };

// "expert", "average", "novice"; anything else is none.
std::optional<BotSkill> BotSkillFromName(std::string_view name);
std::string_view BotSkillName(BotSkill skill);

// How a skill level drives: how late it reacts, how well it aims the pre-pull sliders, how
// closely it holds the engine speed while slipping the clutch, when it lets the clutch out and
// how tightly it keeps the vehicle in the lane.
struct BotSkillProfile {
  float reaction_s = 0;       // s between seeing something and acting on it
  float slider_spread = 0;    // spread of a slider setting around its aim, 0..1 units
  float slip_rpm_share = 0;   // engine speed held while slipping, share of maxRPM
  float slip_rpm_spread = 0;  // how far the held speed wanders, share of maxRPM
  // Highest pedal while slipping, 0 floor .. 1 up. Past 0.5 the clutch bites before the
  // boost is there and the boost collapses.
  float slip_pedal_max = 0;
  float release_boost_share = 0;   // lets the clutch out at this share of max_psi
  float release_boost_spread = 0;  // spread of that moment, share of max_psi
  float release_time_s = 0;        // s to bring the pedal all the way up
  // Lets the clutch out once the vehicle rolls this fast, boost or not, m/s; 0 waits for the
  // boost. An impatient driver dumps it as soon as the vehicle moves.
  float release_rolling_mps = 0;
  float lane_dead_band_m = 0;  // drift from the centre line left alone, m
  float steer_gain = 0;        // steering per metre off the centre line
  float steer_damping = 0;     // steering per m/s of sideways speed
  float steer_noise = 0;       // random steering error, -1..1 units
  // Lifting off when the load comes on: once the vehicle has slowed to this share of the
  // pull's top speed so far, the foot comes up to lift_throttle for lift_time_s (drawn with
  // lift_time_spread), then goes back down; at most `lifts` times a pull. 0 lifts never.
  // Every vehicle pays for it, boosted or not: the tyres stop spinning and the sled eats the
  // speed the vehicle carries into the heavy part of the pull.
  int lifts = 0;
  float lift_speed_share = 0;
  float lift_throttle = 1;
  float lift_time_s = 0;
  float lift_time_spread = 0;
  // Launches and pulls in the vehicle's top gear, the one it is geared to pull in; otherwise
  // in first, where the governor holds the engine and the tyres at a walking pace.
  bool pulls_in_top_gear = false;
};
BotSkillProfile ProfileFor(BotSkill skill);

struct DriverBotOptions {
  BotSkill skill = BotSkill::expert;
  uint64_t seed = 1;  // the bot's own draws, apart from the game's random source
  // Sets both sliders to the pull's drawn optimum instead of judging from the moisture.
  bool optimal_sliders = false;
  // Fixed slider settings (0..1); each wins over the other two ways when given.
  std::optional<float> psi, weight;
  // Brake-steers to keep in the lane; off leaves the steering centred.
  bool steer = true;
};

// Drives the pull of the loaded track scene as a player would, through the scripted-input
// seam: it touches the tyre-pressure and ballast sliders, presses PULL, puts the vehicle in
// gear (the expert in the top gear the vehicle is geared to pull in, the others in first), holds
// the throttle down, slips the clutch with the engine high in its speed range to build heat and
// boost, lets the clutch out once boost passes a quarter of full (a vehicle without a turbo once it
// rolls; an automatic clutch is left to itself), and brake-steers against the drift to stay in the
// lane. The skill sets how late it reacts, how well it aims the sliders, how steadily it slips the
// clutch, when it lets it out (a novice dumps it as soon as the vehicle rolls, before the boost is
// there), whether it lifts off when the vehicle starts to slow under the load (the expert never
// does; a novice's foot comes up long enough for a heavy sled to stop the vehicle) and how tightly
// it keeps to the centre line.
//
// Call Tick once before every frame; it reads what the last frame left and queues the input
// for the next one. A new track scene (a pull-again or a pull-off) starts the drive afresh.
// Without a slider choice the bot goes by the moisture message, as a player can: a wet
// track wants both settings in the upper half, a dry one in the lower half.
class DriverBot {
 public:
  enum class Phase {
    waiting,   // no pull to drive, or the drive has not begun
    sliders,   // setting tyre pressure and ballast
    pull,      // pressing PULL
    gear,      // clutch down, selecting the launch gear
    revving,   // throttle down, waiting for the engine speed and the start
    slipping,  // raising the pedal slowly, holding the engine speed
    release,   // letting the clutch out
    driving,   // clutch out, throttle down, keeping to the lane
    done,      // the pull is finished
  };

  explicit DriverBot(DriverBotOptions options = {});

  void Tick();

  Phase phase() const { return phase_; }
  const DriverBotOptions& options() const { return options_; }
  const BotSkillProfile& profile() const { return profile_; }
  // The slider settings the bot chose for the current pull.
  float chosen_psi() const { return chosen_psi_; }
  float chosen_weight() const { return chosen_weight_; }
  // Clutch pedal the bot asks for: 0 on the floor (clutch free) .. 1 up (engaged).
  float pedal() const { return pedal_; }

 private:
  void StartPull(Controller& c);
  void BeginDrive(const Controller& c);
  void ChooseSliders(const Controller& c);
  void Drive(Controller& c, Drivetrain& dt, InputScript& out, double now);
  void SlipClutch(const Drivetrain& dt, float frame_time);
  float Throttle(float speed, double now);
  int LaunchGear(const Drivetrain& dt) const;
  float Steering(const Controller& c, double now);
  float Normal(float spread);
  void SetAxis(InputScript& out, double now, std::string_view name, float value, float& sent);
  bool TouchSlider(InputScript& out, double now, const Controller& c, bool psi_slider);
  bool Ready(double now) const { return now >= next_action_; }
  void Wait(double now, float seconds) { next_action_ = now + seconds; }

  DriverBotOptions options_;
  BotSkillProfile profile_;
  std::mt19937_64 rng_;

  Ref<Controller> controller_;  // the pull being driven; empty once its scene is gone
  Phase phase_ = Phase::waiting;
  int step_ = 0;  // progress within a phase
  // The finger on a slider: where it is along the slider (GUI pixels), where it was and what
  // the slider showed then, and how many pixels move the value by its whole range.
  int finger_frames_ = 0;
  float finger_ = 0, last_finger_ = 0, last_value_ = 0, finger_gain_ = 1;
  double next_action_ = 0;
  double last_tick_ = 0;

  float chosen_psi_ = 0, chosen_weight_ = 0;
  float slip_rpm_share_ = 0;       // of maxRPM, drawn for the pull
  float slip_rpm_ = 0;             // engine speed aimed at while slipping, rpm
  float release_boost_share_ = 0;  // of max_psi
  float pedal_ = 0;
  float sent_throttle_ = -1, sent_clutch_ = -1, sent_steer_ = -1;
  float steer_hold_ = 0;  // steering held between corrections
  double next_steer_ = 0;
  double rev_deadline_ = 0;  // slips anyway when the engine is not up to speed by then
  float lift_time_ = 0;      // s a lift lasts, drawn for the pull
  int lifts_left_ = 0;
  float top_speed_ = 0;    // highest speed since the clutch came out or the last lift, m/s
  float arm_speed_ = 0;    // speeds from this up count towards the top speed, m/s
  double lift_until_ = 0;  // the foot is up until then; 0 when it is down
};

}  // namespace fp
