#pragma once

// The garage's menu component. The garage scene builds the screens and hands them to these
// fields; every field may stay empty, and an empty one is skipped (nothing crashes).
//
// What each group of fields expects from the scene builder:
// - gc: the scene's GarageController (same object or another).
// - Text labels (UILabel): money_label, vehicle_name, purchase_price, purchase_container_message,
//   new_challenge_label, class_points, state_points ... grand_national_points, rank_players,
//   rank_value, rank_pos, device_id_label, cloud_signinout_label. A label that ShowMessage uses
//   is shown by activating its object and hidden by deactivating it, so lay it out hidden.
// - Objects shown or hidden (GameObject): PurchasedContainer, NotPurchasedContainer, the
//   <vehicle id>_purchase_label markers (purchase_labels, one per catalogue vehicle), the twelve
//   <row>_button buy buttons, the row name labels (engine_rods_label ... fass_label, FISwitcher,
//   FILabel), arena_loading_screen, quit_button, more_apple_button, more_google_button,
//   more_amazon_button, CloudBackupPanel, cloud_status_label, cloud_restore_button,
//   cloud_backup_button.
// - Block rows: the twelve <row>_blocks arrays, five widgets each (any UIWidget, usually a
//   UIPanel); a block is drawn filled with alpha 1 and empty with alpha 0.
// - vehicle_unavailable_label (UILabel, laid out hidden on the selected-vehicle screen): shown
//   for the listed vehicle that cannot be bought or pulled.
// - Slides: mmsa, vsmha, mmha, vsb (TweenPosition), played in the other direction when the
//   garage comes back from a pull. Fade: selected_vehicle_container (TweenAlpha on the
//   selected-vehicle screen), likewise.
// - Toggles (UIToggle): TrucksToggle, TractorsToggle and the catalogue's class tabs
//   (class_toggles); a return from a pull clicks them, so give each toggle a unique object name.
// - Options: music_slider, sound_slider (UISlider 0..1), quality_low / quality_medium /
//   quality_high (UIToggle, one radio group).
// Bind buttons with Operation("SelectVehicleDodgeRam") and the like: every operation below, and
// one per catalogue class and vehicle, is reachable by its name there.

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

class GameObject;
class GarageController;
class TweenAlpha;
class TweenPosition;
class UILabel;
class UISlider;
class UIToggle;
class UIWidget;
struct VehicleStats;

// What the selected-vehicle screen says for a vehicle that is listed but cannot be bought or
// pulled (it has no model and no save-game record).
inline constexpr std::string_view kVehicleUnavailableText = "Not available yet";

// One upgrade's price for a row at `level`, in the single-precision steps the garage has
// always used: class price x 0.5 x 0.25 / 3 / 15 x (level + 1), truncated.
int32_t UpgradePrice(int32_t class_price, int32_t level);

// The garage scene's user interface: class and vehicle choice, purchase and upgrades, the level
// screen, rank table, options, cloud panel and store links.
class GarageMenuController : public Component {
 public:
  Ref<GarageController> gc;

  // ---- Screens and navigation ----
  float message_timer = 0;  // s; negative while a timed message shows
  Ref<UILabel> active_message;
  Ref<UILabel> money_label;
  Ref<UILabel> vehicle_name;
  Ref<UILabel> purchase_price;
  // Shown, with kVehicleUnavailableText, while the selected vehicle can be neither bought nor
  // pulled; hidden for every other vehicle.
  Ref<UILabel> vehicle_unavailable_label;
  Ref<GameObject> PurchasedContainer;
  Ref<GameObject> NotPurchasedContainer;
  bool try_setup = true;
  Ref<TweenAlpha> selected_vehicle_container;
  Ref<TweenPosition> mmsa;
  Ref<TweenPosition> vsmha;
  Ref<TweenPosition> mmha;
  Ref<TweenPosition> vsb;
  Ref<UIToggle> TrucksToggle;
  Ref<UIToggle> TractorsToggle;
  // The class tabs by class name (the catalogue's classes with a tab).
  std::map<std::string, Ref<UIToggle>, std::less<>> class_toggles;

  // ---- Purchase and upgrade panel ----
  Ref<UILabel> purchase_container_message;
  // The <vehicle id>_purchase_label markers by vehicle id, shown while the vehicle is not
  // owned; one per catalogue vehicle.
  std::map<std::string, Ref<GameObject>, std::less<>> purchase_labels;

  using BlockRow = std::array<Ref<UIWidget>, 5>;
  BlockRow engine_blocks_1, engine_blocks_2, engine_blocks_3;
  BlockRow fi_blocks_1, fi_blocks_2, fi_blocks_3;
  BlockRow fs_blocks_1, fs_blocks_2, fs_blocks_3;
  BlockRow other_blocks_1, other_blocks_2, other_blocks_3;
  Ref<GameObject> engine_button_1, engine_button_2, engine_button_3;
  Ref<GameObject> fi_button_1, fi_button_2, fi_button_3;
  Ref<GameObject> fs_button_1, fs_button_2, fs_button_3;
  Ref<GameObject> other_button_1, other_button_2, other_button_3;

  // Row names: piston and turbine engines, turbo and supercharger, fuels.
  Ref<GameObject> engine_rods_label, engine_cam_label, engine_heads_label;
  Ref<GameObject> engine_compressor_label, engine_gasturbine_label, engine_powerturbine_label;
  Ref<GameObject> turbo_blades_label, turbo_intercooler_label;
  Ref<GameObject> sc_manifold_label, sc_compressor_label;
  Ref<GameObject> FISwitcher;  // the induction rows, for a vehicle with forced induction
  Ref<GameObject> FILabel;     // shown instead for a vehicle without
  Ref<GameObject> nozzles_label, sparkplugs_label, ignition_controller_label, injectors_label,
      fass_label;

  // Filled once when the scene starts.
  std::vector<std::string> turbine_vehicles;
  std::vector<std::string> turbo_vehicles;
  std::vector<std::string> sc_vehicles;
  std::vector<std::string> diesel_vehicles;
  std::vector<std::string> alcohol_vehicles;

  // ---- Competition levels ----
  Ref<UILabel> class_points;
  Ref<UILabel> state_points;
  Ref<UILabel> regional_points;
  Ref<UILabel> national_points;
  Ref<UILabel> grand_national_points;
  Ref<GameObject> arena_loading_screen;

  // ---- Rank table, ID, options, store buttons, cloud panel ----
  Ref<UILabel> rank_players;
  Ref<UILabel> rank_value;
  Ref<UILabel> rank_pos;
  std::string device_id;
  Ref<UILabel> device_id_label;
  Ref<UISlider> music_slider;
  Ref<UISlider> sound_slider;
  Ref<UIToggle> quality_low;
  Ref<UIToggle> quality_medium;
  Ref<UIToggle> quality_high;
  Ref<GameObject> quit_button;
  Ref<GameObject> more_apple_button;
  Ref<GameObject> more_google_button;
  Ref<GameObject> more_amazon_button;
  Ref<GameObject> CloudBackupPanel;
  Ref<GameObject> cloud_status_label;
  Ref<GameObject> cloud_restore_button;
  Ref<GameObject> cloud_backup_button;
  Ref<UILabel> cloud_signinout_label;
  Ref<UILabel> new_challenge_label;  // also the challenge and cloud messages

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Once the save game is loaded: the vehicle lists, the options and the store buttons. The
  // garage calls it right after loading; the menu's own start calls it when the garage has
  // already loaded. Runs once.
  void SetUpScreens();

  // The operation of this name ("SelectClassGardenTractor", "SelectVehicleMM_v8",
  // "ApplyOptions" ...) bound to this component, or an empty function for a name that is none.
  // The class and vehicle operations come from the vehicle catalogue.
  std::function<void()> Operation(std::string_view name);
  // Every name Operation knows.
  static std::vector<std::string> OperationNames();

  // ---- Screens and navigation ----
  void ToggleVehicleType();
  // The one class selection; the tabs call it by each catalogue class's operation name
  // ("SelectClassWorkStockTruck").
  void SelectClass(std::string_view class_name);
  // The one vehicle selection; the buttons call it as SelectVehicle<vehicle id>.
  void SelectVehicle(std::string_view vehicle_id);
  void ChooseSelectedVehicleContainer();
  void ShowMessage(UILabel* label, std::string_view text, float seconds);

  // ---- Purchase and upgrade panel ----
  void UpdatePurchaseLabels();
  void PurchaseVehicle();
  void SellVehicle();
  // The one upgrade buy; the twelve named operations below are its buttons.
  void BuyUpgrade(int32_t VehicleStats::*level);
  void engine_level_1_button();
  void engine_level_2_button();
  void engine_level_3_button();
  void fi_level_1_button();
  void fi_level_2_button();
  void fi_level_3_button();
  void fuel_system_level_1_button();
  void fuel_system_level_2_button();
  void fuel_system_level_3_button();
  void other_level_1_button();
  void other_level_2_button();
  void other_level_3_button();
  void SetGarageUpgradeLevels();
  void CalculateGarageLabels();

  // ---- Competition levels ----
  int32_t GetClassPoints() const;
  void CompetitionLevelCompute();
  void SelectCounty() { SelectLevel("County"); }
  void SelectState() { SelectLevel("State"); }
  void SelectRegional() { SelectLevel("Regional"); }
  void SelectNational() { SelectLevel("National"); }
  void SelectGrandNational() { SelectLevel("Grand National"); }

  // ---- Rank table, options, store links, cloud panel ----
  void UpdateRankTable();
  void ApplyOptions();
  void CloudBackupPanelButton();
  void CloudBackupSignInOutButton();
  void CloudBackup_Backup();
  void CloudBackup_Restore();
  void WebsiteButton();
  void GooglePlayButton();
  void AmazonButton();
  void AppleButton();
  void OrvantaButton();
  void QuistralButton();

 private:
  void BuildVehicleLists();
  void SetUpOptions();
  void SetUpStoreButtons();
  void ReturnAfterPull();
  void RefreshDeviceId();
  void RefreshCloudPanel();
  void AdvanceMessage();
  void SelectLevel(std::string_view level);
  void HookGarage();

  bool screens_set_up_ = false;
};

}  // namespace fp
