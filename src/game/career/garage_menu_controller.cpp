/*
 * Runs the garage screen: player presses become calls on the GarageController, and its money,
 * records and stored options are written back into labels, blocks and toggles. Start hooks the
 * menu to the garage and fills the option widgets once the save game is loaded; Update then polls
 * for a finished pull, the device id, the cloud panel and an expiring message. Scene widgets reach
 * the methods by name through Operation, whose table joins fixed entries with entries made from
 * the vehicle catalogue. The methods share the garage's chosen class, vehicle and competition
 * level, so a selection has to come before the purchase, upgrade or pull that reads it. Widgets
 * missing from the scene are skipped.
 */
#include "game/career/garage_menu_controller.h"

#include "engine/audio/audio_device.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/browser.h"
#include "engine/platform/cloud_save.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "engine/ui/widgets.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/classes.h"
#include "game/common/format.h"
#include "game/common/vehicle_catalogue.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

namespace fp {
namespace {

// Used for the messages this menu raises itself; those arriving through the garage's show_message
// bring their own duration.
constexpr float kMessageSeconds = 3;

// The twelve upgrade rows: level, block row and buy button.
struct UpgradeRow {
  // A member pointer, so one loop can read the same row from whichever record is chosen.
  int32_t VehicleStats::*level;
  // Five blocks, lit from index 0 up to the level.
  GarageMenuController::BlockRow GarageMenuController::*blocks;
  Ref<GameObject> GarageMenuController::*button;
};

// Each entry must keep a level together with its own blocks and button. A mixed-up entry would
// still compile, since the member types are the same, but would draw one upgrade's level on
// another's row.
constexpr std::array<UpgradeRow, 12> kUpgradeRows = {{
    {&VehicleStats::engine_level_1, &GarageMenuController::engine_blocks_1,
     &GarageMenuController::engine_button_1},
    {&VehicleStats::engine_level_2, &GarageMenuController::engine_blocks_2,
     &GarageMenuController::engine_button_2},
    {&VehicleStats::engine_level_3, &GarageMenuController::engine_blocks_3,
     &GarageMenuController::engine_button_3},
    {&VehicleStats::fi_level_1, &GarageMenuController::fi_blocks_1,
     &GarageMenuController::fi_button_1},
    {&VehicleStats::fi_level_2, &GarageMenuController::fi_blocks_2,
     &GarageMenuController::fi_button_2},
    {&VehicleStats::fi_level_3, &GarageMenuController::fi_blocks_3,
     &GarageMenuController::fi_button_3},
    {&VehicleStats::fuel_system_level_1, &GarageMenuController::fs_blocks_1,
     &GarageMenuController::fs_button_1},
    {&VehicleStats::fuel_system_level_2, &GarageMenuController::fs_blocks_2,
     &GarageMenuController::fs_button_2},
    {&VehicleStats::fuel_system_level_3, &GarageMenuController::fs_blocks_3,
     &GarageMenuController::fs_button_3},
    {&VehicleStats::other_level_1, &GarageMenuController::other_blocks_1,
     &GarageMenuController::other_button_1},
    {&VehicleStats::other_level_2, &GarageMenuController::other_blocks_2,
     &GarageMenuController::other_button_2},
    {&VehicleStats::other_level_3, &GarageMenuController::other_blocks_3,
     &GarageMenuController::other_button_3},
}};

// The level screen's requirement labels above "County".
struct LevelRequirement {
  Ref<UILabel> GarageMenuController::*label;
  // Class points at which the label disappears. The test is inclusive, so exactly 50 points clear
  // the first one.
  int32_t points;
};
constexpr std::array<LevelRequirement, 4> kLevelRequirements = {{
    {&GarageMenuController::state_points, 50},
    {&GarageMenuController::regional_points, 200},
    {&GarageMenuController::national_points, 500},
    {&GarageMenuController::grand_national_points, 1000},
}};

// Exact, case-sensitive match. An empty list or an unknown id gives false.
bool Holds(const std::vector<std::string>& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// An unset reference is ignored, so a scene can leave out a widget without the callers having to
// test for it.
void Show(const Ref<GameObject>& object, bool shown) {
  if (GameObject* o = object.get()) o->SetActive(shown);
}

// Switches the whole game object that carries the widget, not just the component.
void ShowWidget(const Component* widget, bool shown) {
  if (widget) widget->gameObject().SetActive(shown);
}

void SetText(const Ref<UILabel>& label, std::string text) {
  if (UILabel* l = label.get()) l->text = std::move(text);
}

// "Reverse the direction and play": a tween at (or nearer) its start plays forward, one at its
// end plays back.
void ReverseAndPlay(Tween* tween) {
  if (!tween) return;
  // The halfway point decides: a factor of 0.3 plays forward and 0.5 already plays back. Calling
  // this twice on a finished tween therefore returns it to where it was.
  if (tween->factor() >= 0.5f)
    tween->PlayReverse();
  else
    tween->PlayForward();
}

// The effect of the player pressing a toggle.
void Click(UIToggle* toggle) {
  // Press is used here where SetUpOptions uses Set, because ReturnAfterPull has to reckon with the
  // operations bound to the toggle running as well.
  if (toggle) toggle->Press();
}

// Takes the name of a setting, not an address. The setting is read at each press, and an empty one
// leaves a warning in the log and opens nothing.
void OpenLink(std::string_view setting) {
  const std::string url = Settings::Current().Text(setting);
  if (url.empty()) {
    Log::Warning("garage menu: the link '" + std::string(setting) + "' is not set");
    return;
  }
  Browser::Open(url);
}

using Operation = void (GarageMenuController::*)();
// Pairs the name the scene uses with a method that takes no arguments. Selecting a class or
// vehicle needs an argument, so OperationTable adds those as lambdas.
struct NamedOperation {
  std::string_view name;
  Operation operation;
};

// Every operation the scene may bind to a button, toggle or screen.
constexpr NamedOperation kOperations[] = {
    {"ToggleVehicleType", &GarageMenuController::ToggleVehicleType},
    {"ChooseSelectedVehicleContainer", &GarageMenuController::ChooseSelectedVehicleContainer},
    {"UpdatePurchaseLabels", &GarageMenuController::UpdatePurchaseLabels},
    {"PurchaseVehicle", &GarageMenuController::PurchaseVehicle},
    {"SellVehicle", &GarageMenuController::SellVehicle},
    {"engine_level_1_button", &GarageMenuController::engine_level_1_button},
    {"engine_level_2_button", &GarageMenuController::engine_level_2_button},
    {"engine_level_3_button", &GarageMenuController::engine_level_3_button},
    {"fi_level_1_button", &GarageMenuController::fi_level_1_button},
    {"fi_level_2_button", &GarageMenuController::fi_level_2_button},
    {"fi_level_3_button", &GarageMenuController::fi_level_3_button},
    {"fuel_system_level_1_button", &GarageMenuController::fuel_system_level_1_button},
    {"fuel_system_level_2_button", &GarageMenuController::fuel_system_level_2_button},
    {"fuel_system_level_3_button", &GarageMenuController::fuel_system_level_3_button},
    {"other_level_1_button", &GarageMenuController::other_level_1_button},
    {"other_level_2_button", &GarageMenuController::other_level_2_button},
    {"other_level_3_button", &GarageMenuController::other_level_3_button},
    {"SetGarageUpgradeLevels", &GarageMenuController::SetGarageUpgradeLevels},
    {"CalculateGarageLabels", &GarageMenuController::CalculateGarageLabels},
    {"CompetitionLevelCompute", &GarageMenuController::CompetitionLevelCompute},
    {"SelectCounty", &GarageMenuController::SelectCounty},
    {"SelectState", &GarageMenuController::SelectState},
    {"SelectRegional", &GarageMenuController::SelectRegional},
    {"SelectNational", &GarageMenuController::SelectNational},
    {"SelectGrandNational", &GarageMenuController::SelectGrandNational},
    {"UpdateRankTable", &GarageMenuController::UpdateRankTable},
    {"ApplyOptions", &GarageMenuController::ApplyOptions},
    {"CloudBackupPanelButton", &GarageMenuController::CloudBackupPanelButton},
    {"CloudBackupSignInOutButton", &GarageMenuController::CloudBackupSignInOutButton},
    {"CloudBackup_Backup", &GarageMenuController::CloudBackup_Backup},
    {"CloudBackup_Restore", &GarageMenuController::CloudBackup_Restore},
    {"WebsiteButton", &GarageMenuController::WebsiteButton},
    {"GooglePlayButton", &GarageMenuController::GooglePlayButton},
    {"AmazonButton", &GarageMenuController::AmazonButton},
    {"AppleButton", &GarageMenuController::AppleButton},
    {"OrvantaButton", &GarageMenuController::OrvantaButton},
    {"QuistralButton", &GarageMenuController::QuistralButton},
};

}  // namespace

// Each step is its own single-precision operation, in this order; for every class price the
// result is the class price x (level + 1) / 360, truncated.
int32_t UpgradePrice(int32_t class_price, int32_t level) {
  // For a class price of 50000 the steps give 25000, 6250, 2083.33 and 138.89. Level 0 then costs
  // 138 and level 4 costs 694.
  float price = static_cast<float>(class_price);
  price = price * 0.5f;
  price = price * 0.25f;
  price = price / 3.0f;
  price = price / 15.0f;
  // The level is the one held before buying, so the first upgrade, from level 0, is charged one
  // share and not zero.
  price = price * static_cast<float>(level + 1);
  // The fraction is dropped here, after the multiplication. Truncating the 138.89 share first
  // would make level 4 cost 690 instead of 694.
  return static_cast<int32_t>(price);
}

// ------------------------------------------------------------------ start-up ----

void GarageMenuController::Start() {
  // Hooked whether or not the save game is loaded, so that the garage's messages have a place to
  // appear from the start.
  HookGarage();
  // The option widgets copy the stored volume and quality, so they are not filled here before
  // LoadGame has run; they would show defaults.
  if (gc && gc->save_game_loaded) SetUpScreens();
}

void GarageMenuController::OnDestroy() {
  GarageController* garage = gc.get();
  if (!garage || garage->gmc.get() != this) return;
  // Both callbacks hold a plain pointer to this menu. Left in place, they would be called on a
  // destroyed object by a garage that outlives it; empty ones do nothing.
  garage->show_message = nullptr;
  garage->update_rank_table = nullptr;
}

// The garage's own messages (challenges, cloud backup, refusals) go to new_challenge_label.
void GarageMenuController::HookGarage() {
  GarageController* garage = gc.get();
  if (!garage) {
    Log::Warning("garage menu: no GarageController set");
    return;
  }
  if (!garage->gmc) garage->gmc = this;
  // The label is looked up at the time of the message, not now, so assigning new_challenge_label
  // later still takes effect.
  garage->show_message = [this](std::string_view text, float seconds) {
    ShowMessage(new_challenge_label.get(), text, seconds);
  };
  garage->update_rank_table = [this] { UpdateRankTable(); };
}

void GarageMenuController::SetUpScreens() {
  // Makes repeated calls harmless. Without it a second call would set the sliders and the quality
  // toggle again, over whatever the player had moved but not yet applied.
  if (screens_set_up_) return;
  screens_set_up_ = true;
  BuildVehicleLists();
  SetUpOptions();
  SetUpStoreButtons();
}

void GarageMenuController::BuildVehicleLists() {
  // Emptied first so that building again does not list an id twice.
  turbine_vehicles.clear();
  turbo_vehicles.clear();
  sc_vehicles.clear();
  diesel_vehicles.clear();
  alcohol_vehicles.clear();
  for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles) {
    // The five tests are independent: a turbocharged diesel goes into both turbo_vehicles and
    // diesel_vehicles, and CalculateGarageLabels looks at induction and fuel separately.
    if (vehicle.has_turbo) turbo_vehicles.push_back(vehicle.id);
    if (vehicle.has_supercharger) sc_vehicles.push_back(vehicle.id);
    // Fuel is a single text, so a vehicle lands in at most one of the three fuel lists, and in
    // none when its fuel is something else.
    if (vehicle.fuel == "turbine") turbine_vehicles.push_back(vehicle.id);
    if (vehicle.fuel == "diesel") diesel_vehicles.push_back(vehicle.id);
    if (vehicle.fuel == "alcohol") alcohol_vehicles.push_back(vehicle.id);
  }
}

void GarageMenuController::SetUpOptions() {
  if (!gc) return;
  // Copies the current values into the widgets; ApplyOptions is the way back.
  if (UISlider* slider = music_slider.get()) slider->SetValue(gc->MusicVolume());
  if (UISlider* slider = sound_slider.get())
    slider->SetValue(AudioDevice::Current().masterVolume());
  // A level outside 0 to 2 selects no toggle and leaves the scene's own setting showing.
  UIToggle* quality = gc->quality_level == 2   ? quality_high.get()
                      : gc->quality_level == 1 ? quality_medium.get()
                      : gc->quality_level == 0 ? quality_low.get()
                                               : nullptr;
  if (quality) quality->Set(true);
}

void GarageMenuController::SetUpStoreButtons() {
  if (!gc) return;
  // The first flag set wins, in the order Apple, Amazon, Google. With none set, the buttons stay
  // as the scene has them. Only the Apple branch hides the quit button.
  if (gc->is_apple) {
    Show(quit_button, false);
    Show(more_apple_button, true);
    Show(more_amazon_button, false);
    Show(more_google_button, false);
  } else if (gc->is_amazon) {
    Show(more_apple_button, false);
    Show(more_amazon_button, true);
    Show(more_google_button, false);
  } else if (gc->is_google) {
    Show(more_apple_button, false);
    Show(more_amazon_button, false);
    Show(more_google_button, true);
  }
}

namespace {

// The one table of named operations: the fixed ones, then one per catalogue class and one per
// catalogue vehicle.
struct BoundOperation {
  // An owned string, because the vehicle names are put together while the table is built.
  std::string name;
  // Receives the menu as an argument, so the table itself is tied to no particular menu.
  std::function<void(GarageMenuController&)> run;
};

// Built anew from the current catalogue on each call, so it suits binding widgets at set-up better
// than use in every frame.
std::vector<BoundOperation> OperationTable() {
  std::vector<BoundOperation> table;
  // The fixed operations go in first, and Operation takes the first match, so they win over a
  // catalogue entry of the same name.
  for (const NamedOperation& entry : kOperations)
    table.push_back(
        {std::string(entry.name), [op = entry.operation](GarageMenuController& m) { (m.*op)(); }});
  const VehicleCatalogue& catalogue = VehicleCatalogue::Current();
  // The operation is named by the class's select text, while the lambda passes on its name. The
  // name is copied, so a bound button does not depend on the catalogue object staying alive.
  for (const CatalogueClass& c : catalogue.classes)
    table.push_back({c.select, [name = c.name](GarageMenuController& m) { m.SelectClass(name); }});
  // The id is appended unchanged: a vehicle with the id "abc" is reached as "SelectVehicleabc".
  for (const CatalogueVehicle& vehicle : catalogue.vehicles)
    table.push_back({"SelectVehicle" + vehicle.id,
                     [id = vehicle.id](GarageMenuController& m) { m.SelectVehicle(id); }});
  return table;
}

}  // namespace

// The returned function holds this menu's pointer and must not be called after the menu is gone.
// An unknown name gives an empty function, which the caller has to test for, since calling an
// empty std::function throws.
std::function<void()> GarageMenuController::Operation(std::string_view name) {
  for (BoundOperation& entry : OperationTable())
    if (entry.name == name) return [this, run = std::move(entry.run)] { run(*this); };
  return {};
}

// Lists the names in table order, which is also the order Operation searches.
std::vector<std::string> GarageMenuController::OperationNames() {
  std::vector<std::string> names;
  for (const BoundOperation& entry : OperationTable()) names.push_back(entry.name);
  return names;
}

// ---------------------------------------------------------------- every frame ----

void GarageMenuController::Update() {
  ReturnAfterPull();
  RefreshDeviceId();
  // Rewritten on each update, so purchases, sales and upgrades need not refresh the money label
  // themselves.
  if (gc) SetText(money_label, FormatMoney(gc->player_money));
  RefreshCloudPanel();
  AdvanceMessage();
}

// After a pull the garage starts afresh: the pulled vehicle's class and vehicle come back, with
// the menus slid to the selected-vehicle screen and the class's tabs pressed.
void GarageMenuController::ReturnAfterPull() {
  // try_setup stays set while anything is still missing, so the return is tried again on the next
  // update. A vehicle name shorter than two characters counts as no pull.
  if (!try_setup || !gc || !gc->sc || gc->sc->vehicle_to_pull.size() < 2) return;
  // Cleared before the work starts, so the tweens are reversed once; a second run would slide the
  // menus back again.
  try_setup = false;
  const SceneController& sc = *gc->sc;
  gc->chosen_class = sc.competition_class;
  gc->chosen_vehicle = sc.vehicle_to_pull;
  // The pulled vehicle is put on display before the menus slide to its screen.
  gc->SwitchDisplayVehicle(gc->chosen_vehicle);
  ReverseAndPlay(mmsa.get());
  ReverseAndPlay(vsmha.get());
  ReverseAndPlay(mmha.get());
  ReverseAndPlay(vsb.get());
  SetText(purchase_price, FormatMoney(gc->GetVehiclePrice(gc->chosen_class)));
  ReverseAndPlay(selected_vehicle_container.get());
  // A class the catalogue does not know, or one without a tab, gets no presses; the choice made
  // above still stands.
  if (const CatalogueClass* tab = VehicleCatalogue::Current().FindClass(gc->chosen_class);
      tab && tab->has_tab()) {
    // A class toggle missing from the scene is passed over, and the trucks or tractors toggle is
    // pressed all the same.
    if (const auto toggle = class_toggles.find(tab->name); toggle != class_toggles.end())
      Click(toggle->second.get());
    Click((tab->vehicle_type == VehicleType::trucks ? TrucksToggle : TractorsToggle).get());
  }
  // The clicks ran whatever the toggles are bound to (ToggleVehicleType empties the class).
  if (!gc || !gc->sc) return;
  // Read again through gc and not through the sc reference above, since the clicks may have
  // replaced the object it refers to. Both choices are rewritten so that the pulled vehicle wins
  // over anything the clicks selected.
  gc->chosen_class = gc->sc->competition_class;
  gc->chosen_vehicle = gc->sc->vehicle_to_pull;
}

void GarageMenuController::RefreshDeviceId() {
  // The stored id is looked up on each update until a non-empty one is found, then kept in
  // device_id. The update that finds it only stores it; the label follows on the next.
  if (!device_id.empty()) {
    SetText(device_id_label, "Your ID: " + device_id);
  } else if (Prefs::HasKey("device_id")) {
    device_id = Prefs::GetString("device_id");
  }
}

void GarageMenuController::RefreshCloudPanel() {
  // A closed panel is left alone, which also saves asking the cloud service for its state.
  if (!CloudBackupPanel || !CloudBackupPanel->activeSelf()) return;
  const bool signed_in = CloudSave::Current().IsSignedIn();
  // Restoring needs more than being signed in: the SceneController must also report its cloud data
  // as loaded. Backing up needs the sign-in alone.
  const bool loaded = gc && gc->sc && gc->sc->cloud_loaded;
  Show(cloud_status_label, signed_in);
  Show(cloud_restore_button, signed_in && loaded);
  Show(cloud_backup_button, signed_in);
  SetText(cloud_signinout_label, signed_in ? "Sign out" : "Sign in");
}

void GarageMenuController::AdvanceMessage() {
  // The timer counts up from minus the duration: a three-second message starts at -3 and is hidden
  // once the sum passes 0. After that active_message is empty and the steps below do nothing.
  message_timer += Time::deltaTime;
  if (message_timer <= 0) return;
  ShowWidget(active_message.get(), false);
  active_message.reset();
}

// ------------------------------------------------------- classes and vehicles ----

void GarageMenuController::ToggleVehicleType() {
  // Only the class is cleared. The chosen vehicle remains, so selling, upgrading and pulling still
  // refer to it.
  if (gc) gc->chosen_class.clear();
}

void GarageMenuController::SelectClass(std::string_view class_name) {
  if (!gc) return;
  // The name is stored as given, without a check against the catalogue. The chosen vehicle and the
  // one on display do not change.
  gc->chosen_class = std::string(class_name);
  UpdatePurchaseLabels();
}

// The price is the vehicle's own class's, whatever class is chosen.
void GarageMenuController::SelectVehicle(std::string_view vehicle_id) {
  const CatalogueVehicle* vehicle = VehicleCatalogue::Current().Find(vehicle_id);
  // An unknown id leaves the previous choice and its labels untouched.
  if (!vehicle || !gc) return;
  SetText(vehicle_name, vehicle->display_name);
  SetText(purchase_price, FormatMoney(gc->GetVehiclePrice(vehicle->class_name)));
  gc->chosen_vehicle = vehicle->id;
  if (UILabel* label = vehicle_unavailable_label.get()) {
    // A catalogue vehicle without a save-game record can still be chosen and looked at; this label
    // tells the player that it cannot be bought.
    const bool unavailable = !gc->GetVehicleStats(vehicle->id);
    label->text = std::string(kVehicleUnavailableText);
    label->gameObject().SetActive(unavailable);
  }
  // Must come after chosen_vehicle is set, because it reads the choice from the garage.
  ChooseSelectedVehicleContainer();
}

void GarageMenuController::ChooseSelectedVehicleContainer() {
  if (!gc || gc->chosen_vehicle.empty()) return;
  gc->SwitchDisplayVehicle(gc->chosen_vehicle);
  // Ownership decides which of the two containers shows, so one is switched on as the other goes
  // off. Purchase and sale call this again to swap them.
  const bool owned = gc->VehicleOwned(gc->chosen_vehicle);
  Show(NotPurchasedContainer, !owned);
  Show(PurchasedContainer, owned);
}

// One slot: a new message restarts the timer and takes the place of the one showing.
void GarageMenuController::ShowMessage(UILabel* label, std::string_view text, float seconds) {
  // Stored as a negative number for AdvanceMessage to count up to zero.
  message_timer = -seconds;
  // Recorded even when there is no label to show it on.
  if (gc) gc->last_message = std::string(text);
  // A message on the same label keeps the label active and just replaces its text; one on another
  // label hides the old one first, so two never show together.
  if (UILabel* previous = active_message.get(); previous && previous != label)
    ShowWidget(previous, false);
  active_message = label;
  // With no label, the earlier message has already been hidden and nothing takes its place.
  if (!label) return;
  label->text = std::string(text);
  label->gameObject().SetActive(true);
}

// ------------------------------------------------------- purchase and upgrades ----

void GarageMenuController::UpdatePurchaseLabels() {
  if (!gc) return;
  const std::vector<const CatalogueVehicle*> listed =
      VehicleCatalogue::Current().Of(gc->chosen_class);
  // Uses find and not the index operator, so asking for a vehicle without a marker adds no entry
  // to the map. The empty reference it returns is ignored by Show.
  auto marker = [this](const CatalogueVehicle* vehicle) {
    const auto found = purchase_labels.find(vehicle->id);
    return found == purchase_labels.end() ? Ref<GameObject>() : found->second;
  };
  // All markers of the class are shown before the owned ones are hidden, so a vehicle that has
  // just been sold gets its marker back.
  for (const CatalogueVehicle* vehicle : listed) Show(marker(vehicle), true);
  for (const CatalogueVehicle* vehicle : listed)
    if (gc->VehicleOwned(vehicle->id)) Show(marker(vehicle), false);
}

void GarageMenuController::PurchaseVehicle() {
  if (!gc) return;
  // A listed vehicle without a record cannot be bought; saying "Not Enough Money" would lie.
  if (!gc->GetVehicleStats(gc->chosen_vehicle)) {
    ShowMessage(purchase_container_message.get(), kVehicleNotAvailableMessage, kMessageSeconds);
    return;
  }
  const int32_t result = gc->PurchaseVehicle(gc->chosen_vehicle);
  if (result == 0) {
    ShowMessage(purchase_container_message.get(), "Vehicle Purchased", kMessageSeconds);
    // Refreshed after the purchase, as both calls read ownership: the first swaps the containers,
    // the second removes the marker.
    ChooseSelectedVehicleContainer();
    UpdatePurchaseLabels();
  } else if (result == 1) {
    ShowMessage(purchase_container_message.get(), "Not Enough Money", kMessageSeconds);
  }
}

// The economy refuses to sell what is not owned (the refund would be money from nothing), and
// then no "Vehicle Sold" is shown.
void GarageMenuController::SellVehicle() {
  if (!gc) return;
  if (!gc->GetVehicleStats(gc->chosen_vehicle)) {
    ShowMessage(purchase_container_message.get(), kVehicleNotAvailableMessage, kMessageSeconds);
    return;
  }
  // The result is kept while the containers and markers are redrawn, which happens after a refusal
  // too, so the screen matches the record either way.
  const bool sold = gc->SellVehicle(gc->chosen_vehicle);
  ChooseSelectedVehicleContainer();
  UpdatePurchaseLabels();
  if (sold) ShowMessage(purchase_container_message.get(), "Vehicle Sold", kMessageSeconds);
}

void GarageMenuController::BuyUpgrade(int32_t VehicleStats::*level) {
  if (!gc) return;
  // Points into the garage's own vehicle_stats, so raising the level below changes the record that
  // SaveGame writes.
  VehicleStats* vs = gc->GetVehicleStats(gc->chosen_vehicle);
  if (!vs) {
    ShowMessage(purchase_container_message.get(), kVehicleNotAvailableMessage, kMessageSeconds);
    return;
  }
  // Priced from the level before the upgrade: for a class price of 50000 and level 2 this is 416.
  const int32_t price =
      UpgradePrice(gc->GetVehiclePrice(gc->VehicleClass(gc->chosen_vehicle)), vs->*level);
  // A refusal leaves the level, the blocks and the save as they are, and shows no message from
  // here.
  if (!gc->PurchaseUpgrade(vs, price)) return;
  // Raised only once the price is paid, and saved last, so the lower money and the higher level
  // are stored together.
  vs->*level += 1;
  SetGarageUpgradeLevels();
  gc->SaveGame();
}

// This and the eleven methods after it exist because a named operation takes no argument; each one
// just fixes the row that BuyUpgrade works on.
void GarageMenuController::engine_level_1_button() {
  BuyUpgrade(&VehicleStats::engine_level_1);
}
void GarageMenuController::engine_level_2_button() {
  BuyUpgrade(&VehicleStats::engine_level_2);
}
void GarageMenuController::engine_level_3_button() {
  BuyUpgrade(&VehicleStats::engine_level_3);
}
void GarageMenuController::fi_level_1_button() {
  BuyUpgrade(&VehicleStats::fi_level_1);
}
void GarageMenuController::fi_level_2_button() {
  BuyUpgrade(&VehicleStats::fi_level_2);
}
void GarageMenuController::fi_level_3_button() {
  BuyUpgrade(&VehicleStats::fi_level_3);
}
void GarageMenuController::fuel_system_level_1_button() {
  BuyUpgrade(&VehicleStats::fuel_system_level_1);
}
void GarageMenuController::fuel_system_level_2_button() {
  BuyUpgrade(&VehicleStats::fuel_system_level_2);
}
void GarageMenuController::fuel_system_level_3_button() {
  BuyUpgrade(&VehicleStats::fuel_system_level_3);
}
void GarageMenuController::other_level_1_button() {
  BuyUpgrade(&VehicleStats::other_level_1);
}
void GarageMenuController::other_level_2_button() {
  BuyUpgrade(&VehicleStats::other_level_2);
}
void GarageMenuController::other_level_3_button() {
  BuyUpgrade(&VehicleStats::other_level_3);
}

// A vehicle without a record draws as level 0 with no buy buttons: nothing can be bought for it.
void GarageMenuController::SetGarageUpgradeLevels() {
  if (!gc) return;
  const VehicleStats* vs = gc->GetVehicleStats(gc->chosen_vehicle);
  for (size_t i = 0; i < 5; ++i) {
    for (const UpgradeRow& row : kUpgradeRows) {
      UIWidget* block = (this->*row.blocks)[i].get();
      if (!block) continue;
      const int32_t level = vs ? vs->*row.level : 0;
      // Level 3 lights blocks 0, 1 and 2 and makes 3 and 4 transparent. Level 0 lights none.
      block->alpha = static_cast<int32_t>(i) < level ? 1.0f : 0.0f;
    }
  }
  // The button goes once a row reaches level 5; at level 4 it is still offered, for the last
  // upgrade.
  for (const UpgradeRow& row : kUpgradeRows)
    Show(this->*row.button, vs && vs->*row.level < kMaxUpgradeLevel);
  CalculateGarageLabels();
}

void GarageMenuController::CalculateGarageLabels() {
  if (!gc) return;
  const std::string& id = gc->chosen_vehicle;
  // Turbine vehicles have other engine parts, so one set of three labels replaces the other. An id
  // in no list gets the rods, cam and heads labels.
  const bool turbine = Holds(turbine_vehicles, id);
  Show(engine_rods_label, !turbine);
  Show(engine_cam_label, !turbine);
  Show(engine_heads_label, !turbine);
  Show(engine_compressor_label, turbine);
  Show(engine_gasturbine_label, turbine);
  Show(engine_powerturbine_label, turbine);

  const bool turbo = Holds(turbo_vehicles, id);
  // Turbo comes first: a vehicle listed with both a turbo and a supercharger is labelled as turbo,
  // so the two label pairs never show together.
  const bool supercharged = !turbo && Holds(sc_vehicles, id);
  if (turbo || supercharged) {
    Show(turbo_blades_label, turbo);
    Show(turbo_intercooler_label, turbo);
    Show(sc_manifold_label, supercharged);
    Show(sc_compressor_label, supercharged);
  }
  // Without forced induction the four labels above are left as they were, and FILabel takes the
  // place of FISwitcher.
  Show(FISwitcher, turbo || supercharged);
  Show(FILabel, !(turbo || supercharged));

  struct FuelRows {
    bool nozzles, sparkplugs, ignition, injectors, fass;
  };
  // The order has to match kFuelRows, because one index is used for both.
  const std::vector<std::string>* lists[] = {&turbine_vehicles, &alcohol_vehicles,
                                             &diesel_vehicles};
  constexpr FuelRows kFuelRows[] = {
      {true, false, true, false, false},  // turbine
      {false, true, true, false, false},  // alcohol
      {false, false, false, true, true},  // diesel
  };
  // Stops at the first list that holds the vehicle. Each fuel turns on two of the five labels and
  // turns the other three off.
  for (size_t fuel = 0; fuel < 3; ++fuel) {
    if (!Holds(*lists[fuel], id)) continue;
    const FuelRows& rows = kFuelRows[fuel];
    Show(nozzles_label, rows.nozzles);
    Show(sparkplugs_label, rows.sparkplugs);
    Show(ignition_controller_label, rows.ignition);
    Show(injectors_label, rows.injectors);
    Show(fass_label, rows.fass);
    break;
  }
}

// ------------------------------------------------------------ competition levels ----

int32_t GarageMenuController::GetClassPoints() const {
  if (!gc) return 0;
  // The gate is the points of the class the chosen vehicle pulls in, not the tab showing.
  std::string class_name = gc->VehicleClass(gc->chosen_vehicle);
  // Reached when the chosen id names no vehicle, for example before one is picked; the class tab
  // is then the best choice left.
  if (class_name.empty()) class_name = gc->chosen_class;
  // The const view selects the read-only overload. A text that names no class gives nullptr, which
  // is reported as 0 points.
  const int32_t* points = std::as_const(*gc).ClassPoints(class_name);
  return points ? *points : 0;
}

void GarageMenuController::CompetitionLevelCompute() {
  const int32_t points = GetClassPoints();
  SetText(class_points, "Class Points \n" + std::to_string(points));
  // Writes the points still missing: with 120 points the 200-point label reads "80 Points
  // Required". Passed levels get a negative number, but their labels are hidden below. The
  // subtraction is done in 64 bits so that it cannot overflow.
  for (const LevelRequirement& level : kLevelRequirements)
    SetText(this->*level.label,
            std::to_string(int64_t{level.points} - points) + " Points Required");
  // All four are shown again first, because a switch to a vehicle whose class has fewer points
  // must bring requirements back.
  for (const LevelRequirement& level : kLevelRequirements)
    ShowWidget((this->*level.label).get(), true);
  for (const LevelRequirement& level : kLevelRequirements)
    if (points >= level.points) ShowWidget((this->*level.label).get(), false);
}

// The level buttons do not test the points; the requirement labels over them are the gate.
void GarageMenuController::SelectLevel(std::string_view level) {
  if (!gc) return;
  // Set before StartPull, which hands the garage's choices to the SceneController.
  gc->chosen_competition_level = std::string(level);
  // Put up before the pull starts, so that it already covers the garage when the switch to the
  // track scene begins.
  Show(arena_loading_screen, true);
  // A pull that cannot start (a vehicle without a record) must not leave the garage covered.
  if (!gc->StartPull()) Show(arena_loading_screen, false);
}

// ------------------------------------------------- rank table, options, links, cloud ----

// Eleven classes: "Pro Stock" is left out, as in the total the ranking service receives.
void GarageMenuController::UpdateRankTable() {
  // Each key is a class name followed by "_points", read from the stored preferences and not from
  // the garage's counters, so the table shows what was last stored.
  static constexpr std::string_view kRankedPointsKeys[] = {
      "Work Stock Truck_points", "Super Stock Truck_points",
      "TWD Truck_points",        "Super Modified FWD Truck_points",
      "Super Semi_points",       "Super Farm_points",
      "Super Stock_points",      "Limited Modified_points",
      "Mini Modified_points",    "Unlimited Modified_points",
      "Garden_points",
  };
  // 64 bits wide, so the sum of eleven 32-bit counters cannot overflow.
  int64_t total = 0;
  for (std::string_view key : kRankedPointsKeys) total += Prefs::GetInt(key);
  auto value = [](std::string_view key) { return std::to_string(Prefs::GetInt(key)); };
  SetText(rank_players, value("total_players") + " Ranked Players");
  // Total, feet pulled and average pull go on three lines, in the same order as the ranks in
  // rank_pos, so that each value stands beside its rank.
  SetText(rank_value,
          std::to_string(total) + "\n" + value("feet_pulled") + "\n" + value("avg_pull"));
  SetText(rank_pos, value("total_points_rank") + "\n" + value("feet_pulled_rank") + "\n" +
                        value("avg_pull_rank"));
}

void GarageMenuController::ApplyOptions() {
  if (!gc) return;
  // A missing slider leaves its volume as it is.
  if (UISlider* slider = music_slider.get()) gc->SetMusicVolume(slider->value());
  if (UISlider* slider = sound_slider.get())
    AudioDevice::Current().SetMasterVolume(slider->value());
  // Tested from low to high, and the first toggle that is on wins. With none on, the quality level
  // stays the same.
  if (quality_low && quality_low->value)
    gc->quality_level = 0;
  else if (quality_medium && quality_medium->value)
    gc->quality_level = 1;
  else if (quality_high && quality_high->value)
    gc->quality_level = 2;
  // Applied and then saved, after all the widgets have been read, so the save holds the values the
  // player just confirmed.
  gc->ApplyQualitySettings();
  gc->SaveGame();
}

void GarageMenuController::CloudBackupPanelButton() {
  // Opens a closed panel and closes an open one. RefreshCloudPanel fills in the buttons and labels
  // on updates while it is open.
  if (GameObject* panel = CloudBackupPanel.get()) panel->SetActive(!panel->activeSelf());
}

void GarageMenuController::CloudBackupSignInOutButton() {
  CloudSave& cloud = CloudSave::Current();
  // Nothing here waits for the outcome; the panel's label and buttons follow the service's state
  // in RefreshCloudPanel.
  if (cloud.IsSignedIn())
    cloud.SignOut();
  else
    cloud.SignIn();
}

// The service's own reason goes to the log beside the fixed line the panel writes.
void GarageMenuController::CloudBackup_Backup() {
  try {
    if (!gc || !gc->sc) throw CloudSaveError("no SceneController");
    // Only what is thrown before this call returns reaches the handler below. A return without an
    // exception shows no message from here.
    gc->sc->CloudSave();
  } catch (const std::exception& error) {
    Log::Error("Cloud Save Error");
    Log::Info(std::string("cloud save: ") + error.what());
    ShowMessage(new_challenge_label.get(), "Cloud Save Error!", kMessageSeconds);
  }
}

void GarageMenuController::CloudBackup_Restore() {
  try {
    if (!gc || !gc->sc) throw CloudSaveError("no SceneController");
    // Handled like the backup: an exception gives the log lines and the fixed message, and a
    // normal return says nothing here.
    gc->sc->CloudRestore();
  } catch (const std::exception& error) {
    Log::Error("Cloud Restore Error");
    Log::Info(std::string("cloud restore: ") + error.what());
    ShowMessage(new_challenge_label.get(), "Cloud Restore Error!", kMessageSeconds);
  }
}

void GarageMenuController::WebsiteButton() {
  OpenLink("links.publisher_website");
}

void GarageMenuController::GooglePlayButton() {
  // A build made for this store opens its app link; other builds, and a menu without a garage, use
  // the web page. The next two store buttons choose in the same way.
  OpenLink(gc && gc->is_google ? "links.google_play_app" : "links.google_play_web");
}

void GarageMenuController::AmazonButton() {
  OpenLink(gc && gc->is_amazon ? "links.amazon_app" : "links.amazon_web");
}

void GarageMenuController::AppleButton() {
  OpenLink(gc && gc->is_apple ? "links.apple_app" : "links.apple_web");
}

void GarageMenuController::OrvantaButton() {
  // There is no web page to fall back on here, so without a garage or a store flag the button does
  // nothing.
  if (!gc) return;
  if (gc->is_google)
    OpenLink("links.orvanta_google");
  else if (gc->is_amazon)
    OpenLink("links.orvanta_amazon");
  else if (gc->is_apple)
    OpenLink("links.orvanta_apple");
}

void GarageMenuController::QuistralButton() {
  // The address comes from the garage and not through OpenLink, so an empty one is passed over
  // without a warning.
  if (gc && !gc->quistral_url.empty()) Browser::Open(gc->quistral_url);
}

}  // namespace fp
