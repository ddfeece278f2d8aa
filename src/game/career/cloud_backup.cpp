// The career's cloud backup: which values the cloud keeps, under which keys, and the backup and
// restore rules. Upgrade levels, the "Limited Modified" class and its vehicles, volumes,
// quality, career totals, ranks and challenges stay on the device only.

#include "engine/core/log.h"
#include "engine/platform/cloud_save.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"

#include <array>
#include <string_view>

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

// Overwrites rather than merges: points and ownership come from the cloud even when the device
// holds more. Only money of 0 or 1 in the cloud leaves the device's money, since that is what
// a cloud that was never written (or a career at its very start) holds.
void SceneController::CloudRestore() {
  GarageController& garage = TheGarage(gc);
  const fp::CloudSave& cloud = fp::CloudSave::Current();
  if (!cloud.IsSignedIn() || !cloud_loaded) {
    Log::Info("Not Restored");
    return;
  }
  const int cloud_money = cloud.GetInt(kCloudInts[0].key);
  if (cloud_money > 1) garage.player_money = cloud_money;
  for (size_t i = 1; i < kCloudInts.size(); ++i)
    garage.*kCloudInts[i].field = cloud.GetInt(kCloudInts[i].key);
  for (std::string_view vehicle : kCloudVehicles)
    garage.CloudBackupVehiclePurchase(cloud.GetBool(vehicle), vehicle);
  garage.SaveGame();
  Log::Info("Cloud Restored");
  garage.ShowMessage("Cloud Save Restored!", kMessageSeconds);
}

}  // namespace fp
