#include "game/career/garage_controller.h"

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/platform/cloud_save.h"
#include "engine/platform/expansion_files.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/quality.h"
#include "game/career/garage_menu_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/classes.h"
#include "game/common/controls.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace fp {
namespace {

// The class counters in the order of kVehicleClasses, which is the save game's order.
constexpr std::array<int32_t GarageController::*, 12> kClassPointsFields = {
    &GarageController::work_stock_truck_points,
    &GarageController::super_stock_truck_points,
    &GarageController::twd_points,
    &GarageController::super_modified_fwd_truck_points,
    &GarageController::super_semi_points,
    &GarageController::super_farm_points,
    &GarageController::pro_stock_points,
    &GarageController::super_stock_points,
    &GarageController::limited_modified_points,
    &GarageController::mini_modified_points,
    &GarageController::unlimited_modified_points,
    &GarageController::garden_points,
};
static_assert(kClassPointsFields.size() == kVehicleClasses.size());

constexpr int32_t kTallestFullResolution = 1081;  // rows; taller screens draw at 1080
constexpr int32_t kLowQualityHeight = 720;        // rows and fewer run at low quality

// The first garage of the run starts the desktop cloud service, unless the app or a test has
// already installed one.
void StartCloudService(const GarageController& garage) {
  if (!garage.cloud_save_enabled || !CloudSave::Current().IsNull()) return;
  FolderCloudSave::Options options;
  options.folder = FolderCloudSave::FolderFromSettings(Settings::Current());
  options.auto_sign_in = garage.cloud_auto_sign_in;
  options.auto_load = garage.cloud_auto_load;
  CloudSave::SetCurrent(std::make_unique<FolderCloudSave>(std::move(options)));
}

}  // namespace

// f = 1080 / h and both products are single precision, truncated: the picture keeps the
// screen's shape, and a height such as 2131 lands on 1079 rows.
GarageDisplaySetup DisplaySetupFor(int32_t screen_width, int32_t screen_height) {
  GarageDisplaySetup setup;
  if (screen_height > kTallestFullResolution) {
    setup.quality_level = 2;
    const float f = 1080.0f / static_cast<float>(screen_height);
    setup.reduce_resolution = true;
    setup.width = static_cast<int32_t>(static_cast<float>(screen_width) * f);
    setup.height = static_cast<int32_t>(static_cast<float>(screen_height) * f);
  } else if (screen_height <= kLowQualityHeight) {
    setup.quality_level = 0;
  }
  return setup;
}

void GarageController::Start() {
  // 1. Frame rate and an awake screen.
  Application::targetFrameRate = 30;
  Screen::sleepTimeout = -1;
  LoadControls();  // the player's keys, for the menus' Escape as for the pull

  // 2. Quality and resolution from the screen. The reduced resolution is the screen's: every
  // camera of every scene draws at it and is scaled up to the window, the GUI stays sharp. The
  // window mode stays the player's (F11): the garage starts again after every pull, and forcing
  // full screen each time would undo the player's choice of a window on a desktop.
  const GarageDisplaySetup display = DisplaySetupFor(Screen::width, Screen::height);
  if (display.quality_level) quality_level = *display.quality_level;
  if (display.reduce_resolution) {
    resolution_width = display.width;
    resolution_height = display.height;
    Screen::SetResolution(display.width, display.height, Screen::fullScreen);
  }

  // 3, 4. The app-wide SceneController: made by the first garage of the run, found after.
  StartCloudService(*this);
  GameObject* kept = GameObject::FindWithTag("SceneController");
  if (!kept) {
    const Template* original =
        scene_controller ? scene_controller : Resources::Load("SceneController");
    kept = original ? Instantiate(original) : nullptr;
    if (kept) kept->SetName("SceneController");
  }
  sc = kept ? kept->GetComponent<SceneController>() : nullptr;
  if (!sc) Log::Error("garage: no SceneController could be found or made");

  // 5, 6. The records, in catalogue order, then the save game over them. A new player starts
  // with the garage's starting money; a saved game replaces it.
  vehicle_stats.clear();
  if (sc) {
    sc->gc = this;
    for (const auto& [vehicle_id, folder] : sc->vehicle_resources) {
      VehicleStats vs;
      vs.name = vehicle_id;
      vehicle_stats.push_back(std::move(vs));
    }
  }
  if (!Prefs::HasKey("player_money")) player_money = starting_money;
  LoadGame();
  save_game_loaded = true;
  if (GarageMenuController* menu = gmc.get()) menu->SetUpScreens();

  // 7. The music, at the volume just loaded.
  if (AudioSource* music = garage_music.get()) music->Play();

  // 8. From the second run on: the device has an identity, so the online updates run.
  if (sc && Prefs::HasKey("device_id")) {
    StartRoutine(sc->SubmitRanking());
    StartRoutine(UpdateChallenges());
  }
}

void GarageController::ApplyBuildSettings(const Settings& settings) {
  const std::string store = settings.Text("store");
  is_google = store == "google";
  is_amazon = store == "amazon";
  is_apple = store == "apple";
  quistral_url = settings.Text("links.quistral");
  expPath = settings.Text("expansion_path");
}

void GarageController::Quit() {
  Log::Info("Quit");
  Application::Quit();
}

void GarageController::RetryDownload() {
  ExpansionFiles::Current().RequestDownload(expPath);
  CheckOBBDownloadUpdate();
}

void GarageController::CheckOBBDownloadUpdate() {
  mainPath = ExpansionFiles::Current().MainExpansionFile(expPath);
  if (mainPath) obb_download_failed = false;
}

int32_t VehicleStats::LevelSum() const {
  int32_t sum = 0;
  for (const UpgradeLevelField& field : kUpgradeLevelFields) sum += this->*field.level;
  return sum;
}

const int32_t* GarageController::ClassPoints(std::string_view class_name) const {
  const int index = ClassIndex(class_name);
  if (index < 0) return nullptr;
  return &(this->*kClassPointsFields[static_cast<size_t>(index)]);
}

int32_t* GarageController::ClassPoints(std::string_view class_name) {
  return const_cast<int32_t*>(std::as_const(*this).ClassPoints(class_name));
}

void GarageController::ShowMessage(std::string_view text, float seconds) {
  last_message = std::string(text);
  if (show_message) show_message(text, seconds);
}

void GarageController::UpdateRankTable() {
  if (update_rank_table) update_rank_table();
}

void GarageController::ApplyQualitySettings() {
  QualitySettings::SetQualityLevel(quality_level);
}

float GarageController::MusicVolume() const {
  if (const AudioSource* music = garage_music.get()) return music->volume;
  return music_volume_;
}

void GarageController::SetMusicVolume(float volume) {
  music_volume_ = volume;
  if (AudioSource* music = garage_music.get()) music->volume = volume;
}

}  // namespace fp
