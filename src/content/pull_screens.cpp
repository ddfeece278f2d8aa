#include "content/pull_screens.h"

#include "engine/core/scene.h"
#include "engine/ui/key_focus.h"
#include "engine/ui/palette.h"
#include "engine/ui/widgets.h"
#include "game/presentation/dashboard.h"
#include "game/presentation/pull_cluster.h"
#include "game/pull/controller.h"
#include "game/pull/pause_menu.h"
#include "game/pull/pull_coach.h"
#include "game/vehicle/pull_screen_controls.h"

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace fp {
namespace {

namespace pal = palette;
using Anchor = UIWidget::Anchor;

// Shows a slider's setting as a percentage beside its caption.
class SliderReadout : public Component {
 public:
  Ref<UISlider> slider;
  Ref<UILabel> label;
  void LateUpdate() override {
    if (!slider || !label) return;
    label->text =
        std::to_string(static_cast<int>(std::lround(slider->normalizedValue() * 100))) + "%";
  }
};

// Lays a light strip under the results row written in the player's colour (blue text), so the
// player's own place stands out; the other rows sit on dark strips.
class ResultsRows : public Component {
 public:
  std::array<Ref<UILabel>, 6> rows;
  std::array<Ref<UILabel>, 6> places;
  std::array<Ref<UIPanel>, 6> strips;
  void LateUpdate() override {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i] || !strips[i]) continue;
      const Color c = rows[i]->style.color;
      const bool players = c.b > 0.5f && c.r < 0.5f && c.g < 0.5f;
      strips[i]->background = players ? pal::kHighlight : pal::kPanelLight;
      // Amber on the light strip would be lost; the place goes dark there.
      if (places[i]) places[i]->style.color = players ? pal::kPanel : pal::kAccent;
      if (places[i]) places[i]->style.shadow = !players;
    }
  }
};

UILabel* Label(GameObject& parent, const char* name, Rect rect, const TextStyle& style,
               Anchor anchor, std::string text = {}) {
  auto* label = AddWidget<UILabel>(parent, name, rect);
  label->style = style;
  label->anchor = anchor;
  label->text = std::move(text);
  return label;
}

UIPanel* Panel(GameObject& parent, const char* name, Rect rect, Anchor anchor) {
  auto* panel = AddWidget<UIPanel>(parent, name, rect);
  pal::StylePanel(*panel);
  panel->anchor = anchor;
  return panel;
}

UIButton* Button(GameObject& parent, const char* name, Rect rect, Anchor anchor, const char* text,
                 Color fill, std::function<void()> on_click) {
  auto* button = AddWidget<UIButton>(parent, name, rect);
  pal::StyleButton(*button, fill);
  button->anchor = anchor;
  button->label = text;
  button->onClick = std::move(on_click);
  return button;
}

UISlider* MakeSlider(GameObject& parent, const char* name, Rect rect, Anchor anchor) {
  auto* slider = AddWidget<UISlider>(parent, name, rect);
  slider->anchor = anchor;
  pal::StyleSlider(*slider);
  return slider;
}

// ---- The track-condition screen: moisture, tyre pressure and ballast, the pull button.

void SetUpSlider(GameObject& menu, UISlider*& slider, const char* name, const char* caption,
                 const char* low, const char* high, float y) {
  constexpr float x = 500, width = 920;
  Label(menu, (std::string(name) + "Caption").c_str(), {x, y, 600, 56},
        pal::Text(pal::kBody, pal::kText, TextAlign::left, true), Anchor::center, caption);
  UILabel* readout =
      Label(menu, (std::string(name) + "Readout").c_str(), {x + width - 240, y, 240, 56},
            pal::Text(pal::kBody, pal::kAccent, TextAlign::right, true), Anchor::center);
  slider = MakeSlider(menu, name, {x, y + 64, width, 84}, Anchor::center);
  slider->thumbLength = 84;
  Label(menu, (std::string(name) + "Low").c_str(), {x, y + 154, 300, 40},
        pal::Text(pal::kSmall, pal::kTextDim), Anchor::center, low);
  Label(menu, (std::string(name) + "High").c_str(), {x + width - 300, y + 154, 300, 40},
        pal::Text(pal::kSmall, pal::kTextDim, TextAlign::right), Anchor::center, high);
  auto* shown = readout->gameObject().AddComponent<SliderReadout>();
  shown->slider = slider;
  shown->label = readout;
}

void BuildConditionsScreen(GameObject& object, Controller& c) {
  UIPanel* card = Panel(object, "TrackConditionsMenu", {420, 150, 1080, 790}, Anchor::center);
  c.track_conditions_menu = &card->gameObject();
  GameObject& menu = card->gameObject();
  Label(menu, "ConditionsTitle", {420, 180, 1080, 72},
        pal::Text(pal::kTitle, pal::kAccent, TextAlign::center, true), Anchor::center,
        "TRACK CONDITIONS");
  c.track_condition =
      Label(menu, "TrackCondition", {460, 262, 1000, 64},
            pal::Text(pal::kHeading, pal::kText, TextAlign::center), Anchor::center);
  UISlider* psi = nullptr;
  UISlider* weight = nullptr;
  Label(menu, "MoistureAdvice", {460, 320, 1000, 44},
        pal::Text(pal::kSmall, pal::kTextDim, TextAlign::center), Anchor::center);
  SetUpSlider(menu, psi, "PsiSlider", "TYRE PRESSURE", "LOW", "HIGH", 384);
  SetUpSlider(menu, weight, "WeightSlider", "BALLAST", "LIGHT", "HEAVY", 590);
  c.psi = psi;
  c.weight = weight;
  const Rect button{735, 800, 450, pal::kButtonHeight};
  UIButton* pull = Button(menu, "PullButton", button, Anchor::center, "PULL", pal::kGo,
                          [&c] { c.PullButton(); });
  pull->style.size = 60;
  c.pull_button = &pull->gameObject();
  // Only when the pull cannot be set up, in the pull button's place.
  c.setup_garage_button =
      &Button(menu, "PrePullGarageButton", button, Anchor::center, "GARAGE", pal::kButton, [&c] {
         c.GarageButton();
       })->gameObject();
  c.setup_garage_button->SetActive(false);
}

// ---- The driving screen: distance, the four-value block, four gauges, hints, pedals.

struct GaugeLook {
  const char* name;
  const char* needle;
  const char* caption;
  const char* unit;
  float full_scale;
  int major_ticks;
  float divisor;
  float red_from;
  float size;
};

GameObject* Gauge(GameObject& parent, const GaugeLook& look, float x, UIDial** made = nullptr) {
  const Rect rect{x, 1080 - pal::kMargin - look.size, look.size, look.size};
  auto* dial = AddWidget<UIDial>(parent, look.name, rect);
  dial->anchor = Anchor::bottom;
  dial->fullScale = look.full_scale;
  dial->majorTicks = look.major_ticks;
  dial->numberDivisor = look.divisor;
  dial->redFrom = look.red_from;
  dial->caption = look.caption;
  dial->unit = look.unit;
  dial->accent = pal::kAccent;
  auto* needle = AddWidget<UINeedle>(dial->gameObject(), look.needle, rect);
  needle->anchor = Anchor::bottom;
  if (made) *made = dial;
  return &needle->gameObject();
}

TextStyle Readout(float size, Color color = pal::kText) {
  TextStyle style = pal::Text(size, color, TextAlign::center, true);
  style.shadow = false;
  style.outline = true;
  style.effectColor = {0, 0, 0, 0.9f};
  return style;
}

// The distance, a bar from the line to the full-pull mark, and the sled's load.
void BuildDistancePanel(GameObject& drive, Controller& c, PullCluster* cluster) {
  Panel(drive, "DistancePanel", {560, 24, 800, 224}, Anchor::top);
  Label(drive, "DistanceCaption", {560, 32, 800, 40},
        pal::Text(pal::kSmall, pal::kTextDim, TextAlign::center, true), Anchor::top, "DISTANCE");
  c.feet_label = Label(drive, "FeetLabel", {560, 66, 800, 100},
                       pal::Text(88, pal::kText, TextAlign::center, true), Anchor::top, "0.0 FT");
  auto* bar = AddWidget<UIProgressBar>(drive, "DistanceBar", {600, 172, 600, 22});
  bar->anchor = Anchor::top;
  bar->background = {0.02f, 0.02f, 0.03f, 0.9f};
  bar->fill = pal::kAccent;
  bar->cornerRadius = 8;
  // The full-pull line at the bar's end: a white post and its distance beside it.
  auto* post = AddWidget<UIPanel>(drive, "FullPullLine", {1196, 164, 8, 38});
  post->anchor = Anchor::top;
  post->background = pal::kText;
  cluster->full_pull_label =
      Label(drive, "FullPullLabel", {1210, 160, 140, 44},
            pal::Text(pal::kSmall, pal::kText, TextAlign::left, true), Anchor::top, "300 FT");
  cluster->load_label =
      Label(drive, "LoadLabel", {600, 200, 600, 40},
            pal::Text(pal::kSmall, pal::kTextDim, TextAlign::center, true), Anchor::top, "LOAD");
  cluster->distance_bar = bar;
}

// Along the bottom edge, between the pedal sliders: the clutch pedal, heat, the tachometer,
// boost and the gear, each with its reading in words or numbers above it.
void BuildCluster(GameObject& drive, GameObject& object, Controller& c, PullCluster* cluster) {
  Scene& scene = SceneManager::GetActiveScene();
  GameObject* gauges = scene.CreateGameObject("Gauges", &drive.transform());
  // The needles follow the drivetrain through the pull's gauge easing, unless the scene has
  // given the controller one already.
  if (!object.GetComponent<PullGauges>()) object.AddComponent<PullGauges>()->controller = &c;
  const GaugeLook heat{"TempGauge", "TempNeedle", "HEAT", "", 10, 5, 1, 0.8f, 210};
  const GaugeLook rpm{"RpmGauge", "RpmNeedle", "RPM", "x1000", 9000, 9, 1000, 7.0f / 9, 300};
  const GaugeLook boost{"BoostGauge", "BoostNeedle", "BOOST", "PSI", 60, 6, 1, 1, 240};
  constexpr float kClutchWidth = 120, kGearWidth = 150;
  const float width = kClutchWidth + heat.size + rpm.size + boost.size + kGearWidth + 4 * pal::kGap;
  float x = (1920 - width) / 2;
  const float bottom = 1080 - pal::kMargin;
  const auto reading = [&](const char* name, float left, float w, float top) {
    return Label(*gauges, name, {left - 40, top - 50, w + 80, 46}, Readout(pal::kSmall),
                 Anchor::bottom);
  };

  // The clutch pedal: a bar that fills as the pedal comes up.
  Panel(*gauges, "ClutchGaugePanel", {x, bottom - 240, kClutchWidth, 240}, Anchor::bottom);
  Label(*gauges, "ClutchGaugeCaption", {x, bottom - 44, kClutchWidth, 40},
        pal::Text(28, pal::kText, TextAlign::center, true), Anchor::bottom, "CLUTCH");
  auto* clutch = AddWidget<UIProgressBar>(*gauges, "ClutchGauge",
                                          {x + 38, bottom - 226, kClutchWidth - 76, 178});
  clutch->anchor = Anchor::bottom;
  clutch->vertical = true;
  clutch->background = {0.02f, 0.02f, 0.03f, 0.9f};
  clutch->fill = pal::kText;
  clutch->cornerRadius = 6;
  cluster->clutch_bar = clutch;
  cluster->clutch_label = reading("ClutchReading", x, kClutchWidth, bottom - 240);
  x += kClutchWidth + pal::kGap;

  UIDial* dial = nullptr;
  c.temp_needle = Gauge(*gauges, heat, x, &dial);
  cluster->heat_dial = dial;
  cluster->heat_label = reading("HeatReading", x, heat.size, bottom - heat.size);
  x += heat.size + pal::kGap;
  c.rpm_needle = Gauge(*gauges, rpm, x, &dial);
  cluster->rpm_dial = dial;
  cluster->speed_label = reading("SpeedReading", x, rpm.size, bottom - rpm.size);
  x += rpm.size + pal::kGap;
  c.boost_needle = Gauge(*gauges, boost, x, &dial);
  cluster->boost_dial = dial;
  cluster->boost_label = reading("BoostReading", x, boost.size, bottom - boost.size);
  x += boost.size + pal::kGap;

  Panel(*gauges, "GearPanel", {x, bottom - 170, kGearWidth, 170}, Anchor::bottom);
  Label(*gauges, "GearCaption", {x, bottom - 50, kGearWidth, 40},
        pal::Text(28, pal::kTextDim, TextAlign::center, true), Anchor::bottom, "GEAR");
  cluster->gear_label =
      Label(*gauges, "GearLabel", {x, bottom - 160, kGearWidth, 110},
            pal::Text(96, pal::kAccent, TextAlign::center, true), Anchor::bottom, "N");
}

constexpr float kPedalWidth = 170;

UISlider* Pedal(GameObject& drive, const char* name, const char* caption, float x, Anchor anchor) {
  UISlider* slider = MakeSlider(drive, name, {x, 340, kPedalWidth, 500}, anchor);
  slider->direction = UISlider::Direction::vertical;
  slider->thumbLength = 110;
  Label(slider->gameObject(), (std::string(name) + "Caption").c_str(), {x, 284, kPedalWidth, 50},
        pal::Text(pal::kSmall, pal::kText, TextAlign::center, true), anchor, caption);
  // The thumb's press holds the pedal where the finger left it; let go, it springs back.
  UIButton* thumb = slider->EnsureThumb();
  auto* spring = thumb->gameObject().AddComponent<Slider>();
  spring->slider = slider;
  thumb->onPress = [spring](bool is_down) { spring->OnPress(is_down); };
  slider->gameObject().SetActive(false);
  return slider;
}

void BuildDrivingScreen(GameObject& object, Controller& c) {
  auto* pulling = AddWidget<UIPanel>(object, "PullingInterface", {0, 0, 1920, 1080});
  pulling->background = {0, 0, 0, 0};
  pulling->gameObject().SetActive(false);
  c.pulling_interface = &pulling->gameObject();
  GameObject& drive = pulling->gameObject();
  auto* cluster = drive.AddComponent<PullCluster>();
  cluster->controller = &c;

  BuildDistancePanel(drive, c, cluster);
  Button(drive, "PauseButton", {pal::kMargin, 24, 230, 110}, Anchor::top_left, "PAUSE",
         pal::kButton,
         [&object] {
           if (auto* pause = object.GetComponent<PauseMenu>()) pause->Pause();
         })
      ->style.size = 38;

  Button(drive, "SwitchCamerasButton", {1920 - pal::kMargin - 230, 24, 230, 110}, Anchor::top_right,
         "CAMERA", pal::kButton, [&c] { c.SwitchCameras(); })
      ->style.size = 38;
  Button(drive, "HintsButton", {1920 - pal::kMargin - 230, 24 + 110 + pal::kGap, 230, 110},
         Anchor::top_right, "HINTS", pal::kButton,
         [&c, &object] {
           c.HintsButton();
           if (auto* pause = object.GetComponent<PauseMenu>()) pause->ShowHints();
         })
      ->style.size = 38;

  for (int i = 0; i < 2; ++i) {
    TextStyle style = i == 0 ? pal::Text(56, pal::kAccent, TextAlign::center, true)
                             : pal::Text(pal::kHeading, pal::kText, TextAlign::center, true);
    style.shadow = false;
    style.outline = true;
    style.effectColor = {0, 0, 0, 0.9f};
    UILabel* hint =
        Label(drive, i == 0 ? "BoostMessage1" : "BoostMessage2", {360, 262.0f + 74 * i, 1200, 70},
              style, Anchor::top, i == 0 ? "BUILD BOOST!" : "Raise the clutch pedal slowly");
    hint->gameObject().SetActive(false);
    (i == 0 ? c.boost_message1 : c.boost_message2) = &hint->gameObject();
  }

  // The coach's line, where the boost reminder stands; the coach shows one or the other.
  UILabel* coach_line =
      Label(drive, "CoachPrompt", {260, 262, 1400, 70}, Readout(pal::kHeading), Anchor::top);
  UIPanel* coach_band =
      Panel(coach_line->gameObject(), "CoachBand", {240, 256, 1440, 82}, Anchor::top);
  coach_band->depth = 1;
  coach_line->gameObject().SetActive(false);

  c.clutch_slider = Pedal(drive, "ClutchSlider", "CLUTCH", pal::kMargin, Anchor::bottom_left);
  c.throttle_slider = Pedal(drive, "ThrottleSlider", "THROTTLE", 1920 - pal::kMargin - kPedalWidth,
                            Anchor::bottom_right);

  BuildCluster(drive, object, c, cluster);

  // The end-of-pull message, on a dark band of its own; it is shown and hidden with the label.
  TextStyle message = pal::Text(56, pal::kAccent, TextAlign::center, true);
  message.shadow = false;
  message.outline = true;
  message.effectColor = {0, 0, 0, 0.85f};
  c.message_label = Label(drive, "MessageLabel", {200, 390, 1520, 300}, message, Anchor::center);
  UIPanel* band =
      Panel(c.message_label->gameObject(), "MessageBand", {160, 390, 1600, 300}, Anchor::center);
  band->depth = 1;  // under the text
  c.message_label->gameObject().SetActive(false);
}

// ---- The results screen: six rows, prize and points, the buttons and the challenge label.

void BuildResultsScreen(GameObject& object, Controller& c) {
  UIPanel* card = Panel(object, "PullResultsMenu", {340, 60, 1240, 960}, Anchor::center);
  card->gameObject().SetActive(false);
  c.pull_results_menu = &card->gameObject();
  GameObject& table = card->gameObject();
  Label(table, "ResultsTitle", {340, 84, 1240, 72},
        pal::Text(pal::kTitle, pal::kAccent, TextAlign::center, true), Anchor::center, "RESULTS");

  auto* rows = table.AddComponent<ResultsRows>();
  static const char* const kPlaces[] = {"1ST", "2ND", "3RD", "4TH", "5TH", "6TH"};
  for (int i = 0; i < 6; ++i) {
    const float y = 172.0f + 80 * static_cast<float>(i);
    UIPanel* strip = AddWidget<UIPanel>(table, ("ResultsStrip" + std::to_string(i + 1)).c_str(),
                                        {390, y, 1140, 70});
    strip->anchor = Anchor::center;
    strip->background = pal::kPanelLight;
    strip->cornerRadius = 12;
    rows->places[static_cast<size_t>(i)] = Label(
        table, ("ResultsPlace" + std::to_string(i + 1)).c_str(), {414, y, 130, 70},
        pal::Text(pal::kBody, pal::kAccent, TextAlign::left, true), Anchor::center, kPlaces[i]);
    TextStyle row = pal::Text(42, pal::kText, TextAlign::left, true);
    row.shadow = false;
    row.outline = true;
    row.effectColor = {0, 0, 0, 1};
    c.results[static_cast<size_t>(i)] = Label(table, ("Results" + std::to_string(i + 1)).c_str(),
                                              {570, y, 940, 70}, row, Anchor::center);
    // Who pulled it, at the row's right end: the driver and hometown over the vehicle.
    TextStyle who = pal::Text(28, pal::kText, TextAlign::right, true);
    who.shadow = false;
    c.results_names[static_cast<size_t>(i)] =
        Label(table, ("ResultsName" + std::to_string(i + 1)).c_str(), {1010, y + 2, 500, 66}, who,
              Anchor::center);
    rows->rows[static_cast<size_t>(i)] = c.results[static_cast<size_t>(i)];
    rows->strips[static_cast<size_t>(i)] = strip;
  }

  // Prize and points, each with its caption as a child so both hide together.
  const float money_y = 172.0f + 80 * 6 + 14;
  c.payout = Label(table, "Payout", {620, money_y, 380, 80},
                   pal::Text(54, pal::kAccent, TextAlign::left, true), Anchor::center);
  Label(c.payout->gameObject(), "PayoutCaption", {414, money_y, 200, 80},
        pal::Text(pal::kBody, pal::kTextDim, TextAlign::left, true), Anchor::center, "PRIZE");
  c.points = Label(table, "Points", {1250, money_y, 280, 80},
                   pal::Text(54, pal::kAccent, TextAlign::left, true), Anchor::center);
  Label(c.points->gameObject(), "PointsCaption", {1020, money_y, 220, 80},
        pal::Text(pal::kBody, pal::kTextDim, TextAlign::left, true), Anchor::center, "POINTS");

  UILabel* beaten = Label(table, "BeatChallengeLabel", {390, money_y + 88, 1140, 60},
                          pal::Text(pal::kHeading, pal::kGo, TextAlign::center, true),
                          Anchor::center, "CHALLENGE BEATEN!");
  beaten->style.color = {0.35f, 0.9f, 0.45f, 1};
  beaten->gameObject().SetActive(false);
  c.BeatChallengeLabel = &beaten->gameObject();
  // How the pull ended and one thing to try next, under the prize.
  Label(table, "ResultsAdvice", {390, money_y + 84, 1140, 80},
        pal::Text(28, pal::kText, TextAlign::center), Anchor::center);
  // What ended the pull, under the title between the replay buttons.
  c.end_reason = Label(table, "EndReason", {660, 134, 600, 38},
                       pal::Text(28, pal::kTextDim, TextAlign::center, false), Anchor::center);

  const float buttons_y = 60 + 960 - pal::kPadding - pal::kButtonHeight;
  const float w = 360;
  const float x0 = 390;
  const float step = (1140 - w) / 2;
  c.pull_again_button =
      &Button(table, "PullAgainButton", {x0, buttons_y, w, pal::kButtonHeight}, Anchor::center,
              "PULL AGAIN", pal::kGo, [&c] { c.PullAgainButton(); })
           ->gameObject();
  c.garage_button = &Button(table, "GarageButton", {x0 + step, buttons_y, w, pal::kButtonHeight},
                            Anchor::center, "GARAGE", pal::kButton, [&c] { c.GarageButton(); })
                         ->gameObject();
  UIButton* challenge =
      Button(table, "ChallengeButton", {x0 + 2 * step, buttons_y, w, pal::kButtonHeight},
             Anchor::center, "CHALLENGE", pal::kButton, [&c] { c.SubmitChallenge(); });
  challenge->outline = pal::kAccent;
  challenge->outlineWidth = 4;
  c.challenge_button = &challenge->gameObject();
  c.challenge_button->SetActive(false);
  // A pull-off is the only way on, so it takes the middle.
  c.pulloff_button =
      &Button(table, "PulloffButton", {x0 + step - 60, buttons_y, w + 120, pal::kButtonHeight},
              Anchor::center, "PULL-OFF", pal::kGo, [&c] { c.PulloffButton(); })
           ->gameObject();
  c.pulloff_button->SetActive(false);
}

// ---- The pause card: back to the pull, the pull over again, or the garage.

// A card over the driving screen and the other cards, on a dimmed screen: the game waits.
void OverEverything(GameObject& card) {
  auto* dim = AddWidget<UIPanel>(card, "Backdrop", {-700, -200, 3320, 1480});
  dim->anchor = Anchor::center;
  dim->background = {0, 0, 0, 0.55f};
  for (UIWidget* widget : card.GetComponentsInChildren<UIWidget>(true)) widget->depth -= 20;
  dim->depth += 1;  // under the card itself
  card.SetActive(false);
}

GameObject* BuildPauseCard(GameObject& object, Controller& c) {
  UIPanel* card = Panel(object, "PauseCard", {660, 240, 600, 640}, Anchor::center);
  GameObject& menu = card->gameObject();
  Label(menu, "PauseTitle", {660, 270, 600, 72},
        pal::Text(pal::kTitle, pal::kAccent, TextAlign::center, true), Anchor::center, "PAUSED");
  auto* pause = object.AddComponent<PauseMenu>();
  pause->controller = &c;
  pause->card = &menu;
  const float x = 760, w = 400;
  Button(menu, "PauseResume", {x, 390, w, pal::kButtonHeight}, Anchor::center, "RESUME", pal::kGo,
         [pause] { pause->Resume(); });
  Button(menu, "PauseRestart", {x, 390 + pal::kButtonHeight + pal::kGap, w, pal::kButtonHeight},
         Anchor::center, "RESTART", pal::kButton, [pause] { pause->Restart(); });
  Button(menu, "PauseGarage",
         {x, 390 + 2 * (pal::kButtonHeight + pal::kGap), w, pal::kButtonHeight}, Anchor::center,
         "GARAGE", pal::kButton, [pause] { pause->Garage(); });
  Label(menu, "PauseKeys", {680, 816, 560, 44},
        pal::Text(pal::kSmall, pal::kTextDim, TextAlign::center), Anchor::center, "ESC RESUMES");
  OverEverything(menu);
  return &menu;
}

// ---- The hints card: the technique with the player's keys, and the coach that uses them.

UILabel* FindLabel(GameObject& root, const char* name) {
  Transform* t = root.transform().Find(name);
  return t ? t->gameObject().GetComponent<UILabel>() : nullptr;
}

GameObject* BuildHintsCard(GameObject& object, Controller& c) {
  UIPanel* card = Panel(object, "HintsCard", {310, 120, 1300, 840}, Anchor::center);
  GameObject& menu = card->gameObject();
  Label(menu, "HintsTitle", {310, 150, 1300, 72},
        pal::Text(pal::kTitle, pal::kAccent, TextAlign::center, true), Anchor::center,
        "HOW TO PULL");
  UILabel* steps = Label(menu, "HintsText", {370, 250, 1180, 560},
                         pal::Text(32, pal::kText, TextAlign::left), Anchor::center);
  auto* pause = object.GetComponent<PauseMenu>();
  pause->hints_card = &menu;
  Button(menu, "HintsClose",
         {735, 960 - pal::kPadding - pal::kButtonHeight, 450, pal::kButtonHeight}, Anchor::center,
         "BACK TO THE PULL", pal::kGo, [pause] { pause->Resume(); });
  OverEverything(menu);

  auto* coach = object.AddComponent<PullCoach>();
  coach->controller = &c;
  coach->hints_text = steps;
  if (c.pulling_interface) coach->prompt = FindLabel(*c.pulling_interface, "CoachPrompt");
  if (c.track_conditions_menu)
    coach->moisture_advice = FindLabel(*c.track_conditions_menu, "MoistureAdvice");
  if (c.pull_results_menu) coach->results_advice = FindLabel(*c.pull_results_menu, "ResultsAdvice");
  return &menu;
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
  BuildDrivingScreen(object, c);
  BuildConditionsScreen(object, c);
  BuildResultsScreen(object, c);
  GameObject* pause_card = BuildPauseCard(object, c);
  GameObject* hints_card = BuildHintsCard(object, c);
  AddCardKeys(object, c, pause_card, hints_card);
}

}  // namespace fp
