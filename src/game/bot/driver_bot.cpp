#include "game/bot/driver_bot.h"

#include "engine/core/game_object.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/input/input_script.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "game/common/classes.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/drivetrain.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace fp {
namespace {

// The pedal is never let all the way down while slipping: above 0.98 clutch input the heat
// stays at 7 and no boost comes.
constexpr float kLeastSlipPedal = 0.03f;
// Pedal travel per second for each share of maxRPM the engine is off its aim while slipping.
constexpr float kSlipPedalGain = 6.0f;
// A slider is set once it shows the chosen value this closely (share of its range), or after
// this many frames of moving the finger.
constexpr float kSliderTolerance = 2e-5f;
constexpr int kSliderFrames = 12;
// The H-pattern lever's positions, in gear index order from reverse.
constexpr const char* kLeverPositions[] = {"reverse", "neutral", "first", "second",
                                           "third",   "fourth",  "fifth", "sixth"};
// Steering input that brakes neither rear wheel.
constexpr float kSteerDeadZone = 0.2f;
// A vehicle without a turbo has its clutch let out once it rolls this fast, m/s.
constexpr float kRollingSpeed = 1.0f;
// Longest wait for the engine to come up to speed before slipping anyway, s.
constexpr float kRevTimeout = 3.0f;
// The starter is held until the engine turns at least this share of idle.
constexpr float kRunningShare = 0.5f;
// A lift off the throttle waits until the vehicle has been this fast once, m/s, and another
// one until it is this much faster than when the foot went back down.
constexpr float kLiftLeastTopSpeed = 2.0f;
constexpr float kLiftRearmSpeed = 1.0f;

float Clamp(float v, float lo, float hi) {
  return std::clamp(v, lo, hi);
}

}  // namespace

std::optional<BotSkill> BotSkillFromName(std::string_view name) {
  if (name == "expert") return BotSkill::expert;
  if (name == "average") return BotSkill::average;
  if (name == "novice") return BotSkill::novice;
  return std::nullopt;
}

std::string_view BotSkillName(BotSkill skill) {
  switch (skill) {
    case BotSkill::expert:
      return "expert";
    case BotSkill::average:
      return "average";
    case BotSkill::novice:
      return "novice";
  }
  return "expert";
}

BotSkillProfile ProfileFor(BotSkill skill) {
  BotSkillProfile p;
  switch (skill) {
    case BotSkill::expert:
      p.reaction_s = 0.1f;
      p.slider_spread = 0;
      p.slip_rpm_share = 0.8f;
      p.slip_rpm_spread = 0.01f;
      p.slip_pedal_max = 0.45f;
      p.release_boost_share = 0.28f;
      p.release_boost_spread = 0.005f;
      p.release_time_s = 0.3f;
      p.lane_dead_band_m = 0.1f;
      p.steer_gain = 0.8f;
      p.steer_damping = 1.5f;
      p.steer_noise = 0;
      p.pulls_in_top_gear = true;
      break;
    case BotSkill::average:
      p.reaction_s = 0.3f;
      p.slider_spread = 0.1f;
      p.slip_rpm_share = 0.72f;
      p.slip_rpm_spread = 0.05f;
      p.slip_pedal_max = 0.48f;
      p.release_boost_share = 0.29f;
      p.release_boost_spread = 0.03f;
      p.release_time_s = 0.6f;
      p.lane_dead_band_m = 0.5f;
      p.steer_gain = 0.5f;
      p.steer_damping = 0.8f;
      p.steer_noise = 0.1f;
      p.lifts = 1;
      p.lift_speed_share = 0.9f;
      p.lift_throttle = 0.2f;
      p.lift_time_s = 0.5f;
      p.lift_time_spread = 0.05f;
      break;
    case BotSkill::novice:
      p.reaction_s = 0.6f;
      p.slider_spread = 0.2f;
      p.slip_rpm_share = 0.65f;
      p.slip_rpm_spread = 0.1f;
      p.slip_pedal_max = 0.6f;
      p.release_boost_share = 0.25f;
      p.release_boost_spread = 0.08f;
      p.release_time_s = 0.25f;
      p.release_rolling_mps = 2;
      p.lane_dead_band_m = 1.2f;
      p.steer_gain = 0.35f;
      p.steer_damping = 0.3f;
      p.steer_noise = 0.25f;
      p.lifts = 1;
      p.lift_speed_share = 0.92f;
      p.lift_throttle = 0;
      p.lift_time_s = 0.75f;
      p.lift_time_spread = 0.1f;
      break;
  }
  return p;
}

DriverBot::DriverBot(DriverBotOptions options)
    : options_(options), profile_(ProfileFor(options.skill)), rng_(options.seed) {}

// A normal draw from the bot's own generator (Box-Muller), so runs repeat across compilers.
float DriverBot::Normal(float spread) {
  if (spread <= 0) return 0;
  constexpr double kTwoPi = 6.283185307179586;
  const double u1 = (static_cast<double>(rng_() >> 11) + 0.5) * 0x1.0p-53;
  const double u2 = static_cast<double>(rng_() >> 11) * 0x1.0p-53;
  return static_cast<float>(std::sqrt(-2 * std::log(u1)) * std::cos(kTwoPi * u2)) * spread;
}

void DriverBot::Tick() {
  const double now = Time::unscaledTimeAsDouble;
  const float frame_time = static_cast<float>(std::max(now - last_tick_, 0.0));
  last_tick_ = now;

  // The search walks every object, so it is made only when the pull's scene has gone.
  Controller* c = controller_.get();
  if (!c) {
    GameObject* object = GameObject::FindWithTag("Controller");
    c = object ? object->GetComponent<Controller>() : nullptr;
  }
  if (!c) {
    controller_.reset();
    phase_ = Phase::waiting;
    return;
  }
  InputScript out;
  if (controller_.get() != c) {
    StartPull(*c);
    // A reloaded scene finds the controls as the last pull left them: hands and feet off,
    // pedal on the floor, as in a fresh start.
    SetAxis(out, now, "Throttle", 0, sent_throttle_);
    SetAxis(out, now, "ClutchJoystick", 0, sent_clutch_);
    SetAxis(out, now, "Horizontal", 0, sent_steer_);
  }
  Drivetrain* dt = c->dt.get();
  if (phase_ != Phase::done && c->pulling_status == Pull_Statuses::finished) {
    // The pull gate holds the vehicle now; hands off the controls.
    SetAxis(out, now, "Throttle", 0, sent_throttle_);
    SetAxis(out, now, "Horizontal", 0, sent_steer_);
    phase_ = Phase::done;
  }

  switch (phase_) {
    case Phase::waiting:
      // The vehicle is there once the pull's start-up has drawn the track's conditions.
      if (c->pulling_status == Pull_Statuses::idle && c->vehicle && dt && Ready(now)) {
        BeginDrive(*c);
        phase_ = Phase::sliders;
        step_ = 0;
        finger_frames_ = 0;
      }
      break;
    case Phase::sliders: {
      const bool shown = c->track_conditions_menu && c->track_conditions_menu->activeInHierarchy();
      // One slider after the other; each returns true once its finger has been lifted.
      if (shown && step_ == 0 && !TouchSlider(out, now, *c, true)) break;
      if (step_ == 0) {
        step_ = 1;
        finger_frames_ = 0;
        if (shown) break;
      }
      if (shown && step_ == 1 && !TouchSlider(out, now, *c, false)) break;
      phase_ = Phase::pull;
      break;
    }
    case Phase::pull:
      if (c->pull_button && c->pull_button->activeInHierarchy())
        out.Click(now, c->pull_button->name());
      phase_ = Phase::gear;
      step_ = 0;
      Wait(now, profile_.reaction_s);
      break;
    default:
      if (dt && Ready(now)) Drive(*c, *dt, out, now);
      break;
  }
  if (phase_ == Phase::slipping && dt) SlipClutch(*dt, frame_time);
  if (phase_ >= Phase::gear && phase_ < Phase::done) {
    const bool manual = dt && !dt->autoClutch;
    // ClutchJoystick is how far the pedal is up: the vehicle reads 1 minus it as clutch input.
    if (manual) SetAxis(out, now, "ClutchJoystick", pedal_, sent_clutch_);
    SetAxis(out, now, "Horizontal", Steering(*c, now), sent_steer_);
  }
  if (!out.empty()) Input::AppendScript(std::move(out));
}

void DriverBot::StartPull(Controller& c) {
  controller_ = &c;
  phase_ = Phase::waiting;
  step_ = 0;
  pedal_ = 0;
  steer_hold_ = 0;
  next_steer_ = 0;
  // A new scene keeps the input as the last one left it; say everything again.
  sent_throttle_ = sent_clutch_ = sent_steer_ = -2;
  slip_rpm_ = 0;
  Wait(Time::unscaledTimeAsDouble, profile_.reaction_s);
}

// The bot's draws start over with every pull, so a reloaded scene is driven the same way; a
// pull-off gets draws of its own.
void DriverBot::BeginDrive(const Controller& c) {
  rng_.seed(c.pulloff_round ? ~options_.seed : options_.seed);
  ChooseSliders(c);
  release_boost_share_ =
      std::max(profile_.release_boost_share + Normal(profile_.release_boost_spread), 0.05f);
  slip_rpm_share_ = profile_.slip_rpm_share + Normal(profile_.slip_rpm_spread);
  lift_time_ = std::max(profile_.lift_time_s + Normal(profile_.lift_time_spread), 0.0f);
  lifts_left_ = lift_time_ > 0 ? profile_.lifts : 0;
  top_speed_ = 0;
  arm_speed_ = kLiftLeastTopSpeed;
  lift_until_ = 0;
}

void DriverBot::ChooseSliders(const Controller& c) {
  // The middle of the half the moisture message points to is never more than 0.25 off.
  const float aim = c.track_is_wet ? 0.75f : 0.25f;
  float psi = Clamp(aim + Normal(profile_.slider_spread), 0, 1);
  float weight = Clamp(aim + Normal(profile_.slider_spread), 0, 1);
  if (options_.optimal_sliders) {
    psi = c.optimal_psi;
    weight = c.optimal_weight;
  }
  chosen_psi_ = options_.psi ? Clamp(*options_.psi, 0, 1) : psi;
  chosen_weight_ = options_.weight ? Clamp(*options_.weight, 0, 1) : weight;
}

// A finger lands on the slider where the chosen value should be, then moves along it until
// the slider shows that value, and lifts: a frame for each. True once it has been lifted (or
// there is no slider to set).
bool DriverBot::TouchSlider(InputScript& out, double now, const Controller& c, bool psi_slider) {
  const UISlider* slider = psi_slider ? c.psi.get() : c.weight.get();
  if (!slider || !slider->gameObject().activeInHierarchy()) return true;
  const float target = psi_slider ? chosen_psi_ : chosen_weight_;
  const float span = slider->maxValue - slider->minValue;
  if (span == 0) return true;
  const Rect r = slider->ScreenRect();
  const bool vertical = r.height > r.width;
  const float along = std::max(vertical ? r.height : r.width, 1.0f);
  // Touches count from the bottom-left corner, the GUI from the top-left.
  const auto touch_at = [&](float position) {
    const Vector2 gui =
        vertical ? Vector2{r.x + r.width / 2, position} : Vector2{position, r.y + r.height / 2};
    return Vector2{gui.x, static_cast<float>(Screen::height) - gui.y};
  };
  // Along the slider the value grows towards the right, or upwards (towards smaller GUI y).
  const float direction = vertical ? -1.0f : 1.0f;
  const float error = (target - slider->value()) / span;
  if (finger_frames_ == 0) {
    const float t = (target - slider->minValue) / span;
    finger_ = vertical ? r.y + (1 - t) * r.height : r.x + t * r.width;
    finger_gain_ = direction * along;  // pixels per unit of value, corrected as it goes
    out.Touch(now, 0, TouchPhase::began, touch_at(finger_));
  } else if (std::abs(error) <= kSliderTolerance || finger_frames_ >= kSliderFrames) {
    out.Touch(now, 0, TouchPhase::ended, touch_at(finger_));
    finger_frames_ = 0;
    return true;
  } else {
    // The slider's own travel (less its thumb) is shorter than its length: learn the ratio
    // from the last move.
    const float moved = finger_ - last_finger_;
    const float changed = (slider->value() - last_value_) / span;
    if (std::abs(moved) > 1e-3f && std::abs(changed) > 1e-6f) finger_gain_ = moved / changed;
    last_finger_ = finger_;
    last_value_ = slider->value();
    finger_ += error * finger_gain_;
    out.Touch(now, 0, TouchPhase::moved, touch_at(finger_));
    ++finger_frames_;
    return false;
  }
  last_finger_ = finger_;
  last_value_ = slider->value();
  ++finger_frames_;
  return false;
}

void DriverBot::Drive(Controller& c, Drivetrain& dt, InputScript& out, double now) {
  const bool manual = !dt.autoClutch;
  switch (phase_) {
    case Phase::gear: {
      pedal_ = 0;
      SetAxis(out, now, "Throttle", 0, sent_throttle_);
      // A stopped engine is cranked first.
      if (dt.rpm < dt.minRPM * kRunningShare) {
        out.Press(now, "StartEngine", 0.5);
        Wait(now, 0.5f);
        break;
      }
      if (dt.changingGear) break;
      const bool automatic_box = dt.automatic && dt.autoReverse;
      const int gear = LaunchGear(dt);
      if (dt.shifter && dt.gear != gear && step_ == 0 && gear >= 0 &&
          gear < static_cast<int>(std::size(kLeverPositions))) {
        // An H-pattern lever is held in its position for the whole pull.
        out.Down(now, kLeverPositions[gear]);
        step_ = 1;
        Wait(now, std::max(profile_.reaction_s, 0.05f));
        break;
      }
      if (!dt.shifter && !automatic_box && dt.gear != gear) {
        out.Press(now, dt.gear < gear ? "ShiftUp" : "ShiftDown", 0.01);
        Wait(now, std::max(profile_.reaction_s, 0.05f));
        break;
      }
      phase_ = Phase::revving;
      step_ = 0;
      Wait(now, profile_.reaction_s);
      break;
    }
    case Phase::revving: {
      SetAxis(out, now, "Throttle", 1, sent_throttle_);
      if (!manual) {
        phase_ = Phase::driving;
        break;
      }
      if (slip_rpm_ == 0) {
        // Heat only builds above half the maximum speed.
        slip_rpm_ = Clamp(slip_rpm_share_, 0.55f, 0.95f) * dt.maxRPM;
        rev_deadline_ = now + kRevTimeout;
      }
      // The vehicle is held on the line for the first seconds of the scene.
      if (c.start_timer > 0) break;
      if (dt.rpm >= 0.95f * slip_rpm_ || now >= rev_deadline_) {
        phase_ = Phase::slipping;
        pedal_ = kLeastSlipPedal;
      }
      break;
    }
    case Phase::slipping: {
      SetAxis(out, now, "Throttle", 1, sent_throttle_);
      const bool boosted = dt.has_turbo ? dt.turbo_psi >= release_boost_share_ * dt.max_psi
                                        : (std::abs(dt.velo) >= kRollingSpeed || pedal_ >= 0.6f);
      const bool impatient =
          profile_.release_rolling_mps > 0 && std::abs(dt.velo) >= profile_.release_rolling_mps;
      if (boosted || impatient) {
        phase_ = Phase::release;
        Wait(now, profile_.reaction_s);
      }
      break;
    }
    case Phase::release: {
      SetAxis(out, now, "Throttle", 1, sent_throttle_);
      const float rate = profile_.release_time_s > 0 ? 1 / profile_.release_time_s : 1000;
      pedal_ = std::min(pedal_ + rate * static_cast<float>(Time::unscaledDeltaTime), 1.0f);
      if (pedal_ >= 1) phase_ = Phase::driving;
      break;
    }
    case Phase::driving:
      SetAxis(out, now, "Throttle", Throttle(std::abs(dt.velo), now), sent_throttle_);
      if (manual) pedal_ = 1;
      break;
    default:
      break;
  }
}

// A vehicle is geared to pull in its top gear: there the tyres spin as fast as the engine's
// rating asks at the sled's load. Who knows it launches there; first gear pulls on the
// governor at a walking pace, the engine giving a fraction of its rating.
int DriverBot::LaunchGear(const Drivetrain& dt) const {
  return dt.PullingGear(profile_.pulls_in_top_gear && !dt.autoClutch);
}

// Full throttle, except for a lift when the vehicle has slowed to the skill's share of its top
// speed: the foot stays up for the drawn time, and the top speed counts afresh once the
// vehicle picks up speed after it.
float DriverBot::Throttle(float speed, double now) {
  if (lift_until_ > 0) {
    if (now < lift_until_) return profile_.lift_throttle;
    // The next lift waits until the vehicle has picked up speed again.
    lift_until_ = 0;
    top_speed_ = 0;
    arm_speed_ = speed + kLiftRearmSpeed;
  }
  if (speed >= arm_speed_) top_speed_ = std::max(top_speed_, speed);
  if (lifts_left_ > 0 && top_speed_ > 0 && speed < profile_.lift_speed_share * top_speed_) {
    --lifts_left_;
    lift_until_ = now + lift_time_;
    return profile_.lift_throttle;
  }
  return 1;
}

// Holds the engine near the aimed speed: the pedal comes up while the engine runs above it
// and goes back down when the clutch drags it below.
void DriverBot::SlipClutch(const Drivetrain& dt, float frame_time) {
  if (dt.maxRPM <= 0) return;
  const float error = (dt.rpm - slip_rpm_) / dt.maxRPM;
  pedal_ = Clamp(pedal_ + kSlipPedalGain * error * frame_time, kLeastSlipPedal,
                 std::max(profile_.slip_pedal_max, kLeastSlipPedal));
}

// Brake-steering back towards the centre line: a negative input drags the rear-left wheel
// towards -x, a positive one the rear-right wheel towards +x.
float DriverBot::Steering(const Controller& c, double now) {
  if (!options_.steer) return 0;
  if (now < next_steer_) return steer_hold_;
  next_steer_ = now + std::max(profile_.reaction_s, 0.0f);
  const GameObject* vehicle = c.vehicle.get();
  if (!vehicle) return steer_hold_ = 0;
  const float x = vehicle->transform().position().x;
  const auto* body = vehicle->GetComponent<Rigidbody>();
  const float vx = body ? body->velocity().x : 0;
  if (std::abs(x) < profile_.lane_dead_band_m && std::abs(vx) < 0.2f) return steer_hold_ = 0;
  const float u =
      -(profile_.steer_gain * x + profile_.steer_damping * vx) + Normal(profile_.steer_noise);
  // Within 0.2 of the centre the input brakes neither side, so a correction starts beyond it.
  if (std::abs(u) < 0.02f) return steer_hold_ = 0;
  return steer_hold_ = std::copysign(std::min(kSteerDeadZone + std::abs(u), 1.0f), u);
}

void DriverBot::SetAxis(InputScript& out, double now, std::string_view name, float value,
                        float& sent) {
  if (value == sent) return;
  sent = value;
  out.Axis(now, name, value);
}

}  // namespace fp
