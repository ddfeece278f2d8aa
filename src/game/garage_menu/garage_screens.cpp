#include "game/garage_menu/garage_screens.h"

#include "engine/core/game_object.h"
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
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

namespace fp {
namespace {

namespace look {
using palette::kAccent;
using palette::kButton;
using palette::kGo;
using palette::kText;
using palette::kTextDim;
constexpr Color kOutline = palette::kEdge;
constexpr float kRadius = palette::kButtonRadius;
}  // namespace look

// A buy button the player cannot afford yet looks disabled (grey, dim text) and says what
// is missing instead of its price; the purchase itself still refuses with its message.
constexpr Color kDisabledFill{0.22f, 0.23f, 0.26f, 1};
constexpr std::string_view kServerNotReachable = "Server not reachable";
void ShowAffordable(UIButton& button, int32_t missing, const std::string& label, Color fill) {
  button.label = missing > 0 ? "NEED " + FormatMoney(missing) + " MORE" : label;
  button.background = missing > 0 ? kDisabledFill : fill;
  button.style.color = missing > 0 ? look::kTextDim : look::kText;
}

// Dollars the player still needs: a vehicle needs more money than its price, an upgrade
// at least its price. 0 when it can be bought now.
int32_t MissingForVehicle(int32_t price, int32_t money) {
  return money > price ? 0 : static_cast<int32_t>(int64_t{price} - money + 1);
}

int32_t MissingForUpgrade(int32_t price, int32_t money) {
  return money >= price ? 0 : static_cast<int32_t>(int64_t{price} - money);
}

void Play(Tween* tween, bool forward) {
  if (!tween) return;
  if (forward)
    tween->PlayForward();
  else
    tween->PlayReverse();
}

}  // namespace

ScreenOperations GarageScreens::Operations() {
  ScreenOperations ops;
  GarageMenuController* m = gmc.get();
  if (m)
    for (std::string_view name : GarageMenuController::OperationNames())
      ops.emplace(std::string(name), m->Operation(name));
  const auto nav = [this](void (GarageScreens::*step)()) {
    return [this, step] { (this->*step)(); };
  };
  ops["OpenVehicleSelect"] = nav(&GarageScreens::OpenVehicleSelect);
  ops["BackToMainMenu"] = nav(&GarageScreens::BackToMainMenu);
  ops["OpenUpgrades"] = nav(&GarageScreens::OpenUpgrades);
  ops["CloseUpgrades"] = nav(&GarageScreens::CloseUpgrades);
  ops["OpenLevels"] = nav(&GarageScreens::OpenLevels);
  ops["OpenOptions"] = nav(&GarageScreens::OpenOptions);
  ops["OpenControls"] = nav(&GarageScreens::OpenControls);
  ops["OpenRanks"] = nav(&GarageScreens::OpenRanks);
  ops["CloseOverlays"] = nav(&GarageScreens::CloseOverlays);
  const auto controls = [this](void (ControlsMenu::*step)()) {
    return [this, step] {
      if (ControlsMenu* menu = controls_menu.get()) (menu->*step)();
    };
  };
  ops["ResetAllControls"] = controls(&ControlsMenu::ResetAll);
  ops["ToggleClutchMode"] = controls(&ControlsMenu::ToggleClutchMode);
  ops["TogglePedalSliders"] = controls(&ControlsMenu::ToggleSliders);
  ops["ViewChallenges"] = [this] {
    if (GarageMenuController* menu = gmc.get(); menu && menu->gc) menu->gc->ViewChallenges();
  };
  ops["Quit"] = [this] {
    if (GarageMenuController* menu = gmc.get(); menu && menu->gc) menu->gc->Quit();
  };
  return ops;
}

bool GarageScreens::IsTruckClass(const std::string& class_name) const {
  for (const ClassTab& tab : class_tabs)
    if (tab.class_name == class_name) return tab.trucks;
  return false;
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
    const std::optional<std::string> facts =
        vehicle && facts_of ? facts_of(vehicle->id) : std::nullopt;
    vehicle_facts->text = facts.value_or(std::string());
    // The upgrade panel covers the bottom of the screen; the figures wait behind it.
    const bool upgrading = upgrades && upgrades->gameObject().activeSelf();
    if (vehicle_facts_panel) vehicle_facts_panel->SetActive(facts.has_value() && !upgrading);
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
