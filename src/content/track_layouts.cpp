#include "content/track_layouts.h"

#include "content/vehicle_factory.h"
#include "engine/core/layers.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physic_material.h"
#include "game/career/scene_controller.h"
#include "game/pull/controller.h"
#include "game/vehicle/car_dynamics.h"

#include <array>
#include <string>

namespace fp {
namespace {

const PhysicMaterial kLaneDirt{"LaneDirt", 0.8f, 0.9f, 0};
const PhysicMaterial kConcrete{"Concrete", 0.7f, 0.8f, 0};

struct Wall {
  Vector3 center;  // m
  Vector3 size;    // m, full extents
};

struct LayoutSpec {
  std::string_view path;
  float lane_length;            // m of dirt beyond the start line
  float barrier_x;              // m from the centre line; the barriers are 0.6 m thick and 1 m high
  std::array<Vector3, 3> pits;  // pit spawn points on the ground, m
  float pit_yaw;                // degrees; parked vehicles face the lane
  std::vector<Wall> walls;      // the arena's shell; none outdoors
};

// The lane-edge lines are at x = +-4.8 m: every barrier face and wall stays at least 1.4 m
// outside them, and the pits lie beyond the barriers.
const std::array<LayoutSpec, 5>& Layouts() {
  static const std::array<LayoutSpec, 5> layouts = {{
      {kCountyTrack, 110, 6.5f, {{{-12, 0, 4}, {-12, 0, 12}, {-12, 0, 20}}}, 90, {}},
      {kStateTrack, 120, 6.5f, {{{12, 0, 6}, {12, 0, 14}, {12, 0, 22}}}, -90, {}},
      {kNationalTrack, 130, 7, {{{-13, 0, 6}, {-13, 0, 14}, {-13, 0, 22}}}, 90, {}},
      {kGrandNationalTrack, 140, 7.5f, {{{14, 0, 8}, {14, 0, 16}, {14, 0, 24}}}, -90, {}},
      {kIndoorArenaTrack,
       110,
       6.5f,
       {{{-11, 0, -6}, {-11, 0, 2}, {-11, 0, 10}}},
       90,
       {{{-16.5f, 5, 45}, {1, 10, 170}},
        {{16.5f, 5, 45}, {1, 10, 170}},
        {{0, 5, 130.5f}, {34, 10, 1}},
        {{0, 5, -40.5f}, {34, 10, 1}},
        {{0, 10.5f, 45}, {34, 1, 170}}}},
  }};
  return layouts;
}

GameObject* Child(Scene& scene, std::string name, GameObject& parent, Vector3 local_position) {
  GameObject* child = scene.CreateGameObject(std::move(name), &parent.transform());
  child->transform().SetLocalPosition(local_position);
  return child;
}

void AddBox(Scene& scene, const char* name, GameObject& root, const Wall& wall) {
  GameObject* object = Child(scene, name, root, wall.center);
  object->SetLayer(Layers::NameToLayer("Scenery"));
  auto* box = object->AddComponent<BoxCollider>();
  box->size = wall.size;
  box->sharedMaterial = &kConcrete;
}

GameObject* BuildLayout(Scene& scene, const LayoutSpec& spec) {
  const std::string_view path = spec.path;
  GameObject* root = scene.CreateGameObject(std::string(path.substr(path.rfind('/') + 1)));

  GameObject* lane = Child(scene, "Lane", *root, {0, 0, 0});
  lane->SetLayer(Layers::NameToLayer("Ground"));
  lane->AddComponent<PlaneCollider>()->sharedMaterial = &kLaneDirt;

  // From 10 m behind the start line to 10 m past the end of the dirt.
  const float barrier_length = spec.lane_length + 20;
  const float barrier_z = spec.lane_length / 2;
  AddBox(scene, "BarrierLeft", *root,
         {{-spec.barrier_x, 0.5f, barrier_z}, {0.6f, 1, barrier_length}});
  AddBox(scene, "BarrierRight", *root,
         {{spec.barrier_x, 0.5f, barrier_z}, {0.6f, 1, barrier_length}});
  int wall_number = 0;
  for (const Wall& wall : spec.walls)
    AddBox(scene, ("Wall" + std::to_string(++wall_number)).c_str(), *root, wall);

  for (const Vector3& at : spec.pits) {
    GameObject* spawn = Child(scene, std::string(kPitSpawnName), *root, at);
    spawn->transform().SetLocalRotation(EulerToQuaternion({0, spec.pit_yaw, 0}));
  }
  return root;
}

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
      if (entry.physicMaterial && entry.physicMaterial->name == kLaneDirt.name)
        entry.physicMaterial = nullptr;
    if (dynamics->physicMaterials.size() > 3)
      dynamics->physicMaterials[3].physicMaterial = &kLaneDirt;
  }
  return car;
}

}  // namespace

const PhysicMaterial& LaneDirt() {
  return kLaneDirt;
}

void RegisterTrackLayouts() {
  for (const LayoutSpec& spec : Layouts())
    Resources::Register(std::string(spec.path),
                        [&spec](Scene& scene) { return BuildLayout(scene, spec); });
  RegisterStandInVehicles();
}

void RegisterStandInVehicles() {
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
