#include "content/vehicle_builder.h"

#include <string>
#include <string_view>

#include "content/track_layouts.h"
#include "content/vehicle_factory.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/physic_material.h"
#include "game/career/scene_controller.h"
#include "game/vehicle/car_dynamics.h"

namespace fp {
namespace {

std::string CataloguePath(const CatalogueVehicle& vehicle) {
  return std::string(vehicle.folder) + std::string(vehicle.id);
}

const CatalogueVehicle* CatalogueVehicleAt(std::string_view path) {
  for (const CatalogueVehicle& vehicle : kVehicleCatalogue)
    if (!vehicle.folder.empty() && path.starts_with(vehicle.folder) &&
        path.substr(vehicle.folder.size()) == vehicle.id)
      return &vehicle;
  return nullptr;
}

GameObject* BuildStandIn(Scene& scene, std::string_view id) {
  GameObject* car = VehicleFactory::CreateNewCar(scene);
  car->SetName(std::string(id));
  if (auto* dynamics = car->GetComponent<CarDynamics>()) {
    // The lane's dirt must match the fourth entry, not an earlier one.
    for (MyPhysicMaterial& entry : dynamics->physicMaterials)
      if (entry.physicMaterial && entry.physicMaterial->name == LaneDirt().name)
        entry.physicMaterial = nullptr;
    if (dynamics->physicMaterials.size() > 3)
      dynamics->physicMaterials[3].physicMaterial = &LaneDirt();
  }
  return car;
}

}  // namespace

void RegisterVehicles() {
  // A provider cannot be taken back, so a second call must not add another.
  if (Resources::Exists(CataloguePath(kVehicleCatalogue.front()))) return;
  Resources::AddProvider([](std::string_view path, Template& out) {
    const CatalogueVehicle* vehicle = CatalogueVehicleAt(path);
    if (!vehicle) return false;
    const std::string_view id = vehicle->id;
    out.build = [id](Scene& scene) { return BuildStandIn(scene, id); };
    return true;
  });
}

}  // namespace fp
