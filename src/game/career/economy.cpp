// The garage's economy: class prices, buying and selling vehicles, paying for upgrades, the
// vehicle on display and the hand-over of the choice to the pull.
//
// A vehicle without a save-game record ("Peterbilt379", offered in the menu for show only)
// can be neither bought, sold, upgraded nor pulled: each of those is refused with nothing
// changed, a log line and the message kVehicleNotAvailableMessage.

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/prefs.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"
#include "game/career/showroom.h"
#include "game/pull/vehicle_controller.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <utility>

namespace fp {
namespace {

struct ClassPrice {
  std::string_view class_name;
  int32_t price;  // $
};

constexpr std::array<ClassPrice, 12> kClassPrices = {{
    {"Work Stock Truck", 50000},
    {"Super Stock Truck", 80000},
    {"TWD Truck", 70000},
    {"Super Modified FWD Truck", 70000},
    {"Super Semi", 120000},
    {"Super Farm", 50000},
    {"Pro Stock", 65000},
    {"Super Stock", 80000},
    {"Limited Modified", 80000},
    {"Unlimited Modified", 120000},
    {"Mini Modified", 60000},
    {"Garden", 40000},
}};

constexpr float kMessageSeconds = 3;
const Vector3 kDisplayPosition{-1.6f, 0, -2.5f};  // m
const Vector3 kDisplayEulerAngles{0, 40, 0};      // degrees

// What makes the exhibit visible and solid stays on: its meshes, its colliders and its
// (kinematic) body. Everything else is behaviour that must not run in the garage.
bool IsBehaviour(const Component& component) {
  return !dynamic_cast<const MeshRenderer*>(&component) &&
         !dynamic_cast<const Rigidbody*>(&component) && !dynamic_cast<const Collider*>(&component);
}

void LogNoRecord(std::string_view operation, std::string_view vehicle) {
  Log::Warning(std::string(operation) + ": \"" + std::string(vehicle) +
               "\" has no save-game record; refused");
}

}  // namespace

void GarageController::FillTheClass(std::string_view vehicle_name) {
  if (!chosen_class.empty()) return;
  chosen_class = VehicleClass(vehicle_name);
}

std::string GarageController::VehicleClass(std::string_view vehicle_name) const {
  if (sc) {
    const std::string* class_name = sc->vehicle_classes.Find(vehicle_name);
    return class_name ? *class_name : std::string();
  }
  const CatalogueVehicle* vehicle = VehicleCatalogue::Current().Find(vehicle_name);
  return vehicle ? vehicle->class_name : std::string();
}

int32_t GarageController::GetVehiclePrice(std::string_view class_name) const {
  for (const ClassPrice& entry : kClassPrices)
    if (entry.class_name == class_name) return entry.price;
  return 0;
}

const VehicleStats* GarageController::GetVehicleStats(std::string_view vehicle_name) const {
  for (const VehicleStats& vs : vehicle_stats)
    if (vs.name == vehicle_name) return &vs;
  return nullptr;
}

VehicleStats* GarageController::GetVehicleStats(std::string_view vehicle_name) {
  return const_cast<VehicleStats*>(std::as_const(*this).GetVehicleStats(vehicle_name));
}

bool GarageController::VehicleOwned(std::string_view vehicle_name) const {
  const VehicleStats* vs = GetVehicleStats(vehicle_name);
  return vs && vs->is_owned;
}

// The money must exceed the price: with exactly the price the purchase is refused.
int32_t GarageController::PurchaseVehicle(std::string_view vehicle_name) {
  FillTheClass(vehicle_name);
  VehicleStats* vs = GetVehicleStats(vehicle_name);
  if (!vs) {
    LogNoRecord("PurchaseVehicle", vehicle_name);
    ShowMessage(kVehicleNotAvailableMessage, kMessageSeconds);
    return 1;
  }
  const int32_t price = GetVehiclePrice(VehicleClass(vehicle_name));
  // A vehicle of no priced class would be free; that is a broken catalogue, not a gift.
  if (price <= 0) {
    Log::Warning("PurchaseVehicle: \"" + std::string(vehicle_name) +
                 "\" has no class price; refused");
    return 1;
  }
  if (player_money <= price) return 1;
  player_money -= price;
  vs->is_owned = true;
  Prefs::SetInt("player_money", player_money);
  SaveGame();
  return 0;
}

// Selling refunds the full class price, so a sale of a vehicle the player does not own would
// make money from nothing; it is refused. The upgrade levels stay for a later purchase.
bool GarageController::SellVehicle(std::string_view vehicle_name) {
  FillTheClass(vehicle_name);
  VehicleStats* vs = GetVehicleStats(vehicle_name);
  if (!vs) {
    LogNoRecord("SellVehicle", vehicle_name);
    ShowMessage(kVehicleNotAvailableMessage, kMessageSeconds);
    return false;
  }
  if (!vs->is_owned) {
    Log::Warning("SellVehicle: \"" + std::string(vehicle_name) + "\" is not owned; refused");
    return false;
  }
  // A corrupt store can leave the money near the top of its range; the refund stops there.
  const int64_t refunded = int64_t{player_money} + GetVehiclePrice(VehicleClass(vehicle_name));
  player_money =
      static_cast<int32_t>(std::min<int64_t>(refunded, std::numeric_limits<int32_t>::max()));
  vs->is_owned = false;
  Prefs::SetInt("player_money", player_money);
  SaveGame();
  return true;
}

// Money equal to the price is enough. Nothing is stored: the caller raises the level and saves.
bool GarageController::PurchaseUpgrade(VehicleStats* vs, int32_t price) {
  FillTheClass(chosen_vehicle);
  if (!vs) {
    LogNoRecord("PurchaseUpgrade", chosen_vehicle);
    ShowMessage(kVehicleNotAvailableMessage, kMessageSeconds);
    return false;
  }
  if (price < 0) {
    Log::Warning("PurchaseUpgrade: negative price " + std::to_string(price) + "; refused");
    return false;
  }
  if (player_money < price) return false;
  player_money -= price;
  return true;
}

void GarageController::CloudBackupVehiclePurchase(bool cloud_is_owned,
                                                  std::string_view vehicle_name) {
  VehicleStats* vs = GetVehicleStats(vehicle_name);
  if (!vs) {
    LogNoRecord("CloudBackupVehiclePurchase", vehicle_name);
    return;
  }
  vs->is_owned = cloud_is_owned;
}

// Nothing is saved: every change was saved when it was made.
bool GarageController::StartPull() {
  FillTheClass(chosen_vehicle);
  if (!sc) {
    Log::Warning("StartPull: no SceneController; the pull is not started");
    return false;
  }
  const VehicleStats* vs = GetVehicleStats(chosen_vehicle);
  if (!vs) {
    LogNoRecord("StartPull", chosen_vehicle);
    ShowMessage(kVehicleNotAvailableMessage, kMessageSeconds);
    return false;
  }
  sc->vehicle_to_pull = chosen_vehicle;
  const std::string vehicle_class = VehicleClass(chosen_vehicle);
  sc->competition_class = vehicle_class.empty() ? chosen_class : vehicle_class;
  sc->competition_level = chosen_competition_level;
  const CatalogueVehicle* entry = VehicleCatalogue::Current().Find(chosen_vehicle);
  sc->no_fi = !entry || !entry->forced_induction();
  sc->upgrade_count = vs->LevelSum();
  StartRoutine(sc->SwitchScenePull());
  return true;
}

void GarageController::SwitchDisplayVehicle(std::string_view vehicle_name) {
  if (!sc) return;
  // A vehicle offered for show only has no model folder; its model stands in the showroom.
  const std::string* folder = sc->vehicle_resources.Find(vehicle_name);
  const std::string path =
      (folder ? *folder : std::string(kShowroomFolder)) + std::string(vehicle_name);
  if (!folder && !Resources::Exists(path)) return;
  if (vehicle_on_display && vehicle_on_display->name() == vehicle_name) return;
  // Looked up first, so that a vehicle without a model leaves the previous one on display.
  const Template* model = Resources::Load(path);
  if (!model) return;
  if (GameObject* previous = vehicle_on_display.get()) {
    // Destruction waits for the end of the frame; deactivated, the model is gone at once for
    // every lookup, the renderer and the frame's remaining steps.
    previous->SetActive(false);
    Destroy(previous);
    vehicle_on_display.reset();
  }
  GameObject* shown = Instantiate(model, kDisplayPosition, EulerToQuaternion(kDisplayEulerAngles));
  if (!shown) return;
  shown->SetName(std::string(vehicle_name));
  vehicle_on_display = shown;
  MakeExhibit(*shown);
}

// A still exhibit: no smoke, no behaviour, no particles, no vehicle cameras, no physics motion.
void GarageController::MakeExhibit(GameObject& model) {
  if (auto* vc = model.GetComponent<VehicleController>()) vc->DisableExhausts();
  for (ParticleEmission* emission : model.GetComponentsInChildren<ParticleEmission>(true))
    emission->emitting = false;
  for (ParticleSystem* particles : model.GetComponentsInChildren<ParticleSystem>(true))
    particles->Stop(true);
  for (Component* component : model.GetComponentsInChildren<Component>(true))
    if (IsBehaviour(*component)) component->SetEnabled(false);
  // The garage's own camera carries another tag, so only the model's cameras go.
  for (GameObject* camera : GameObject::FindGameObjectsWithTag("MainCamera"))
    camera->SetActive(false);
  for (Rigidbody* body : model.GetComponentsInChildren<Rigidbody>(true)) body->SetKinematic(true);
}

}  // namespace fp
