#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace fp {

class Controller;
class Drivetrain;
class GameObject;
class UILabel;

// What the coach tells the player, one step at a time, in the pull's order.
enum class CoachStep { shift, throttle, raise_a_little, raise_all_the_way, done };

// What the coach knows of the vehicle and the moment.
struct CoachView {
  bool manual_clutch = true;
  bool turbo = true;
  bool in_gear = false;      // in the gear the vehicle pulls in
  float throttle_input = 0;  // 0..1
  float clutch_up = 0;       // 0 pedal on the floor .. 1 fully up
  float boost = 0;           // psi
  float max_boost = 0;       // psi
  int pulling_gear = 1;      // the forward gear the vehicle pulls in: 1 first .. its top gear
};

// The step the player is on, given the last one: steps only go forward, each left once done.
CoachStep NextCoachStep(CoachStep step, const CoachView& view);
// The prompt of a step, naming the keys bound now ("Press E for first gear").
std::string CoachPrompt(CoachStep step, const CoachView& view);
// Every step of the technique as the hints card lists it, one a line.
std::string HintsText(bool manual_clutch, bool turbo, int pulling_gear = 1);
// What moisture means for the two sliders of the track-condition card.
std::string MoistureAdvice(bool wet);
// How a pull ended and one thing to try next, for the results card. `message` is the
// end-of-pull message shown (may be empty), `feet` the distance, `boost_at_release` the boost
// when the clutch came more than half up (negative when it never did), `peak_heat` the
// highest heat of the pull, `lifted` whether the throttle was off as the pull ended.
std::string PullAdvice(const std::string& message, float feet, float boost_at_release,
                       float max_boost, bool turbo, float peak_heat, bool lifted = false);

// Coaches the pull on the driving screen. On a new career's first pull it leads step by step
// with the player's own keys, each prompt leaving once done; on every pull it says to shift
// when the engine runs in neutral, fills the moisture advice of the track-condition card and,
// after the pull, the results card's advice.
class PullCoach : public Component {
 public:
  Ref<Controller> controller;  // found by the tag "Controller" when not set
  Ref<UILabel> prompt;         // the coach's line on the driving screen (its object is shown)
  Ref<UILabel> moisture_advice;
  Ref<UILabel> results_advice;
  Ref<UILabel> hints_text;         // the hints card's steps, with this vehicle's clutch and keys
  bool coaching = false;           // step by step; set at start on a career's first pull
  float neutral_prompt_after = 3;  // s in neutral on the driving screen before the shift prompt

  CoachStep step = CoachStep::shift;

  void Start() override;
  void LateUpdate() override;

 private:
  CoachView View() const;
  void Watch(const Drivetrain& dt, const CoachView& view);
  void ShowPrompt(const std::string& text);
  // A step's prompt, made again only when the step changes: the keys it names cannot change
  // during a pull, and a new string every frame would allocate every frame.
  struct CachedPrompt {
    bool made = false;
    CoachStep step = CoachStep::done;
    bool turbo = false;
    int pulling_gear = 0;
    std::string text;
  };
  static const std::string& Prompt(CachedPrompt& cache, CoachStep step, const CoachView& view);

  float neutral_time_ = 0;
  float boost_at_release_ = -1;
  float peak_heat_ = 0;
  bool advised_ = false;
  bool hints_filled_ = false;
  bool ended_ = false;
  bool lifted_ = false;        // the throttle was off when the pull ended
  CachedPrompt coach_prompt_;  // the step-by-step coach's
  CachedPrompt shift_prompt_;  // the reminder to shift out of neutral
};

}  // namespace fp
