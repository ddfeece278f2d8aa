#include "content/pull_screens.h"

#include "engine/core/scene.h"
#include "engine/platform/paths.h"
#include "engine/ui/key_focus.h"
#include "engine/ui/palette.h"
#include "engine/ui/screen_layout.h"
#include "engine/ui/widgets.h"
#include "game/presentation/dashboard.h"
#include "game/presentation/pull_cards.h"
#include "game/presentation/pull_cluster.h"
#include "game/pull/controller.h"
#include "game/pull/pause_menu.h"
#include "game/pull/pull_coach.h"
#include "game/pull/pull_operations.h"
#include "game/vehicle/pull_screen_controls.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>

// The pull's screens are laid out in data/ui/track.toml; this file builds them, adds the
// components that run them and hands the widgets to the controller's fields.

namespace fp {
namespace {

namespace pal = palette;
using Anchor = UIWidget::Anchor;

// A card of the layout under `object`: its frame, `on_frame` (for the components that run it),
// then its widgets. A card hidden at start is hidden before its widgets are made, so they wake
// when it first shows.
GameObject& BuildCard(const ScreenLayout& layout, std::string_view name, GameObject& object,
                      const ScreenOperations& operations, BuiltWidgets& made,
                      const std::function<void(GameObject&)>& on_frame = nullptr) {
  const ScreenSpec* spec = layout.Screen(name);
  if (!spec)
    throw ScreenLayoutError(layout.file + ": the game needs a screen '" + std::string(name) + "'");
  WidgetSpec frame = spec->frame;
  frame.active = true;
  GameObject* card = BuildWidget(frame, object, operations, layout.file);
  made.Add(spec->frame.name, card);
  if (!spec->frame.active) card->SetActive(false);
  if (on_frame) on_frame(*card);
  BuildWidgets(spec->widgets, *card, operations, layout.file, made);
  return *card;
}

// The thumb's press holds the pedal where the finger left it; let go, it springs back.
void AddPedalSpring(UISlider& slider) {
  UIButton* thumb = slider.EnsureThumb();
  auto* spring = thumb->gameObject().AddComponent<Slider>();
  spring->slider = &slider;
  thumb->onPress = [spring](bool is_down) { spring->OnPress(is_down); };
}

// ---- The driving screen: distance, the four-value block, four gauges, hints, pedals.

void BindDrivingScreen(const BuiltWidgets& w, Controller& c, PullCluster& cluster) {
  c.feet_label = &w.Get<UILabel>("FeetLabel");
  cluster.distance_bar = &w.Get<UIProgressBar>("DistanceBar");
  cluster.full_pull_label = &w.Get<UILabel>("FullPullLabel");
  cluster.load_label = &w.Get<UILabel>("LoadLabel");
  c.boost_message1 = &w.Object("BoostMessage1");
  c.boost_message2 = &w.Object("BoostMessage2");
  c.clutch_slider = &w.Get<UISlider>("ClutchSlider");
  c.throttle_slider = &w.Get<UISlider>("ThrottleSlider");
  AddPedalSpring(*c.clutch_slider);
  AddPedalSpring(*c.throttle_slider);
  cluster.clutch_bar = &w.Get<UIProgressBar>("ClutchGauge");
  cluster.clutch_label = &w.Get<UILabel>("ClutchReading");
  cluster.heat_dial = &w.Get<UIDial>("TempGauge");
  cluster.heat_label = &w.Get<UILabel>("HeatReading");
  cluster.rpm_dial = &w.Get<UIDial>("RpmGauge");
  cluster.speed_label = &w.Get<UILabel>("SpeedReading");
  cluster.boost_dial = &w.Get<UIDial>("BoostGauge");
  cluster.boost_label = &w.Get<UILabel>("BoostReading");
  cluster.gear_label = &w.Get<UILabel>("GearLabel");
  c.temp_needle = &w.Object("TempNeedle");
  c.rpm_needle = &w.Object("RpmNeedle");
  c.boost_needle = &w.Object("BoostNeedle");
  c.message_label = &w.Get<UILabel>("MessageLabel");
}

// ---- The track-condition screen: moisture, tyre pressure and ballast, the pull button.

void BindConditionsScreen(const BuiltWidgets& w, Controller& c) {
  c.track_condition = &w.Get<UILabel>("TrackCondition");
  c.psi = &w.Get<UISlider>("PsiSlider");
  c.weight = &w.Get<UISlider>("WeightSlider");
  for (const char* name : {"PsiSlider", "WeightSlider"}) {
    UILabel& readout = w.Get<UILabel>(std::string(name) + "Readout");
    auto* shown = readout.gameObject().AddComponent<SliderReadout>();
    shown->slider = &w.Get<UISlider>(name);
    shown->label = &readout;
  }
  c.pull_button = &w.Object("PullButton");
  c.setup_garage_button = &w.Object("PrePullGarageButton");
}

// ---- The results screen: six rows, prize and points, the buttons and the challenge label.

void BindResultsScreen(const BuiltWidgets& w, Controller& c, ResultsRows& rows) {
  for (size_t i = 0; i < 6; ++i) {
    const std::string n = std::to_string(i + 1);
    rows.strips[i] = &w.Get<UIPanel>("ResultsStrip" + n);
    rows.places[i] = &w.Get<UILabel>("ResultsPlace" + n);
    c.results[i] = &w.Get<UILabel>("Results" + n);
    c.results_names[i] = &w.Get<UILabel>("ResultsName" + n);
    rows.rows[i] = c.results[i];
  }
  c.payout = &w.Get<UILabel>("Payout");
  c.points = &w.Get<UILabel>("Points");
  c.BeatChallengeLabel = &w.Object("BeatChallengeLabel");
  c.end_reason = &w.Get<UILabel>("EndReason");
  c.pull_again_button = &w.Object("PullAgainButton");
  c.garage_button = &w.Object("GarageButton");
  c.challenge_button = &w.Object("ChallengeButton");
  c.pulloff_button = &w.Object("PulloffButton");
}

// ---- The pause and hints cards.

// A card over the driving screen and the other cards, on a dimmed screen: the game waits.
void OverEverything(GameObject& card) {
  auto* dim = AddWidget<UIPanel>(card, "Backdrop", {-700, -200, 3320, 1480});
  dim->anchor = Anchor::center;
  dim->background = {0, 0, 0, 0.55f};
  for (UIWidget* widget : card.GetComponentsInChildren<UIWidget>(true)) widget->depth -= 20;
  dim->depth += 1;  // under the card itself
  card.SetActive(false);
}

// The keys on the cards: the pause and hints cards over the others, then the results and
// the track-condition card, each starting on its main button.
void AddCardKeys(GameObject& object, Controller& c, GameObject* pause_card,
                 GameObject* hints_card) {
  auto* keys = object.AddComponent<UIKeyFocus>();
  keys->ring = pal::kText;
  keys->ringRadius = pal::kRadius + 5;
  auto widget = [](const Ref<GameObject>& part) -> Ref<UIWidget> {
    return part ? part->GetComponent<UIWidget>() : nullptr;
  };
  keys->cards = {pause_card, hints_card, c.pull_results_menu, c.track_conditions_menu};
  Transform* resume = pause_card->transform().Find("PauseResume");
  Transform* close = hints_card->transform().Find("HintsClose");
  keys->defaults = {widget(resume ? &resume->gameObject() : nullptr),
                    widget(close ? &close->gameObject() : nullptr), widget(c.pull_again_button),
                    widget(c.pull_button)};
}

}  // namespace

void BuildPullScreens(GameObject& object, Controller& c) {
  const ScreenLayout layout = LoadScreenLayout(ContentDir() / "ui" / "track.toml");
  const ScreenOperations operations = PullOperations(c, object);
  CheckOperations(layout, operations);
  BuiltWidgets made(layout.file);

  PullCluster* cluster = nullptr;
  GameObject& drive =
      BuildCard(layout, "PullingInterface", object, operations, made, [&](GameObject& frame) {
        cluster = frame.AddComponent<PullCluster>();
        cluster->controller = &c;
        // The needles follow the drivetrain through the pull's gauge easing, unless the scene
        // has given the controller one already.
        if (!object.GetComponent<PullGauges>()) object.AddComponent<PullGauges>()->controller = &c;
      });
  c.pulling_interface = &drive;
  BindDrivingScreen(made, c, *cluster);

  c.track_conditions_menu = &BuildCard(layout, "TrackConditionsMenu", object, operations, made);
  BindConditionsScreen(made, c);

  ResultsRows* rows = nullptr;
  c.pull_results_menu =
      &BuildCard(layout, "PullResultsMenu", object, operations, made,
                 [&rows](GameObject& frame) { rows = frame.AddComponent<ResultsRows>(); });
  BindResultsScreen(made, c, *rows);

  auto* pause = object.AddComponent<PauseMenu>();
  pause->controller = &c;
  GameObject& pause_card = BuildCard(layout, "PauseCard", object, operations, made);
  pause->card = &pause_card;
  OverEverything(pause_card);

  GameObject& hints_card = BuildCard(layout, "HintsCard", object, operations, made);
  pause->hints_card = &hints_card;
  OverEverything(hints_card);
  auto* coach = object.AddComponent<PullCoach>();
  coach->controller = &c;
  coach->hints_text = &made.Get<UILabel>("HintsText");
  coach->prompt = &made.Get<UILabel>("CoachPrompt");
  coach->moisture_advice = &made.Get<UILabel>("MoistureAdvice");
  coach->results_advice = &made.Get<UILabel>("ResultsAdvice");

  AddCardKeys(object, c, &pause_card, &hints_card);
}

}  // namespace fp
