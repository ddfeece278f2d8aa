/*
 * Turns the garage's layout into live widgets and leaves two objects holding them: the
 * GarageMenuController passed in and the GarageScreens component created here. BuildGarageScreens
 * drives the work: it creates the GarageScreens, checks the layout against its operations, then
 * builds the screens one by one, filling the header, the vehicle list and the controls screen from
 * code on the way. What the layout makes is gathered in one BuiltWidgets collection, which the
 * Bind functions search by name, so each runs after the widgets it asks for exist. A missing
 * screen, a screen with the wrong kind of tween or an upgrade panel of the wrong size ends the
 * build with a ScreenLayoutError.
 */
#include "content/garage_screens.h"

#include "content/vehicle_builder.h"
#include "content/vehicle_facts.h"
#include "engine/core/scene.h"
#include "engine/platform/paths.h"
#include "engine/ui/palette.h"
#include "engine/ui/screen_layout.h"
#include "engine/ui/widgets.h"
#include "game/career/controls_menu.h"
#include "game/career/garage_controller.h"
#include "game/career/garage_menu_controller.h"
#include "game/common/controls.h"
#include "game/common/format.h"
#include "game/common/vehicle_catalogue.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

// The garage's screens are laid out in data/ui/garage.toml; this file builds them, adds what
// the game makes from its own lists (the class tabs, the vehicle list with its purchase
// markers, the controls' rows) and hands the widgets to the garage menu's fields.

namespace fp {
namespace {

// The look of what the game makes itself: the palette and the garage's own shades.
namespace look {
using palette::kAccent;
using palette::kButton;
using palette::kText;
using palette::kTextDim;
constexpr Color kOutline = palette::kEdge;
// For a price on its accent-coloured marker, where the label's shadow is switched off as well.
constexpr Color kTextDark{0.07f, 0.07f, 0.08f, 1};
constexpr Color kGood{0.45f, 0.86f, 0.46f, 1};
constexpr float kRadius = palette::kButtonRadius;
}  // namespace look

// The shadow is switched on for every label made here and is not a parameter; a caller that wants
// flat text clears it on the returned label, as the price markers do.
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

// The purchase markers pass a radius of 20, half their height of 40, which rounds their ends
// completely.
UIPanel* Panel(GameObject& parent, const char* name, Rect rect, Color background,
               float radius = look::kRadius) {
  auto* panel = AddWidget<UIPanel>(parent, name, rect);
  panel->background = background;
  panel->cornerRadius = radius;
  return panel;
}

// A plain button, as the layout's "plain" style draws it.
UIButton* Button(GameObject& parent, const char* name, Rect rect, std::string label,
                 std::function<void()> on_click, float size = 30) {
  auto* button = AddWidget<UIButton>(parent, name, rect);
  button->label = std::move(label);
  button->style.size = size;
  button->style.bold = true;
  button->style.shadow = true;
  button->cornerRadius = look::kRadius;
  button->background = look::kButton;
  button->outline = look::kOutline;
  button->outlineWidth = 2;
  button->onClick = std::move(on_click);
  return button;
}

// A bare object with no widget of its own. Each class's vehicles hang under one, so a single
// SetActive shows or hides the whole class.
GameObject* Child(GameObject& parent, const char* name) {
  return SceneManager::GetActiveScene().CreateGameObject(name, &parent.transform());
}

// The callback receives the tab's new state, so a caller that acts on a choice has to ignore
// false, as the class tabs do.
UITab* Tab(GameObject& parent, const char* name, Rect rect, std::string label, int group,
           std::function<void(bool)> on_change, float size = 28) {
  auto* tab = AddWidget<UITab>(parent, name, rect);
  tab->label = std::move(label);
  tab->group = group;
  tab->style.size = size;
  tab->style.bold = true;
  tab->onValueChanged = std::move(on_change);
  return tab;
}

// ---- Vehicle type and class tabs ----

constexpr int kClassGroup = 2;  // the layout's type tabs are group 1, the quality tabs 3

// The class tabs of the header, trucks' and tractors' rows, into their groups of the layout.
void BuildClassTabs(GameObject& trucks, GameObject& tractors, GarageMenuController& m) {
  // The catalogue's classes with a tab, in its order, each type in its own row.
  int truck_i = 0, tractor_i = 0;
  for (const CatalogueClass& info : VehicleCatalogue::Current().classes) {
    // Skipped before either counter moves, so a class without a tab leaves no gap in its row.
    if (!info.has_tab()) continue;
    const bool trucks_row = info.vehicle_type == VehicleType::trucks;
    const int i = trucks_row ? truck_i++ : tractor_i++;
    const float width = trucks_row ? 340.0f : 282.0f;
    // Tabs step by their width plus a gap of 8. The third truck tab (i = 2) starts at 60 + 348 * 2
    // = 756, the third tractor tab at 60 + 290 * 2 = 640.
    const Rect r{60 + (width + 8) * static_cast<float>(i), 190, width, 82};
    // The operation is looked up once, here, and kept inside the callback. A change to off does
    // nothing, and an empty operation leaves the tab without effect.
    UITab* tab = Tab(trucks_row ? trucks : tractors, info.toggle.c_str(), r, info.tab_label,
                     kClassGroup, [select = m.Operation(info.select)](bool on) {
                       if (on && select) select();
                     });
    // The type toggles clear the chosen class while its tab stays lit; pressing it chooses again.
    tab->pressRefires = true;
    m.class_toggles[info.name] = tab;
  }
  // Both rows are laid out from x 60 at y 190, so they would cover each other if shown together.
  // The tractors' row starts hidden.
  tractors.SetActive(false);
}

// ---- Vehicle list with purchase markers ----

bool IsTruckClass(std::string_view class_name) {
  // A name the catalogue does not know gives false, the same answer as a class of another type.
  const CatalogueClass* c = VehicleCatalogue::Current().FindClass(class_name);
  return c && c->vehicle_type == VehicleType::trucks;
}

// The vehicles of every class, one group a class under the list's content.
void BuildVehicleList(GameObject& c, GarageMenuController& m, GarageScreens& nav) {
  // Every class has its list, one without a tab too: a pull's return brings its vehicles back.
  const VehicleCatalogue& catalogue = VehicleCatalogue::Current();
  for (const CatalogueClass& listed : catalogue.classes) {
    const std::string& class_name = listed.name;
    GameObject* group = Child(c, "ClassVehicles");
    group->SetName(class_name + " Vehicles");
    int i = 0;
    for (const CatalogueVehicle* vehicle : catalogue.Of(class_name)) {
      const CatalogueVehicle& v = *vehicle;
      // Rows are 98 high and step by 112, which leaves 14 between them. The count restarts for
      // each class, so the third vehicle of any class sits at 384 + 112 * 2 = 608.
      const Rect r{64, 384 + 112 * static_cast<float>(i++), 492, 98};
      const std::string& id = v.id;
      // The id is copied into the callback, while the menu controller and the screens are held by
      // reference and must outlive the button.
      auto* button = Button(*group, ("VehicleButton_" + id).c_str(), r, "", [&m, &nav, id] {
        m.SelectVehicle(id);
        // The screen is looked up at the click, not now: nav.selected is still unset while the
        // list is built and gets its value later, in BindScreens. Copying it into the callback
        // here would keep the unset value.
        if (nav.selected && nav.selected->tween) nav.selected->tween->PlayForward();
      });
      // The rectangles of a button's children are given in the same frame as the button's own, not
      // from its corner, hence the r.x and r.y in each.
      Text(button->gameObject(), "Name", {r.x + 24, r.y, 300, r.height}, v.display_name, 32,
           TextAlign::left, look::kText, true);
      // Placed 16 in from the button's right edge (176 - 160) and centred in its height: (98 - 40)
      // / 2 = 29 down, so y 413 in the first row.
      const Rect badge{r.x + r.width - 176, r.y + (r.height - 40) / 2, 160, 40};
      // This label and the purchase marker below share one rectangle, so whatever shows one has to
      // hide the other. Both are handed on in the vehicle's entry for that purpose.
      UILabel* owned = Text(button->gameObject(), "Owned", badge, "OWNED", 26, TextAlign::center,
                            look::kGood, true);
      // A vehicle that is only on show gets the same marker in the plain button colour, with words
      // in place of a price.
      const bool for_sale = !v.on_show_only();
      UIPanel* marker = Panel(button->gameObject(), (id + "_purchase_label").c_str(), badge,
                              for_sale ? look::kAccent : look::kButton, 20);
      // Asked for by the vehicle's class name, not its id, and read once while the row is built.
      // With no garage controller the price is 0 and the row is still made.
      const int32_t price = m.gc ? m.gc->GetVehiclePrice(v.class_name) : 0;
      Text(marker->gameObject(), "Price", badge, for_sale ? FormatMoney(price) : "ON SHOW", 26,
           TextAlign::center, for_sale ? look::kTextDark : look::kTextDim, true)
          ->style.shadow = false;
      // The same marker is reachable in two ways: from the controller by vehicle id, and from the
      // screens through the entry added next.
      m.purchase_labels[id] = &marker->gameObject();
      nav.vehicle_entries.push_back({id, button, &marker->gameObject(), &owned->gameObject()});
    }
    // All classes' rows start at the same height, so the groups lie on top of one another and are
    // meant to show one at a time. The list starts with none showing.
    group->SetActive(false);
    nav.class_tabs.push_back({class_name, IsTruckClass(class_name), group});
  }
}

// ---- The upgrade panel's rows, in the save game's order ----

struct UpgradeRowInfo {
  // Members are named by pointer so that one loop can fill the fields of whichever controller it
  // is given.
  GarageMenuController::BlockRow GarageMenuController::*blocks;
  Ref<GameObject> GarageMenuController::*button;
  const char* object;  // the buy button's object name
};

// The order has to match the rows of the layout. Blocks and badges are paired with an entry by
// position, but the buy button by name, so moving an entry alone would join one upgrade's button
// to another's blocks.
const UpgradeRowInfo kUpgradeRows[12] = {
    {&GarageMenuController::engine_blocks_1, &GarageMenuController::engine_button_1,
     "engine_button_1"},
    {&GarageMenuController::engine_blocks_2, &GarageMenuController::engine_button_2,
     "engine_button_2"},
    {&GarageMenuController::engine_blocks_3, &GarageMenuController::engine_button_3,
     "engine_button_3"},
    {&GarageMenuController::fi_blocks_1, &GarageMenuController::fi_button_1, "fi_button_1"},
    {&GarageMenuController::fi_blocks_2, &GarageMenuController::fi_button_2, "fi_button_2"},
    {&GarageMenuController::fi_blocks_3, &GarageMenuController::fi_button_3, "fi_button_3"},
    {&GarageMenuController::fs_blocks_1, &GarageMenuController::fs_button_1, "fs_button_1"},
    {&GarageMenuController::fs_blocks_2, &GarageMenuController::fs_button_2, "fs_button_2"},
    {&GarageMenuController::fs_blocks_3, &GarageMenuController::fs_button_3, "fs_button_3"},
    {&GarageMenuController::other_blocks_1, &GarageMenuController::other_button_1,
     "other_button_1"},
    {&GarageMenuController::other_blocks_2, &GarageMenuController::other_button_2,
     "other_button_2"},
    {&GarageMenuController::other_blocks_3, &GarageMenuController::other_button_3,
     "other_button_3"},
};

// The row names the menu switches between to suit the engine, induction and fuel.
const std::pair<const char*, Ref<GameObject> GarageMenuController::*> kRowNameLabels[] = {
    {"Connecting Rods Label", &GarageMenuController::engine_rods_label},
    {"Compressor Label", &GarageMenuController::engine_compressor_label},
    {"Camshaft Label", &GarageMenuController::engine_cam_label},
    {"Gas Turbine Label", &GarageMenuController::engine_gasturbine_label},
    {"Cylinder Heads Label", &GarageMenuController::engine_heads_label},
    {"Power Turbine Label", &GarageMenuController::engine_powerturbine_label},
    {"Turbo Blades Label", &GarageMenuController::turbo_blades_label},
    {"Blower Manifold Label", &GarageMenuController::sc_manifold_label},
    {"Intercooler Label", &GarageMenuController::turbo_intercooler_label},
    {"Blower Rotors Label", &GarageMenuController::sc_compressor_label},
    {"Fuel Nozzles Label", &GarageMenuController::nozzles_label},
    {"Spark Plugs Label", &GarageMenuController::sparkplugs_label},
    {"Injectors Label", &GarageMenuController::injectors_label},
    {"Ignition Control Label", &GarageMenuController::ignition_controller_label},
    {"Lift Pump Label", &GarageMenuController::fass_label},
};

// Blocks and badges carry the same name in every row and are told apart only by their order in the
// layout. The buy buttons and the row names have names of their own and are looked up directly.
void BindUpgradePanel(const BuiltWidgets& w, GarageMenuController& m, GarageScreens& nav) {
  const std::vector<GameObject*> blocks = w.All("Block");
  const std::vector<GameObject*> badges = w.All("MaxBadge");
  constexpr size_t kRows = std::size(kUpgradeRows);
  // Twelve rows need exactly 60 blocks and 12 badges. The test comes before any indexing because
  // the loop below reads both lists without checking bounds.
  if (blocks.size() != 5 * kRows || badges.size() != kRows)
    throw ScreenLayoutError(w.file() + ": the upgrade panel needs " + std::to_string(kRows) +
                            " rows, each of five widgets named 'Block' and one 'MaxBadge'");
  for (size_t row = 0; row < kRows; ++row) {
    const UpgradeRowInfo& info = kUpgradeRows[row];
    GarageMenuController::BlockRow& row_blocks = m.*info.blocks;
    // Row 0 takes blocks 0 to 4, row 2 takes blocks 10 to 14, and the last row ends at 5 * 11 + 4
    // = 59.
    for (size_t i = 0; i < 5; ++i) row_blocks[i] = blocks[5 * row + i]->GetComponent<UIWidget>();
    UIButton& buy = w.Get<UIButton>(info.object);
    m.*info.button = &buy.gameObject();
    // Added in table order, so a position in upgrade_rows is also the row's position in
    // kUpgradeRows.
    nav.upgrade_rows.push_back({&buy, badges[row]});
  }
  for (const auto& [name, field] : kRowNameLabels) m.*field = &w.Object(name);
  m.FISwitcher = &w.Object("FISwitcher");
  m.FILabel = &w.Object("FILabel");
}

// ---- The level screen: each level above County stays shut while its requirement shows ----

struct LevelRequirement {
  // This name also yields the label's: "StateButton" is paired with the widget
  // "StateButtonRequirement", so the two must be renamed together.
  const char* button;
  Ref<UILabel> GarageMenuController::*requirement;
};

// A level left out of this table keeps the action its button got from the layout, with no
// requirement tested.
const LevelRequirement kLevelRequirements[] = {
    {"StateButton", &GarageMenuController::state_points},
    {"RegionalButton", &GarageMenuController::regional_points},
    {"NationalButton", &GarageMenuController::national_points},
    {"GrandNationalButton", &GarageMenuController::grand_national_points},
};

// Wraps click actions that already exist, so the level buttons must have received theirs from the
// layout first.
void BindLevels(const BuiltWidgets& w, GarageMenuController& m, GarageScreens& nav) {
  m.class_points = &w.Get<UILabel>("ClassPoints");
  nav.level_vehicle = &w.Get<UILabel>("LevelVehicle");
  for (const LevelRequirement& level : kLevelRequirements) {
    UIButton& button = w.Get<UIButton>(level.button);
    UILabel& need = w.Get<UILabel>(std::string(level.button) + "Requirement");
    m.*level.requirement = &need;
    // The requirement covers its level while the points fall short: the level stays shut.
    Ref<UILabel> requirement = &need;
    // The button's present action is moved into the new callback before the assignment replaces
    // it; without that the level could no longer be chosen. Whether the label shows is tested at
    // each click, so hiding it is enough to open the level. With no label to ask, the click goes
    // through.
    button.onClick = [requirement, select = std::move(button.onClick)] {
      if (requirement && requirement->gameObject().activeSelf()) return;
      if (select) select();
    };
  }
}

// ---- The controls screen: one row an action, its keys a click rebinds ----

void BuildControlRows(GameObject& rows, ControlsMenu& controls) {
  const std::vector<ControlAction>& actions = ControlActions();
  for (size_t i = 0; i < actions.size(); ++i) {
    // Rows are 52 high and step by 58, leaving 6 between them; the third action is at 160 + 58 * 2
    // = 276.
    const float y = 160 + 58 * static_cast<float>(i);
    // Widget names count from 1 while Listen takes an index from 0, so "Control1Keys" listens for
    // action 0.
    const std::string row = "Control" + std::to_string(i + 1);
    Text(rows, (row + "Action").c_str(), {300, y, 440, 52}, actions[i].label, 28, TextAlign::left,
         look::kText, true);
    const int index = static_cast<int>(i);
    ControlsMenu* menu = &controls;
    UIButton* keys = Button(
        rows, (row + "Keys").c_str(), {760, y, 420, 52}, "", [menu, index] { menu->Listen(index); },
        28);
    UILabel* pad = Text(rows, (row + "Pad").c_str(), {1200, y, 440, 52}, "", 28, TextAlign::left,
                        look::kTextDim);
    // Both widgets are made with empty text and reach the menu here. Rows are added in the order
    // of the actions, so a row's position equals the index its button passes to Listen.
    controls.rows.push_back({keys, pad});
  }
}

// These three come from the layout, unlike the rows above, so the controls screen must already
// have been built into the collection.
void BindControls(const BuiltWidgets& w, ControlsMenu& controls) {
  controls.status = &w.Get<UILabel>("ControlsStatus");
  controls.clutch_mode = &w.Get<UIButton>("ClutchModeButton");
  controls.sliders = &w.Get<UIButton>("PedalSlidersButton");
}

// ---- Everything else the garage menu reads or shows ----

void BindMenu(const BuiltWidgets& w, GarageMenuController& m, GarageScreens& nav) {
  // The strings here are the layout's widget names, so renaming a widget there means changing it
  // here too.
  m.money_label = &w.Get<UILabel>("MoneyLabel");
  m.new_challenge_label = &w.Get<UILabel>("MessageLabel");
  m.more_google_button = &w.Object("MoreGoogleButton");
  m.more_amazon_button = &w.Object("MoreAmazonButton");
  m.more_apple_button = &w.Object("MoreAppleButton");
  m.quit_button = &w.Object("QuitButton");
  // Several widgets share this name; they are kept in the order the collection returns them.
  for (GameObject* value : w.All("CareerValue"))
    nav.career_values.push_back(value->GetComponent<UILabel>());

  m.TrucksToggle = &w.Get<UIToggle>("TrucksToggle");
  m.TractorsToggle = &w.Get<UIToggle>("TractorsToggle");
  nav.truck_tabs = &w.Object("TruckClasses");
  nav.tractor_tabs = &w.Object("TractorClasses");
  nav.list_title = &w.Get<UILabel>("ListTitle");
  nav.list_hint = &w.Get<UILabel>("ListHint");

  m.vehicle_name = &w.Get<UILabel>("VehicleName");
  nav.vehicle_class = &w.Get<UILabel>("VehicleClass");
  m.purchase_price = &w.Get<UILabel>("PurchasePrice");
  m.purchase_container_message = &w.Get<UILabel>("PurchaseMessage");
  // Two fields that are easy to confuse: nav.buy is the button itself, nav.buy_button the object
  // named "BuyGroup".
  nav.buy = &w.Get<UIButton>("BuyButton");
  nav.buy_button = &w.Object("BuyGroup");
  nav.unavailable_note = &w.Object("UnavailableNote");
  m.vehicle_unavailable_label = &w.Get<UILabel>("UnavailableTitle");
  m.NotPurchasedContainer = &w.Object("NotPurchasedContainer");
  m.PurchasedContainer = &w.Object("PurchasedContainer");
  nav.upgrade_total = &w.Get<UILabel>("UpgradeTotal");
  nav.class_points_line = &w.Get<UILabel>("ClassPointsLine");
  nav.vehicle_facts_panel = &w.Object("VehicleFacts");
  nav.vehicle_facts = &w.Get<UILabel>("VehicleFactsText");

  m.music_slider = &w.Get<UISlider>("MusicSlider");
  m.sound_slider = &w.Get<UISlider>("SoundSlider");
  m.quality_low = &w.Get<UIToggle>("QualityLow");
  m.quality_medium = &w.Get<UIToggle>("QualityMedium");
  m.quality_high = &w.Get<UIToggle>("QualityHigh");

  m.rank_players = &w.Get<UILabel>("RankPlayers");
  m.rank_value = &w.Get<UILabel>("RankValue");
  m.rank_pos = &w.Get<UILabel>("RankPos");
  m.device_id_label = &w.Get<UILabel>("DeviceIdLabel");

  m.cloud_status_label = &w.Object("CloudStatus");
  m.cloud_signinout_label = &w.Get<UILabel>("SignInOutLabel");
  m.cloud_backup_button = &w.Object("CloudBackupButton");
  m.cloud_restore_button = &w.Object("CloudRestoreButton");
  m.CloudBackupPanel = &w.Object("CloudBackupPanel");

  // The controller gets the screen's object here, while BindScreens gives the screens component
  // the ScreenGroup of the same name.
  m.arena_loading_screen = &w.Object("LoadingScreen");
  nav.loading_caption = &w.Get<UILabel>("LoadingCaption");
  nav.loading_bar = &w.Get<UIWidget>("LoadingBar");
  BindUpgradePanel(w, m, nav);
  BindLevels(w, m, nav);
}

// The screens the garage's code steps between, by their names in the layout.
void BindScreens(const std::map<std::string, ScreenGroup*, std::less<>>& groups,
                 const std::string& file, GarageMenuController& m, GarageScreens& nav) {
  // Never returns null: a missing name throws, which lets the code below use its results
  // unchecked. The map's std::less<> allows the search by string_view without making a string.
  const auto group = [&](std::string_view name) -> ScreenGroup* {
    const auto it = groups.find(name);
    if (it == groups.end())
      throw ScreenLayoutError(file + ": the game needs a screen '" + std::string(name) + "'");
    return it->second;
  };
  // The cast gives null both for a screen with no tween and for one with another kind, so the same
  // error covers the two cases.
  const auto slide = [&](std::string_view name) -> TweenPosition* {
    auto* tween = dynamic_cast<TweenPosition*>(group(name)->tween.get());
    if (!tween) throw ScreenLayoutError(file + ": screen '" + std::string(name) + "' must slide");
    return tween;
  };
  nav.main_menu = group("MainMenu");
  nav.career = group("CareerCard");
  nav.header = group("VehicleSelectHeader");
  nav.vehicle_list = group("VehicleList");
  nav.back = group("BackBar");
  nav.selected = group("SelectedVehicle");
  nav.upgrades = group("UpgradePanel");
  nav.levels = group("LevelScreen");
  nav.options = group("OptionsScreen");
  nav.controls = group("ControlsScreen");
  nav.ranks = group("RanksScreen");
  nav.cloud = group("CloudBackupPanel");
  nav.loading = group("LoadingScreen");
  // The controller holds the tweens of these four screens, not the screens, so each of them must
  // slide in the layout.
  m.mmsa = slide("MainMenu");
  m.vsmha = slide("VehicleSelectHeader");
  m.mmha = slide("VehicleList");
  m.vsb = slide("BackBar");
  // Reads the field filled a few lines above, so it has to stay below that assignment.
  auto* fade = dynamic_cast<TweenAlpha*>(nav.selected->tween.get());
  if (!fade) throw ScreenLayoutError(file + ": screen 'SelectedVehicle' must fade");
  m.selected_vehicle_container = fade;
}

}  // namespace

GarageScreens* BuildGarageScreens(GameObject& menu, GarageMenuController& gmc) {
  // Created without a parent, so it is not among the children of `menu` as the screens are.
  GameObject* nav_object = SceneManager::GetActiveScene().CreateGameObject("GarageScreens");
  auto* nav = nav_object->AddComponent<GarageScreens>();
  nav->gmc = &gmc;
  // An id with no registered description gives an empty optional, which the caller can tell apart
  // from a text.
  nav->facts_of = [](const std::string& id) -> std::optional<std::string> {
    const auto description = RegisteredDescription(id);
    if (!description) return std::nullopt;
    return VehicleFactsText(*description);
  };

  const ScreenLayout layout = LoadScreenLayout(ContentDir() / "ui" / "garage.toml");
  const ScreenOperations operations = nav->Operations();
  // Done before the first widget is made, so the layout's operations are compared with the known
  // ones while nothing yet hangs under `menu`.
  CheckOperations(layout, operations);
  // One collection serves the whole build: the widgets outside any screen go in first, then those
  // of each screen in turn.
  BuiltWidgets made(layout.file);
  BuildWidgets(layout.widgets, menu, operations, layout.file, made);
  std::map<std::string, ScreenGroup*, std::less<>> groups;
  for (const ScreenSpec& spec : layout.screens) {
    ScreenGroup* group = BuildScreen(spec, menu, operations, layout.file, made);
    const std::string& name = spec.frame.name;
    // What the game makes from its own lists goes in before the screen takes its layout.
    if (name == "VehicleSelectHeader") {
      // Both row objects come from the layout, so they can be found only once BuildScreen has run
      // for this header.
      BuildClassTabs(made.Object("TruckClasses"), made.Object("TractorClasses"), gmc);
    } else if (name == "VehicleList") {
      BuildVehicleList(*group->content, gmc, *nav);
    } else if (name == "ControlsScreen") {
      // The menu sits on the screen's own object and must exist before the rows, whose buttons
      // keep a pointer to it.
      auto* controls = group->gameObject().AddComponent<ControlsMenu>();
      nav->controls_menu = controls;
      BuildControlRows(made.Object("ControlRows"), *controls);
      BindControls(made, *controls);
    }
    FinishScreen(*group, spec, layout.file);
    groups.emplace(name, group);
  }
  // Left until the loop is over, so the layout may list its screens in any order.
  BindScreens(groups, layout.file, gmc, *nav);
  BindMenu(made, gmc, *nav);
  return nav;
}

}  // namespace fp
