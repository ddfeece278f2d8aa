/*
 * Feeds the pull's dashboard from the Controller and its Drivetrain. Start finds the Controller,
 * and LateUpdate then refreshes the bars and labels each frame, fitting the dial scales once, on
 * the first frame that has a Drivetrain. OnGUI draws the boost and heat marks over the dials using
 * those same scales. Widgets are optional and checked one by one, but without a Drivetrain nothing
 * is updated or drawn.
 */
#include "game/presentation/pull_cluster.h"

#include "engine/core/game_object.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "game/common/format.h"
#include "game/common/units.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace fp {
namespace {

constexpr float kNewtonsPerPoundForce = 4.44822f;
// The share of full boost that must stand before the clutch comes out, or boost collapses.
constexpr float kQuarterBoost = 0.25f;

}  // namespace

// Gears count up from neutral's index: with neutral = 1, gear 0 is "R", 1 is "N" and 2 is "1".
std::string GearLetter(int gear, int neutral) {
  if (gear < neutral) return "R";
  if (gear == neutral) return "N";
  return std::to_string(gear - neutral);
}

// Rounds up to a whole number of steps and never below one step, so a value of 0 still gives a
// usable scale.
float RoundScaleUp(float value, float step) {
  if (step <= 0) return value;
  return std::max(step, std::ceil(value / step) * step);
}

void PullCluster::Start() {
  if (!controller)
    if (GameObject* object = GameObject::FindWithTag("Controller"))
      controller = object->GetComponent<Controller>();
}

// A Super Farm peaks near 3,900 rpm and a garden tractor's turbo at 45 psi: each dial's scale
// ends just above the vehicle's own limit, so the needle uses the whole sweep.
void PullCluster::ScaleDials() {
  // Returning before scaled_ is set makes LateUpdate try again next frame.
  const Drivetrain* dt = controller ? controller->dt.get() : nullptr;
  if (!dt) return;
  if (UIDial* dial = rpm_dial.get()) {
    // A limit of 3,900 rpm becomes 4,095 with the margin and rounds up to 5,000: five major ticks,
    // with red from 0.78 of the scale.
    const float top = RoundScaleUp(dt->maxRPM * 1.05f, 1000);
    dial->fullScale = top;
    dial->majorTicks = static_cast<int>(top / 1000);
    dial->numberDivisor = 1000;
    dial->redFrom = std::clamp(dt->maxRPM / top, 0.0f, 1.0f);
  }
  if (UIDial* dial = boost_dial.get()) {
    // A 45 psi limit gives a scale of 50 with five major ticks; with no limit set the dial falls
    // back to 60.
    const float top = dt->max_psi > 0 ? RoundScaleUp(dt->max_psi, 10) : 60.0f;
    dial->fullScale = top;
    dial->majorTicks = static_cast<int>(top / 10);
    dial->redFrom = 1;
  }
  scaled_ = true;
}

void PullCluster::LateUpdate() {
  const Controller* c = controller.get();
  const Drivetrain* dt = c ? c->dt.get() : nullptr;
  if (!dt) return;
  if (!scaled_) ScaleDials();

  const float feet = MetresToFeet(c->SledZ());
  if (distance_bar) distance_bar->value = std::clamp(feet / full_pull_ft, 0.0f, 1.0f);
  if (full_pull_label)
    full_pull_label->text = feet >= full_pull_ft ? "FULL PULL!" : FormatF0(full_pull_ft) + " FT";
  if (load_label && c->sled_controller)
    load_label->text =
        "LOAD " + FormatThousands(c->sled_controller->mass / kNewtonsPerPoundForce) + " LB";

  if (gear_label) gear_label->text = GearLetter(dt->gear, dt->neutral);
  if (speed_label)
    speed_label->text = FormatF0(std::abs(dt->velo) * kMphPerMetrePerSecond) + " MPH";

  // clutchInput is 1 with the clutch down, so it is inverted to show how far it is out. With no
  // input the clutch reads as down.
  const CarController* input = c->vc ? c->vc->acc.get() : nullptr;
  const float up = input ? std::clamp(1 - input->clutchInput, 0.0f, 1.0f) : 0.0f;
  if (clutch_bar) clutch_bar->value = up;
  // The cut-offs match the rounding to whole percents, so the ends show words rather than "0% UP"
  // or "100% UP".
  if (clutch_label)
    clutch_label->text = up <= 0.005f ? "DOWN" : up >= 0.995f ? "UP" : FormatF0(up * 100) + "% UP";

  if (heat_label) heat_label->text = FormatF1(dt->engine_temp);
  if (boost_label) {
    if (!dt->has_turbo) {
      boost_label->text = dt->has_supercharger ? FormatF0(dt->turbo_psi) + " PSI" : "NO TURBO";
    } else {
      // Written in place: with the mark passed the text outgrows a short string's buffer, and
      // a new string every frame would allocate.
      const bool past = dt->turbo_psi >= kQuarterBoost * dt->max_psi;
      std::string& text = boost_label->text;
      text.clear();
      AppendFixed(text, dt->turbo_psi, 0);
      text += past ? " PSI  PAST MARK" : " PSI";
    }
  }
}

// A white wedge outside the dial's rim at `value`, with a word beside it.
void PullCluster::DrawMark(const UIDial& dial, float value, const char* text) const {
  // A full scale of zero would divide by zero below.
  if (!dial.gameObject().activeInHierarchy() || dial.fullScale <= 0) return;
  const Rect r = dial.ScreenRect();
  const Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
  const float radius = std::min(r.width, r.height) / 2;
  const float angle =
      (dial.zeroAngle + dial.sweep * std::clamp(value / dial.fullScale, 0.0f, 1.0f)) *
      std::numbers::pi_v<float> / 180;
  // Angle 0 points up the screen, where y runs down. side is dir turned a quarter turn and spreads
  // the wedge's base.
  const Vector2 dir{std::sin(angle), -std::cos(angle)};
  const Vector2 side{-dir.y, dir.x};
  const float s = UIWidget::Scale();
  const Vector2 tip = centre + dir * (radius * 0.86f);
  const Vector2 base = centre + dir * (radius + 10 * s);
  GUI::depth = dial.depth - 2;
  // The dark triangle is drawn first and is wider, 9 units each side against 6, so it outlines the
  // white one on a pale background.
  const std::array<Vector2, 3> shadow{tip, base + side * (9 * s), base - side * (9 * s)};
  const std::array<Vector2, 3> wedge{tip + dir * (3 * s), base + side * (6 * s) - dir * (2 * s),
                                     base - side * (6 * s) - dir * (2 * s)};
  GUI::ConvexPolygon(shadow, {0, 0, 0, 0.9f});
  GUI::ConvexPolygon(wedge, {1, 1, 1, 1});
  TextStyle style{.size = 20 * s, .color = {1, 1, 1, 1}, .align = TextAlign::center, .bold = true};
  style.outline = true;
  style.effectColor = {0, 0, 0, 0.95f};
  const Vector2 at = centre + dir * (radius + 30 * s);
  GUI::Label({at.x - 50 * s, at.y - 14 * s, 100 * s, 28 * s}, text, style);
}

void PullCluster::OnGUI() {
  const Controller* c = controller.get();
  const Drivetrain* dt = c ? c->dt.get() : nullptr;
  if (!dt) return;
  // The mark uses the same quarter share as the label's "PAST MARK" text, so the two agree: at 45
  // psi it stands at 11.25.
  if (boost_dial && dt->has_turbo) DrawMark(*boost_dial, kQuarterBoost * dt->max_psi, "MARK");
  if (heat_dial && dt->has_turbo) DrawMark(*heat_dial, heat_boost_from, "BOOST");
}

}  // namespace fp
