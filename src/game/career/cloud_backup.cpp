// The career's cloud backup: which values the cloud keeps, under which keys, and the backup and
// restore rules. Upgrade levels, the "Limited Modified" class and its vehicles, vehicles on show
// only, volumes, quality, career totals, ranks and challenges stay on the device only.

#include "engine/core/log.h"
#include "engine/platform/cloud_save.h"
#include "engine/platform/prefs.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fp {
namespace {

struct CloudCounter {
  std::string_view key;
  int32_t GarageController::*field;
  std::string_view class_name;  // the class whose points these are; empty for the money
};

// The money first, then eleven class counters; these keys are what every device reads back.
constexpr std::array<CloudCounter, 12> kCloudInts = {{
    {"player_money", &GarageController::player_money, ""},
    {"WorkStockTruck_points", &GarageController::work_stock_truck_points, "Work Stock Truck"},
    {"SuperStockTruck_points", &GarageController::super_stock_truck_points, "Super Stock Truck"},
    {"TWDTruck_points", &GarageController::twd_points, "TWD Truck"},
    {"SuperModifiedFWDTruck_points", &GarageController::super_modified_fwd_truck_points,
     "Super Modified FWD Truck"},
    {"SuperSemi_points", &GarageController::super_semi_points, "Super Semi"},
    {"SuperFarm_points", &GarageController::super_farm_points, "Super Farm"},
    {"ProStock_points", &GarageController::pro_stock_points, "Pro Stock"},
    {"SuperStock_points", &GarageController::super_stock_points, "Super Stock"},
    {"MiniModified_points", &GarageController::mini_modified_points, "Mini Modified"},
    {"UnlimitedModified_points", &GarageController::unlimited_modified_points,
     "Unlimited Modified"},
    {"Garden_points", &GarageController::garden_points, "Garden"},
}};

bool ClassIsBackedUp(std::string_view class_name) {
  for (const CloudCounter& counter : kCloudInts)
    if (!class_name.empty() && counter.class_name == class_name) return true;
  return false;
}

constexpr float kMessageSeconds = 3;
constexpr std::string_view kRestoreRefusedMessage = "Cloud Backup Incomplete, Nothing Restored";

GarageController& TheGarage(const Ref<GarageController>& gc) {
  GarageController* garage = gc.get();
  if (!garage) throw CloudSaveError("the garage is not loaded");
  return *garage;
}

}  // namespace

std::vector<std::string> CloudBackupVehicleKeys() {
  std::vector<std::string> keys;
  for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles)
    if (!vehicle.on_show_only() && ClassIsBackedUp(vehicle.class_name)) keys.push_back(vehicle.id);
  return keys;
}

// The message follows the request at once; the upload's completion is not awaited.
void SceneController::CloudSave() {
  GarageController& garage = TheGarage(gc);
  fp::CloudSave& cloud = fp::CloudSave::Current();
  for (const CloudCounter& counter : kCloudInts) cloud.SetInt(counter.key, garage.*counter.field);
  for (const std::string& vehicle : CloudBackupVehicleKeys())
    cloud.SetBool(vehicle, garage.VehicleOwned(vehicle));
  cloud.RequestSave();
  Log::Info("Backed up to cloud");
  garage.ShowMessage("Saved Backed Up To Cloud!", kMessageSeconds);
}

namespace {

// The cloud's values as a restore needs them: every key present, of its type, and every
// counter from 0 to the largest stored integer. Empty when the backup is usable; otherwise one
// line per fault, the first few named.
std::string CloudBackupProblems(const fp::CloudSave& cloud) {
  std::vector<std::string> faults;
  for (const CloudCounter& counter : kCloudInts) {
    const std::optional<CloudValue> value = cloud.Find(counter.key);
    if (!value) {
      faults.push_back("\"" + std::string(counter.key) + "\" is missing or not an integer");
    } else if (value->is_bool) {
      faults.push_back("\"" + std::string(counter.key) + "\" is not an integer");
    } else if (value->number < 0 || value->number > std::numeric_limits<int32_t>::max()) {
      faults.push_back("\"" + std::string(counter.key) + "\" is " + std::to_string(value->number) +
                       ", outside 0 to 2147483647");
    }
  }
  for (const std::string& vehicle : CloudBackupVehicleKeys()) {
    const std::optional<CloudValue> value = cloud.Find(vehicle);
    if (!value || !value->is_bool)
      faults.push_back("\"" + vehicle + "\" is missing or not true/false");
  }
  constexpr size_t kNamed = 4;
  std::string text;
  for (size_t i = 0; i < faults.size() && i < kNamed; ++i) text += (i ? "; " : "") + faults[i];
  if (faults.size() > kNamed) text += "; and " + std::to_string(faults.size() - kNamed) + " more";
  return text;
}

}  // namespace

// Overwrites rather than merges: points and ownership come from the cloud even when the device
// holds more. Only money of 0 or 1 in the cloud leaves the device's money, since that is what
// a cloud that was never written (or a career at its very start) holds. A backup with a value
// missing, of the wrong type or out of range is refused whole, with nothing changed: an empty
// or damaged file would otherwise unown every vehicle and zero every class.
void SceneController::CloudRestore() {
  GarageController& garage = TheGarage(gc);
  const fp::CloudSave& cloud = fp::CloudSave::Current();
  if (!cloud.IsSignedIn() || !cloud_loaded) {
    Log::Info("Not Restored");
    return;
  }
  if (const std::string problems = CloudBackupProblems(cloud); !problems.empty()) {
    Log::Warning("cloud restore refused, nothing changed: " + problems);
    garage.ShowMessage(kRestoreRefusedMessage, kMessageSeconds);
    return;
  }
  // The points tag is checked against the totals before the restore and renewed for the
  // restored ones after; money, points, ownership and the tag reach the file in one save.
  PrefsBatch one_save;
  const bool points_matched = TPMatch();
  const int cloud_money = cloud.GetInt(kCloudInts[0].key);
  if (cloud_money > 1) garage.player_money = cloud_money;
  for (size_t i = 1; i < kCloudInts.size(); ++i)
    garage.*kCloudInts[i].field = cloud.GetInt(kCloudInts[i].key);
  for (const std::string& vehicle : CloudBackupVehicleKeys())
    garage.CloudBackupVehiclePurchase(cloud.GetBool(vehicle), vehicle);
  garage.SaveGame();
  if (points_matched)
    Prefs::SetString(Sum("total_points", true), Sum(std::to_string(StoredPointsTotal()), true));
  Log::Info("Cloud Restored");
  garage.ShowMessage("Cloud Save Restored!", kMessageSeconds);
}

}  // namespace fp
