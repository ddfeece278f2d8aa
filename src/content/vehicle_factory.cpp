/*
 * Builds one drivable tractor, and a small scene to drive it in, from constants in the code.
 * CreateNewCar makes the root with its rigid body and chassis box, then the wheels that fill the
 * two axles, then the engine and control components, and last the cameras, stacks, driver and
 * chain that it hands to the VehicleController as pointers. The SetUp helpers fill in tuning
 * values, while the Dress helpers hang meshes under objects that already exist. Only the chassis
 * box and the wheels take part in the physics, so a change to a drawn part leaves the handling
 * alone.
 */
#include "content/vehicle_factory.h"

#include "content/vehicle_materials.h"
#include "content/vehicle_sounds.h"
#include "engine/audio/audio_listener.h"
#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "game/presentation/car_cameras.h"
#include "game/presentation/sound_controller.h"
#include "game/presentation/start_game.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/axis_car_controller.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_dynamics.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

namespace fp {
namespace {

// Surfaces the test ground is made of; the vehicle's first surface entry is dirt.
const PhysicMaterial kDirt{"Dirt", 0.8f, 0.9f, 0};

// One row of the wheel table. Its radius and width go both to the Wheel component and to the drawn
// tyre, so one edit keeps the two in step.
struct WheelSpec {
  const char* name;
  WheelPos pos;
  Vector3 at;      // hub at rest, m, in the body's frame
  float radius;    // m
  float width;     // m
  float mass;      // kg
};

// A tractor of about 4.5 t: 2.5 m wheelbase, 1.1 m rear tyres, 0.55 m fronts.
constexpr float kBodyMass = 4300;  // kg
// Each hub is as high as its tyre's radius (0.55 and 0.85 m), so the unloaded tyres all touch y =
// 0 of the body's frame. Keep that when changing a radius. The wheelbase is 1.5 - (-1.0) = 2.5 m.
const WheelSpec kWheels[] = {
    {"WheelFL", WheelPos::FRONT_LEFT, {-0.95f, 0.55f, 1.5f}, 0.55f, 0.3f, 60},
    {"WheelFR", WheelPos::FRONT_RIGHT, {0.95f, 0.55f, 1.5f}, 0.55f, 0.3f, 60},
    {"WheelRL", WheelPos::REAR_LEFT, {-1.05f, 0.85f, -1.0f}, 0.85f, 0.6f, 180},
    {"WheelRR", WheelPos::REAR_RIGHT, {1.05f, 0.85f, -1.0f}, 0.85f, 0.6f, 180},
};

// The front axle steers and has no handbrake; the rear axle does not steer, and its handbrake
// holds as hard as its brake.
void SetUpAxle(Axle& axle, bool front) {
  axle.suspensionTravel = 0.15f;
  axle.suspensionRate = front ? 60000 : 140000;
  axle.bumpRate = front ? 6000 : 12000;
  axle.reboundRate = front ? 6000 : 12000;
  axle.antiRollBarRate = front ? 20000 : 40000;
  axle.brakeFrictionTorque = front ? 1500 : 6000;
  axle.handbrakeFrictionTorque = front ? 0 : 6000;
  // The pressure and its optimum are the same number on each axle, so the tyres start at their
  // best pressure. Change one alone and they no longer do.
  axle.tiresPressure = front ? 200 : 110;
  axle.optimalTiresPressure = front ? 200 : 110;
  axle.maxSteeringAngle = front ? 35 : 0;
}

void SetUpEngine(Drivetrain& dt) {
  // A pulling diesel: big torque low down, a turbo that wants heat and a
  // slowly raised clutch before it makes boost.
  dt.maxPower = 900;
  dt.maxPowerRPM = 3000;
  dt.maxTorque = 2600;
  dt.maxTorqueRPM = 2200;
  dt.minRPM = 900;
  dt.maxRPM = 3600;
  dt.revLimiter = false;  // a limiter cut would read as a lifted foot to the pull
  dt.engineInertia = 1.2f;
  dt.drivetrainInertia = 0.3f;
  dt.has_turbo = true;
  dt.max_psi = 60;
  dt.turbo_power_percentage = 40;
  dt.turbo_torque_percentage = 40;
  dt.is_diesel_truck = true;
  dt.transmission = Transmissions::RWD;
  // Reverse is negative, the single 0 is neutral and the forward gears follow. With the final
  // drive, first gear turns the engine 5.6 * 6.5 = 36.4 times per wheel turn and top gear 1.5 *
  // 6.5 = 9.75 times. At 3600 rpm in top that is about 369 wheel rpm, or some 33 m/s on the 0.85 m
  // rear tyres.
  dt.gearRatios = {-5.2f, 0, 5.6f, 3.4f, 2.2f, 1.5f};
  dt.finalDriveRatio = 6.5f;
  dt.automatic = false;
  dt.autoClutch = false;
  dt.shifter = false;
}

// One set of materials for one tractor. The references are shared, so a change to `paint` shows on
// the hood, cowl and fenders together.
struct TractorMaterials {
  MaterialRef paint, frame, chrome, steel, tyre, rim, suit, helmet, weight;
};

TractorMaterials MakeTractorMaterials() {
  TractorMaterials m;
  m.paint = MakeLitMaterial("TractorPaint", {0.78f, 0.10f, 0.08f, 1});
  m.paint->smoothness = 0.72f;
  m.frame = MakeLitMaterial("FramePaint", {0.12f, 0.12f, 0.13f, 1});
  m.frame->smoothness = 0.5f;
  m.chrome = MakeChromeMaterial();
  m.steel = MakeLitMaterial("Steel", {0.85f, 0.86f, 0.88f, 1}, "Materials/metal");
  m.steel->metallic = 0.8f;
  m.steel->smoothness = 0.45f;
  m.tyre = MakeTyreMaterial();
  m.rim = MakeRimMaterial();
  m.suit = MakeLitMaterial("FireSuit", {0.10f, 0.22f, 0.62f, 1});
  m.helmet = MakeLitMaterial("Helmet", {0.92f, 0.92f, 0.90f, 1});
  m.weight = MakeLitMaterial("Weights", {0.52f, 0.53f, 0.55f, 1}, "Materials/metal");
  m.weight->metallic = 0.3f;
  return m;
}

// Position and scale are in the parent's frame, so a part moves with whatever it hangs from. The
// new object is returned for callers that still have to turn it, as the roll bar does.
GameObject* Visual(Scene& scene, const char* name, MeshRef mesh, const MaterialRef& material,
                 GameObject& parent, Vector3 local_position, Vector3 scale) {
  return CreateMeshObject(scene, name, std::move(mesh), material, local_position, scale,
                          &parent.transform());
}

// The tyre mesh sits on the wheel's "Tyre" model, which the wheel spins; lugged rears,
// shallow-treaded fronts, each as wide and as tall as the wheel the physics rolls.
void DressWheel(Scene& scene, const TractorMaterials& m, GameObject& model, const WheelSpec& spec,
                bool front) {
  const float diameter = 2 * spec.radius;
  TyreShape shape;
  // The mesh is scaled by the diameter on all three axes, so its width has to be given as a share
  // of the diameter. A rear tyre gets 0.6 / 1.7 = 0.353, which the scale of 1.7 brings back to 0.6
  // m.
  shape.width = spec.width / diameter;
  if (front) {
    shape.lugs_per_side = 16;
    shape.lug_height = 0.025f;
  }
  Visual(scene, "TyreMesh", Meshes::PullingTyre(shape), m.tyre, model, {0, 0, 0},
       {diameter, diameter, diameter});
  // The rim is scaled along the axle by the width itself, not by the diameter. At 95 % of it, the
  // rear rim is 0.57 m wide and stays just inside the tyre's 0.6 m.
  Visual(scene, "RimMesh", Meshes::Rim(), m.rim, model, {0, 0, 0},
       {spec.width * 0.95f, diameter, diameter});
}

// Frame, block and hood ahead of the cowl, fenders over the rear tyres, the driver in his
// seat and the hitch at the chain: all drawn, none solid, the chassis box stays the collider.
void DressBody(Scene& scene, const TractorMaterials& m, GameObject& car) {
  for (float s : {-1.0f, 1.0f})
    Visual(scene, "FrameRail", Meshes::Box(), m.frame, car, {s * 0.36f, 0.62f, 0.6f},
         {0.14f, 0.22f, 3.8f});
  // Built once and shared by every tractor. The box is made at its real size in metres, so it is
  // placed with a scale of 1 and its rounded edges are not stretched.
  static const MeshRef hood = Meshes::BuildRoundedBox({0.9f, 0.75f, 2.1f}, 0.2f, 4);
  Visual(scene, "Hood", hood, m.paint, car, {0, 1.25f, 1.3f}, {1, 1, 1});
  Visual(scene, "Grille", Meshes::Box(), m.chrome, car, {0, 1.2f, 2.36f}, {0.72f, 0.55f, 0.04f});
  Visual(scene, "EngineBlock", Meshes::RoundedBox(), m.steel, car, {0, 0.8f, 1.2f},
       {0.65f, 0.45f, 1.5f});
  // Plates 0.08 m thick at steps of 0.11 m leave gaps of 3 cm. The last one is centred at z =
  // 3.05.
  for (int i = 0; i < 6; ++i)
    Visual(scene, "WeightPlate", Meshes::RoundedBox(), m.weight, car,
         {0, 0.75f, 2.5f + 0.11f * static_cast<float>(i)}, {0.85f, 0.5f, 0.08f});
  static const MeshRef cowl = Meshes::BuildRoundedBox({1.0f, 0.7f, 0.6f}, 0.12f, 3);
  Visual(scene, "Cowl", cowl, m.paint, car, {0, 1.35f, -0.05f}, {1, 1, 1});
  static const MeshRef fender = Meshes::BuildRoundedBox({0.7f, 0.1f, 1.5f}, 0.04f, 2);
  // The fenders sit over the rear wheels of kWheels. Their underside is at 1.8 - 0.05 = 1.75 m and
  // the tyre's top at 0.85 + 0.85 = 1.7 m, which leaves 5 cm at rest. The side panels end at x =
  // 0.705, inside the tyre's inner face at 0.75. Larger rear wheels need these numbers moved too.
  for (float s : {-1.0f, 1.0f}) {
    Visual(scene, "Fender", fender, m.paint, car, {s * 1.05f, 1.8f, -1.0f}, {1, 1, 1});
    Visual(scene, "FenderSide", Meshes::Box(), m.paint, car, {s * 0.68f, 1.3f, -1.0f},
         {0.05f, 0.95f, 1.4f});
  }
  Visual(scene, "Floor", Meshes::Box(), m.frame, car, {0, 0.9f, -0.9f}, {1.3f, 0.08f, 1.5f});
  Visual(scene, "SeatBack", Meshes::RoundedBox(), m.frame, car, {0, 1.75f, -1.2f},
       {0.55f, 0.6f, 0.12f});
  // The tube's length runs along its own y axis, so it is turned by 90 degrees about z to lie
  // across the car. The legs below reach 1.7 + 0.75 = 2.45 m, the height of this bar.
  Visual(scene, "RollBar", Meshes::Tube(), m.chrome, car, {0, 2.45f, -1.35f}, {0.09f, 1.3f, 0.09f})
      ->transform()
      .SetLocalEulerAngles({0, 0, 90});
  for (float s : {-1.0f, 1.0f})
    Visual(scene, "RollBarLeg", Meshes::Tube(), m.chrome, car, {s * 0.63f, 1.7f, -1.35f},
         {0.09f, 1.5f, 0.09f});
}

// All places are relative to the driver object, so the seat and the figure move together when that
// object is moved.
void DressDriver(Scene& scene, const TractorMaterials& m, GameObject& driver) {
  Visual(scene, "DriverSeat", Meshes::RoundedBox(), m.frame, driver, {0, -0.4f, -0.05f},
       {0.55f, 0.2f, 0.5f});
  Visual(scene, "DriverBody", Meshes::RoundedBox(), m.suit, driver, {0, 0, 0}, {0.5f, 0.6f, 0.32f});
  Visual(scene, "Helmet", Meshes::Sphere(), m.helmet, driver, {0, 0.47f, 0.03f},
       {0.3f, 0.3f, 0.32f});
  Visual(scene, "Visor", Meshes::Box(), m.frame, driver, {0, 0.48f, 0.18f}, {0.22f, 0.09f, 0.04f});
}

}  // namespace

// Uses whichever scene is active at the moment of the call, which need not be the one an earlier
// car was built in.
GameObject* VehicleFactory::CreateNewCar() {
  return CreateNewCar(SceneManager::GetActiveScene());
}

GameObject* VehicleFactory::CreateNewCar(Scene& scene) {
  GameObject* car = scene.CreateGameObject("TestTractor");
  car->SetTag("Car");
  const int vehicle_layer = Layers::NameToLayer("VehicleLayer");
  car->SetLayer(vehicle_layer);

  auto* body = car->AddComponent<Rigidbody>();
  // This is the body alone. The four wheels carry another 480 kg in their own `mass` fields.
  body->SetMass(kBodyMass);
  auto* chassis = car->AddComponent<BoxCollider>();
  // The box spans y from 0.5 to 1.5 m, which leaves half a metre between its underside and the
  // bottom of the resting tyres.
  chassis->center = {0, 1.0f, 0.2f};
  chassis->size = {1.3f, 1.0f, 3.8f};

  const TractorMaterials materials = MakeTractorMaterials();
  DressBody(scene, materials, *car);

  // An empty child marks the centre of mass and is given to CarDynamics below. It lies 1.7 m
  // behind the front hubs and 0.8 m ahead of the rear ones, so at rest on level ground the rear
  // axle carries 1.7 / 2.5 = 68 % of the weight acting there.
  GameObject* cog = scene.CreateGameObject("COG", &car->transform());
  cog->transform().SetLocalPosition({0, 0.75f, -0.2f});

  auto* axles = car->AddComponent<Axles>();
  SetUpAxle(axles->frontAxle, true);
  SetUpAxle(axles->rearAxle, false);
  for (const WheelSpec& spec : kWheels) {
    GameObject* object = scene.CreateGameObject(spec.name, &car->transform());
    object->SetLayer(Layers::NameToLayer("Wheels"));
    object->transform().SetLocalPosition(spec.at);
    auto* wheel = object->AddComponent<Wheel>();
    wheel->wheelPos = spec.pos;
    wheel->radius = spec.radius;
    wheel->width = spec.width;
    wheel->mass = spec.mass;
    // The tyre and rim hang from a child of their own, so they can spin without turning the hub
    // object.
    wheel->model = scene.CreateGameObject("Tyre", &object->transform());
    const bool front = spec.pos == WheelPos::FRONT_LEFT || spec.pos == WheelPos::FRONT_RIGHT;
    DressWheel(scene, materials, *wheel->model, spec, front);
    // The first choice picks the axle and the second the side. The second yields the pointer field
    // itself, so the assignment stores the wheel there: REAR_LEFT ends up in rearAxle.leftWheel.
    Axle& axle = spec.pos == WheelPos::FRONT_LEFT || spec.pos == WheelPos::FRONT_RIGHT
                     ? axles->frontAxle
                     : axles->rearAxle;
    (spec.pos == WheelPos::FRONT_LEFT || spec.pos == WheelPos::REAR_LEFT ? axle.leftWheel
                                                                        : axle.rightWheel) = wheel;
  }
  // Has to wait until the loop has filled the left and right wheel of both axles.
  axles->CollectWheels();

  auto* dt = car->AddComponent<Drivetrain>();
  SetUpEngine(*dt);
  auto* dynamics = car->AddComponent<CarDynamics>();
  dynamics->centerOfMass = cog;
  // The pointer refers to a constant at namespace scope, the same object the test ground uses, so
  // it stays valid after this function returns.
  dynamics->physicMaterials[0].physicMaterial = &kDirt;
  dynamics->physicMaterials[0].grip = 1;
  car->AddComponent<AxisCarController>();
  auto* vc = car->AddComponent<VehicleController>();
  vc->max_lateral_force = 0.5f;

  // Chase, side and hood cameras; the pull cycles through them and the bleachers.
  const Vector3 camera_spots[] = {{0, 3.2f, -9}, {-6, 2.0f, 1.5f}, {0, 2.6f, 1.6f}};
  const char* camera_names[] = {"ChaseCamera", "SideCamera", "HoodCamera"};
  // The index pairs a place with a name, so both arrays need three entries. The last one, the hood
  // camera, gets a wider view and a nearer clip plane, which keeps close bodywork from being cut
  // away.
  for (int i = 0; i < 3; ++i) {
    GameObject* camera = scene.CreateGameObject(camera_names[i], &car->transform());
    camera->transform().SetLocalPosition(camera_spots[i]);
    // LookAt is given a world point, hence the conversion from the car's frame. The camera's
    // position must be set first, as the direction depends on it.
    camera->transform().LookAt(car->transform().TransformPoint({0, 1, 3}));
    camera->AddComponent<CarCameras>()->target = car;
    camera->AddComponent<AudioListener>();
    auto* view = camera->AddComponent<Camera>();
    view->fieldOfView = i == 2 ? 65 : 50;
    view->nearClipPlane = i == 2 ? 0.1f : 0.3f;
    view->farClipPlane = 900;
    // Each camera starts switched off together with its listener, so building a car does not take
    // over the view or the sound.
    camera->SetActive(false);
    vc->cameras.push_back(camera);
  }
  // Twin stacks behind the hood, and the fire that follows an explosion.
  for (float x : {-0.35f, 0.35f}) {
    GameObject* stack = scene.CreateGameObject(x < 0 ? "StackLeft" : "StackRight", &car->transform());
    stack->transform().SetLocalPosition({x, 2.4f, 1.2f});
    stack->AddComponent<ParticleEmission>();
    // The pipe rises from inside the hood to 0.3 m above the stack's own point.
    Visual(scene, "StackPipe", Meshes::Tube(), materials.chrome, *stack, {0, -0.3f, 0},
         {0.14f, 1.2f, 0.14f});
    vc->exhausts.push_back(stack);
  }
  GameObject* engine = scene.CreateGameObject("Engine", &car->transform());
  engine->transform().SetLocalPosition({0, 1.3f, 1.2f});
  auto* sound = car->AddComponent<SoundController>();
  ApplyEngineSounds(*sound, EngineSoundKind::turbo_diesel);
  sound->enginePosition = engine;
  GameObject* flames = scene.CreateGameObject("Flames", &car->transform());
  flames->transform().SetLocalPosition({0, 1.8f, 1.3f});
  flames->SetActive(false);
  vc->flames = flames;
  GameObject* driver = scene.CreateGameObject("Driver", &car->transform());
  driver->transform().SetLocalPosition({0, 1.9f, -0.6f});
  vc->driver = driver;
  DressDriver(scene, materials, *driver);
  GameObject* chain = scene.CreateGameObject("Chain", &car->transform());
  // The rear tyres end at z = -1.0 - 0.85 = -1.85, so the hitch point is 0.25 m behind them. The
  // drawbar hangs from this object and reaches forward to z = -1.05, just short of the rear axle.
  chain->transform().SetLocalPosition({0, 0.7f, -2.1f});
  vc->chain = chain;
  Visual(scene, "Drawbar", Meshes::Box(), materials.frame, *chain, {0, 0, 0.5f},
       {0.22f, 0.12f, 1.1f});
  Visual(scene, "Hitch", Meshes::Tube(), materials.steel, *chain, {0, 0, 0}, {0.16f, 0.12f, 0.16f});
  return car;
}

void BuildVehicleTestScene(Scene& scene) {
  GameObject* ground = scene.CreateGameObject("Ground");
  ground->SetLayer(Layers::NameToLayer("Ground"));
  ground->AddComponent<PlaneCollider>()->sharedMaterial = &kDirt;

  GameObject* controller_object = scene.CreateGameObject("Controller");
  controller_object->SetTag("Controller");
  auto* controller = controller_object->AddComponent<Controller>();

  GameObject* camera = scene.CreateGameObject("MainCamera");
  camera->SetTag("MainCamera");
  camera->transform().SetPosition({-8, 4, -10});
  camera->AddComponent<CarCameras>();

  // The scene is passed on explicitly, because the one being filled here may not be the active
  // one.
  GameObject* car = VehicleFactory::CreateNewCar(scene);
  controller->vehicle = car;
  // A bare object without mesh or physics, which gives the controller a sled to refer to.
  controller->sled = scene.CreateGameObject("Sled");

  GameObject* start = scene.CreateGameObject("StartGame");
  auto* game = start->AddComponent<StartGame>();
  // Captures nothing and builds a fresh car at each call, so it does not depend on `scene` or
  // `car` from this function.
  game->vehicle_factory = [] { return VehicleFactory::CreateNewCar(); };
}

}  // namespace fp
