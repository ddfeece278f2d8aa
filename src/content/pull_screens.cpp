#include "content/pull_screens.h"

#include <functional>
#include <string>

#include "engine/core/scene.h"
#include "engine/ui/widgets.h"
#include "game/pull/controller.h"

namespace fp {
namespace {

GameObject* Part(Scene& scene, const char* name, GameObject* parent, Vector3 local_position) {
  GameObject* part = scene.CreateGameObject(name, parent ? &parent->transform() : nullptr);
  part->transform().SetLocalPosition(local_position);
  return part;
}

UILabel* Label(GameObject& parent, const char* name, Rect rect, float size, TextAlign align) {
  auto* label = AddWidget<UILabel>(parent, name, rect);
  label->style.size = size;
  label->style.align = align;
  label->style.shadow = true;
  return label;
}

UIButton* Button(GameObject& parent, const char* name, Rect rect, const char* text,
                 std::function<void()> on_click) {
  auto* button = AddWidget<UIButton>(parent, name, rect);
  button->label = text;
  button->style.size = 24;
  button->style.bold = true;
  button->onClick = std::move(on_click);
  return button;
}

// Pre-pull screen, driving screen and results screen, all children of the
// controller's object.
}  // namespace

void BuildPullScreens(GameObject& object, Controller& c) {
  auto* pulling = AddWidget<UIPanel>(object, "PullingInterface", {0, 0, 1280, 720});
  pulling->background = {0, 0, 0, 0};
  pulling->gameObject().SetActive(false);
  c.pulling_interface = &pulling->gameObject();
  GameObject& drive = pulling->gameObject();
  c.feet_label = Label(drive, "FeetLabel", {440, 20, 400, 70}, 56, TextAlign::center);
  c.feet_label->style.bold = true;
  c.stats = Label(drive, "Stats", {30, 520, 260, 170}, 24, TextAlign::left);
  c.message_label = Label(drive, "MessageLabel", {140, 230, 1000, 200}, 44, TextAlign::center);
  c.message_label->style.color = {1, 0.85f, 0.2f, 1};
  c.message_label->gameObject().SetActive(false);
  for (int i = 0; i < 2; ++i) {
    UILabel* hint = Label(drive, i == 0 ? "BoostMessage1" : "BoostMessage2",
                          {340, 110.0f + 40 * i, 600, 36}, 26, TextAlign::center);
    hint->text = i == 0 ? "Build boost!" : "Raise the clutch pedal slowly";
    hint->gameObject().SetActive(false);
    (i == 0 ? c.boost_message1 : c.boost_message2) = &hint->gameObject();
  }
  c.throttle_slider = AddWidget<UISlider>(drive, "ThrottleSlider", {1160, 300, 80, 380});
  c.clutch_slider = AddWidget<UISlider>(drive, "ClutchSlider", {40, 300, 80, 380});
  c.throttle_slider->gameObject().SetActive(false);
  c.clutch_slider->gameObject().SetActive(false);
  Scene& scene = SceneManager::GetActiveScene();
  GameObject* gauges = Part(scene, "Gauges", &drive, {});
  c.rpm_needle = Part(scene, "RpmNeedle", gauges, {});
  c.mph_needle = Part(scene, "MphNeedle", gauges, {});
  c.temp_needle = Part(scene, "TempNeedle", gauges, {});
  c.boost_needle = Part(scene, "BoostNeedle", gauges, {});
  Button(drive, "SwitchCamerasButton", {1120, 20, 140, 50}, "Camera", [&c] { c.SwitchCameras(); });

  auto* conditions = AddWidget<UIPanel>(object, "TrackConditionsMenu", {340, 140, 600, 440});
  c.track_conditions_menu = &conditions->gameObject();
  GameObject& menu = conditions->gameObject();
  c.track_condition = Label(menu, "TrackCondition", {360, 160, 560, 60}, 30, TextAlign::center);
  Label(menu, "PsiCaption", {380, 250, 520, 30}, 22, TextAlign::left)->text = "Tyre pressure";
  c.psi = AddWidget<UISlider>(menu, "PsiSlider", {380, 285, 520, 36});
  Label(menu, "WeightCaption", {380, 340, 520, 30}, 22, TextAlign::left)->text = "Ballast";
  c.weight = AddWidget<UISlider>(menu, "WeightSlider", {380, 375, 520, 36});
  c.pull_button = &Button(menu, "PullButton", {520, 470, 240, 70}, "PULL",
                          [&c] { c.PullButton(); })->gameObject();
  // Only when the pull cannot be set up, in the pull button's place.
  c.setup_garage_button = &Button(menu, "PrePullGarageButton", {520, 470, 240, 70}, "GARAGE",
                                  [&c] { c.GarageButton(); })->gameObject();
  c.setup_garage_button->SetActive(false);

  auto* results = AddWidget<UIPanel>(object, "PullResultsMenu", {290, 80, 700, 560});
  results->gameObject().SetActive(false);
  c.pull_results_menu = &results->gameObject();
  GameObject& table = results->gameObject();
  for (int i = 0; i < 6; ++i)
    c.results[i] = Label(table, ("Results" + std::to_string(i + 1)).c_str(),
                         {330, 110.0f + 42 * i, 620, 40}, 26, TextAlign::left);
  c.payout = Label(table, "Payout", {330, 380, 620, 40}, 28, TextAlign::left);
  c.points = Label(table, "Points", {330, 420, 620, 40}, 28, TextAlign::left);
  c.pulloff_button = &Button(table, "PulloffButton", {320, 560, 200, 60}, "PULL-OFF",
                             [&c] { c.PulloffButton(); })->gameObject();
  c.pulloff_button->SetActive(false);
  c.pull_again_button = &Button(table, "PullAgainButton", {540, 560, 200, 60}, "PULL AGAIN",
                                [&c] { c.PullAgainButton(); })->gameObject();
  c.garage_button = &Button(table, "GarageButton", {760, 560, 200, 60}, "GARAGE",
                            [&c] { c.GarageButton(); })->gameObject();
  c.challenge_button = &Button(table, "ChallengeButton", {760, 420, 200, 50}, "CHALLENGE",
                               [&c] { c.SubmitChallenge(); })->gameObject();
  c.challenge_button->SetActive(false);
  UILabel* beaten = Label(table, "BeatChallengeLabel", {330, 475, 620, 40}, 28, TextAlign::left);
  beaten->text = "Challenge beaten!";
  beaten->style.color = {1, 0.85f, 0.2f, 1};
  beaten->gameObject().SetActive(false);
  c.BeatChallengeLabel = &beaten->gameObject();
}


}  // namespace fp
