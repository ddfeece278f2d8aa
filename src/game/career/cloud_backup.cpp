// The career's cloud backup: which values the cloud keeps, under which keys, and the backup and
// restore rules. Upgrade levels, the "Limited Modified" class and its vehicles, volumes,
// quality, career totals, ranks and challenges stay on the device only.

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
};

// The money first, then eleven class counters; these keys are what every device reads back.
constexpr std::array<CloudCounter, 12> kCloudInts = {{
    {"player_money", &GarageController::player_money},
    {"WorkStockTruck_points", &GarageController::work_stock_truck_points},
    {"SuperStockTruck_points", &GarageController::super_stock_truck_points},
    {"TWDTruck_points", &GarageController::twd_points},
    {"SuperModifiedFWDTruck_points", &GarageController::super_modified_fwd_truck_points},
    {"SuperSemi_points", &GarageController::super_semi_points},
    {"SuperFarm_points", &GarageController::super_farm_points},
    {"ProStock_points", &GarageController::pro_stock_points},
    {"SuperStock_points", &GarageController::super_stock_points},
    {"MiniModified_points", &GarageController::mini_modified_points},
    {"UnlimitedModified_points", &GarageController::unlimited_modified_points},
    {"Garden_points", &GarageController::garden_points},
}};

// Ownership by vehicle id, in the order a restore applies it.
constexpr std::array<std::string_view, 34> kCloudVehicles = {
    "DodgeRam",     "Duramax_Dually",  "FordF350",     "DodgeRam_SS",  "Duramax_Dually_SS",
    "FordF350_SS",  "MidnightGambler", "HogWild",      "twd_tbucket",  "twd_tbucket_pw",
    "KenworthK100", "MackSemi",        "Chevy1979FWD", "Dodge1974FWD", "Ford1972FWD",
    "IH1066",       "JD3650",          "Ford8000",     "JD7280",       "Case275",
    "NH120",        "MM_v8",           "MM_allison",   "MM_turbine",   "UM_allison",
    "UM_turbine",   "UM_v8",           "UM_radial",    "garden_blue",  "garden_red",
    "garden_green", "PS_Xtreme",       "PS_Remedy",    "PS_Rocky",
};

constexpr float kMessageSeconds = 3;
constexpr std::string_view kRestoreRefusedMessage = "Cloud Backup Incomplete, Nothing Restored";

GarageController& TheGarage(const Ref<GarageController>& gc) {
  GarageController* garage = gc.get();
  if (!garage) throw CloudSaveError("the garage is not loaded");
  return *garage;
}

}  // namespace

// The message follows the request at once; the upload's completion is not awaited.
void SceneController::CloudSave() {
  GarageController& garage = TheGarage(gc);
  fp::CloudSave& cloud = fp::CloudSave::Current();
  for (const CloudCounter& counter : kCloudInts) cloud.SetInt(counter.key, garage.*counter.field);
  for (std::string_view vehicle : kCloudVehicles)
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
  for (std::string_view vehicle : kCloudVehicles) {
    const std::optional<CloudValue> value = cloud.Find(vehicle);
    if (!value || !value->is_bool)
      faults.push_back("\"" + std::string(vehicle) + "\" is missing or not true/false");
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
  for (std::string_view vehicle : kCloudVehicles)
    garage.CloudBackupVehiclePurchase(cloud.GetBool(vehicle), vehicle);
  garage.SaveGame();
  if (points_matched)
    Prefs::SetString(Sum("total_points", true), Sum(std::to_string(StoredPointsTotal()), true));
  Log::Info("Cloud Restored");
  garage.ShowMessage("Cloud Save Restored!", kMessageSeconds);
}

}  // namespace fp
