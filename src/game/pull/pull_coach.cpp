/*
 * Turns the state of a pull into short texts: the prompt while driving, the hints card, the
 * moisture advice and the results advice. Each LateUpdate with a drivetrain takes one CoachView
 * snapshot, from which NextCoachStep and CoachPrompt pick the line to show. Watch gathers peak
 * heat, release boost and the final throttle over the frames, and must run before PullAdvice,
 * which is filled in once from those values.
 */
#include "game/pull/pull_coach.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/prefs.h"
#include "engine/ui/widgets.h"
#include "game/common/controls.h"
#include "game/common/format.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"

#include <algorithm>

namespace fp {
namespace {

// The share of full boost that must stand before the clutch comes out.
constexpr float kQuarterBoost = 0.25f;
// Heat above which a turbo builds boost.
constexpr float kBoostHeat = 7;

std::string Key(const char* binding) {
  return PromptKey(binding);
}

// The end-of-pull message's first line, "Your pull" when none was shown.
std::string HowItEnded(const std::string& message, float feet) {
  std::string first = message.substr(0, message.find('\n'));
  if (first.empty()) return "The sled stopped you at " + FormatF1(feet) + " ft.";
  return first + " at " + FormatF1(feet) + " ft.";
}

}  // namespace

// Moves at most one step per call, so conditions already met still take a frame each to pass. An
// automatic clutch is done after the throttle; a manual one without a turbo skips
// raise_all_the_way.
CoachStep NextCoachStep(CoachStep step, const CoachView& v) {
  switch (step) {
    case CoachStep::shift:
      return v.in_gear ? CoachStep::throttle : step;
    case CoachStep::throttle:
      if (v.throttle_input < 0.9f) return step;
      return v.manual_clutch ? CoachStep::raise_a_little : CoachStep::done;
    case CoachStep::raise_a_little:
      // With a turbo the boost alone ends this step, wherever the pedal is: at a max_boost of 40
      // it ends at 10 psi.
      if (v.turbo)
        return v.boost >= kQuarterBoost * v.max_boost ? CoachStep::raise_all_the_way : step;
      return v.clutch_up >= 0.95f ? CoachStep::done : step;
    case CoachStep::raise_all_the_way:
      return v.clutch_up >= 0.95f ? CoachStep::done : step;
    case CoachStep::done:
      return step;
  }
  return step;
}

std::string CoachPrompt(CoachStep step, const CoachView& v) {
  switch (step) {
    case CoachStep::shift:
      if (v.pulling_gear <= 1) return "Press " + Key("ShiftUp") + " for first gear";
      return "Press " + Key("ShiftUp") + " up to gear " + std::to_string(v.pulling_gear) +
             ", the gear it pulls in";
    case CoachStep::throttle:
      return "Hold " + Key("Throttle") + ": full throttle";
    case CoachStep::raise_a_little:
      if (!v.turbo) return "Raise the clutch with " + Key("Clutch") + " to pull away";
      return "Raise the clutch a little with " + Key("Clutch") + ": watch heat and boost climb";
    case CoachStep::raise_all_the_way:
      return "Boost past the mark: raise it all the way (hold " + Key("Clutch") + ")";
    case CoachStep::done:
      return {};
  }
  return {};
}

std::string HintsText(bool manual_clutch, bool turbo, int pulling_gear) {
  // Filled by position: manual_clutch and turbo must stay the first two members of CoachView, in
  // this order.
  CoachView view{manual_clutch, turbo};
  view.pulling_gear = pulling_gear;
  std::string text = "1. " + CoachPrompt(CoachStep::shift, view) + ".\n2. " +
                     CoachPrompt(CoachStep::throttle, view) + " to the end of the pull.";
  // The card has two steps for an automatic clutch, three for a manual one, four for a manual one
  // with a turbo.
  if (manual_clutch && turbo) {
    text += "\n3. " + CoachPrompt(CoachStep::raise_a_little, view) +
            ".\n   Heat must pass 7 before boost builds; keep the pedal just off the floor.";
    text += "\n4. " + CoachPrompt(CoachStep::raise_all_the_way, view) +
            ".\n   Out before the mark, boost collapses.";
  } else if (manual_clutch) {
    text += "\n3. " + CoachPrompt(CoachStep::raise_a_little, view) + ".";
  }
  text += "\n" + Key("ClutchLower") + " lowers the clutch, " + Key("ClutchDip") +
          " holds it down to shift; the mouse wheel moves it too.";
  text += "\nSteer with " + PromptKey("Horizontal", true) + " / " + Key("Horizontal") +
          " to stay in the lane. " + Key("Cancel") + " pauses.";
  return text;
}

std::string MoistureAdvice(bool wet) {
  return wet ? "Wet ground grips best with tyre pressure and ballast in the upper half."
             : "Dry ground grips best with tyre pressure and ballast in the lower half.";
}

// The first test that fits wins: 300 ft or more is a full pull whatever the message, and a known
// message outranks heat and boost. Messages are matched by their opening words, so rewording one
// where it is shown drops it to the later tips.
std::string PullAdvice(const std::string& message, float feet, float boost_at_release,
                       float max_boost, bool turbo, float peak_heat, bool lifted) {
  std::string tip;
  // With a max_boost of 40 the mark is 10 psi, so a release at 6 psi can earn the boost tip, but
  // only if heat had reached 7.
  const float mark = kQuarterBoost * max_boost;
  if (message.empty() && lifted && feet < 300)
    return "You let off the throttle at " + FormatF1(feet) + " ft. Next time: keep " +
           Key("Throttle") + " held until the sled stops you.";
  if (feet >= 300) {
    tip = "A full pull! Try the next level.";
  } else if (message.starts_with("You Killed The Engine")) {
    tip = "keep the throttle held as the clutch comes up.";
  } else if (message.starts_with("OUT OF BOUNDS")) {
    tip = "steer back towards the centre line early.";
  } else if (message.starts_with("No Forward Progress")) {
    tip = "the wheels spun in place: try other tyre pressure and ballast settings.";
  } else if (turbo && peak_heat < kBoostHeat) {
    tip = "heat stayed under 7: hold the clutch a little off the floor at full throttle longer.";
  } else if (turbo && boost_at_release >= 0 && boost_at_release < mark) {
    tip = "boost was " + FormatF0(boost_at_release) +
          " psi when the clutch came out: wait for the mark (" + FormatF0(mark) + " psi).";
  } else {
    tip = "raise the clutch a little more slowly to keep the wheels biting.";
  }
  if (feet >= 300) return HowItEnded(message, feet) + " " + tip;
  return HowItEnded(message, feet) + " Next time: " + tip;
}

void PullCoach::Start() {
  if (!controller)
    if (GameObject* object = GameObject::FindWithTag("Controller"))
      controller = object->GetComponent<Controller>();
  // Only ever switches coaching on: a flag set beforehand holds even when total_pulls is above 0.
  coaching = coaching || Prefs::GetInt("total_pulls") == 0;
  if (prompt) prompt->gameObject().SetActive(false);
}

// Dereferences the controller and its dt unchecked; LateUpdate returns early when either is
// missing.
CoachView PullCoach::View() const {
  CoachView v;
  const Controller& c = *controller;
  const Drivetrain& dt = *c.dt;
  v.manual_clutch = !(c.vc && c.vc->auto_clutch) && !dt.autoClutch;
  v.turbo = dt.has_turbo;
  // Pulled in first, a tall-geared vehicle sits on its governor at a walking pace: the coach
  // asks for the gear the vehicle is geared to pull in, the one an expert launches in.
  const int pulling = dt.PullingGear(v.manual_clutch);
  // Gears are indices counted past neutral: with neutral at 1, a pulling index of 3 is shown as
  // gear 2.
  v.pulling_gear = pulling - dt.neutral;
  v.in_gear = dt.gear > dt.neutral && dt.gear >= pulling;
  const CarController* input = c.vc ? c.vc->acc.get() : nullptr;
  v.throttle_input = input ? input->throttleInput : 0;
  // clutchInput is 1 with the pedal down, hence the inversion: 0.25 reads as 0.75 up. Without a
  // CarController it stays 0, as does the throttle, and the coach cannot get past the throttle
  // step.
  v.clutch_up = input ? std::clamp(1 - input->clutchInput, 0.0f, 1.0f) : 0;
  v.boost = dt.turbo_psi;
  v.max_boost = dt.max_psi;
  return v;
}

void PullCoach::ShowPrompt(const std::string& text) {
  if (!prompt) return;
  prompt->gameObject().SetActive(!text.empty());
  if (prompt->text != text) prompt->text = text;
}

// The cache is keyed on the step and the view fields CoachPrompt reads. If CoachPrompt comes to
// read another field, compare it here too, or the old text stays up.
const std::string& PullCoach::Prompt(CachedPrompt& cache, CoachStep step, const CoachView& view) {
  if (!cache.made || cache.step != step || cache.turbo != view.turbo ||
      cache.pulling_gear != view.pulling_gear) {
    cache.made = true;
    cache.step = step;
    cache.turbo = view.turbo;
    cache.pulling_gear = view.pulling_gear;
    cache.text = CoachPrompt(step, view);
  }
  return cache.text;
}

// The boost when the clutch first comes more than half out, and the pull's highest heat.
void PullCoach::Watch(const Drivetrain& dt, const CoachView& view) {
  const Pull_Statuses status = controller->pulling_status;
  if (status == Pull_Statuses::finished) {
    // The player's own throttle, before the finished pull's hold zeroes the vehicle's.
    if (!ended_) {
      // The axis and the visible slider both count, whichever is larger, so a player holding only
      // one of them is not taken to have let off.
      float held = Input::GetAxisRaw("Throttle");
      if (const UISlider* slider = controller->throttle_slider.get();
          slider && slider->gameObject().activeInHierarchy())
        held = std::max(held, slider->value());
      lifted_ = held < 0.3f;
    }
    // Returning here also keeps the peak heat and release boost as they stood when the pull ended.
    ended_ = true;
    return;
  }
  peak_heat_ = std::max(peak_heat_, dt.engine_temp);
  // Negative means not recorded yet, so the first release is kept and later clutch dips do not
  // overwrite it. A clutch raised in idle is recorded once the pull leaves idle, if it is still
  // up.
  if (boost_at_release_ < 0 && view.clutch_up > 0.5f && status != Pull_Statuses::idle)
    boost_at_release_ = dt.turbo_psi;
}

void PullCoach::LateUpdate() {
  Controller* c = controller.get();
  if (!c || !c->dt) return;
  if (moisture_advice) {
    // Made once: a new string every frame was a heap allocation every frame.
    static const std::string wet = MoistureAdvice(true), dry = MoistureAdvice(false);
    const std::string& advice = c->track_is_wet ? wet : dry;
    if (moisture_advice->text != advice) moisture_advice->text = advice;
  }
  const CoachView view = View();
  // Filled on the first frame that has a drivetrain, which the view needs, then left alone: a
  // later change of clutch mode does not rewrite the card.
  if (hints_text && !hints_filled_) {
    hints_text->text = HintsText(view.manual_clutch, view.turbo, view.pulling_gear);
    hints_filled_ = true;
  }
  Watch(*c->dt, view);

  // A beaten challenge takes the advice's place on the results card.
  if (results_advice && c->BeatChallengeLabel && c->BeatChallengeLabel->activeSelf())
    results_advice->gameObject().SetActive(false);
  // pull_distance is set by the results, so the advice waits until they have run.
  if (c->results_produced > 0 && !advised_) {
    advised_ = true;
    // A hidden label may still hold text; it counts as no message, which lets PullAdvice blame a
    // lifted throttle.
    const std::string message = c->message_label && c->message_label->gameObject().activeSelf()
                                    ? c->message_label->text
                                    : std::string();
    if (results_advice)
      results_advice->text = PullAdvice(message, c->pull_distance, boost_at_release_,
                                        c->dt->max_psi, c->dt->has_turbo, peak_heat_, lifted_);
  }

  const bool driving = c->pulling_interface && c->pulling_interface->activeInHierarchy() &&
                       c->pulling_status != Pull_Statuses::finished;
  // The step and the neutral time are held here, not reset.
  if (!driving) {
    ShowPrompt({});
    return;
  }
  // The engine runs in neutral: whoever forgot first gear is told, coached or not.
  neutral_time_ = view.in_gear ? 0 : neutral_time_ + Time::deltaTime;
  static const std::string kSilent;
  // Points at kSilent or a cached prompt, never at a temporary, which would be gone before
  // ShowPrompt reads it.
  const std::string* text = &kSilent;
  if (coaching) {
    step = NextCoachStep(step, view);
    text = &Prompt(coach_prompt_, step, view);
  }
  // Speaks only when the coach is off or has finished. in_gear is also false in a forward gear
  // below the pulling one, so the reminder comes there too.
  if (text->empty() && !view.in_gear && neutral_time_ >= neutral_prompt_after &&
      c->pulling_status == Pull_Statuses::idle)
    text = &Prompt(shift_prompt_, CoachStep::shift, view);
  ShowPrompt(*text);
  // The coach's line takes the place of the boost reminder while it speaks.
  if (!text->empty()) {
    SetShown(c->boost_message1, false);
    SetShown(c->boost_message2, false);
  }
}

}  // namespace fp
