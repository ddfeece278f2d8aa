#include "content/vehicle_builder.h"

#include "content/track_layouts.h"
#include "content/vehicle_description.h"
#include "content/vehicle_model.h"
#include "content/vehicle_rig.h"
#include "content/vehicle_sounds.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/paths.h"
#include "game/career/scene_controller.h"
#include "game/presentation/sound_controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/pull/wheelie.h"
#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_dynamics.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fp {
namespace {

// Spin damping of the body about every axis, 1/s: about as little as a body in air feels.
constexpr float kBodyAngularDrag = 0.05f;

// The engine materials the surface entries stand for, matched by name. The lane's
// own dirt comes from the track layouts; these outlive every vehicle.
const PhysicMaterial* SurfaceMaterial(std::string_view name) {
  static const PhysicMaterial kConcrete{"Concrete", 0.7f, 0.8f, 0};
  static const PhysicMaterial kGrass{"Grass", 0.5f, 0.6f, 0};
  static const PhysicMaterial kDirt{"Dirt", 0.8f, 0.9f, 0};
  static const PhysicMaterial kSand{"Sand", 0.5f, 0.6f, 0};
  // Tried before the local table, so the lane's name yields the same object the track layouts hand
  // out and not a look-alike with its own address.
  if (name == LaneDirt().name) return &LaneDirt();
  for (const PhysicMaterial* m : {&kConcrete, &kGrass, &kDirt, &kSand})
    if (m->name == name) return m;
  // An unknown name gives null, and SetUpSurfaces still stores that entry with a null material.
  return nullptr;
}

void SetUpAxle(Axle& axle, const AxleDescription& d) {
  axle.powered = d.powered;
  axle.suspensionTravel = d.suspension_travel;
  axle.suspensionRate = d.suspension_rate;
  axle.bumpRate = d.bump_rate;
  axle.reboundRate = d.rebound_rate;
  axle.fastBumpFactor = d.fast_bump_factor;
  axle.fastReboundFactor = d.fast_rebound_factor;
  axle.antiRollBarRate = d.anti_roll_bar_rate;
  axle.brakeFrictionTorque = d.brake_torque;
  axle.handbrakeFrictionTorque = d.handbrake_torque;
  axle.tiresPressure = d.tire_pressure;
  axle.optimalTiresPressure = d.optimal_tire_pressure;
  axle.maxSteeringAngle = d.max_steering_angle;
}

// Makes one side's wheel as a child of the car and adds a matching entry to the rig, which
// SetUpWheelie later finds again by the tyre object's pointer.
Wheel* MakeWheel(Scene& scene, GameObject& car, const VehicleDescription& v,
                 const AxleDescription& a, bool left, VehicleModelRig& rig) {
  const bool front = a.name == "front";
  // Builds names such as "WheelFrontLeft" from "front" and the side. The axle name must not be
  // empty, since substr(1) throws on an empty string.
  std::string name = "Wheel";
  name += static_cast<char>(std::toupper(static_cast<unsigned char>(a.name[0])));
  name += a.name.substr(1);
  name += left ? "Left" : "Right";
  GameObject* object = scene.CreateGameObject(name, &car.transform());
  object->SetLayer(Layers::NameToLayer("Wheels"));
  // The track is the full distance between the two wheels, so each sits half of it from the centre
  // line: a track of 1.8 puts the left at x = -0.9 and the right at x = 0.9.
  object->transform().SetLocalPosition({(left ? -0.5f : 0.5f) * a.track, a.hub_height, a.z});
  auto* wheel = object->AddComponent<Wheel>();
  // Only the name "front" gives a front position; the rear axle and any extra axles both take the
  // rear ones.
  wheel->wheelPos = front ? (left ? WheelPos::FRONT_LEFT : WheelPos::FRONT_RIGHT)
                          : (left ? WheelPos::REAR_LEFT : WheelPos::REAR_RIGHT);
  wheel->radius = a.wheel.radius;
  wheel->rimRadius = a.wheel.rim_radius;
  wheel->width = a.wheel.width;
  wheel->mass = a.wheel.mass;
  // When the description has no tyre of that name, the wheel keeps the b, a and c it was
  // constructed with.
  if (const TyreCoefficients* tyre = v.Tyre(a.wheel.tyre)) {
    wheel->b = tyre->b;
    wheel->a = tyre->a;
    wheel->c = tyre->c;
  }
  // An empty child separate from the wheel object: the hub stays put while this one carries the
  // tyre's travel and turn.
  wheel->model = scene.CreateGameObject("Tyre", &object->transform());
  VehicleModelRig::WheelModel& model = rig.wheels.emplace_back();
  model.model = wheel->model.get();
  model.radius = a.wheel.radius;
  model.rim_radius = a.wheel.rim_radius;
  model.width = a.wheel.width;
  model.front = front;
  model.dual = a.wheel.dual;
  return wheel;
}

// Must run before SetUpWheelie, which reads both the axles' wheels and the rig's wheel entries.
void BuildAxles(Scene& scene, GameObject& car, const VehicleDescription& v, VehicleModelRig& rig) {
  auto* axles = car.AddComponent<Axles>();
  for (const AxleDescription& d : v.axles) {
    // Any name besides "front" and "rear" appends a new axle. A second entry with either of those
    // names would overwrite the first one's settings.
    Axle* axle = d.name == "front"  ? &axles->frontAxle
                 : d.name == "rear" ? &axles->rearAxle
                                    : &axles->otherAxles.emplace_back();
    SetUpAxle(*axle, d);
    // A side the description leaves out keeps its wheel pointer unset, so users of an axle have to
    // check for null.
    if (d.left) axle->leftWheel = MakeWheel(scene, car, v, d, true, rig);
    if (d.right) axle->rightWheel = MakeWheel(scene, car, v, d, false, rig);
  }
  // Comes after the loop so that each axle already has its wheels when they are collected.
  axles->CollectWheels();
}

void SetUpDrivetrain(Drivetrain& dt, const VehicleDescription& v) {
  const EngineDescription& e = v.engine;
  dt.maxPower = e.max_power;
  dt.maxPowerRPM = e.max_power_rpm;
  dt.maxTorque = e.max_torque;
  dt.maxTorqueRPM = e.max_torque_rpm;
  dt.minRPM = e.min_rpm;
  dt.maxRPM = e.max_rpm;
  dt.engineInertia = e.engine_inertia;
  dt.drivetrainInertia = e.drivetrain_inertia;
  dt.engineFrictionFactor = e.friction_factor;
  dt.revLimiter = e.rev_limiter;
  dt.governorBand = e.governor_band;
  dt.canStall = e.can_stall;
  dt.engine_temp_multiplier = e.heat_multiplier;
  dt.is_diesel_truck = e.is_diesel_truck;
  dt.is_alchohol_tractor = e.is_alchohol_tractor;
  const BoostDescription& b = v.boost;
  dt.has_turbo = b.has_turbo;
  dt.has_supercharger = b.has_supercharger;
  dt.max_psi = b.max_psi;
  dt.turbo_power_percentage = b.turbo_power_percentage;
  dt.turbo_torque_percentage = b.turbo_torque_percentage;
  const GearboxDescription& g = v.gearbox;
  dt.gearRatios = g.ratios;
  dt.gear = g.start_gear;
  dt.finalDriveRatio = g.final_drive;
  dt.transmission = g.transmission;
  dt.automatic = g.automatic;
  dt.autoClutch = g.auto_clutch || g.automatic;
  dt.shifter = g.shifter;
  dt.differentialLockCoefficient = g.differential_lock;
  dt.shiftTime = g.shift_time;
}

void SetUpSurfaces(CarDynamics& dynamics, const VehicleDescription& v) {
  // The description's list replaces whatever entries the component started with, and keeps its own
  // order.
  dynamics.physicMaterials.clear();
  for (const SurfaceDescription& s : v.surfaces)
    dynamics.physicMaterials.push_back({SurfaceMaterial(s.material), s.grip, s.rolling_friction,
                                        s.static_friction, s.skid_smoke, s.skid_mark, s.dirty,
                                        s.type});
}

// Makes an empty named child of the given object; the position is in that parent's space, so
// passing the frame instead of the car makes the point lift with it.
GameObject* Point(Scene& scene, GameObject& car, const char* name, Vector3 at) {
  GameObject* object = scene.CreateGameObject(name, &car.transform());
  object->transform().SetLocalPosition(at);
  return object;
}

// A wheelie tractor's front tyre drawn under the frame: it sits where the real
// tyre model sits on its suspension, measured from the hub at rest, so the lift
// of the frame carries it up; its turn is the real tyre's (spin and steering).
class FakeFrontWheel : public Component {
 public:
  Ref<GameObject> real;  // the real wheel's tyre model, moved by its Wheel
  Vector3 hub{0, 0, 0};  // the wheel's hub at rest, in the frame's space

  void LateUpdate() override {
    if (!real) return;
    // The position is local to the frame: a hub at height 0.5 with the tyre 0.1 below it gives 0.4
    // in the frame, and the frame's lift is added on top by the hierarchy.
    transform().SetLocalPosition(hub + real->transform().localPosition());
    // The rotation is copied in world space, so the frame's pitch is not added to the tyre's own
    // turn.
    transform().SetRotation(real->transform().rotation());
  }
};

// The frame the wheelie lifts and bounces, pivoting about the rear axle; its
// tyre effects follow the two driven wheels. The frame and all under it are for
// the eye only: the rigid body, the wheels and the colliders stay on the car.
Wheelie* SetUpWheelie(Scene& scene, GameObject& car, const VehicleDescription& v,
                      VehicleController& vc, const Axles& axles, VehicleModelRig& rig) {
  GameObject* frame = Point(scene, car, "Frame", {0, 0, 0});
  vc.frame = frame;
  rig.frame = frame;
  auto* wheelie = frame->AddComponent<Wheelie>();
  const WheelieDescription& w = v.wheelie;
  wheelie->do_wheelie = w.do_wheelie;
  wheelie->do_truck_bounce = w.do_truck_bounce;
  wheelie->is_mini = w.is_mini;
  wheelie->is_semi = w.is_semi;
  wheelie->truck_bounce_amt = w.truck_bounce_amt;
  wheelie->max_angle = w.max_angle;
  wheelie->max_twist_angle = w.max_twist_angle;
  wheelie->bounce_lift = w.bounce_lift;
  wheelie->tire_deflation_amount = w.tire_deflation_amount;
  wheelie->frame = frame;
  const AxleDescription* rear = v.Axle("rear");
  wheelie->wheel_rear =
      Point(scene, car, "RearAxlePivot", {0, rear ? rear->hub_height : 0, rear ? rear->z : 0});
  const Axle& driven =
      v.gearbox.transmission == Transmissions::FWD ? axles.frontAxle : axles.rearAxle;
  wheelie->whl = driven.leftWheel;
  wheelie->whl2 = driven.rightWheel;
  // The front wheels' spinning tyre models: a fake wheel takes their turn.
  Wheel* const fronts[2] = {axles.frontAxle.leftWheel, axles.frontAxle.rightWheel};
  for (int i = 0; i < 2; ++i) {
    Wheel* wheel = fronts[i];
    if (!wheel || !wheel->model) continue;
    GameObject* real = wheel->model.get();
    (i == 0 ? wheelie->real_wheel_front1 : wheelie->real_wheel_front2) = real;
    if (!w.do_wheelie) continue;
    // The tyre and rim go on the fake wheel; the real model rolls on bare.
    const Vector3 hub = wheel->transform().localPosition();
    GameObject* fake = Point(scene, *frame, i == 0 ? "FakeWheelFrontLeft" : "FakeWheelFrontRight",
                             hub + real->transform().localPosition());
    auto* follow = fake->AddComponent<FakeFrontWheel>();
    follow->real = real;
    follow->hub = hub;
    (i == 0 ? wheelie->fake_wheel_front1 : wheelie->fake_wheel_front2) = fake;
    for (VehicleModelRig::WheelModel& model : rig.wheels)
      if (model.model == real) model.fake = fake;
  }
  return wheelie;
}

// The vehicle's outline for the lane's edge checks: a trigger box on the vehicle's layer over the
// tyres' outer edges, from below the lowest tyre to well above the check rays' height, and from
// the rearmost to the foremost tread. The bodies are narrower than the rear tyres and a garden
// tractor's is lower than the rays, so without it a vehicle could put a whole tyre over the line
// unseen. Being a trigger it carries no mass and touches nothing.
void AddLaneOutline(Scene& scene, GameObject& car, const VehicleDescription& v) {
  if (v.axles.empty()) return;
  float half_width = 0;
  float bottom = 0, front = 0, back = 0;
  bool first = true;
  for (const AxleDescription& a : v.axles) {
    half_width = std::max(half_width, 0.5f * (a.track + a.wheel.width));
    const float low = a.hub_height - a.suspension_travel - a.wheel.radius;
    bottom = first ? low : std::min(bottom, low);
    front = first ? a.z + a.wheel.radius : std::max(front, a.z + a.wheel.radius);
    back = first ? a.z - a.wheel.radius : std::min(back, a.z - a.wheel.radius);
    first = false;
  }
  constexpr float kHeight = 2.5f;  // m, reaches past the rays however the body sits
  GameObject* outline = scene.CreateGameObject("LaneOutline", &car.transform());
  outline->SetLayer(car.layer());
  auto* box = outline->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->center = {0, bottom + 0.5f * kHeight, 0.5f * (front + back)};
  box->size = {2 * half_width, kHeight, front - back};
}

// Searches depth first and returns the first match, or null. The root's own name is not tested,
// and a child's whole subtree is searched before its next sibling.
GameObject* FindNamed(GameObject& root, std::string_view name) {
  for (Transform* child : root.transform().children()) {
    if (child->gameObject().name() == name) return &child->gameObject();
    if (GameObject* found = FindNamed(child->gameObject(), name)) return found;
  }
  return nullptr;
}

// Holds the outcome of one reading pass. The descriptions are shared so that registered builders
// can keep them alive after the registry is gone.
struct Registry {
  bool read = false;
  VehicleRegistration result;
  std::vector<std::shared_ptr<const VehicleDescription>> descriptions;
};

Registry& State() {
  static Registry registry;
  return registry;
}

void ReadDescriptions(Registry& r, const std::filesystem::path& vehicles_dir) {
  r.read = true;
  for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles) {
    if (vehicle.folder.empty()) continue;
    const std::filesystem::path file =
        vehicles_dir / (std::string(vehicle.folder) + std::string(vehicle.id) + ".toml");
    std::vector<std::string> problems;
    std::optional<VehicleDescription> d = LoadVehicleDescription(file, problems, vehicle.id);
    for (const std::string& line : problems) {
      Log::Error(line);
      r.result.problems.push_back(line);
    }
    if (!d) {
      Log::Error("vehicles: " + std::string(vehicle.id) + " is left out of the game");
      continue;
    }
    r.descriptions.push_back(std::make_shared<const VehicleDescription>(std::move(*d)));
    r.result.registered.push_back(std::string(vehicle.folder) + std::string(vehicle.id));
  }
}

}  // namespace

GameObject* BuildVehicle(Scene& scene, const VehicleDescription& v) {
  GameObject* car = scene.CreateGameObject(v.id);
  car->SetTag("Car");
  car->SetLayer(Layers::NameToLayer("VehicleLayer"));
  auto* body = car->AddComponent<Rigidbody>();
  body->SetMass(v.mass);
  // The description's spin damping holds the yaw only (CarDynamics::yawDrag); pitch and
  // roll keep the body's own light drag and are left to the suspension.
  body->angularDrag = kBodyAngularDrag;
  if (v.inertia) body->SetInertiaTensor(*v.inertia);
  auto* chassis = car->AddComponent<BoxCollider>();
  chassis->center = v.collider_center;
  chassis->size = v.collider_size;
  GameObject* cog = Point(scene, *car, "COG", v.center_of_mass);

  VehicleModelRig rig;
  rig.id = v.id;
  rig.vehicle_class = v.class_name;
  rig.body_center = v.collider_center;
  rig.body_size = v.collider_size;
  BuildAxles(scene, *car, v, rig);
  AddLaneOutline(scene, *car, v);
  auto* axles = car->GetComponent<Axles>();

  auto* dt = car->AddComponent<Drivetrain>();
  SetUpDrivetrain(*dt, v);
  auto* dynamics = car->AddComponent<CarDynamics>();
  dynamics->yawDrag = v.angular_drag;
  dynamics->centerOfMass = cog;
  SetUpSurfaces(*dynamics, v);
  auto* input = car->AddComponent<AxisCarController>();
  input->TCS = v.controller.traction_control;

  auto* vc = car->AddComponent<VehicleController>();
  const ControllerDescription& c = v.controller;
  vc->auto_clutch = c.auto_clutch;
  vc->is_truck = c.is_truck;
  vc->max_lateral_force = c.max_lateral_force;
  vc->steering_multiplier = c.steering_multiplier;
  vc->needle_max_angle = c.needle_max_angle;
  Wheelie* wheelie = SetUpWheelie(scene, *car, v, *vc, *axles, rig);
  // Everything that rides on the body goes under the frame, so the smoke, the
  // driver and the engine's sound and fire lift with the nose in a wheelie.
  GameObject& frame = *rig.frame;

  const EffectsDescription& e = v.effects;
  for (size_t i = 0; i < e.exhausts.size(); ++i) {
    GameObject* stack = Point(scene, frame, ("Exhaust" + std::to_string(i)).c_str(), e.exhausts[i]);
    stack->AddComponent<ParticleEmission>();
    vc->exhausts.push_back(stack);
    rig.exhausts.push_back(stack);
  }
  GameObject* engine = Point(scene, frame, "Engine", e.engine);
  rig.engine = engine;
  auto* sound = car->AddComponent<SoundController>();
  ApplyEngineSounds(*sound, ParseEngineSoundKind(e.sound).value_or(EngineSoundKindFor(*dt)));
  sound->enginePosition = engine;
  GameObject* flames = Point(scene, frame, "Flames", e.engine + Vector3{0, 0.6f, 0});
  flames->SetActive(false);
  vc->flames = flames;
  GameObject* driver = Point(scene, frame, "Driver", e.driver);
  vc->driver = driver;
  rig.driver = driver;
  GameObject* chain = Point(scene, *car, "Chain", e.chain);
  vc->chain = chain;
  rig.chain = chain;

  BuildVehicleModel(scene, *car, v.model, rig);
  if (GameObject* needle = FindNamed(*car, "RpmNeedle")) vc->rpm_needle = needle;
  if (GameObject* needle = FindNamed(*car, "MphNeedle")) vc->mph_needle = needle;
  // The wheelie presses the tyres' look through the model's tyre values.
  if (GameObject* look = FindNamed(*car, "TyreLook"))
    wheelie->tire_mat = look->GetComponent<MaterialValues>();

  VehicleRigSpec spec;
  spec.id = v.id;
  spec.vehicle_class = v.class_name;
  spec.is_truck = c.is_truck;
  spec.exhaust_kind = e.exhaust;
  spec.body_center = v.collider_center;
  spec.body_size = v.collider_size;
  spec.driver_eye = e.driver_eye;
  DressVehicleRig(scene, *car, *vc, spec);
  return car;
}

const VehicleRegistration& RegisteredVehicles() {
  return State().result;
}

std::shared_ptr<const VehicleDescription> RegisteredDescription(std::string_view id) {
  for (const std::shared_ptr<const VehicleDescription>& d : State().descriptions)
    if (d->id == id) return d;
  return nullptr;
}

namespace {

void Register(const Registry& r) {
  for (const std::shared_ptr<const VehicleDescription>& d : r.descriptions) {
    const CatalogueVehicle* entry = nullptr;
    for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles)
      if (vehicle.id == d->id) entry = &vehicle;
    if (!entry) continue;
    Resources::Register(std::string(entry->folder) + d->id,
                        [d](Scene& scene) { return BuildVehicle(scene, *d); });
  }
}

}  // namespace

VehicleRegistration RegisterVehiclesFrom(const std::filesystem::path& vehicles_dir) {
  Registry r;
  ReadDescriptions(r, vehicles_dir);
  Register(r);
  return r.result;
}

// Reads the files on the first call only; later calls register the same descriptions again without
// touching the disk.
void RegisterVehicles() {
  Registry& r = State();
  if (!r.read) ReadDescriptions(r, ContentDir() / "vehicles");
  Register(r);
}

}  // namespace fp
