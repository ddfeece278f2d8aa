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
// - Objects shown or hidden (GameObject): PurchasedContainer, NotPurchasedContainer, the 39
//   <vehicle id>_purchase_label markers, the twelve <row>_button buy buttons, the row name
//   labels (engine_rods_label ... fass_label, FISwitcher, FILabel), arena_loading_screen,
//   quit_button, more_apple_button, more_google_button, more_amazon_button, CloudBackupPanel,
//   cloud_status_label, cloud_restore_button, cloud_backup_button.
// - Block rows: the twelve <row>_blocks arrays, five widgets each (any UIWidget, usually a
//   UIPanel); a block is drawn filled with alpha 1 and empty with alpha 0.
// - vehicle_unavailable_label (UILabel, laid out hidden on the selected-vehicle screen): shown
//   for the listed vehicle that cannot be bought or pulled.
// - Slides: mmsa, vsmha, mmha, vsb (TweenPosition), played in the other direction when the
//   garage comes back from a pull. Fade: selected_vehicle_container (TweenAlpha on the
//   selected-vehicle screen), likewise.
// - Toggles (UIToggle): TrucksToggle, TractorsToggle and the eleven class tabs; a return from a
//   pull clicks them by their object names, so give each toggle a unique object name.
// - Options: music_slider, sound_slider (UISlider 0..1), quality_low / quality_medium /
//   quality_high (UIToggle, one radio group).
// Bind buttons with Operation("SelectVehicleDodgeRam") and the like: every operation below is
// reachable by its name there.

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <array>
#include <cstdint>
#include <functional>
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

// One vehicle of the menu: its id, the name the selected-vehicle screen shows, and the class
// whose price it is sold at.
struct MenuVehicle {
  std::string_view id;
  std::string_view display_name;
  std::string_view class_name;
};

inline constexpr std::array<MenuVehicle, 39> kMenuVehicles = {{
    {"DodgeRam", "White Horse", "Work Stock Truck"},
    {"Duramax_Dually", "Red Stallion", "Work Stock Truck"},
    {"FordF350", "Blue Ox", "Work Stock Truck"},
    {"DodgeRam_SS", "Hot Ram", "Super Stock Truck"},
    {"Duramax_Dually_SS", "Black Heat", "Super Stock Truck"},
    {"FordF350_SS", "Purple Lightning", "Super Stock Truck"},
    {"MidnightGambler", "Midnight Gambler", "TWD Truck"},
    {"HogWild", "Hog Wild", "TWD Truck"},
    {"twd_tbucket", "Mr T Bucket", "TWD Truck"},
    {"twd_tbucket_pw", "Pretty Wicked", "TWD Truck"},
    {"Chevy1979FWD", "Money Winner", "Super Modified FWD Truck"},
    {"Dodge1974FWD", "Super Charged", "Super Modified FWD Truck"},
    {"Ford1972FWD", "Silver Rocket", "Super Modified FWD Truck"},
    {"Peterbilt379", "Powerplant", "Super Semi"},
    {"KenworthK100", "Midwest Monster", "Super Semi"},
    {"MackSemi", "Blue Giant", "Super Semi"},
    {"IH1066", "The Harvester", "Super Farm"},
    {"JD3650", "Big Buck", "Super Farm"},
    {"Ford8000", "Papa Smurf", "Super Farm"},
    {"PS_Xtreme", "Xtreme", "Pro Stock"},
    {"PS_Remedy", "Remedy", "Pro Stock"},
    {"PS_Rocky", "Rocky", "Pro Stock"},
    {"JD7280", "Smoker", "Super Stock"},
    {"Case275", "Deer Chaser", "Super Stock"},
    {"NH120", "Blue Streak", "Super Stock"},
    {"LM_allison", "Air Strike", "Limited Modified"},
    {"LM_v8", "Burning Flame", "Limited Modified"},
    {"LM_turbine", "Wild Lizard", "Limited Modified"},
    {"LM_r3350", "Super Fortress", "Limited Modified"},
    {"UM_allison", "Blue Lightning", "Unlimited Modified"},
    {"UM_v8", "Red Hot Fire", "Unlimited Modified"},
    {"UM_turbine", "Green Dragon", "Unlimited Modified"},
    {"UM_radial", "Cyclone", "Unlimited Modified"},
    {"MM_allison", "Wild Lightning", "Mini Modified"},
    {"MM_v8", "Burning Embers", "Mini Modified"},
    {"MM_turbine", "Green Wyvern", "Mini Modified"},
    {"garden_blue", "Baby Blue", "Garden"},
    {"garden_red", "Mini Harvester", "Garden"},
    {"garden_green", "Mini Smoker", "Garden"},
}};

// The menu entry of a vehicle id, or nullptr.
const MenuVehicle* FindMenuVehicle(std::string_view vehicle_id);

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
  Ref<UIToggle> WorkStockToggle;
  Ref<UIToggle> SuperStockTruckToggle;
  Ref<UIToggle> TWDToggle;
  Ref<UIToggle> SuperFWDToggle;
  Ref<UIToggle> SuperSemiToggle;
  Ref<UIToggle> SuperFarmToggle;
  Ref<UIToggle> ProStockToggle;
  Ref<UIToggle> SuperStockToggle;
  Ref<UIToggle> UnlimitedToggle;
  Ref<UIToggle> MiniToggle;
  Ref<UIToggle> GardenToggle;

  // ---- Purchase and upgrade panel ----
  Ref<UILabel> purchase_container_message;
  // Shown while the vehicle is not owned; one per vehicle of kMenuVehicles.
  Ref<GameObject> DodgeRam_purchase_label;
  Ref<GameObject> Duramax_Dually_purchase_label;
  Ref<GameObject> FordF350_purchase_label;
  Ref<GameObject> DodgeRam_SS_purchase_label;
  Ref<GameObject> Duramax_Dually_SS_purchase_label;
  Ref<GameObject> FordF350_SS_purchase_label;
  Ref<GameObject> MidnightGambler_purchase_label;
  Ref<GameObject> HogWild_purchase_label;
  Ref<GameObject> twd_tbucket_purchase_label;
  Ref<GameObject> twd_tbucket_pw_purchase_label;
  Ref<GameObject> Chevy1979FWD_purchase_label;
  Ref<GameObject> Dodge1974FWD_purchase_label;
  Ref<GameObject> Ford1972FWD_purchase_label;
  Ref<GameObject> Peterbilt379_purchase_label;
  Ref<GameObject> KenworthK100_purchase_label;
  Ref<GameObject> MackSemi_purchase_label;
  Ref<GameObject> IH1066_purchase_label;
  Ref<GameObject> JD3650_purchase_label;
  Ref<GameObject> Ford8000_purchase_label;
  Ref<GameObject> PS_Xtreme_purchase_label;
  Ref<GameObject> PS_Remedy_purchase_label;
  Ref<GameObject> PS_Rocky_purchase_label;
  Ref<GameObject> JD7280_purchase_label;
  Ref<GameObject> Case275_purchase_label;
  Ref<GameObject> NH120_purchase_label;
  Ref<GameObject> LM_allison_purchase_label;
  Ref<GameObject> LM_v8_purchase_label;
  Ref<GameObject> LM_turbine_purchase_label;
  Ref<GameObject> LM_r3350_purchase_label;
  Ref<GameObject> UM_allison_purchase_label;
  Ref<GameObject> UM_v8_purchase_label;
  Ref<GameObject> UM_turbine_purchase_label;
  Ref<GameObject> UM_radial_purchase_label;
  Ref<GameObject> MM_allison_purchase_label;
  Ref<GameObject> MM_v8_purchase_label;
  Ref<GameObject> MM_turbine_purchase_label;
  Ref<GameObject> garden_blue_purchase_label;
  Ref<GameObject> garden_red_purchase_label;
  Ref<GameObject> garden_green_purchase_label;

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

  // The operation of this name ("SelectClassGarden", "SelectVehicleMM_v8", "ApplyOptions" ...)
  // bound to this component, or an empty function for a name that is none.
  std::function<void()> Operation(std::string_view name);
  // Every name Operation knows.
  static std::vector<std::string_view> OperationNames();

  // ---- Screens and navigation ----
  void ToggleVehicleType();
  void SelectClass(std::string_view class_name);
  void SelectClassWorkStockTruck() { SelectClass("Work Stock Truck"); }
  void SelectClassSuperStockTruck() { SelectClass("Super Stock Truck"); }
  void SelectClassTWD() { SelectClass("TWD Truck"); }
  void SelectClassSuperModifiedFWDTruck() { SelectClass("Super Modified FWD Truck"); }
  void SelectClassSuperSemi() { SelectClass("Super Semi"); }
  void SelectClassSuperFarm() { SelectClass("Super Farm"); }
  void SelectClassProStock() { SelectClass("Pro Stock"); }
  void SelectClassSuperStock() { SelectClass("Super Stock"); }
  void SelectClassLimitedModified() { SelectClass("Limited Modified"); }
  void SelectClassUnlimitedModified() { SelectClass("Unlimited Modified"); }
  void SelectClassMiniModified() { SelectClass("Mini Modified"); }
  void SelectClassGardenTractor() { SelectClass("Garden"); }
  // The one vehicle selection; SelectVehicle<id>() are its names for the buttons.
  void SelectVehicle(std::string_view vehicle_id);
  void SelectVehicleDodgeRam() { SelectVehicle("DodgeRam"); }
  void SelectVehicleDuramax_Dually() { SelectVehicle("Duramax_Dually"); }
  void SelectVehicleFordF350() { SelectVehicle("FordF350"); }
  void SelectVehicleDodgeRam_SS() { SelectVehicle("DodgeRam_SS"); }
  void SelectVehicleDuramax_Dually_SS() { SelectVehicle("Duramax_Dually_SS"); }
  void SelectVehicleFordF350_SS() { SelectVehicle("FordF350_SS"); }
  void SelectVehicleMidnightGambler() { SelectVehicle("MidnightGambler"); }
  void SelectVehicleHogWild() { SelectVehicle("HogWild"); }
  void SelectVehicletwd_tbucket() { SelectVehicle("twd_tbucket"); }
  void SelectVehicletwd_tbucket_pw() { SelectVehicle("twd_tbucket_pw"); }
  void SelectVehicleChevy1979FWD() { SelectVehicle("Chevy1979FWD"); }
  void SelectVehicleDodge1974FWD() { SelectVehicle("Dodge1974FWD"); }
  void SelectVehicleFord1972FWD() { SelectVehicle("Ford1972FWD"); }
  void SelectVehiclePeterbilt379() { SelectVehicle("Peterbilt379"); }
  void SelectVehicleKenworthK100() { SelectVehicle("KenworthK100"); }
  void SelectVehicleMackSemi() { SelectVehicle("MackSemi"); }
  void SelectVehicleIH1066() { SelectVehicle("IH1066"); }
  void SelectVehicleJD3650() { SelectVehicle("JD3650"); }
  void SelectVehicleFord8000() { SelectVehicle("Ford8000"); }
  void SelectVehiclePS_Xtreme() { SelectVehicle("PS_Xtreme"); }
  void SelectVehiclePS_Remedy() { SelectVehicle("PS_Remedy"); }
  void SelectVehiclePS_Rocky() { SelectVehicle("PS_Rocky"); }
  void SelectVehicleJD7280() { SelectVehicle("JD7280"); }
  void SelectVehicleCase275() { SelectVehicle("Case275"); }
  void SelectVehicleNH120() { SelectVehicle("NH120"); }
  void SelectVehicleLM_allison() { SelectVehicle("LM_allison"); }
  void SelectVehicleLM_v8() { SelectVehicle("LM_v8"); }
  void SelectVehicleLM_turbine() { SelectVehicle("LM_turbine"); }
  void SelectVehicleLM_r3350() { SelectVehicle("LM_r3350"); }
  void SelectVehicleUM_allison() { SelectVehicle("UM_allison"); }
  void SelectVehicleUM_v8() { SelectVehicle("UM_v8"); }
  void SelectVehicleUM_turbine() { SelectVehicle("UM_turbine"); }
  void SelectVehicleUM_radial() { SelectVehicle("UM_radial"); }
  void SelectVehicleMM_allison() { SelectVehicle("MM_allison"); }
  void SelectVehicleMM_v8() { SelectVehicle("MM_v8"); }
  void SelectVehicleMM_turbine() { SelectVehicle("MM_turbine"); }
  void SelectVehiclegarden_blue() { SelectVehicle("garden_blue"); }
  void SelectVehiclegarden_red() { SelectVehicle("garden_red"); }
  void SelectVehiclegarden_green() { SelectVehicle("garden_green"); }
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
  Ref<GameObject>* PurchaseMarker(std::string_view vehicle_id);
  void HookGarage();

  bool screens_set_up_ = false;
};

}  // namespace fp
