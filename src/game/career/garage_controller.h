#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {

class AudioSource;
class GameObject;
class GarageMenuController;
class SceneController;
class Settings;
struct Template;

// The save-game record of one vehicle: ownership and the twelve upgrade levels.
struct VehicleStats {
  std::string name;  // vehicle id
  bool is_owned = false;
  int32_t engine_level_1 = 0;
  int32_t engine_level_2 = 0;
  int32_t engine_level_3 = 0;
  int32_t fi_level_1 = 0;
  int32_t fi_level_2 = 0;
  int32_t fi_level_3 = 0;
  int32_t fuel_system_level_1 = 0;
  int32_t fuel_system_level_2 = 0;
  int32_t fuel_system_level_3 = 0;
  int32_t other_level_1 = 0;
  int32_t other_level_2 = 0;
  int32_t other_level_3 = 0;

  // The sum of the twelve levels: the upgrade count a pull is given.
  int32_t LevelSum() const;
};

// One upgrade row of a record and the suffix of its stored key (vehicle id + suffix).
struct UpgradeLevelField {
  std::string_view key_suffix;
  int32_t VehicleStats::*level;
};

// The twelve rows in the order the save game writes them. This order and these suffixes are
// the stored format every installation shares.
inline constexpr std::array<UpgradeLevelField, 12> kUpgradeLevelFields = {{
    {":engine_level_1", &VehicleStats::engine_level_1},
    {":engine_level_2", &VehicleStats::engine_level_2},
    {":engine_level_3", &VehicleStats::engine_level_3},
    {":fi_level_1", &VehicleStats::fi_level_1},
    {":fi_level_2", &VehicleStats::fi_level_2},
    {":fi_level_3", &VehicleStats::fi_level_3},
    {":fuel_system_level_1", &VehicleStats::fuel_system_level_1},
    {":fuel_system_level_2", &VehicleStats::fuel_system_level_2},
    {":fuel_system_level_3", &VehicleStats::fuel_system_level_3},
    {":other_level_1", &VehicleStats::other_level_1},
    {":other_level_2", &VehicleStats::other_level_2},
    {":other_level_3", &VehicleStats::other_level_3},
}};

// Highest level of an upgrade row. A stored level outside 0 to this is corrupt.
inline constexpr int32_t kMaxUpgradeLevel = 5;

// What the garage's start-up makes of the screen: tall screens are drawn at 1080 rows with high
// quality, screens of 720 rows or fewer at low quality, the rest keep the quality they have.
struct GarageDisplaySetup {
  std::optional<int32_t> quality_level;  // none: keep the current level
  bool reduce_resolution = false;
  int32_t width = 0;   // pixels, when reduce_resolution
  int32_t height = 0;  // pixels, when reduce_resolution; 1079 where the float product falls short
};
GarageDisplaySetup DisplaySetupFor(int32_t screen_width, int32_t screen_height);

// The economy's own refusal for a vehicle that has no save-game record (one on show only): it
// is offered in the menu but can be neither owned nor pulled.
inline constexpr std::string_view kVehicleNotAvailableMessage = "Vehicle Not Available";

// The garage logic: the save game in memory while the garage scene is loaded, its load and
// save (save_game.cpp), and the economy the garage menu's buttons call (economy.cpp).
class GarageController : public Component {
 public:
  Ref<SceneController> sc;

  // The store the build is made for (scene data); one of them is expected to be set.
  bool is_google = false;
  bool is_amazon = false;
  bool is_apple = false;
  // The hunting sibling game's store page; empty when the build has none.
  std::string quistral_url;
  // The SceneController object's template; when empty the registered "SceneController" is used.
  const Template* scene_controller = nullptr;
  Ref<GarageMenuController> gmc;
  // Money of a player without a save game. The garage scene sets $55,000: one of the cheapest
  // vehicles (a Garden tractor at $40,000, a Work Stock truck or Super Farm tractor at $50,000)
  // with a little over for upgrades, since a purchase needs more money than the price.
  int32_t starting_money = 45000;  // $

  // The store's expansion file: the folder the downloader keeps it in, the main file found
  // there (none until found), and whether the last download failed.
  std::string expPath;
  std::optional<std::string> mainPath;
  bool obb_download_failed = false;

  // The cloud-save service's start-up settings, handed to it by the first garage of the run.
  bool cloud_save_enabled = true;
  bool cloud_auto_sign_in = false;
  bool cloud_auto_load = true;

  // Set once LoadGame has run in this scene's start-up.
  bool save_game_loaded = false;

  // The resolution the garage asked the screen for at start; 0 while it kept the screen's own.
  int32_t resolution_width = 0;   // pixels
  int32_t resolution_height = 0;  // pixels

  int32_t player_money = 0;  // $
  int32_t work_stock_truck_points = 0;
  int32_t super_stock_truck_points = 0;
  int32_t twd_points = 0;
  int32_t super_modified_fwd_truck_points = 0;
  int32_t super_semi_points = 0;
  int32_t super_farm_points = 0;
  int32_t pro_stock_points = 0;
  int32_t super_stock_points = 0;
  int32_t limited_modified_points = 0;
  int32_t mini_modified_points = 0;
  int32_t unlimited_modified_points = 0;
  int32_t garden_points = 0;
  int32_t quality_level = 1;  // 0 low, 1 medium, 2 high
  // The garage's music player; its volume is the stored music volume. The master volume is the
  // audio device's.
  Ref<AudioSource> garage_music;
  std::vector<VehicleStats> vehicle_stats;  // one per vehicle_resources entry, in its order

  std::string chosen_class;  // empty until the menu picks one; filled from the catalogue
  std::string chosen_vehicle;
  std::string chosen_competition_level;
  Ref<GameObject> vehicle_on_display;

  // Set by the garage menu: its timed message and its rank table refresh. Nothing happens
  // while they are empty.
  std::function<void(std::string_view text, float seconds)> show_message;
  std::function<void()> update_rank_table;
  std::string last_message;  // the text last handed to ShowMessage, shown or not

  // Display settings, the SceneController, the records, the save game, the music and, from the
  // second app run on, the ranking submission and challenge update, in that order.
  void Start() override;
  // Ends the app.
  void Quit();
  // Asks the store's downloader for the expansion file, then looks for it.
  void RetryDownload();
  // mainPath := the main expansion file under expPath; found clears obb_download_failed.
  void CheckOBBDownloadUpdate();
  // The build's store flags, the sibling game's link and the expansion folder from the build
  // settings ("store", "links.quistral", "expansion_path"). For the scene builder.
  void ApplyBuildSettings(const Settings& settings);

  // The garage menu's timed message, through show_message.
  void ShowMessage(std::string_view text, float seconds);
  // The garage menu's rank table refresh, through update_rank_table.
  void UpdateRankTable();

  // Save game (save_game.cpp).
  void LoadGame();
  // Copies the store aside, logs and tells the player when a key that decides the career
  // (money, class points, ownership) is stored but unreadable; true when one is.
  bool KeepUnreadableCareerAside();
  void SaveGame();
  // Every value SaveGame writes, in the order it writes them.
  struct SaveEntry {
    std::string key;
    bool is_float = false;
    int32_t int_value = 0;
    float float_value = 0;
  };
  std::vector<SaveEntry> SaveGameEntries() const;
  // Hands quality_level to the engine's graphics quality, without the costly changes.
  void ApplyQualitySettings();
  // The volume of garage_music, 0 to 1. Without a music player the garage keeps the value
  // itself, so a save never loses the stored volume.
  float MusicVolume() const;
  void SetMusicVolume(float volume);

  // The counter of a class by its exact name, or nullptr for a text that names no class.
  int32_t* ClassPoints(std::string_view class_name);
  const int32_t* ClassPoints(std::string_view class_name) const;

  // Economy (economy.cpp).
  int32_t GetVehiclePrice(std::string_view class_name) const;
  // The class a vehicle competes in, by its id; empty for an id that names no vehicle. Prices,
  // refunds, upgrades and the pull take the class from the vehicle itself, never from the
  // class tab showing, which the player may have changed since picking the vehicle.
  std::string VehicleClass(std::string_view vehicle_name) const;
  // 0 when bought, 1 when refused: not more money than the price, or no record.
  int32_t PurchaseVehicle(std::string_view vehicle_name);
  // Credits the class price and clears ownership, keeping the upgrades. False, with nothing
  // changed, for a vehicle that has no record or is not owned.
  bool SellVehicle(std::string_view vehicle_name);
  // True when `price` was paid; `vs` is not touched (the caller raises the level and saves).
  bool PurchaseUpgrade(VehicleStats* vs, int32_t price);
  bool VehicleOwned(std::string_view vehicle_name) const;
  VehicleStats* GetVehicleStats(std::string_view vehicle_name);
  const VehicleStats* GetVehicleStats(std::string_view vehicle_name) const;
  // The cloud restore's ownership setter: no money, no save (the restore saves at its end).
  void CloudBackupVehiclePurchase(bool cloud_is_owned, std::string_view vehicle_name);
  // Hands the choice to SceneController and starts the switch to the track scene. False, with
  // nothing handed over, when the chosen vehicle has no record or there is no SceneController.
  bool StartPull();
  void SwitchDisplayVehicle(std::string_view vehicle_name);

  // Challenges (challenge_client.cpp): fetch the open challenges, open the challenge page.
  Routine UpdateChallenges();
  void ViewChallenges();

 private:
  void FillTheClass(std::string_view vehicle_name);
  void MakeExhibit(GameObject& model);

  float music_volume_ = 1;  // used while there is no garage_music
};

}  // namespace fp
