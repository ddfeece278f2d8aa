#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/prefs.h"
#include "engine/ui/widgets.h"
#include "game/career/scene_controller.h"
#include "game/common/controls.h"
#include "game/common/format.h"
#include "game/presentation/car_cameras.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/car_dynamics.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/pull_screen_controls.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace fp {
namespace {

struct LevelTraction {
  std::string_view level;
  float deduction;
  float returned_without_fi;  // given back to a vehicle with neither turbo nor supercharger
};
constexpr std::array<LevelTraction, 5> kLevelTraction = {{
    {"County", 0.11f, 0.03f},
    {"State", 0.23f, 0.06f},
    {"Regional", 0.35f, 0.09f},
    {"National", 0.46f, 0.12f},
    {"Grand National", 0.57f, 0.15f},
}};

struct LevelReward {
  std::string_view level;
  int points;        // class points for a win
  float multiplier;  // opponents' strength
};
constexpr std::array<LevelReward, 5> kLevelRewards = {{
    {"County", 5, 1.0f},
    {"State", 15, 1.1f},
    {"Regional", 30, 1.2f},
    {"National", 50, 1.3f},
    {"Grand National", 80, 1.5f},
}};

struct ClassPrize {
  std::string_view class_name;
  int prize;  // $ before the level's share
};
constexpr std::array<ClassPrize, 12> kClassPrizes = {{
    {"Work Stock Truck", 150},
    {"Super Stock Truck", 200},
    {"TWD Truck", 175},
    {"Super Modified FWD Truck", 175},
    {"Super Semi", 350},
    {"Super Farm", 150},
    {"Pro Stock", 175},
    {"Super Stock", 200},
    {"Limited Modified", 250},
    {"Unlimited Modified", 350},
    {"Garden", 135},
    {"Mini Modified", 150},
}};

constexpr float kFullGrip = 0.94f;
constexpr float kSliderShare = 0.03f;  // grip a slider adds when set on the optimum

const char* const kNoVehicleMessage =
    "This vehicle could not be brought to the track.\n"
    "Please go back to the garage.";

bool IsTopLevel(std::string_view level) {
  return level == "National" || level == "Grand National";
}

Color Tint(Color c, Color light) {
  return {c.r * light.r, c.g * light.g, c.b * light.b, c.a * light.a};
}

void ShowSlider(const Ref<UISlider>& slider, bool shown) {
  if (slider) slider->gameObject().SetActive(shown);
}

// The player's bindings and clutch options; on the desktop the pedal sliders stay where the
// mouse leaves them instead of springing back. True when the sliders are to be shown.
bool ApplyDesktopControls(Controller& c) {
  LoadControls();
  if (c.use_touch_controls) return true;
  const bool sliders = PedalSlidersShown();
  if (c.vc && c.vc->acc) {
    CarController& input = *c.vc->acc;
    input.desktop_sliders = sliders;
    input.clutch_key_mode = ClutchKeysHoldToRaise() ? CarController::ClutchKeyMode::hold_to_raise
                                                    : CarController::ClutchKeyMode::proportional;
  }
  for (const Ref<UISlider>& slider : {c.throttle_slider, c.clutch_slider})
    if (slider)
      if (auto* thumb = slider->gameObject().GetComponentInChildren<Slider>(true))
        thumb->spring_back = !sliders;
  return sliders;
}

// Test mode pulls the vehicle already in the scene; the app-wide object is made if missing.
SceneController* StartTestMode(Controller& c) {
  GameObject* object = GameObject::FindWithTag("SceneController");
  if (!object) {
    if (Resources::Exists(c.scene_controller_debug))
      object = Instantiate(Resources::Load(c.scene_controller_debug));
    else
      Log::Error("pull set-up: test mode finds no template '" + c.scene_controller_debug + "'");
  }
  SceneController* sc = object ? object->GetComponent<SceneController>() : nullptr;
  if (GameObject* tagged = GameObject::FindWithTag("Vehicle")) c.vehicle = tagged;
  if (sc && c.vehicle) {
    sc->vehicle_to_pull = c.vehicle->name();
    sc->competition_class = "Unlimited Modified";
    sc->competition_level = "County";
  }
  return sc;
}

// Draws as the level needs: the State-or-National choice at "Regional", the indoor rule at
// the two top levels. A level without a track gets the County one, so the pull can still run.
void PlaceTrack(Controller& c, SceneController& sc) {
  const std::string& level = sc.competition_level;
  float regional_draw = 0;
  bool indoors = false;
  if (level == "Regional") regional_draw = Random::Range(0.0f, 1.0f);
  if (IsTopLevel(level) && !AlwaysPullsOutdoors(c.pulling_class)) {
    indoors = PullsIndoors(Random::Range(0.0f, 1.0f), sc.pulloff_round, sc.is_indoor_arena);
    if (indoors) sc.is_indoor_arena = true;
  }
  std::string_view path = TrackForLevel(level, indoors, regional_draw);
  if (path.empty()) {
    Log::Warning("pull set-up: no track for the level '" + level +
                 "'; pulling on the County track");
    path = kCountyTrack;
  }
  if (!Resources::Exists(path)) {
    Log::Error("pull set-up: no track layout at '" + std::string(path) + "'");
    return;
  }
  GameObject* track = Instantiate(Resources::Load(path));
  if (!track) return;
  c.track_layout = track;
  std::vector<Ref<GameObject>> spawns;
  for (Transform* child : track->transform().children())
    if (child->gameObject().name() == kPitSpawnName) spawns.emplace_back(&child->gameObject());
  if (!spawns.empty()) c.pit_spawns = std::move(spawns);
}

// Empty when the vehicle stands on the start line; otherwise the reason there is none.
std::string LoadVehicle(Controller& c, const SceneController& sc) {
  const std::string& id = sc.vehicle_to_pull;
  const std::string* folder = sc.vehicle_resources.Find(id);
  if (!folder) return "pull set-up: the vehicle '" + id + "' has no resource folder";
  const std::string path = *folder + id;
  if (!Resources::Exists(path)) return "pull set-up: no vehicle resource at '" + path + "'";
  GameObject* vehicle = Instantiate(Resources::Load(path));
  if (!vehicle) return "pull set-up: the vehicle at '" + path + "' could not be built";
  vehicle->SetName(id);
  c.vehicle = vehicle;
  return {};
}

// The pre-pull screen with the reason instead of the moisture, and the way back to the
// garage instead of the pull button.
void ShowNoVehicle(Controller& c) {
  SetShown(c.pulling_interface, false);
  SetShown(c.track_conditions_menu, true);
  if (c.message_label) c.message_label->gameObject().SetActive(false);
  if (c.track_condition) c.track_condition->text = kNoVehicleMessage;
  SetShown(c.pull_button, false);
  SetShown(c.setup_garage_button, true);
}

void DrawTrackCondition(Controller& c, SceneController* sc) {
  if (sc && c.pulloff_round) {
    c.day_lm = sc->day_lm;
    c.track_is_wet = sc->track_is_wet;
  } else {
    c.day_lm = Random::Range(0, 100) % 2 == 0;
    c.track_is_wet = Random::Range(0, 100) % 2 == 0;
    if (sc) {
      sc->day_lm = c.day_lm;
      sc->track_is_wet = c.track_is_wet;
    }
  }
  c.night_lm = !c.day_lm;
  if (c.track_condition)
    c.track_condition->text =
        c.track_is_wet ? "The track has high moisture." : "The track has low moisture.";
  const float low = c.track_is_wet ? 0.5f : 0.0f;
  c.optimal_psi = Random::Range(low, low + 0.5f);
  c.optimal_weight = Random::Range(low, low + 0.5f);
}

// Indoors the arena keeps the scene's sky and light, and the exhaust goes into the hose.
// Outdoors a sky is drawn, except in a pulloff, which keeps the one before it.
void DressTrack(Controller& c, SceneController* sc) {
  if (sc && sc->is_indoor_arena) {
    if (c.vc) {
      if (!c.vc->exhausts.empty()) SetShown(c.vc->exhausts.front(), false);
      SetShown(c.vc->exhaust_tube, true);
    }
    SetShown(c.exhaust_tube, true);
  } else {
    const auto& skies = c.night_lm ? c.night_skyboxes : c.day_skyboxes;
    const auto& lights = c.night_lm ? c.night_ambient_color : c.day_ambient_color;
    int sky = sc ? sc->skybox_num : 0;
    if (!(sc && c.pulloff_round)) {
      sky = Random::Range(0, static_cast<int>(skies.size()));
      if (sc) sc->skybox_num = sky;
    }
    const size_t index = static_cast<size_t>(std::max(sky, 0));
    if (sky >= 0 && index < skies.size()) {
      c.skybox = skies[index];
      if (index < lights.size())
        c.ambient_light = lights[index];
      else
        Log::Warning("pull set-up: the sky '" + skies[index] + "' has no ambient colour");
    } else if (!skies.empty()) {
      Log::Warning("pull set-up: there is no sky " + std::to_string(sky) +
                   "; the scene keeps its own");
    }
  }
  if (Prefs::GetInt("quality_level") >= 1 && c.track_dirt_ps) {
    c.track_dirt_ps->SetActive(true);
    c.track_dirt_color_min = Tint(c.track_dirt_color_min, c.ambient_light);
    c.track_dirt_color_max = Tint(c.track_dirt_color_max, c.ambient_light);
  }
}

// A parked vehicle only stands there: no input, no physics of its own, no behaviour.
void Park(GameObject& parked, const Transform& spawn) {
  Transform& t = parked.transform();
  const Vector3 at = spawn.position();
  t.SetPosition({at.x, t.position().y + 0.1f, at.z});
  t.SetRotation(spawn.rotation());
  if (auto* dynamics = parked.GetComponent<CarDynamics>()) dynamics->SetController("external");
  if (auto* body = parked.GetComponent<Rigidbody>()) body->SetKinematic(true);
  for (ParticleEmission* emitter : parked.GetComponentsInChildren<ParticleEmission>(true))
    emitter->emitting = false;
  for (Component* component : parked.GetComponentsInChildren<Component>(true))
    if (!dynamic_cast<Rigidbody*>(component) && !dynamic_cast<Collider*>(component))
      component->SetEnabled(false);
}

// The other vehicles of the class, in catalogue order, one per spawn point. An id that the
// pulled vehicle's name contains is skipped, which skips the pulled vehicle itself.
void ParkPitVehicles(Controller& c, const SceneController& sc) {
  const std::string* folder = sc.vehicle_resources.Find(sc.vehicle_to_pull);
  if (!folder || !c.vehicle) return;
  const std::string pulled_name = c.vehicle->name();
  std::vector<Ref<GameObject>> spawns;
  for (const Ref<GameObject>& spawn : c.pit_spawns)
    if (spawn) spawns.push_back(spawn);
  size_t placed = 0;
  int without_spawn = 0;
  for (const auto& [id, other_folder] : sc.vehicle_resources) {
    if (other_folder != *folder || pulled_name.find(id) != std::string::npos) continue;
    if (placed == spawns.size()) {
      ++without_spawn;
      continue;
    }
    const std::string path = other_folder + id;
    if (!Resources::Exists(path)) {
      Log::Warning("pull set-up: no pit vehicle at '" + path + "'");
      continue;
    }
    GameObject* parked = Instantiate(Resources::Load(path));
    if (!parked) continue;
    Park(*parked, spawns[placed++]->transform());
    c.spawned_vehicles.emplace_back(parked);
  }
  if (without_spawn > 0)
    Log::Warning("pull set-up: " + std::to_string(without_spawn) +
                 " vehicle(s) of the class have no pit spawn point");
}

void FillTables(Controller& c) {
  c.payout_values.clear();
  c.point_values.clear();
  c.difficulty_multipliers.clear();
  for (const ClassPrize& row : kClassPrizes)
    c.payout_values[std::string(row.class_name)] = row.prize;
  for (const LevelReward& row : kLevelRewards) {
    c.point_values[std::string(row.level)] = row.points;
    c.difficulty_multipliers[std::string(row.level)] = row.multiplier;
  }
}

}  // namespace

bool AlwaysPullsOutdoors(Pull_Classes pulling_class) {
  return pulling_class == Pull_Classes::garden || pulling_class == Pull_Classes::work_stock_truck ||
         pulling_class == Pull_Classes::super_semi;
}

bool PullsIndoors(float r, bool pulloff_round, bool is_indoor_arena) {
  const bool outdoors = (r < 0.75f || pulloff_round) && !is_indoor_arena;
  return !outdoors;
}

std::string_view TrackForLevel(std::string_view level, bool indoors, float regional_draw) {
  if (level == "County") return kCountyTrack;
  if (level == "State") return kStateTrack;
  if (level == "Regional") return regional_draw < 0.5f ? kStateTrack : kNationalTrack;
  if (level == "National") return indoors ? kIndoorArenaTrack : kNationalTrack;
  if (level == "Grand National") return indoors ? kIndoorArenaTrack : kGrandNationalTrack;
  return {};
}

float DriftDirection(float r) {
  return static_cast<float>(RoundToInt(std::clamp(r, -1.0f, 1.0f)));
}

EngineFailure DrawEngineFailure() {
  EngineFailure failure;
  if (Random::Range(0, 40) == 5) {
    failure.armed = true;
    failure.break_distance = Random::Range(4.0f, 90.0f);
  }
  return failure;
}

float PullPowerFactor(std::string_view level, bool no_fi, float optimal_psi, float psi,
                      float optimal_weight, float weight, int upgrade_count) {
  float factor = kFullGrip;
  for (const LevelTraction& row : kLevelTraction) {
    if (row.level != level) continue;
    factor -= row.deduction;
    if (no_fi) factor += row.returned_without_fi;
  }
  factor += (1 - std::abs(optimal_psi - psi)) * kSliderShare;
  factor += (1 - std::abs(optimal_weight - weight)) * kSliderShare;
  factor += static_cast<float>(upgrade_count) / 100;
  return factor;
}

// Order of work, once per scene load: screen and frame rate; where the pull comes from (test
// mode, the app-wide SceneController, or the scene alone) with its track and vehicle; the
// vehicle's parts and the scene's cameras and sled; controls; screens; track condition; sky
// and dressing; drift; engine failure; state; cameras; pit vehicles; tables; challenges.
// Without a vehicle the set-up stops after the screens. Without a SceneController it pulls
// what the scene holds and loads nothing.
void Controller::Start() {
  Screen::sleepTimeout = -1;
  Application::targetFrameRate = 30;
  start_timer = 3;

  SceneController* app = debug ? StartTestMode(*this) : FindSceneController();
  sc = app;
  if (app) pulloff_round = app->pulloff_round;
  std::string no_vehicle;
  if (app && !debug) {
    if (auto mapped = PullClassFromName(app->competition_class)) pulling_class = *mapped;
    PlaceTrack(*this, *app);
    no_vehicle = LoadVehicle(*this, *app);
  } else if (!vehicle) {
    if (GameObject* tagged = GameObject::FindWithTag("Vehicle")) vehicle = tagged;
  }
  if (!vehicle) {
    // The per-frame step would report the missing vehicle again.
    missing_vehicle_logged_ = true;
    Log::Error(no_vehicle.empty() ? "pull set-up: the scene has no vehicle to pull" : no_vehicle);
    ShowNoVehicle(*this);
    return;
  }

  if (!dt) dt = vehicle->GetComponentInChildren<Drivetrain>();
  if (!vc) vc = vehicle->GetComponentInChildren<VehicleController>();
  if (!cd) cd = vehicle->GetComponentInChildren<CarDynamics>();
  if (GameObject* bleachers = GameObject::FindWithTag("BleacherCamera")) {
    bleacher_camera = bleachers->GetComponent<CarCameras>();
    bleachers->SetActive(false);
  }
  if (sled && !sled_controller) sled_controller = sled->GetComponent<SledController>();

  if (vc) vc->UseTouchControls(use_touch_controls);
  const bool sliders = ApplyDesktopControls(*this);
  ShowSlider(throttle_slider, sliders);
  ShowSlider(clutch_slider, sliders && !(vc && vc->auto_clutch));

  if (message_label) message_label->gameObject().SetActive(false);
  SetShown(pulling_interface, false);
  SetShown(track_conditions_menu, true);
  SetShown(pull_button, true);
  SetShown(setup_garage_button, false);

  DrawTrackCondition(*this, app);
  DressTrack(*this, app);

  if (vc) max_lateral_force = vc->max_lateral_force;
  num1 = debug ? 0 : DriftDirection(Random::Range(-1.0f, 1.0f));

  if (const EngineFailure failure = DrawEngineFailure(); failure.armed) {
    cause_explosion = true;
    break_distance = failure.break_distance;
  }

  pulling_status = Pull_Statuses::idle;

  if (arena_camera) arena_camera->target = vehicle;
  if (bleacher_camera) {
    bleacher_camera->target = vehicle;
    if (vc) vc->cameras_list.emplace_back(&bleacher_camera->gameObject());
  }

  if (app) ParkPitVehicles(*this, *app);
  FillTables(*this);
  if (app) app->RebuildChallenges();
}

void Controller::PullButton() {
  // Without a slider on the screen its setting counts as the optimum.
  const float psi_value = psi ? psi->value() : optimal_psi;
  const float weight_value = weight ? weight->value() : optimal_weight;
  vehicle_power_factor =
      PullPowerFactor(sc ? sc->competition_level : std::string(), sc && sc->no_fi, optimal_psi,
                      psi_value, optimal_weight, weight_value, sc ? sc->upgrade_count : 0);
  const float grip =
      debug ? 1.0f : std::clamp(vehicle_power_factor, 0.0f, Random::Range(1.02f, kBestLaneGrip));
  if (cd && cd->physicMaterials.size() > 3) {
    cd->physicMaterials[3].grip = grip;
  } else if (vehicle) {
    Log::Warning("pull set-up: the vehicle has no fourth surface entry for the lane's grip");
  }

  SetShown(pulling_interface, true);
  SetShown(track_conditions_menu, false);
  if (arena_camera) arena_camera->gameObject().SetActive(false);
  if (vc) vc->SwitchCameras(true);
}

}  // namespace fp
