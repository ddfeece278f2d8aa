#include "content/garage_screens.h"

#include "content/vehicle_builder.h"
#include "content/vehicle_facts.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/prefs.h"
#include "engine/ui/gui.h"
#include "engine/ui/key_focus.h"
#include "engine/ui/palette.h"
#include "engine/ui/widgets.h"
#include "game/career/controls_menu.h"
#include "game/career/garage_controller.h"
#include "game/career/garage_menu_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/classes.h"
#include "game/common/controls.h"
#include "game/common/format.h"
#include "game/common/vehicle_catalogue.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace fp {
namespace {

// The garage's look: the game's palette (the pull screens' too) and the few shades only the
// garage uses.
namespace look {
using palette::kAccent;
using palette::kButton;
using palette::kGo;
using palette::kPanel;
using palette::kText;
using palette::kTextDim;
constexpr Color kOutline = palette::kEdge;
constexpr Color kWindow{0.055f, 0.07f, 0.095f, 0.97f};
constexpr Color kBackdrop{0, 0, 0, 0.62f};
constexpr Color kTextDark{0.07f, 0.07f, 0.08f, 1};
constexpr Color kGood{0.45f, 0.86f, 0.46f, 1};
constexpr Color kBad{0.95f, 0.38f, 0.30f, 1};
constexpr Color kSlot{0.20f, 0.23f, 0.29f, 1};
constexpr float kRadius = palette::kButtonRadius;
}  // namespace look

// Depths of the layers (lower draws on top).
constexpr int kBaseDepth = 0;
constexpr int kUpgradeDepth = -5;
constexpr int kModalDepth = -20;
constexpr int kLoadingDepth = -30;
constexpr int kMessageDepth = -40;
constexpr int kFocusDepth = -50;

// A full-screen rect that still covers the screen when it is wider than 16:9.
constexpr Rect kWholeScreen{-700, -200, 3320, 1480};

// A class tab: a rounded tab lit in the accent colour while it is on.
class GarageTab : public UIToggle {
 public:
  void OnGUI() override {
    GUI::depth = depth;
    const Rect r = ScreenRect();
    const float s = Scale();
    GUI::Box(r, Faded(value ? look::kAccent : look::kButton), look::kRadius * s);
    if (!value) GUI::BoxOutline(r, Faded(look::kOutline), look::kRadius * s, 2 * s);
    TextStyle text = OnScreen(style);
    text.align = TextAlign::center;
    text.color = Faded(value ? look::kTextDark : look::kText);
    text.shadow = !value;
    GUI::Label(r, label, text);
  }
};

UILabel* Text(GameObject& parent, const char* name, Rect rect, std::string text, float size,
              TextAlign align = TextAlign::left, Color color = look::kText, bool bold = false) {
  auto* label = AddWidget<UILabel>(parent, name, rect);
  label->text = std::move(text);
  label->style.size = size;
  label->style.align = align;
  label->style.color = color;
  label->style.bold = bold;
  label->style.shadow = true;
  return label;
}

UIPanel* Panel(GameObject& parent, const char* name, Rect rect, Color background,
               float radius = look::kRadius) {
  auto* panel = AddWidget<UIPanel>(parent, name, rect);
  panel->background = background;
  panel->cornerRadius = radius;
  return panel;
}

enum class Look { plain, primary, danger };

// A buy button the player cannot afford yet looks disabled (grey, dim text) and says what
// is missing instead of its price; the purchase itself still refuses with its message.
constexpr Color kDisabledFill{0.22f, 0.23f, 0.26f, 1};
constexpr std::string_view kServerNotReachable = "Server not reachable";
void ShowAffordable(UIButton& button, int32_t missing, const std::string& label, Color fill) {
  button.label = missing > 0 ? "NEED " + FormatMoney(missing) + " MORE" : label;
  button.background = missing > 0 ? kDisabledFill : fill;
  button.style.color = missing > 0 ? look::kTextDim : look::kText;
}

UIButton* Button(GameObject& parent, const char* name, Rect rect, std::string label,
                 std::function<void()> on_click, Look look = Look::plain, float size = 30) {
  auto* button = AddWidget<UIButton>(parent, name, rect);
  button->label = std::move(label);
  button->style.size = size;
  button->style.bold = true;
  button->cornerRadius = look::kRadius;
  switch (look) {
    case Look::plain:
      button->background = look::kButton;
      button->outline = look::kOutline;
      button->outlineWidth = 2;
      button->style.shadow = true;
      break;
    case Look::primary:
      button->background = look::kGo;
      button->outline = {1, 1, 1, 0.22f};
      button->outlineWidth = 2;
      button->style.shadow = true;
      break;
    case Look::danger:
      button->background = {0.55f, 0.12f, 0.10f, 1};
      button->outline = {1, 0.5f, 0.4f, 0.35f};
      button->outlineWidth = 2;
      button->style.shadow = true;
      break;
  }
  button->onClick = std::move(on_click);
  return button;
}

GarageTab* Tab(GameObject& parent, const char* name, Rect rect, std::string label, int group,
               std::function<void(bool)> on_change, float size = 28) {
  auto* tab = AddWidget<GarageTab>(parent, name, rect);
  tab->label = std::move(label);
  tab->group = group;
  tab->style.size = size;
  tab->style.bold = true;
  tab->onValueChanged = std::move(on_change);
  return tab;
}

GameObject* Child(GameObject& parent, const char* name) {
  return SceneManager::GetActiveScene().CreateGameObject(name, &parent.transform());
}

struct ScreenParts {
  UIPanel* frame;
  ScreenGroup* group;
  GameObject* content;
};

ScreenParts MakeScreen(GameObject& parent, const char* name, Rect rect, Color background,
                       UIWidget::Anchor anchor, float radius = 22) {
  UIPanel* frame = Panel(parent, name, rect, background, radius);
  frame->anchor = anchor;
  GameObject* content = Child(frame->gameObject(), "Content");
  auto* group = frame->gameObject().AddComponent<ScreenGroup>();
  group->frame = frame;
  group->content = content;
  return {frame, group, content};
}

// A modal screen: a dark backdrop over everything and a window in the middle.
ScreenParts MakeModal(GameObject& parent, const char* name, Rect window, const char* title) {
  ScreenParts s =
      MakeScreen(parent, name, kWholeScreen, look::kBackdrop, UIWidget::Anchor::center, 0);
  UIPanel* panel = Panel(*s.content, "Window", window, look::kWindow, 24);
  panel->outline = look::kOutline;
  panel->outlineWidth = 2;
  Text(*s.content, "Title", {window.x + 40, window.y + 22, window.width - 80, 70}, title, 46,
       TextAlign::left, look::kAccent, true);
  return s;
}

// Takes the screen's layout and puts it at the start of its tween.
void Finish(ScreenParts& s, int depth, bool active) {
  s.group->Capture(depth);
  if (Tween* tween = s.group->tween.get()) tween->SetFactor(0);
  s.group->LateUpdate();
  s.frame->gameObject().SetActive(active);
}

// A slide between two places of a screen's frame, starting at `from`.
TweenPosition* Slide(ScreenParts& s, Vector2 from, Vector2 to) {
  auto* tween = s.frame->gameObject().AddComponent<TweenPosition>();
  tween->from = from;
  tween->to = to;
  tween->duration = 0.3f;
  s.group->tween = tween;
  return tween;
}

// ---- The top bar: name, money and the timed message ----

void BuildTopBar(GameObject& menu, GarageMenuController& m) {
  UIPanel* bar =
      Panel(menu, "TopBar", {kWholeScreen.x, 0, kWholeScreen.width, 88}, {0, 0, 0, 0.78f}, 0);
  bar->anchor = UIWidget::Anchor::top;
  bar->backgroundBottom = {0, 0, 0, 0.45f};
  Text(menu, "Logo", {44, 10, 420, 68}, "FULL PULL", 48, TextAlign::left, look::kAccent, true);
  UILabel* where = Text(menu, "LogoGarage", {330, 22, 300, 48}, "GARAGE", 28, TextAlign::left,
                        look::kTextDim, true);
  where->anchor = UIWidget::Anchor::top_left;
  UILabel* caption = Text(menu, "MoneyCaption", {1300, 14, 240, 60}, "MONEY", 24, TextAlign::right,
                          look::kTextDim, true);
  caption->anchor = UIWidget::Anchor::top_right;
  m.money_label =
      Text(menu, "MoneyLabel", {1550, 8, 330, 72}, "$0", 48, TextAlign::right, look::kText, true);
  m.money_label->anchor = UIWidget::Anchor::top_right;

  UILabel* message =
      Text(menu, "MessageLabel", {510, 100, 900, 64}, "", 32, TextAlign::center, look::kText, true);
  message->anchor = UIWidget::Anchor::top;
  message->depth = kMessageDepth;
  UIPanel* pill = Panel(message->gameObject(), "MessagePill", {510, 100, 900, 64},
                        {0.10f, 0.07f, 0.02f, 0.92f}, 32);
  pill->anchor = UIWidget::Anchor::top;
  pill->outline = look::kAccent;
  pill->outlineWidth = 3;
  pill->depth = kMessageDepth + 1;
  message->gameObject().SetActive(false);
  m.new_challenge_label = message;
}

// ---- Main menu ----

void BuildMainMenu(GameObject& menu, GarageMenuController& m, GarageScreens& nav) {
  ScreenParts s =
      MakeScreen(menu, "MainMenu", {60, 130, 560, 900}, look::kPanel, UIWidget::Anchor::left);
  GameObject& c = *s.content;
  Text(c, "MenuTitle", {100, 150, 480, 80}, "YOUR GARAGE", 52, TextAlign::left, look::kText, true);
  Text(c, "MenuSubtitle", {100, 226, 480, 44}, "Buy, tune and go pulling", 30, TextAlign::left,
       look::kTextDim);
  float y = 310;
  auto next = [&y] {
    const Rect r{100, y, 480, 82};
    y += 96;
    return r;
  };
  Button(
      c, "PlayButton", next(), "PLAY", [&nav] { nav.OpenVehicleSelect(); }, Look::primary, 38);
  Button(c, "RanksButton", next(), "RANKINGS", [&nav] { nav.OpenRanks(); });
  Button(c, "ChallengesButton", next(), "CHALLENGES", [&m] {
    if (m.gc) m.gc->ViewChallenges();
  });
  Button(c, "OptionsButton", next(), "OPTIONS", [&nav] { nav.OpenOptions(); });
  Button(c, "CloudButton", next(), "CLOUD BACKUP", [&m] { m.CloudBackupPanelButton(); });
  // One "more games" place; the store the build is for decides which of the three shows.
  const Rect more = next();
  m.more_google_button = &Button(c, "MoreGoogleButton", more, "MORE GAMES", [&m] {
                            m.GooglePlayButton();
                          })->gameObject();
  m.more_amazon_button =
      &Button(c, "MoreAmazonButton", more, "MORE GAMES", [&m] { m.AmazonButton(); })->gameObject();
  m.more_apple_button =
      &Button(c, "MoreAppleButton", more, "MORE GAMES", [&m] { m.AppleButton(); })->gameObject();
  m.more_amazon_button->SetActive(false);
  m.more_apple_button->SetActive(false);
  m.quit_button = &Button(
                       c, "QuitButton", next(), "QUIT",
                       [&m] {
                         if (m.gc) m.gc->Quit();
                       },
                       Look::danger)
                       ->gameObject();
  m.mmsa = Slide(s, {60, 130}, {-760, 130});
  s.group->hidden_at = 1;
  Finish(s, kBaseDepth, true);
  nav.main_menu = s.group;

  // The career so far, on the right; it slides away with the main menu.
  ScreenParts card =
      MakeScreen(menu, "CareerCard", {1400, 130, 480, 318}, look::kPanel, UIWidget::Anchor::right);
  Text(*card.content, "CareerTitle", {1432, 146, 420, 60}, "CAREER", 36, TextAlign::left,
       look::kAccent, true);
  const char* const captions[] = {"Pulls", "Feet pulled", "Average pull", "Class points"};
  for (int i = 0; i < 4; ++i) {
    const float row_y = 214 + 54 * static_cast<float>(i);
    Text(*card.content, "CareerCaption", {1432, row_y, 260, 48}, captions[i], 28, TextAlign::left,
         look::kTextDim);
    nav.career_values.push_back(Text(*card.content, "CareerValue", {1640, row_y, 212, 48}, "", 30,
                                     TextAlign::right, look::kText, true));
  }
  Slide(card, {1400, 130}, {2300, 130});
  card.group->hidden_at = 1;
  Finish(card, kBaseDepth, true);
  nav.career = card.group;
}

// ---- Vehicle type and class tabs ----

constexpr int kTypeGroup = 1;
constexpr int kClassGroup = 2;
constexpr int kQualityGroup = 3;

void BuildClassTabs(GameObject& menu, GarageMenuController& m, GarageScreens& nav) {
  ScreenParts s = MakeScreen(menu, "VehicleSelectHeader", {40, 102, 1840, 184}, look::kPanel,
                             UIWidget::Anchor::left);
  GameObject& c = *s.content;
  m.TrucksToggle = Tab(
      c, "TrucksToggle", {60, 114, 260, 62}, "TRUCKS", kTypeGroup,
      [&m](bool on) {
        if (on) m.ToggleVehicleType();
      },
      28);
  m.TractorsToggle = Tab(
      c, "TractorsToggle", {330, 114, 260, 62}, "TRACTORS", kTypeGroup,
      [&m](bool on) {
        if (on) m.ToggleVehicleType();
      },
      28);
  // The garage opens on the trucks; the choice is the player's from there.
  m.TrucksToggle->value = true;
  Text(c, "TabsHint", {620, 114, 1240, 62}, "Pick a class, then a vehicle", 30, TextAlign::right,
       look::kTextDim);
  GameObject* trucks = Child(c, "TruckClasses");
  GameObject* tractors = Child(c, "TractorClasses");
  // The catalogue's classes with a tab, in its order, each type in its own row.
  int truck_i = 0, tractor_i = 0;
  for (const CatalogueClass& info : VehicleCatalogue::Current().classes) {
    if (!info.has_tab()) continue;
    const bool trucks_row = info.vehicle_type == VehicleType::trucks;
    const int i = trucks_row ? truck_i++ : tractor_i++;
    const float width = trucks_row ? 340.0f : 282.0f;
    const Rect r{60 + (width + 8) * static_cast<float>(i), 190, width, 82};
    GarageTab* tab = Tab(trucks_row ? *trucks : *tractors, info.toggle.c_str(), r, info.tab_label,
                         kClassGroup, [select = m.Operation(info.select)](bool on) {
                           if (on && select) select();
                         });
    // The type toggles clear the chosen class while its tab stays lit; pressing it chooses again.
    tab->pressRefires = true;
    m.class_toggles[info.name] = tab;
  }
  tractors->SetActive(false);
  nav.truck_tabs = trucks;
  nav.tractor_tabs = tractors;
  m.vsmha = Slide(s, {40, -260}, {40, 102});
  s.group->hidden_at = 0;
  Finish(s, kBaseDepth, true);
  nav.header = s.group;
}

// ---- Vehicle list with purchase markers ----

bool IsTruckClass(std::string_view class_name) {
  const CatalogueClass* c = VehicleCatalogue::Current().FindClass(class_name);
  return c && c->vehicle_type == VehicleType::trucks;
}

void BuildVehicleList(GameObject& menu, GarageMenuController& m, GarageScreens& nav) {
  ScreenParts s =
      MakeScreen(menu, "VehicleList", {40, 302, 540, 544}, look::kPanel, UIWidget::Anchor::left);
  GameObject& c = *s.content;
  nav.list_title =
      Text(c, "ListTitle", {66, 314, 490, 60}, "", 34, TextAlign::left, look::kAccent, true);
  nav.list_hint =
      Text(c, "ListHint", {66, 420, 490, 200}, "Pick a class above\nto see its vehicles.", 28,
           TextAlign::center, look::kTextDim);
  // Every class has its list, one without a tab too: a pull's return brings its vehicles back.
  const VehicleCatalogue& catalogue = VehicleCatalogue::Current();
  for (const CatalogueClass& listed : catalogue.classes) {
    const std::string& class_name = listed.name;
    GameObject* group = Child(c, "ClassVehicles");
    group->SetName(class_name + " Vehicles");
    int i = 0;
    for (const CatalogueVehicle* vehicle : catalogue.Of(class_name)) {
      const CatalogueVehicle& v = *vehicle;
      const Rect r{64, 384 + 112 * static_cast<float>(i++), 492, 98};
      const std::string& id = v.id;
      auto* button = Button(*group, ("VehicleButton_" + id).c_str(), r, "", [&m, &nav, id] {
        m.SelectVehicle(id);
        if (nav.selected && nav.selected->tween) nav.selected->tween->PlayForward();
      });
      Text(button->gameObject(), "Name", {r.x + 24, r.y, 300, r.height}, v.display_name, 32,
           TextAlign::left, look::kText, true);
      const Rect badge{r.x + r.width - 176, r.y + (r.height - 40) / 2, 160, 40};
      UILabel* owned = Text(button->gameObject(), "Owned", badge, "OWNED", 26, TextAlign::center,
                            look::kGood, true);
      const bool for_sale = !v.on_show_only();
      UIPanel* marker = Panel(button->gameObject(), (id + "_purchase_label").c_str(), badge,
                              for_sale ? look::kAccent : look::kButton, 20);
      const int32_t price = m.gc ? m.gc->GetVehiclePrice(v.class_name) : 0;
      Text(marker->gameObject(), "Price", badge, for_sale ? FormatMoney(price) : "ON SHOW", 26,
           TextAlign::center, for_sale ? look::kTextDark : look::kTextDim, true)
          ->style.shadow = false;
      m.purchase_labels[id] = &marker->gameObject();
      nav.vehicle_entries.push_back({id, button, &marker->gameObject(), &owned->gameObject()});
    }
    group->SetActive(false);
    nav.class_tabs.push_back({class_name, IsTruckClass(class_name), group});
  }
  m.mmha = Slide(s, {-600, 302}, {40, 302});
  s.group->hidden_at = 0;
  Finish(s, kBaseDepth, true);
  nav.vehicle_list = s.group;

  ScreenParts back =
      MakeScreen(menu, "BackBar", {40, 970, 270, 82}, {0, 0, 0, 0}, UIWidget::Anchor::bottom_left);
  Button(
      *back.content, "BackButton", {40, 970, 270, 82}, "BACK", [&nav] { nav.BackToMainMenu(); },
      Look::plain, 32);
  m.vsb = Slide(back, {40, 1170}, {40, 970});
  back.group->hidden_at = 0;
  Finish(back, kBaseDepth, true);
  nav.back = back.group;
}

// ---- Selected vehicle: name, price, buy or sell, upgrades and the way to the levels ----

void BuildSelectedVehicle(GameObject& menu, GarageMenuController& m, GarageScreens& nav) {
  ScreenParts s = MakeScreen(menu, "SelectedVehicle", {1390, 302, 490, 750}, look::kPanel,
                             UIWidget::Anchor::right);
  GameObject& c = *s.content;
  m.vehicle_name =
      Text(c, "VehicleName", {1410, 318, 450, 70}, "", 46, TextAlign::center, look::kText, true);
  nav.vehicle_class = Text(c, "VehicleClass", {1410, 386, 450, 40}, "", 30, TextAlign::center,
                           look::kTextDim, true);
  m.purchase_price = Text(c, "PurchasePrice", {1410, 428, 450, 70}, "", 54, TextAlign::center,
                          look::kAccent, true);
  UILabel* message = Text(c, "PurchaseMessage", {1410, 500, 450, 50}, "", 30, TextAlign::center,
                          look::kAccent, true);
  message->gameObject().SetActive(false);
  m.purchase_container_message = message;

  GameObject* not_owned = Child(c, "NotPurchasedContainer");
  GameObject* buy = Child(*not_owned, "BuyGroup");
  nav.buy = Button(
      *buy, "BuyButton", {1430, 570, 410, 104}, "BUY", [&m] { m.PurchaseVehicle(); }, Look::primary,
      42);
  Text(*buy, "BuyHint", {1410, 690, 450, 90}, "Buy it to tune it\nand take it pulling.", 30,
       TextAlign::center, look::kTextDim);
  GameObject* note = Child(*not_owned, "UnavailableNote");
  m.vehicle_unavailable_label =
      Text(*note, "UnavailableTitle", {1410, 566, 450, 60}, std::string(kVehicleUnavailableText),
           36, TextAlign::center, look::kBad, true);
  Text(*note, "UnavailableText", {1410, 630, 450, 130},
       "This rig is on show only:\nit can't be bought\nor pulled.", 28, TextAlign::center,
       look::kTextDim);
  note->SetActive(false);
  nav.buy_button = buy;
  nav.unavailable_note = note;
  m.NotPurchasedContainer = not_owned;

  GameObject* owned = Child(c, "PurchasedContainer");
  Text(*owned, "OwnedBadge", {1410, 556, 450, 44}, "IN YOUR GARAGE", 30, TextAlign::center,
       look::kGood, true);
  Button(*owned, "UpgradesButton", {1430, 608, 410, 88}, "UPGRADES",
         [&nav] { nav.OpenUpgrades(); });
  nav.upgrade_total =
      Text(*owned, "UpgradeTotal", {1410, 700, 450, 40}, "", 28, TextAlign::center, look::kTextDim);
  Button(
      *owned, "GoPullingButton", {1430, 752, 410, 110}, "GO PULLING", [&nav] { nav.OpenLevels(); },
      Look::primary, 42);
  nav.class_points_line = Text(*owned, "ClassPointsLine", {1410, 870, 450, 44}, "", 30,
                               TextAlign::center, look::kText, true);
  Button(
      *owned, "SellButton", {1430, 952, 410, 76}, "SELL", [&m] { m.SellVehicle(); }, Look::danger,
      28);
  owned->SetActive(false);
  m.PurchasedContainer = owned;

  // The vehicle's figures, under the turntable, fading with the rest of its details.
  UIPanel* facts = Panel(c, "VehicleFacts", {600, 920, 720, 132}, look::kPanel, 18);
  nav.vehicle_facts_panel = &facts->gameObject();
  nav.vehicle_facts = Text(facts->gameObject(), "VehicleFactsText", {620, 928, 680, 116}, "", 28,
                           TextAlign::center, look::kText, true);

  auto* fade = s.frame->gameObject().AddComponent<TweenAlpha>();
  fade->from = 0;
  fade->to = 1;
  fade->duration = 0.25f;
  s.group->tween = fade;
  s.group->hidden_at = 0;
  m.selected_vehicle_container = fade;
  Finish(s, kBaseDepth, true);
  nav.selected = s.group;
}

// ---- Upgrade panel: twelve rows of five blocks in four groups ----

struct UpgradeRowInfo {
  GarageMenuController::BlockRow GarageMenuController::*blocks;
  Ref<GameObject> GarageMenuController::*button;
  const char* operation;
  const char* object;  // the buy button's object name
};

const UpgradeRowInfo kUpgradeRows[12] = {
    {&GarageMenuController::engine_blocks_1, &GarageMenuController::engine_button_1,
     "engine_level_1_button", "engine_button_1"},
    {&GarageMenuController::engine_blocks_2, &GarageMenuController::engine_button_2,
     "engine_level_2_button", "engine_button_2"},
    {&GarageMenuController::engine_blocks_3, &GarageMenuController::engine_button_3,
     "engine_level_3_button", "engine_button_3"},
    {&GarageMenuController::fi_blocks_1, &GarageMenuController::fi_button_1, "fi_level_1_button",
     "fi_button_1"},
    {&GarageMenuController::fi_blocks_2, &GarageMenuController::fi_button_2, "fi_level_2_button",
     "fi_button_2"},
    {&GarageMenuController::fi_blocks_3, &GarageMenuController::fi_button_3, "fi_level_3_button",
     "fi_button_3"},
    {&GarageMenuController::fs_blocks_1, &GarageMenuController::fs_button_1,
     "fuel_system_level_1_button", "fs_button_1"},
    {&GarageMenuController::fs_blocks_2, &GarageMenuController::fs_button_2,
     "fuel_system_level_2_button", "fs_button_2"},
    {&GarageMenuController::fs_blocks_3, &GarageMenuController::fs_button_3,
     "fuel_system_level_3_button", "fs_button_3"},
    {&GarageMenuController::other_blocks_1, &GarageMenuController::other_button_1,
     "other_level_1_button", "other_button_1"},
    {&GarageMenuController::other_blocks_2, &GarageMenuController::other_button_2,
     "other_level_2_button", "other_button_2"},
    {&GarageMenuController::other_blocks_3, &GarageMenuController::other_button_3,
     "other_level_3_button", "other_button_3"},
};

// The names a row can carry; the menu shows the ones that suit the engine, induction and fuel.
struct RowName {
  const char* text;
  Ref<GameObject> GarageMenuController::*field;  // null: the row's one fixed name
};
using RowNames = std::vector<RowName>;

const RowNames kRowNames[12] = {
    {{"Connecting Rods", &GarageMenuController::engine_rods_label},
     {"Compressor", &GarageMenuController::engine_compressor_label}},
    {{"Camshaft", &GarageMenuController::engine_cam_label},
     {"Gas Turbine", &GarageMenuController::engine_gasturbine_label}},
    {{"Cylinder Heads", &GarageMenuController::engine_heads_label},
     {"Power Turbine", &GarageMenuController::engine_powerturbine_label}},
    {{"Turbo Blades", &GarageMenuController::turbo_blades_label},
     {"Blower Manifold", &GarageMenuController::sc_manifold_label}},
    {{"Intercooler", &GarageMenuController::turbo_intercooler_label},
     {"Blower Rotors", &GarageMenuController::sc_compressor_label}},
    {{"Boost Control", nullptr}},
    {{"Fuel Nozzles", &GarageMenuController::nozzles_label},
     {"Spark Plugs", &GarageMenuController::sparkplugs_label},
     {"Injectors", &GarageMenuController::injectors_label}},
    {{"Ignition Control", &GarageMenuController::ignition_controller_label},
     {"Lift Pump", &GarageMenuController::fass_label}},
    {{"Fuel Pump", nullptr}},
    {{"Clutch", nullptr}},
    {{"Gearing", nullptr}},
    {{"Tyres", nullptr}},
};

const char* const kUpgradeGroups[4] = {"ENGINE", "FORCED INDUCTION", "FUEL SYSTEM", "CHASSIS"};

void BuildUpgradeRow(GameObject& parent, GarageMenuController& m, GarageScreens& nav, int row,
                     float y) {
  const UpgradeRowInfo& info = kUpgradeRows[row];
  // Until the menu names the rows for a vehicle, each shows its first name.
  bool first = true;
  for (const RowName& name : kRowNames[row]) {
    UILabel* label = Text(parent, "RowName", {74, y, 300, 44}, name.text, 28);
    if (name.field) {
      label->gameObject().SetName(std::string(name.text) + " Label");
      m.*name.field = &label->gameObject();
    }
    label->gameObject().SetActive(first);
    first = false;
  }
  GarageMenuController::BlockRow& blocks = m.*info.blocks;
  for (int i = 0; i < 5; ++i) {
    const Rect r{386 + 58 * static_cast<float>(i), y + 8, 50, 28};
    Panel(parent, "BlockSlot", r, look::kSlot, 6);
    UIPanel* block = Panel(parent, "Block", r, look::kAccent, 6);
    block->alpha = 0;
    blocks[static_cast<size_t>(i)] = block;
  }
  UIButton* buy = Button(parent, info.object, {690, y + 2, 216, 40}, "BUY",
                         m.Operation(info.operation), Look::plain, 26);
  UILabel* max = Text(parent, "MaxBadge", {690, y, 216, 44}, "MAX", 26, TextAlign::center,
                      look::kAccent, true);
  max->gameObject().SetActive(false);
  m.*info.button = &buy->gameObject();
  nav.upgrade_rows.push_back({buy, &max->gameObject()});
}

void BuildUpgradePanel(GameObject& menu, GarageMenuController& m, GarageScreens& nav) {
  ScreenParts s =
      MakeScreen(menu, "UpgradePanel", {40, 102, 900, 950}, look::kPanel, UIWidget::Anchor::left);
  GameObject& c = *s.content;
  Text(c, "UpgradesTitle", {74, 114, 500, 60}, "UPGRADES", 44, TextAlign::left, look::kAccent,
       true);
  Text(c, "UpgradesHint", {74, 172, 600, 34}, "Each level adds 1 % to the pull's power.", 28,
       TextAlign::left, look::kTextDim);
  Button(
      c, "UpgradesDoneButton", {730, 118, 180, 60}, "DONE", [&nav] { nav.CloseUpgrades(); },
      Look::primary, 28);
  float y = 218;
  for (int group = 0; group < 4; ++group) {
    Text(c, "UpgradeGroup", {74, y, 600, 36}, kUpgradeGroups[group], 28, TextAlign::left,
         look::kAccent, true);
    GameObject* rows = &c;
    if (group == 1) {
      rows = Child(c, "FISwitcher");
      m.FISwitcher = rows;
      UILabel* none = Text(c, "FILabel", {74, y + 40, 830, 144},
                           "No turbo or blower on this engine:\nit pulls on what it breathes.", 26,
                           TextAlign::center, look::kTextDim);
      m.FILabel = &none->gameObject();
      none->gameObject().SetActive(false);
    }
    for (int r = 0; r < 3; ++r) BuildUpgradeRow(*rows, m, nav, group * 3 + r, y + 40 + 48 * r);
    y += 40 + 48 * 3 + 14;
  }
  Finish(s, kUpgradeDepth, false);
  nav.upgrades = s.group;
}

// ---- Level screen: five levels, each above County locked until its class points ----

struct LevelInfo {
  const char* name;
  const char* object;
  void (GarageMenuController::*select)();
  Ref<UILabel> GarageMenuController::*requirement;  // null for County
  const char* note;
};

const LevelInfo kLevels[] = {
    {"COUNTY", "CountyButton", &GarageMenuController::SelectCounty, nullptr, "Always open"},
    {"STATE", "StateButton", &GarageMenuController::SelectState,
     &GarageMenuController::state_points, "50 class points"},
    {"REGIONAL", "RegionalButton", &GarageMenuController::SelectRegional,
     &GarageMenuController::regional_points, "200 class points"},
    {"NATIONAL", "NationalButton", &GarageMenuController::SelectNational,
     &GarageMenuController::national_points, "500 class points"},
    {"GRAND NATIONAL", "GrandNationalButton", &GarageMenuController::SelectGrandNational,
     &GarageMenuController::grand_national_points, "1000 class points"},
};

void BuildLevelScreen(GameObject& menu, GarageMenuController& m, GarageScreens& nav) {
  const Rect window{360, 120, 1200, 850};
  ScreenParts s = MakeModal(menu, "LevelScreen", window, "CHOOSE A LEVEL");
  GameObject& c = *s.content;
  m.class_points = Text(c, "ClassPoints", {1080, 136, 440, 96}, "Class Points \n0", 28,
                        TextAlign::right, look::kText, true);
  nav.level_vehicle =
      Text(c, "LevelVehicle", {400, 196, 700, 40}, "", 28, TextAlign::left, look::kTextDim, true);
  for (int i = 0; i < 5; ++i) {
    const LevelInfo& level = kLevels[i];
    const Rect r{400, 250 + 114 * static_cast<float>(i), 1120, 100};
    GarageMenuController* menu_controller = &m;
    UIButton* button = Button(c, level.object, r, "", nullptr);
    Text(button->gameObject(), "LevelName", {r.x + 32, r.y + 8, 520, 54}, level.name, 40,
         TextAlign::left, look::kText, true);
    Text(button->gameObject(), "LevelNote", {r.x + 32, r.y + 60, 520, 34}, level.note, 26,
         TextAlign::left, look::kTextDim);
    if (level.requirement) {
      // The requirement covers its level while the points fall short: the level stays shut.
      UILabel* need =
          Text(c, (std::string(level.object) + "Requirement").c_str(),
               {r.x + 560, r.y, 530, r.height}, "", 30, TextAlign::right, look::kBad, true);
      need->depth = -2;
      UIPanel* lock = Panel(need->gameObject(), "Lock", r, {0, 0, 0, 0.55f});
      lock->depth = -1;
      m.*level.requirement = need;
      Ref<UILabel> requirement = need;
      auto select = level.select;
      button->onClick = [menu_controller, select, requirement] {
        if (requirement && requirement->gameObject().activeSelf()) return;
        (menu_controller->*select)();
      };
    } else {
      auto select = level.select;
      button->onClick = [menu_controller, select] { (menu_controller->*select)(); };
    }
  }
  Button(c, "LevelBackButton", {400, 838, 270, 80}, "BACK", [&nav] { nav.CloseOverlays(); });
  Finish(s, kModalDepth, false);
  nav.levels = s.group;
}

// ---- Options, rankings, cloud panel ----

void BuildOptions(GameObject& menu, GarageMenuController& m, GarageScreens& nav) {
  const Rect window{560, 170, 800, 730};
  ScreenParts s = MakeModal(menu, "OptionsScreen", window, "OPTIONS");
  GameObject& c = *s.content;
  auto slider = [&c](const char* name, float y) {
    auto* made = AddWidget<UISlider>(c, name, {620, y, 680, 52});
    made->cornerRadius = 26;
    made->thumbLength = 52;
    return made;
  };
  Text(c, "MusicCaption", {620, 274, 680, 40}, "MUSIC", 28, TextAlign::left, look::kText, true);
  m.music_slider = slider("MusicSlider", 320);
  Text(c, "SoundCaption", {620, 394, 680, 40}, "SOUND", 28, TextAlign::left, look::kText, true);
  m.sound_slider = slider("SoundSlider", 440);
  Text(c, "QualityCaption", {620, 514, 680, 40}, "GRAPHICS", 28, TextAlign::left, look::kText,
       true);
  m.quality_low = Tab(c, "QualityLow", {620, 560, 216, 62}, "LOW", kQualityGroup, nullptr);
  m.quality_medium = Tab(c, "QualityMedium", {852, 560, 216, 62}, "MEDIUM", kQualityGroup, nullptr);
  m.quality_high = Tab(c, "QualityHigh", {1084, 560, 216, 62}, "HIGH", kQualityGroup, nullptr);
  Button(
      c, "ApplyOptionsButton", {620, 654, 216, 84}, "APPLY", [&m] { m.ApplyOptions(); },
      Look::primary);
  Button(c, "ControlsButton", {852, 654, 216, 84}, "CONTROLS", [&nav] { nav.OpenControls(); });
  Button(c, "OptionsBackButton", {1084, 654, 216, 84}, "BACK", [&nav] { nav.CloseOverlays(); });
  Text(c, "LinksCaption", {620, 760, 680, 36}, "MORE FROM US", 26, TextAlign::left, look::kTextDim,
       true);
  Button(
      c, "WebsiteButton", {620, 802, 216, 64}, "WEBSITE", [&m] { m.WebsiteButton(); }, Look::plain,
      26);
  Button(
      c, "OrvantaButton", {852, 802, 216, 64}, "ORVANTA", [&m] { m.OrvantaButton(); }, Look::plain,
      26);
  Button(
      c, "QuistralButton", {1084, 802, 216, 64}, "QUISTRAL", [&m] { m.QuistralButton(); },
      Look::plain, 26);
  Finish(s, kModalDepth, false);
  nav.options = s.group;
}

void BuildRanks(GameObject& menu, GarageMenuController& m, GarageScreens& nav) {
  const Rect window{460, 170, 1000, 740};
  ScreenParts s = MakeModal(menu, "RanksScreen", window, "RANKINGS");
  GameObject& c = *s.content;
  m.rank_players = Text(c, "RankPlayers", {500, 258, 920, 44}, "Not ranked yet", 28,
                        TextAlign::left, look::kTextDim, true);
  Text(c, "RankValueHeader", {900, 330, 250, 40}, "YOU", 26, TextAlign::center, look::kAccent,
       true);
  Text(c, "RankPosHeader", {1160, 330, 250, 40}, "RANK", 26, TextAlign::center, look::kAccent,
       true);
  Text(c, "RankCaptions", {500, 380, 400, 200}, "Total Points\nFeet Pulled\nAverage Pull", 32);
  m.rank_value = Text(c, "RankValue", {900, 380, 250, 200}, "-\n-\n-", 32, TextAlign::center,
                      look::kText, true);
  m.rank_pos = Text(c, "RankPos", {1160, 380, 250, 200}, "-\n-\n-", 32, TextAlign::center,
                    look::kText, true);
  m.device_id_label = Text(c, "DeviceIdLabel", {500, 620, 920, 44}, "Your ID: not set yet", 28,
                           TextAlign::left, look::kTextDim);
  Button(c, "RanksBackButton", {500, 800, 270, 80}, "BACK", [&nav] { nav.CloseOverlays(); });
  Finish(s, kModalDepth, false);
  nav.ranks = s.group;
}

void BuildCloudPanel(GameObject& menu, GarageMenuController& m, GarageScreens& nav) {
  const Rect window{560, 200, 800, 660};
  ScreenParts s = MakeModal(menu, "CloudBackupPanel", window, "CLOUD BACKUP");
  GameObject& c = *s.content;
  Text(c, "CloudText", {600, 290, 720, 100},
       "Keep your career safe in the cloud\nand bring it back on any device.", 28, TextAlign::left,
       look::kTextDim);
  UILabel* status = Text(c, "CloudStatus", {600, 400, 720, 44}, "Signed in", 28, TextAlign::left,
                         look::kGood, true);
  status->gameObject().SetActive(false);
  m.cloud_status_label = &status->gameObject();
  UIButton* sign = Button(c, "SignInOutButton", {600, 466, 720, 84}, "",
                          [&m] { m.CloudBackupSignInOutButton(); });
  m.cloud_signinout_label = Text(sign->gameObject(), "SignInOutLabel", {600, 466, 720, 84},
                                 "Sign in", 32, TextAlign::center, look::kText, true);
  m.cloud_backup_button = &Button(
                               c, "CloudBackupButton", {600, 570, 350, 84}, "BACK UP",
                               [&m] { m.CloudBackup_Backup(); }, Look::primary)
                               ->gameObject();
  m.cloud_restore_button = &Button(c, "CloudRestoreButton", {970, 570, 350, 84}, "RESTORE", [&m] {
                              m.CloudBackup_Restore();
                            })->gameObject();
  m.cloud_backup_button->SetActive(false);
  m.cloud_restore_button->SetActive(false);
  Button(c, "CloudCloseButton", {600, 756, 270, 80}, "CLOSE", [&m] { m.CloudBackupPanelButton(); });
  Finish(s, kModalDepth, false);
  m.CloudBackupPanel = &s.frame->gameObject();
  nav.cloud = s.group;
}

// ---- Loading screen, up from the level choice until the track scene replaces the garage ----

void BuildLoadingScreen(GameObject& menu, GarageMenuController& m, GarageScreens& nav) {
  ScreenParts s = MakeScreen(menu, "LoadingScreen", kWholeScreen, {0.04f, 0.04f, 0.05f, 1},
                             UIWidget::Anchor::center, 0);
  s.frame->backgroundBottom = {0.20f, 0.12f, 0.04f, 1};
  GameObject& c = *s.content;
  Text(c, "LoadingTitle", {0, 380, 1920, 110}, "HEADING TO THE TRACK", 72, TextAlign::center,
       look::kText, true);
  nav.loading_caption =
      Text(c, "LoadingCaption", {0, 500, 1920, 60}, "", 36, TextAlign::center, look::kAccent, true);
  auto* bar = AddWidget<UIProgressBar>(c, "LoadingBar", {560, 600, 800, 22});
  bar->cornerRadius = 11;
  bar->fill = look::kAccent;
  bar->background = {1, 1, 1, 0.12f};
  nav.loading_bar = bar;
  Text(c, "LoadingTip", {0, 660, 1920, 50},
       "Tip: raise the clutch slowly to build boost, and keep your foot in it.", 28,
       TextAlign::center, look::kTextDim);
  for (UIWidget* w : c.GetComponentsInChildren<UIWidget>(true))
    w->anchor = UIWidget::Anchor::center;
  Finish(s, kLoadingDepth, false);
  m.arena_loading_screen = &s.frame->gameObject();
  nav.loading = s.group;
}

void Play(Tween* tween, bool forward) {
  if (!tween) return;
  if (forward)
    tween->PlayForward();
  else
    tween->PlayReverse();
}

}  // namespace

// ---- ScreenGroup ----

void ScreenGroup::Capture(int depth) {
  followers_.clear();
  fades_ = dynamic_cast<TweenAlpha*>(tween.get()) != nullptr;
  if (UIWidget* f = frame.get()) {
    frame_rect_ = f->rect;
    frame_alpha_ = f->alpha > 0 ? f->alpha : 1;
    f->depth += depth;
  }
  if (!content) return;
  const UIWidget::Anchor anchor = frame ? frame->anchor : UIWidget::Anchor::top_left;
  for (UIWidget* w : content->GetComponentsInChildren<UIWidget>(true)) {
    // A slider places its own thumb.
    const Transform* parent = w->transform().parent();
    if (parent && parent->gameObject().GetComponent<UISlider>()) continue;
    w->depth += depth;
    w->anchor = anchor;
    followers_.push_back({w, w->rect, w->alpha});
  }
}

bool ScreenGroup::shown() const {
  const Tween* t = tween.get();
  if (!t || t->isPlaying()) return true;
  return std::abs(t->factor() - hidden_at) > 0.001f;
}

void ScreenGroup::LateUpdate() {
  UIWidget* f = frame.get();
  if (!f) return;
  const float dx = f->rect.x - frame_rect_.x;
  const float dy = f->rect.y - frame_rect_.y;
  const float fade = f->alpha / frame_alpha_;
  for (Follower& follower : followers_) {
    UIWidget* w = follower.widget.get();
    if (!w) continue;
    w->rect.x = follower.rect.x + dx;
    w->rect.y = follower.rect.y + dy;
    // Only a fading screen sets its widgets' alpha; elsewhere widgets keep their own (the
    // upgrade blocks are filled or empty by theirs).
    if (fades_) w->alpha = follower.alpha * fade;
  }
  const bool visible = shown() && !suppressed;
  if (GameObject* c = content.get(); c && c->activeSelf() != visible) c->SetActive(visible);
  // A covered screen's own panel goes too; a sliding or fading one still draws as it moves.
  if (UIWidget* w = frame.get(); w && w->enabled() == suppressed) w->SetEnabled(!suppressed);
}

// ---- GarageScreens ----

// Every action with its keys, which a click rebinds, and its controller buttons.
void BuildControls(GameObject& menu, GarageScreens& nav) {
  const Rect window{260, 40, 1400, 1000};
  ScreenParts s = MakeModal(menu, "ControlsScreen", window, "CONTROLS");
  GameObject& c = *s.content;
  auto* controls = s.frame->gameObject().AddComponent<ControlsMenu>();
  Text(c, "ControlsKeysCaption", {760, 118, 420, 36}, "KEYS (CLICK TO CHANGE)", 28, TextAlign::left,
       look::kTextDim, true);
  Text(c, "ControlsPadCaption", {1200, 118, 420, 36}, "CONTROLLER", 28, TextAlign::left,
       look::kTextDim, true);
  const std::vector<ControlAction>& actions = ControlActions();
  for (size_t i = 0; i < actions.size(); ++i) {
    const float y = 160 + 58 * static_cast<float>(i);
    const std::string row = "Control" + std::to_string(i + 1);
    Text(c, (row + "Action").c_str(), {300, y, 440, 52}, actions[i].label, 28, TextAlign::left,
         look::kText, true);
    const int index = static_cast<int>(i);
    UIButton* keys = Button(
        c, (row + "Keys").c_str(), {760, y, 420, 52}, "",
        [controls, index] { controls->Listen(index); }, Look::plain, 28);
    UILabel* pad =
        Text(c, (row + "Pad").c_str(), {1200, y, 440, 52}, "", 28, TextAlign::left, look::kTextDim);
    controls->rows.push_back({keys, pad});
  }
  controls->status =
      Text(c, "ControlsStatus", {300, 862, 1320, 44}, "", 28, TextAlign::left, look::kAccent, true);
  const float y = 930, w = 305, gap = 20;
  Button(
      c, "ControlsResetButton", {300, y, w, 84}, "RESET ALL", [controls] { controls->ResetAll(); },
      Look::danger, 28);
  controls->clutch_mode = Button(
      c, "ClutchModeButton", {300 + w + gap, y, w, 84}, "",
      [controls] { controls->ToggleClutchMode(); }, Look::plain, 26);
  controls->sliders = Button(
      c, "PedalSlidersButton", {300 + 2 * (w + gap), y, w, 84}, "",
      [controls] { controls->ToggleSliders(); }, Look::plain, 26);
  Button(
      c, "ControlsBackButton", {300 + 3 * (w + gap), y, w, 84}, "BACK",
      [&nav] { nav.OpenOptions(); }, Look::primary, 28);
  Finish(s, kModalDepth, false);
  nav.controls = s.group;
  nav.controls_menu = controls;
}

GarageScreens* BuildGarageScreens(GameObject& menu, GarageMenuController& gmc) {
  GameObject* nav_object = SceneManager::GetActiveScene().CreateGameObject("GarageScreens");
  auto* nav = nav_object->AddComponent<GarageScreens>();
  nav->gmc = &gmc;
  BuildTopBar(menu, gmc);
  BuildMainMenu(menu, gmc, *nav);
  BuildClassTabs(menu, gmc, *nav);
  BuildVehicleList(menu, gmc, *nav);
  BuildSelectedVehicle(menu, gmc, *nav);
  BuildUpgradePanel(menu, gmc, *nav);
  BuildLevelScreen(menu, gmc, *nav);
  BuildOptions(menu, gmc, *nav);
  BuildControls(menu, *nav);
  BuildRanks(menu, gmc, *nav);
  BuildCloudPanel(menu, gmc, *nav);
  BuildLoadingScreen(menu, gmc, *nav);
  return nav;
}

bool GarageScreens::InVehicleSelect() const {
  const GarageMenuController* m = gmc.get();
  return m && m->vsmha && m->vsmha->factor() > 0.5f;
}

bool GarageScreens::AnyOverlayOpen() const {
  for (const Ref<ScreenGroup>* g : {&levels, &options, &ranks, &cloud, &loading, &controls})
    if (*g && (*g)->gameObject().activeSelf()) return true;
  return false;
}

void GarageScreens::OpenVehicleSelect() {
  GarageMenuController* m = gmc.get();
  if (!m) return;
  for (TweenPosition* t : {m->mmsa.get(), m->vsmha.get(), m->mmha.get(), m->vsb.get()})
    Play(t, true);
  if (m->gc && !m->gc->chosen_vehicle.empty()) Play(m->selected_vehicle_container.get(), true);
}

void GarageScreens::BackToMainMenu() {
  GarageMenuController* m = gmc.get();
  if (!m) return;
  CloseUpgrades();
  for (TweenPosition* t : {m->mmsa.get(), m->vsmha.get(), m->mmha.get(), m->vsb.get()})
    Play(t, false);
  Play(m->selected_vehicle_container.get(), false);
}

void GarageScreens::OpenUpgrades() {
  if (!upgrades) return;
  upgrades->gameObject().SetActive(true);
  if (GarageMenuController* m = gmc.get()) m->SetGarageUpgradeLevels();
}

void GarageScreens::CloseUpgrades() {
  if (upgrades) upgrades->gameObject().SetActive(false);
}

void GarageScreens::OpenLevels() {
  CloseOverlays();
  if (!levels) return;
  levels->gameObject().SetActive(true);
  if (GarageMenuController* m = gmc.get()) m->CompetitionLevelCompute();
}

void GarageScreens::OpenOptions() {
  CloseOverlays();
  if (options) options->gameObject().SetActive(true);
}

void GarageScreens::OpenControls() {
  CloseOverlays();
  if (controls) controls->gameObject().SetActive(true);
}

void GarageScreens::OpenRanks() {
  CloseOverlays();
  if (ranks) ranks->gameObject().SetActive(true);
}

void GarageScreens::CloseOverlays() {
  for (Ref<ScreenGroup>* g : {&levels, &options, &ranks, &controls})
    if (*g) (*g)->gameObject().SetActive(false);
}

bool GarageScreens::Back() {
  if (loading && loading->gameObject().activeSelf()) return false;
  if (cloud && cloud->gameObject().activeSelf()) {
    if (GarageMenuController* m = gmc.get()) m->CloudBackupPanelButton();
    return true;
  }
  if (controls && controls->gameObject().activeSelf()) {
    OpenOptions();  // back a step, to the options it was opened from
    return true;
  }
  for (Ref<ScreenGroup>* g : {&levels, &options, &ranks}) {
    if (*g && (*g)->gameObject().activeSelf()) {
      CloseOverlays();
      return true;
    }
  }
  if (upgrades && upgrades->gameObject().activeSelf()) {
    CloseUpgrades();
    return true;
  }
  if (InVehicleSelect()) {
    BackToMainMenu();
    return true;
  }
  return false;
}

void GarageScreens::Update() {
  ++frames_;
  ShowSomethingOnDisplay();
  HandleKeys();
}

// After every button of the frame has had its click, and before the screens place their
// widgets (this component is made before them, so its late step comes first).
void GarageScreens::LateUpdate() {
  FollowChoice();
  FollowFacts();
  FollowUpgrades();
  Suppress();
  FollowLoading();
  FollowCareer();
  FrameCamera();
}

// The career card follows the main menu's slide and shows the stored totals.
void GarageScreens::FollowCareer() {
  GarageMenuController* m = gmc.get();
  if (!career || !m) return;
  if (Tween* slide = career->tween.get(); slide && m->mmsa) slide->SetFactor(m->mmsa->factor());
  if (career_values.size() < 4 || !career->shown()) return;
  int32_t points = 0;
  if (const GarageController* gc = m->gc.get())
    for (const VehicleClass& vehicle_class : kVehicleClasses)
      if (const int32_t* p = gc->ClassPoints(vehicle_class.name)) points += *p;
  const std::string values[] = {std::to_string(Prefs::GetInt("total_pulls")),
                                std::to_string(Prefs::GetInt("feet_pulled")) + " ft",
                                std::to_string(Prefs::GetInt("avg_pull")) + " ft",
                                std::to_string(points)};
  for (size_t i = 0; i < 4; ++i)
    if (UILabel* label = career_values[i].get()) label->text = values[i];
}

void GarageScreens::FollowLoading() {
  if (!loading || !loading->gameObject().activeSelf()) return;
  if (auto* bar = dynamic_cast<UIProgressBar*>(loading_bar.get()))
    bar->value = std::min(1.0f, std::max(bar->value, 0.2f) + 0.6f * Time::unscaledDeltaTime);
  GarageMenuController* m = gmc.get();
  if (!m || !m->gc || !loading_caption) return;
  const GarageController& gc = *m->gc;
  std::string caption = gc.chosen_competition_level;
  if (const CatalogueVehicle* v = VehicleCatalogue::Current().Find(gc.chosen_vehicle))
    caption += "  |  " + v->display_name + ", " + v->class_name;
  loading_caption->text = caption;
}

// The tab row, vehicle list, markers and selected-vehicle details of the current choice.
void GarageScreens::FollowChoice() {
  GarageMenuController* m = gmc.get();
  GarageController* gc = m ? m->gc.get() : nullptr;
  if (!gc) return;
  const std::string& chosen_class = gc->chosen_class;
  const bool trucks_on = m->TrucksToggle && m->TrucksToggle->value;
  const bool tractors_on = m->TractorsToggle && m->TractorsToggle->value;
  const bool truck_class = IsTruckClass(chosen_class);
  if (truck_tabs) truck_tabs->SetActive(trucks_on || (!tractors_on && truck_class));
  if (tractor_tabs) tractor_tabs->SetActive(tractors_on || (!trucks_on && !truck_class));

  bool listed = false;
  for (ClassTab& tab : class_tabs) {
    const bool on = tab.class_name == chosen_class;
    listed = listed || on;
    if (tab.vehicles && tab.vehicles->activeSelf() != on) {
      tab.vehicles->SetActive(on);
      // Markers follow ownership whenever a class's list comes up, a tab's click or not.
      if (on) m->UpdatePurchaseLabels();
    }
  }
  if (list_title) {
    std::string title = chosen_class;
    std::transform(title.begin(), title.end(), title.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
    list_title->text = title;
  }
  if (list_hint) list_hint->gameObject().SetActive(!listed);
  for (VehicleEntry& entry : vehicle_entries) {
    if (!entry.button || !entry.button->gameObject().activeInHierarchy()) continue;
    const bool chosen = entry.id == gc->chosen_vehicle;
    entry.button->outline = chosen ? look::kAccent : look::kOutline;
    entry.button->outlineWidth = chosen ? 4.0f : 2.0f;
    if (entry.owned)
      entry.owned->SetActive(gc->VehicleOwned(entry.id) &&
                             !(entry.marker && entry.marker->activeSelf()));
  }

  const CatalogueVehicle* vehicle = VehicleCatalogue::Current().Find(gc->chosen_vehicle);
  // A pull's return chooses the vehicle again without filling in its screen: select it as its
  // button would, so the name and the owned or not-owned controls show.
  if (vehicle && m->vehicle_name && m->vehicle_name->text.empty()) m->SelectVehicle(vehicle->id);
  if (vehicle_class) vehicle_class->text = vehicle ? vehicle->class_name : "";
  const VehicleStats* record = gc->GetVehicleStats(gc->chosen_vehicle);
  if (buy_button) buy_button->SetActive(record != nullptr);
  if (unavailable_note) unavailable_note->SetActive(vehicle && !record);
  if (level_vehicle && vehicle)
    level_vehicle->text = vehicle->display_name + "  |  " + vehicle->class_name;
  if (class_points_line && vehicle) {
    const int32_t* points = gc->ClassPoints(vehicle->class_name);
    class_points_line->text = "Class points: " + std::to_string(points ? *points : 0);
  }
  if (upgrade_total)
    upgrade_total->text =
        "Upgrade levels " + std::to_string(record ? record->LevelSum() : 0) + " of 60";
  // A sale while the upgrades are open leaves nothing to upgrade.
  if (upgrades && upgrades->gameObject().activeSelf() && !gc->VehicleOwned(gc->chosen_vehicle))
    CloseUpgrades();
}

// The chosen vehicle's figures from its description, and a BUY that looks disabled and says
// how much is missing while the player cannot afford the vehicle.
void GarageScreens::FollowFacts() {
  GarageMenuController* m = gmc.get();
  GarageController* gc = m ? m->gc.get() : nullptr;
  if (!gc) return;
  const CatalogueVehicle* vehicle = VehicleCatalogue::Current().Find(gc->chosen_vehicle);
  if (vehicle_facts) {
    const auto description = vehicle ? RegisteredDescription(vehicle->id) : nullptr;
    vehicle_facts->text = description ? VehicleFactsText(*description) : std::string();
    // The upgrade panel covers the bottom of the screen; the figures wait behind it.
    const bool upgrading = upgrades && upgrades->gameObject().activeSelf();
    if (vehicle_facts_panel) vehicle_facts_panel->SetActive(description && !upgrading);
  }
  // The rank table says why it holds only dashes.
  if (SceneController* sc = gc->sc.get(); sc && m->rank_players && sc->ranking_server_unreachable)
    m->rank_players->text = std::string(kServerNotReachable);
  if (buy && vehicle) {
    const int32_t missing =
        MissingForVehicle(gc->GetVehiclePrice(vehicle->class_name), gc->player_money);
    ShowAffordable(*buy, missing, "BUY", look::kGo);
  }
}

// Each row's buy button shows what its next level costs; a full row shows "MAX".
void GarageScreens::FollowUpgrades() {
  if (!upgrades || !upgrades->gameObject().activeSelf()) return;
  GarageMenuController* m = gmc.get();
  GarageController* gc = m ? m->gc.get() : nullptr;
  if (!gc) return;
  const VehicleStats* record = gc->GetVehicleStats(gc->chosen_vehicle);
  const int32_t class_price = gc->GetVehiclePrice(gc->VehicleClass(gc->chosen_vehicle));
  for (size_t i = 0; i < upgrade_rows.size() && i < kUpgradeLevelFields.size(); ++i) {
    UpgradeRow& row = upgrade_rows[i];
    const int32_t level = record ? record->*kUpgradeLevelFields[i].level : 0;
    if (row.button) {
      const int32_t price = UpgradePrice(class_price, level);
      const int32_t missing = MissingForUpgrade(price, gc->player_money);
      ShowAffordable(*row.button, missing, "BUY " + FormatMoney(price), look::kButton);
    }
    if (row.max_badge && row.button)
      row.max_badge->SetActive(!row.button->gameObject().activeSelf());
  }
}

// A garage is never empty: until the player picks a vehicle, one of theirs stands on the
// turntable, or the catalogue's display vehicle for a new player.
void GarageScreens::ShowSomethingOnDisplay() {
  if (frames_ != 3) return;
  GarageMenuController* m = gmc.get();
  GarageController* gc = m ? m->gc.get() : nullptr;
  if (!gc || gc->vehicle_on_display || !gc->chosen_vehicle.empty()) return;
  std::string shown = VehicleCatalogue::Current().display;
  for (const VehicleStats& vs : gc->vehicle_stats)
    if (vs.is_owned) {
      shown = vs.name;
      break;
    }
  gc->SwitchDisplayVehicle(shown);
}

// Screens that lie over others switch the covered ones off, so nothing under them takes a click.
void GarageScreens::Suppress() {
  const bool modal = AnyOverlayOpen();
  const bool upgrading = upgrades && upgrades->gameObject().activeSelf();
  if (main_menu) main_menu->suppressed = modal;
  if (career) career->suppressed = modal;
  if (header) header->suppressed = modal || upgrading;
  if (vehicle_list) vehicle_list->suppressed = modal || upgrading;
  if (back) back->suppressed = modal || upgrading;
  if (selected) selected->suppressed = modal;
  if (upgrades) upgrades->suppressed = modal;
}

// The camera steps aside while the upgrade panel covers the left of the screen, so the vehicle
// stays in view beside it.
void GarageScreens::FrameCamera() {
  GameObject* camera_object = camera.get();
  if (!camera_object) return;
  Transform* t = &camera_object->transform();
  if (!camera_home_set_) {
    camera_home_ = t->position();
    look_home_ = camera_home_ + t->forward() * 10.0f;
    camera_home_set_ = true;
  }
  const float target = upgrades && upgrades->gameObject().activeSelf() ? 1.0f : 0.0f;
  const float step = Time::unscaledDeltaTime / 0.35f;
  camera_shift_ = camera_shift_ < target ? std::min(target, camera_shift_ + step)
                                         : std::max(target, camera_shift_ - step);
  const float eased = camera_shift_ * camera_shift_ * (3 - 2 * camera_shift_);
  Vector3 right = glm::cross(Vector3(0, 1, 0), look_home_ - camera_home_);
  right = glm::length(right) > 0 ? glm::normalize(right) : Vector3(1, 0, 0);
  const Vector3 offset = -right * (2.1f * eased);
  t->SetPosition(camera_home_ + offset);
  t->LookAt(look_home_ + offset);
}

std::vector<UIWidget*> GarageScreens::Focusables() const {
  std::vector<UIWidget*> out;
  const Rect screen{0, 0, static_cast<float>(Screen::width), static_cast<float>(Screen::height)};
  auto usable = [&screen](UIWidget* w) {
    if (w->alpha < 0.5f || !w->enabled()) return false;
    const Transform* parent = w->transform().parent();
    if (parent && parent->gameObject().GetComponent<UISlider>()) return false;
    const Rect r = w->ScreenRect();
    return r.x + r.width > screen.x && r.x < screen.width && r.y + r.height > screen.y &&
           r.y < screen.height;
  };
  for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects()) {
    for (UIButton* b : root->GetComponentsInChildren<UIButton>())
      if (usable(b)) out.push_back(b);
    for (UIToggle* t : root->GetComponentsInChildren<UIToggle>())
      if (usable(t)) out.push_back(t);
    for (UISlider* s : root->GetComponentsInChildren<UISlider>())
      if (usable(s)) out.push_back(s);
  }
  // Lower depths lie on top; a screen over others takes the keys first.
  return out;
}

void GarageScreens::MoveFocus(Vector2 direction) {
  std::vector<UIWidget*> all = Focusables();
  UIWidget* current = focus_.get();
  if (!current || std::find(all.begin(), all.end(), current) == all.end()) {
    if (UIWidget* first = FirstFocus(all)) focus_ = first;
    return;
  }
  if (UIWidget* next = NearestInDirection(all, *current, direction, true)) focus_ = next;
}

// Arrow keys or Tab move the focus, Return or Space press it, Left and Right move a focused
// slider, Escape goes back (and quits from the main menu where the build has a quit button).
void GarageScreens::HandleKeys() {
  // The controls screen is waiting for a key to bind: the key is its own.
  if (controls_menu && controls_menu->capturing()) return;
  if (Input::GetMouseButtonDown(0)) show_focus_ = false;
  const FocusKeys keys = ReadFocusKeys();
  const Vector2 direction = keys.direction;

  UIWidget* current = focus_.get();
  if (current && !current->gameObject().activeInHierarchy()) focus_.reset();
  current = focus_.get();
  if (current && dynamic_cast<UISlider*>(current) && direction.x != 0 && show_focus_) {
    StepSlider(*current, direction.x);
  } else if (direction.x != 0 || direction.y != 0 || keys.tab) {
    if (show_focus_ || !current) {
      MoveFocus(keys.tab ? Vector2{0, 1} : direction);
      if (keys.tab && focus_.get() == current) MoveFocus({1, 0});
    }
    show_focus_ = true;
  } else if (keys.submit && current && show_focus_) {
    PressWidget(current);
  }

  if (Input::GetButtonDown("Cancel") && !Back()) {
    GarageMenuController* m = gmc.get();
    if (m && m->quit_button && m->quit_button->activeInHierarchy() && m->gc) m->gc->Quit();
  }
}

void GarageScreens::OnGUI() {
  UIWidget* w = focus_.get();
  if (!show_focus_ || !w || !w->gameObject().activeInHierarchy()) return;
  GUI::depth = kFocusDepth;
  const float s = UIWidget::Scale();
  Rect r = w->ScreenRect();
  r = {r.x - 5 * s, r.y - 5 * s, r.width + 10 * s, r.height + 10 * s};
  GUI::BoxOutline(r, look::kText, (look::kRadius + 5) * s, 4 * s);
}

}  // namespace fp
