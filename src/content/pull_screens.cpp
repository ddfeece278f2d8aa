#include "content/pull_screens.h"

#include "engine/core/scene.h"
#include "engine/ui/palette.h"
#include "engine/ui/widgets.h"
#include "game/presentation/dashboard.h"
#include "game/pull/controller.h"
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
  SetUpSlider(menu, psi, "PsiSlider", "TYRE PRESSURE", "LOW", "HIGH", 360);
  SetUpSlider(menu, weight, "WeightSlider", "BALLAST", "LIGHT", "HEAVY", 580);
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

GameObject* Gauge(GameObject& parent, const GaugeLook& look, float x) {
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
  return &needle->gameObject();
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

  Panel(drive, "DistancePanel", {650, 24, 620, 164}, Anchor::top);
  Label(drive, "DistanceCaption", {650, 34, 620, 40},
        pal::Text(pal::kSmall, pal::kTextDim, TextAlign::center, true), Anchor::top, "DISTANCE");
  c.feet_label = Label(drive, "FeetLabel", {650, 70, 620, 110},
                       pal::Text(96, pal::kText, TextAlign::center, true), Anchor::top, "0.0 FT");

  Panel(drive, "StatsPanel", {pal::kMargin, 24, 330, 246}, Anchor::top_left);
  c.stats = Label(drive, "Stats", {pal::kMargin + 30, 34, 290, 226},
                  pal::Text(pal::kBody, pal::kText, TextAlign::left, true), Anchor::top_left);

  Button(drive, "SwitchCamerasButton", {1920 - pal::kMargin - 230, 24, 230, 110}, Anchor::top_right,
         "CAMERA", pal::kButton, [&c] { c.SwitchCameras(); })
      ->style.size = 38;
  Button(drive, "HintsButton", {1920 - pal::kMargin - 230, 24 + 110 + pal::kGap, 230, 110},
         Anchor::top_right, "HINTS", pal::kButton, [&c] { c.HintsButton(); })
      ->style.size = 38;

  for (int i = 0; i < 2; ++i) {
    TextStyle style = i == 0 ? pal::Text(56, pal::kAccent, TextAlign::center, true)
                             : pal::Text(pal::kHeading, pal::kText, TextAlign::center, true);
    style.shadow = false;
    style.outline = true;
    style.effectColor = {0, 0, 0, 0.9f};
    UILabel* hint =
        Label(drive, i == 0 ? "BoostMessage1" : "BoostMessage2", {360, 226.0f + 74 * i, 1200, 70},
              style, Anchor::top, i == 0 ? "BUILD BOOST!" : "Raise the clutch pedal slowly");
    hint->gameObject().SetActive(false);
    (i == 0 ? c.boost_message1 : c.boost_message2) = &hint->gameObject();
  }

  c.clutch_slider = Pedal(drive, "ClutchSlider", "CLUTCH", pal::kMargin, Anchor::bottom_left);
  c.throttle_slider = Pedal(drive, "ThrottleSlider", "THROTTLE", 1920 - pal::kMargin - kPedalWidth,
                            Anchor::bottom_right);

  // Heat and boost flank the two big dials, all four sitting on the bottom edge between the
  // pedals, clear of the corners where the vehicle's own dashboard draws.
  Scene& scene = SceneManager::GetActiveScene();
  GameObject* gauges = scene.CreateGameObject("Gauges", &drive.transform());
  // The needles follow the drivetrain through the pull's gauge easing, unless the scene has
  // given the controller one already.
  if (!object.GetComponent<PullGauges>()) object.AddComponent<PullGauges>()->controller = &c;
  const GaugeLook looks[] = {
      {"TempGauge", "TempNeedle", "HEAT", "", 10, 5, 1, 0.8f, 200},
      {"RpmGauge", "RpmNeedle", "RPM", "x1000", 9000, 9, 1000, 7.0f / 9, 280},
      {"MphGauge", "MphNeedle", "MPH", "", 30, 6, 1, 1, 280},
      {"BoostGauge", "BoostNeedle", "BOOST", "PSI", 60, 6, 1, 1, 200},
  };
  float width = 0;
  for (const GaugeLook& look : looks) width += look.size;
  width += pal::kGap * 3;
  float x = (1920 - width) / 2;
  GameObject* needles[4] = {};
  for (int i = 0; i < 4; ++i) {
    needles[i] = Gauge(*gauges, looks[i], x);
    x += looks[i].size + pal::kGap;
  }
  c.temp_needle = needles[0];
  c.rpm_needle = needles[1];
  c.mph_needle = needles[2];
  c.boost_needle = needles[3];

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
  // What ended the pull, in the gap between the challenge line and the buttons.
  c.end_reason = Label(table, "EndReason", {390, money_y + 150, 1140, 42},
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

}  // namespace

void BuildPullScreens(GameObject& object, Controller& c) {
  BuildDrivingScreen(object, c);
  BuildConditionsScreen(object, c);
  BuildResultsScreen(object, c);
}

}  // namespace fp
