#include "game/career/scene_controller.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/platform/prefs.h"
#include "game/common/classes.h"

namespace fp {
namespace {

// Marks a loaded scene in which FindSceneController has already reported a missing object.
// Each load makes a new Scene, so the mark goes with the scene it was set in.
struct MissingSceneControllerReported : SceneService {};

}  // namespace

void SceneController::Awake() {
  DontDestroyOnLoad(&gameObject());
  const VehicleCatalogue& catalogue = VehicleCatalogue::Current();
  for (const CatalogueVehicle& vehicle : catalogue.vehicles)
    if (!vehicle.on_show_only()) vehicle_resources.Set(vehicle.id, vehicle.folder);
  for (const CatalogueVehicle& vehicle : catalogue.vehicles)
    vehicle_classes.Set(vehicle.id, vehicle.class_name);
}

// On the first run this comes after the garage's own start-up, so the garage still finds no
// "device_id" and leaves the ranking and challenges for the next run.
void SceneController::Start() {
  Screen::sleepTimeout = -1;
  Application::targetFrameRate = 30;

  fp::CloudSave& cloud = fp::CloudSave::Current();
  cloud_values_subscription_ = cloud.SubscribeNewValues(
      [this](const std::vector<std::string>& changed_keys) { CloudLoadDone(changed_keys); });
  cloud_sign_in_subscription_ =
      cloud.SubscribeSignInChanged([this](bool signed_in) { CloudSignedIn(signed_in); });

  // The first run stores 0, so the count is of the starts after the first.
  if (Prefs::HasKey("total_games_opened"))
    Prefs::SetInt("total_games_opened", Prefs::GetInt("total_games_opened") + 1);
  if (Prefs::HasKey("device_id")) return;

  const std::string tag_of_0 = Sum("0", true);
  const std::string tag_of_1 = Sum("1", true);
  Prefs::SetString("device_id", Random::NewGuid().substr(0, 8));
  Prefs::SetString(Sum("total_points", true), tag_of_0);
  Prefs::SetString(Sum("total_points_valid", true), tag_of_1);
  Prefs::SetInt("feet_pulled", 0);
  Prefs::SetString(Sum("feet_pulled", true), tag_of_0);
  Prefs::SetString(Sum("feet_pulled_valid", true), tag_of_1);
  Prefs::SetInt("total_pulls", 0);
  Prefs::SetString(Sum("total_pulls", true), tag_of_0);
  Prefs::SetInt("avg_pull", 0);
  Prefs::SetString(Sum("avg_pull", true), tag_of_0);
  Prefs::SetString(Sum("avg_pull_valid", true), tag_of_1);
  Prefs::SetFloat("total_sec_played", 0);
  Prefs::SetInt("total_games_opened", 0);
  Prefs::Save();
}

// Play time is banked in whole steps of 10 s and the excess dropped; it reaches storage with
// whatever saves the store next.
void SceneController::Update() {
  sec_played_timer += Time::deltaTime;
  if (sec_played_timer >= 10) {
    Prefs::SetFloat("total_sec_played", Prefs::GetFloat("total_sec_played") + 10);
    sec_played_timer = 0;
  }
}

Routine SceneController::SwitchScenePull() {
  co_await NextFrame();
  is_indoor_arena = false;
  SceneManager::LoadScene("Track2");
}

void SceneController::CloudLoadDone(const std::vector<std::string>& changed_keys) {
  (void)changed_keys;
  Log::Info("CloudLoadDone");
  cloud_loaded = true;
}

void SceneController::CloudSignedIn(bool b) {
  Log::Info(b ? "Cloud Signed In" : "Cloud Signed Out");
}

void RegisterSceneControllerTemplate() {
  Resources::Register("SceneController", [](Scene& scene) {
    GameObject* object = scene.CreateGameObject("SceneController");
    object->SetTag("SceneController");
    object->AddComponent<SceneController>();
    return object;
  });
}

SceneController* FindSceneController() {
  GameObject* object = GameObject::FindWithTag("SceneController");
  SceneController* found = object ? object->GetComponent<SceneController>() : nullptr;
  if (found) return found;
  Scene& scene = SceneManager::GetActiveScene();
  if (!scene.GetService<MissingSceneControllerReported>()) {
    scene.AddService<MissingSceneControllerReported>();
    Log::Warning(object ? "the object tagged SceneController carries no SceneController"
                        : "no object tagged SceneController in this scene");
  }
  return nullptr;
}

}  // namespace fp
