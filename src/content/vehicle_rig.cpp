/*
 * Fits a loaded vehicle with what the player sees around it: four cameras, a dashboard, night
 * lights, exhaust emitters, dirt and dust from the driven wheels, and fire for an explosion.
 * DressVehicleRig is the entry point and the helpers above it each build one group as children of
 * the car. Sizes and positions come from the VehicleRigSpec, while gauge scale and driven wheels
 * come from the car's Drivetrain and Axles, so those components and the controller's exhaust
 * points must be in place first. The results are handed on through VehicleController's camera list
 * and flames reference, and through flags on the Exhaust and Dirt components that sit beside each
 * particle system.
 */
#include "content/vehicle_rig.h"

#include "engine/audio/audio_listener.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/texture.h"
#include "game/common/units.h"
#include "game/presentation/car_cameras.h"
#include "game/presentation/dashboard.h"
#include "game/presentation/dirt.h"
#include "game/presentation/exhaust.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace fp {
namespace {

// ---- Cameras

GameObject* MakeCamera(Scene& scene, GameObject& car, const char* name, Vector3 local_position,
                       float field_of_view, float near_clip, Vector3 local_look_at = {0, 1, 2}) {
  GameObject* camera = scene.CreateGameObject(name, &car.transform());
  camera->SetTag("MainCamera");
  // The position must be set before LookAt, which works out the turn from where the camera stands.
  // The look point is given in the car's frame, so TransformPoint takes it to world space first.
  camera->transform().SetLocalPosition(local_position);
  camera->transform().LookAt(car.transform().TransformPoint(local_look_at));
  camera->AddComponent<AudioListener>();
  auto* view = camera->AddComponent<Camera>();
  view->fieldOfView = field_of_view;
  view->nearClipPlane = near_clip;
  view->farClipPlane = 900;
  // Left inactive, listener included, so a new rig does not add a live view or a second pair of
  // ears to the scene.
  camera->SetActive(false);
  return camera;
}

// m the side camera may stand off the vehicle's centre line: the lane's barriers stand
// 6.2 m or more from the centre, and a vehicle drifts up to a metre or so off it.
constexpr float kSideCameraReach = 4.4f;

void AddCameras(Scene& scene, GameObject& car, VehicleController& vc, const VehicleRigSpec& spec) {
  // A body shorter than 2 m counts as 2 m long, which keeps the chase and side cameras from
  // closing in on a tiny or unset size. A 5 m body gives a chase distance of 10 m, the same as the
  // starting z of -10 passed to MakeCamera.
  const float length = std::max(spec.body_size.z, 2.0f);
  const float top = spec.body_center.y + spec.body_size.y / 2;

  // Behind and above, easing round after the vehicle's heading and height.
  GameObject* chase =
      MakeCamera(scene, car, kChaseCameraName, {0, top + 1.8f, -5 - length}, 50, 0.3f);
  auto* c = chase->AddComponent<CarCameras>();
  c->mycamera = CarCameras::Cameras::SmoothLookAt;
  c->distance = 5 + length;
  // The pitch set below cancels this height down to 0.3 m. With a body top of 1.6 m the height is
  // 4.0 and the pitch is -3.7.
  c->height = top + 2.4f;
  // Looks at a point just above the body's origin, so the vehicle sits above the
  // middle of the screen, clear of the gauges along the bottom.
  c->pitchAngle = 0.3f - c->height;
  c->rotationDamping = 3;
  c->heightDamping = 2;

  // Low on the left, ahead of the front axle, looking back along the vehicle: it
  // sees the front end lift and the smoke roll over the cab. Far enough off to frame the
  // whole length, but never more than kSideCameraReach to the side, so a long truck's
  // camera swings forward along the lane instead of out behind the barrier.
  const float side_distance = 4 + length * 0.9f;
  // The angle off the vehicle's axis at which the sideways offset, distance times sine, stays
  // within the reach. A 5 m body gives a distance of 8.5 m and asin(4.4 / 8.5), about 31 degrees.
  // For a 2 m body the distance is 5.8 m, the ratio of 0.76 is cut to sin 40, and the camera
  // stands about 3.7 m to the side.
  const float side_off_axis = glm::degrees(
      std::asin(std::min(kSideCameraReach / side_distance, std::sin(glm::radians(40.0f)))));
  const float side_height = std::max(0.9f, 0.35f * top);
  GameObject* side =
      MakeCamera(scene, car, kSideCameraName, {-kSideCameraReach, side_height, 5}, 55, 0.3f);
  auto* s = side->AddComponent<CarCameras>();
  s->mycamera = CarCameras::Cameras::SmoothLookAt;
  s->distance = side_distance;
  // 180 is dead ahead looking back, so taking off the angle swings the camera round to one side:
  // about 149 degrees for the 5 m body.
  s->yawAngle = 180 - side_off_axis;
  s->height = side_height;
  // Whatever the camera gains in height above 0.9 m is taken off here, so height plus pitch stays
  // at the body centre plus 1.1 m for low and tall vehicles alike.
  s->pitchAngle = spec.body_center.y + 0.2f - (side_height - 0.9f);
  s->rotationDamping = 4;
  s->heightDamping = 3;

  // Out of the driver's eyes, swaying with the launch: straight down the lane, a
  // little below the horizon, wherever the seat is (a cab-over's driver sits ahead
  // of the point the other cameras look at). A truck's cab is drawn solid, windows
  // and all, so its driver's view starts beyond the windscreen, not on dark glass.
  const float eye_near_clip = spec.is_truck ? 1.1f : 0.08f;
  // The look point lies 1.2 m down over 10 m, a dip of about 7 degrees, which agrees with the
  // pitchAngle given to the component below. Change the two together.
  GameObject* eye = MakeCamera(scene, car, kDriverCameraName, spec.driver_eye, 65, eye_near_clip,
                               spec.driver_eye + Vector3{0, -1.2f, 10});
  auto* d = eye->AddComponent<CarCameras>();
  d->mycamera = CarCameras::Cameras::FixedTo;
  d->dampFixedCamera = true;
  d->driverView = true;
  d->height = spec.driver_eye.y;
  // Distance counts backwards from the car, as the chase camera's does, so the eye's z is negated
  // to land on the same spot as the local position.
  d->distance = -spec.driver_eye.z;
  d->pitchAngle = 7;

  // Turned by the mouse, the wheel sets the distance.
  GameObject* orbit = MakeCamera(scene, car, kOrbitCameraName, {6, 4, -9}, 50, 0.3f);
  auto* o = orbit->AddComponent<CarCameras>();
  o->mycamera = CarCameras::Cameras::MouseOrbit;
  // The limits are read from the component itself, so the starting distance lies within the range
  // set there: a 5 m body asks for 11 m and gets it if the range allows.
  o->distance = std::clamp(6 + length, o->distanceMin, o->distanceMax);
  o->x = -35;  // heading, degrees: from behind on the right
  o->y = 14;   // pitch, degrees

  // Appended in the order chase, side, driver, orbit. The list is not cleared first, so dressing
  // the same vehicle twice would leave it with eight entries.
  for (GameObject* camera : {chase, side, eye, orbit}) {
    camera->GetComponent<CarCameras>()->target = &car;
    vc.cameras.emplace_back(camera);
  }
}

// ---- Particle emitters

ParticleSystem* AddEmitter(Scene& scene, GameObject& parent, const char* name, Vector3 local,
                           Quaternion world_rotation) {
  // The offset is local to the parent but the rotation is set in world space, so a tilted exhaust
  // point does not tilt its emitter. As a child, the emitter still moves with the parent
  // afterwards.
  GameObject* object = scene.CreateGameObject(name, &parent.transform());
  object->transform().SetLocalPosition(local);
  object->transform().SetRotation(world_rotation);
  return object->AddComponent<ParticleSystem>();
}

// Straight up, whatever way the vehicle faces.
Quaternion Up() {
  // The up hint has to be something other than the usual world up, since that would be parallel to
  // the forward direction and leave the roll undefined.
  return LookRotation({0, 1, 0}, {0, 0, -1});
}

// Queues used here run from 3098 for thrown dirt and 3099 for dust, through 3100 and 3101 for
// smoke, to 3200 for the additive flames. Fit a new emitter's number in among them.
MaterialRef Particles(const char* name, const char* texture, BlendMode blend, int queue) {
  return MakeParticleMaterial(name, texture, blend, queue);
}

// The rate of 10 is the starting value; DressExhaust gives the Exhaust beside it a maximum of 80
// or 100 a second. The particle limit covers that: 100 a second living 2.6 s is 260, under 320.
void DieselSmoke(ParticleSystem& ps, bool truck) {
  ps.emissionRate = 10;
  ps.startLifetime = {1.6f, 2.6f};
  ps.startSpeed = {3.5f, 5.5f};
  ps.startSize = {0.25f, 0.4f};
  ps.endSize = truck ? 7 : 9;
  ps.shapeAngle = 10;
  ps.gravityModifier = -0.06f;
  ps.drag = 0.9f;
  ps.rotationSpeed = {-40, 40};
  ps.fadeIn = 0.05f;
  ps.fadeOut = 0.7f;
  ps.maxParticles = 320;
  ps.material = Particles("DieselSmoke", "Particles/smoke", BlendMode::alpha, 3100);
}

// Common setup for each diesel emitter, from thin light grey to dense near-black. The component is
// returned so that the caller can add the flags that tell smoke, fast smoke and flame apart.
Exhaust* DieselExhaust(ParticleSystem& ps) {
  auto* e = ps.gameObject().AddComponent<Exhaust>();
  e->turbo_diesel = true;
  e->StartColor = {0.42f, 0.42f, 0.43f, 0.42f};
  e->Endcolor = {0.04f, 0.04f, 0.04f, 0.85f};
  return e;
}

// A fixed, very short life keeps this a quick jet at the pipe's mouth: at the 60 a second set in
// DressExhaust, about 9 particles are alive at once.
void FastSmoke(ParticleSystem& ps) {
  ps.emissionRate = 10;
  ps.startLifetime = {0.15f, 0.15f};
  ps.startSpeed = {4, 4};
  ps.startSize = {0.16f, 0.26f};
  ps.endSize = 3;
  ps.shapeAngle = 5;
  ps.fadeIn = 0;
  ps.fadeOut = 0.6f;
  ps.maxParticles = 60;
  ps.material = Particles("FastSmoke", "Particles/smoke", BlendMode::alpha, 3101);
}

// Shared by the diesel and allison flames, which differ in rate, lifetime and size. It leaves
// looping and playOnAwake alone, so a caller wanting a single burst sets those itself.
void Flame(ParticleSystem& ps, const char* name, float rate, MinMax lifetime, MinMax size) {
  ps.emissionRate = rate;
  ps.startLifetime = lifetime;
  ps.startSpeed = {3.0f, 5.0f};
  ps.startSize = size;
  ps.endSize = 0.35f;
  ps.shapeAngle = 6;
  ps.startColor = {{1.0f, 0.42f, 0.10f, 0.85f}, {1.0f, 0.65f, 0.22f, 0.75f}};
  ps.fadeIn = 0;
  ps.fadeOut = 0.6f;
  ps.maxParticles = 60;
  ps.material = Particles(name, "Particles/soft", BlendMode::additive, 3200);
}

// Emitters of one exhaust point, by kind. Each sits under the point, whose
// ParticleEmission switches them all.
void DressExhaust(Scene& scene, GameObject& point, const std::string& kind) {
  // The diesel kinds finish in this branch. The tests after it are not exclusive: radial passes
  // two of them and gets both the puff and the aero smoke, and allison gets aero smoke and a
  // flame.
  if (kind == "diesel" || kind == "diesel_truck") {
    const bool truck = kind == "diesel_truck";
    ParticleSystem* smoke = AddEmitter(scene, point, "Smoke", {0, 0, 0}, Up());
    DieselSmoke(*smoke, truck);
    Exhaust* e = DieselExhaust(*smoke);
    e->diesel_truck = truck;
    e->turbo_max_emission_rate = truck ? 80 : 100;
    // Trucks go without the fast jet, so a diesel_truck pipe carries two emitters and a diesel
    // pipe three.
    if (!truck) {
      ParticleSystem* fast = AddEmitter(scene, point, "FastSmoke", {0, 0.05f, 0}, Up());
      FastSmoke(*fast);
      Exhaust* f = DieselExhaust(*fast);
      f->diesel_fast = true;
      f->turbo_max_emission_rate = 60;
      f->rq = 31001;
    }
    ParticleSystem* flame = AddEmitter(scene, point, "Flame", {0, 0.02f, 0}, Up());
    Flame(*flame, "DieselFlame", 60, {0.12f, 0.25f}, {0.14f, 0.24f});
    Exhaust* fl = DieselExhaust(*flame);
    fl->diesel_flame = true;
    fl->rq = 31002;
    return;
  }
  if (kind == "v8" || kind == "radial") {
    ParticleSystem* puff = AddEmitter(scene, point, "Puff", {0, 0, 0}, Up());
    // One short burst for each time it is played: 150 a second for 0.08 s is about 12 particles,
    // so the limit of 80 leaves room for several overlapping puffs.
    puff->loop = false;
    puff->duration = 0.08f;
    puff->playOnAwake = false;
    puff->emissionRate = 150;
    puff->startLifetime = {0.5f, 0.9f};
    puff->startSpeed = {2.5f, 4.0f};
    puff->startSize = {0.18f, 0.3f};
    puff->endSize = 5;
    puff->drag = 1.5f;
    puff->gravityModifier = -0.04f;
    // World space leaves each puff hanging where it was blown out instead of carrying it along
    // with the vehicle.
    puff->simulationSpace = ParticleSpace::world;
    puff->startColor = {{0.55f, 0.56f, 0.60f, 0.45f}, {0.70f, 0.71f, 0.74f, 0.35f}};
    puff->maxParticles = 80;
    puff->material = Particles("V8Puff", "Particles/smoke", BlendMode::alpha, 3100);
    puff->gameObject().AddComponent<Exhaust>()->v8 = true;
  }
  if (kind == "allison" || kind == "radial") {
    ParticleSystem* smoke = AddEmitter(scene, point, "AeroSmoke", {0, 0, 0}, Up());
    // Silent until something plays it. At 40 a second and 2 s of life it holds about 80 particles,
    // under its limit of 120.
    smoke->playOnAwake = false;
    smoke->emissionRate = 40;
    smoke->startLifetime = {1.2f, 2.0f};
    smoke->startSpeed = {3, 5};
    smoke->startSize = {0.3f, 0.45f};
    smoke->endSize = 6;
    smoke->drag = 1;
    smoke->gravityModifier = -0.05f;
    smoke->simulationSpace = ParticleSpace::world;
    smoke->startColor = {{0.30f, 0.30f, 0.32f, 0.4f}, {0.45f, 0.45f, 0.47f, 0.3f}};
    smoke->maxParticles = 120;
    smoke->material = Particles("AeroSmoke", "Particles/smoke", BlendMode::alpha, 3100);
    smoke->gameObject().AddComponent<Exhaust>()->allison_smoke = true;
  }
  if (kind == "allison") {
    ParticleSystem* flame = AddEmitter(scene, point, "AeroFlame", {0, 0.02f, 0}, Up());
    Flame(*flame, "AeroFlame", 90, {0.2f, 0.2f}, {0.5f, 0.5f});
    // Turns the shared flame into a burst of 0.35 s, about 31 particles at 90 a second, that waits
    // to be played.
    flame->loop = false;
    flame->duration = 0.35f;
    flame->playOnAwake = false;
    flame->gameObject().AddComponent<Exhaust>()->allison_flame = true;
  }
  if (kind == "turbine") {
    ParticleSystem* glow = AddEmitter(scene, point, "TurbineGlow", {0, 0, 0}, Up());
    // Emission rate and lifetime are not set here, so the glow uses the ParticleSystem defaults
    // for both.
    glow->loop = false;
    glow->duration = 1;
    glow->playOnAwake = false;
    glow->startSpeed = {1.0f, 2.0f};
    glow->startSize = {0.45f, 0.7f};
    glow->endSize = 1.6f;
    glow->shapeAngle = 4;
    glow->startColor = {{1.0f, 0.55f, 0.25f, 0.35f}, {0.85f, 0.6f, 1.0f, 0.3f}};
    glow->fadeIn = 0.1f;
    glow->fadeOut = 0.7f;
    glow->maxParticles = 40;
    glow->material = Particles("TurbineGlow", "Particles/soft", BlendMode::additive, 3200);
    auto* e = glow->gameObject().AddComponent<Exhaust>();
    e->turbine = true;
    e->turbine_always_lit = true;
  }
}

// Returns one of the six kinds DressExhaust knows, since any other string would match no branch
// there and leave the pipes bare. An empty kind becomes diesel silently, while an unknown one also
// logs a warning. The match is exact, so "V8" is refused. A new kind must be added to this table,
// to the warning text and to DressExhaust.
std::string ExhaustKind(const VehicleRigSpec& spec) {
  static const char* const kKinds[] = {"diesel",  "diesel_truck", "v8",
                                       "allison", "turbine",      "radial"};
  if (spec.exhaust_kind.empty()) return "diesel";
  for (const char* kind : kKinds)
    if (spec.exhaust_kind == kind) return kind;
  Log::Warning("vehicle " + spec.id + ": exhaust kind \"" + spec.exhaust_kind +
               "\" is none of diesel, diesel_truck, v8, allison, turbine, radial; it smokes as "
               "a diesel");
  return "diesel";
}

// ---- Dirt

std::vector<Wheel*> DrivenWheels(const Axles& axles, Transmissions layout) {
  // Missing wheels are skipped, so an axle may have one wheel or none. RWD, FWD and AWD go by the
  // layout alone and ignore the axles' powered flags. XWD goes by the flags: a truck with its rear
  // axle and one further axle powered yields four wheels.
  std::vector<Wheel*> out;
  const auto take = [&out](const Axle& axle) {
    for (Wheel* w : {axle.leftWheel, axle.rightWheel})
      if (w) out.push_back(w);
  };
  switch (layout) {
    case Transmissions::RWD:
      take(axles.rearAxle);
      break;
    case Transmissions::FWD:
      take(axles.frontAxle);
      break;
    case Transmissions::AWD:
      take(axles.frontAxle);
      take(axles.rearAxle);
      for (const Axle& a : axles.otherAxles) take(a);
      break;
    case Transmissions::XWD:
      if (axles.frontAxle.powered) take(axles.frontAxle);
      if (axles.rearAxle.powered) take(axles.rearAxle);
      for (const Axle& a : axles.otherAxles)
        if (a.powered) take(a);
      break;
  }
  return out;
}

// Goes by the wheel's own position mark, not by the axle it was taken from.
bool IsFront(const Wheel& w) {
  return w.wheelPos == WheelPos::FRONT_LEFT || w.wheelPos == WheelPos::FRONT_RIGHT;
}

// Behind the tyre where the tread leaves the ground, thrown back and up.
void AddDirt(Scene& scene, GameObject& car, const Wheel& wheel) {
  // The hub is taken into the car's frame because the emitters are children of the car, not of the
  // wheel, and so do not spin with it.
  const Vector3 hub = car.transform().InverseTransformPoint(wheel.transform().position());
  // Points outwards from the centre line: -1 for a wheel at negative x and 1 otherwise, including
  // one exactly on the line.
  const float side = hub.x < 0 ? -1.0f : 1.0f;
  const float r = wheel.radius;
  const bool front = IsFront(wheel);

  ParticleSystem* dirt =
      AddEmitter(scene, car, "Dirt", hub + Vector3(side * 0.05f, -r * 0.75f, -r * 0.9f),
                 LookRotation({side * 0.15f, 0.8f, -1.0f}));
  // Nothing is thrown until the rate is raised from zero; the same goes for the dust below.
  dirt->emissionRate = 0;
  dirt->simulationSpace = ParticleSpace::world;
  dirt->startSpeed = {5.0f, 9.0f};
  dirt->startSize = {0.06f, 0.15f};
  dirt->shapeAngle = 14;
  // Spreads the spray over most of the tread: a 0.5 m tyre gives a radius of 0.2 m, and tyres
  // under 0.25 m wide are held at 0.1 m.
  dirt->shapeRadius = std::max(wheel.width * 0.4f, 0.1f);
  dirt->gravityModifier = 1;
  dirt->rotationSpeed = {-200, 200};
  // Tinted by the scene's ambient light when the pull starts.
  dirt->startColor = {{0.86f, 0.64f, 0.44f, 1}, {1.0f, 0.80f, 0.58f, 1}};
  dirt->fadeIn = 0;
  dirt->fadeOut = 0.2f;
  dirt->material = Particles("ThrownDirt", "Particles/dirt", BlendMode::alpha, 3098);
  auto* d = dirt->gameObject().AddComponent<Dirt>();
  d->is_front_wheel = front;

  ParticleSystem* dust =
      AddEmitter(scene, car, "Dust", hub + Vector3(side * 0.15f, -r * 0.6f, -r * 1.2f),
                 LookRotation({side * 0.3f, 0.5f, -1.0f}));
  dust->emissionRate = 0;
  dust->simulationSpace = ParticleSpace::world;
  dust->startSpeed = {2.0f, 4.0f};
  dust->startSize = {0.9f, 1.5f};
  dust->endSize = 2.5f;
  dust->shapeAngle = 25;
  dust->drag = 0.6f;
  dust->rotationSpeed = {-20, 20};
  dust->startColor = {{0.60f, 0.50f, 0.38f, 0.35f}, {0.68f, 0.58f, 0.45f, 0.28f}};
  dust->fadeIn = 0.15f;
  dust->fadeOut = 0.6f;
  dust->material = Particles("Dust", "Particles/smoke", BlendMode::alpha, 3099);
  auto* c = dust->gameObject().AddComponent<Dirt>();
  // This flag is what sets the dust's Dirt component apart from the clods' one; both carry the
  // same front wheel mark.
  c->is_dustcloud = true;
  c->is_front_wheel = front;
}

// ---- Fire after an explosion

void DressFlames(Scene& scene, GameObject& car, VehicleController& vc, const VehicleRigSpec& spec) {
  // A vehicle may bring its own flames object, which is then kept where it stands. Otherwise one
  // is made on top of the body, a quarter of its length ahead of the centre: 1.5 m forward on a 6
  // m body.
  GameObject* flames = vc.flames.get();
  if (!flames) {
    flames = scene.CreateGameObject("Flames", &car.transform());
    flames->transform().SetLocalPosition(
        {0, spec.body_center.y + spec.body_size.y / 2, spec.body_center.z + spec.body_size.z / 4});
    flames->SetActive(false);
    vc.flames = flames;
  }
  // The argument includes inactive objects in the search. The flames object made above is
  // inactive, and a plain search would overlook emitters under one in that state and dress it
  // twice.
  if (flames->GetComponentInChildren<ParticleSystem>(true)) return;  // dressed already
  ParticleSystem* fire = AddEmitter(scene, *flames, "Fire", {0, 0, 0}, Up());
  fire->emissionRate = 70;
  fire->startLifetime = {0.45f, 0.9f};
  fire->startSpeed = {1.5f, 3.0f};
  fire->startSize = {0.45f, 0.8f};
  fire->endSize = 0.3f;
  fire->shapeAngle = 20;
  fire->shapeRadius = 0.35f;
  fire->gravityModifier = -0.15f;
  fire->rotationSpeed = {-90, 90};
  fire->startColor = {{1.0f, 0.45f, 0.08f, 0.9f}, {1.0f, 0.75f, 0.25f, 0.8f}};
  fire->fadeIn = 0.05f;
  fire->fadeOut = 0.5f;
  fire->maxParticles = 90;
  fire->material = Particles("ExplosionFire", "Particles/soft", BlendMode::additive, 3200);

  ParticleSystem* smoke = AddEmitter(scene, *flames, "FireSmoke", {0, 0.4f, 0}, Up());
  smoke->emissionRate = 25;
  smoke->startLifetime = {3.0f, 4.5f};
  smoke->startSpeed = {2.0f, 3.5f};
  smoke->startSize = {0.6f, 1.0f};
  smoke->endSize = 7;
  smoke->shapeAngle = 15;
  smoke->drag = 0.5f;
  smoke->gravityModifier = -0.08f;
  // The smoke trails behind in world space, while the fire above is left at the system's default
  // space.
  smoke->simulationSpace = ParticleSpace::world;
  smoke->rotationSpeed = {-30, 30};
  smoke->startColor = {{0.05f, 0.05f, 0.05f, 0.75f}, {0.14f, 0.13f, 0.12f, 0.6f}};
  smoke->fadeOut = 0.7f;
  smoke->maxParticles = 140;
  smoke->material = Particles("ExplosionSmoke", "Particles/smoke", BlendMode::alpha, 3100);
}

// ---- Dashboard

TextureRef SharedTexture(const std::string& name, const auto& make) {
  // The maker runs on the first request for a name, and later requests share that texture. The
  // name must therefore spell out whatever changes the picture, or a second vehicle would be given
  // the first one's dial.
  if (!Textures::Has(name)) {
    std::shared_ptr<Texture> t = make();
    t->name = name;
    Textures::Register(name, t);
  }
  return Textures::Find(name);
}

// A needle runs from -135 to 135 degrees, which leaves a quarter turn free at the bottom of each
// dial for the digital boxes.
constexpr float kDialSweep = 270;     // degrees from zero to full scale
constexpr float kDialStart = -135;    // degrees clockwise from straight up at zero
constexpr float kSpeedoFullMph = 30;  // the speedometer's full scale

void DressDashboard(Scene& scene, GameObject& car, const VehicleRigSpec& spec) {
  GameObject* object = scene.CreateGameObject("DashBoard", &car.transform());
  auto* dash = object->AddComponent<DashBoard>();
  dash->carController = car.GetComponent<CarController>();
  object->AddComponent<PullScreenDashboard>();

  const auto* dt = car.GetComponent<Drivetrain>();
  const float max_rpm = dt ? dt->maxRPM : 6000;
  // Full scale is the rev limit rounded up to whole thousands: 7500 rpm gives an 8000 dial.
  // Engines limited to 2400 still get 3000, and anything above 12000 stays at 12.
  const int thousands = std::clamp(static_cast<int>(std::ceil(max_rpm / 1000)), 3, 12);
  // 19 percent of the screen's height, rounded down to an even number so that half of it is a
  // whole pixel: 1080 gives 205, then 204.
  const int dial = std::clamp((Screen::height * 19 / 100) / 2 * 2, 120, 320);  // px

  DialLook tacho;
  tacho.size = dial;
  tacho.start_angle = kDialStart;
  tacho.sweep = kDialSweep;
  tacho.major_ticks = thousands;
  tacho.minor_ticks = 5;
  tacho.label_step = thousands > 8 ? 2 : 1;
  tacho.label_value = 1;
  // Red starts at 90 percent of the rev limit, as a fraction of full scale: 6750 / 8000 is about
  // 0.84. The cap matters for limits beyond the dial, such as 14000 on a 12000 scale.
  tacho.red_from = std::min(max_rpm * 0.9f / (1000.0f * static_cast<float>(thousands)), 1.0f);
  tacho.caption = "RPMx1000";
  // Scale, size and the red mark in whole percent make up the name, so dials whose red marks
  // differ by less than a percent may share one texture.
  dash->tachoMeter =
      SharedTexture("Dashboard/tacho_" + std::to_string(thousands) + "k_" + std::to_string(dial) +
                        "_" + std::to_string(static_cast<int>(tacho.red_from * 100)),
                    [&] { return MakeDialTexture(tacho); });
  // Ten times the degrees per rpm: 2700 / 8000 is 0.3375 for the 8000 dial, where one rpm moves
  // the needle 0.03375 degrees.
  dash->RPMFactor = kDialSweep * 10 / (1000.0f * static_cast<float>(thousands));
  dash->tachoMeterNeedleAngle = kDialStart;

  DialLook speedo;
  speedo.size = dial;
  speedo.start_angle = kDialStart;
  speedo.sweep = kDialSweep;
  // Six major ticks of 5 mph make up the 30 of kSpeedoFullMph; change these together or the needle
  // will disagree with the printed scale.
  speedo.major_ticks = 6;
  speedo.minor_ticks = 5;
  speedo.label_value = 5;
  speedo.red_from = 1;
  speedo.caption = "MPH";
  dash->speedoMeter = SharedTexture("Dashboard/speedo_" + std::to_string(dial),
                                    [&] { return MakeDialTexture(speedo); });
  // Degrees per km/h, although the dial is marked in mph: 30 mph is about 48.3 km/h, so the factor
  // comes to about 5.6.
  dash->speedoMeterFactor =
      kDialSweep / (kSpeedoFullMph / kMphPerMetrePerSecond * kKmhPerMetrePerSecond);
  dash->speedoMeterNeedleAngle = kDialStart;
  const TextureRef needle = SharedTexture("Dashboard/needle_" + std::to_string(dial), [&] {
    return MakeNeedleTexture(dial, {1.0f, 0.35f, 0.12f, 1});
  });
  dash->tachoMeterNeedle = needle;
  dash->speedoMeterNeedle = needle;

  // A column at the left edge below the pull readouts: the speedometer in the
  // corner, the tachometer above it, the speed and gear in boxes below their hubs.
  // The touch clutch pedal stands in that corner when it is shown; the column then
  // gives way to it (PullScreenDashboard).
  const auto d = static_cast<float>(dial);
  const float margin = 12;
  dash->speedoMeterDocking = DashBoard::Docking::Left;
  dash->speedoMeterPosition = {margin, margin + 4};
  dash->tachoMeterDocking = DashBoard::Docking::Left;
  dash->tachoMeterPosition = {margin, 2 * margin + 4 + d};
  dash->digitalSpeedoUnit = DashBoard::Unit::Mph;
  // A box's centre 0.3 of the dial below the hub, in the gap of the scale.
  const float box_left = margin + d / 2 - 25;
  dash->digitalSpeedoDocking = DashBoard::Docking::Left;
  // The 25 is half a box, taken off to turn a centre into a corner. For a 204 px dial the box
  // starts at 89 across and about 28 up.
  dash->digitalSpeedoPosition = {box_left, margin + 0.2f * d - 25};
  dash->gearMonitorDocking = DashBoard::Docking::Left;
  dash->gearMonitorPosition = {box_left, 2 * margin + d + 0.2f * d - 25};
  for (TextStyle* style : {&dash->gearMonitorStyle, &dash->digitalSpeedoStyle}) {
    style->size = std::max(18.0f, d * 0.14f);
    style->bold = true;
    style->align = TextAlign::center;
    style->shadow = true;
  }
  dash->gearMonitorStyle.color = {1.0f, 0.82f, 0.25f, 1};

  const int lamp = std::max(28, dial / 6);
  dash->TCS = SharedTexture("Dashboard/lamp_tcs_" + std::to_string(lamp), [&] {
    return MakeLampTexture(lamp, {1.0f, 0.7f, 0.1f, 1}, "TCS");
  });
  dash->ABS = SharedTexture("Dashboard/lamp_abs_" + std::to_string(lamp), [&] {
    return MakeLampTexture(lamp, {1.0f, 0.7f, 0.1f, 1}, "ABS");
  });
  dash->ESP = SharedTexture("Dashboard/lamp_esp_" + std::to_string(lamp), [&] {
    return MakeLampTexture(lamp, {1.0f, 0.7f, 0.1f, 1}, "ESP");
  });
  // Beside the tachometer's top, on the right.
  dash->dashboardLightsDocking = DashBoard::Docking::Left;
  // Lines the lamps up near the tachometer's upper edge, which is at 2 * margin + 4 + 2 * d.
  dash->dashboardLightsPosition = {margin + d + 6, 2 * margin + 2 * d - static_cast<float>(lamp)};

  const int bar = std::max(60, dial * 2 / 3);
  dash->throttleMonitor = SharedTexture("Dashboard/bar_throttle_" + std::to_string(bar), [&] {
    return MakeBarTexture(8, bar, {0.25f, 0.85f, 0.3f, 0.9f});
  });
  dash->brakeMonitor = SharedTexture("Dashboard/bar_brake_" + std::to_string(bar), [&] {
    return MakeBarTexture(8, bar, {0.9f, 0.2f, 0.15f, 0.9f});
  });
  dash->clutchMonitor = SharedTexture("Dashboard/bar_clutch_" + std::to_string(bar), [&] {
    return MakeBarTexture(8, bar, {0.25f, 0.55f, 1.0f, 0.9f});
  });
  // Three thin bars in the bottom right corner.
  dash->pedalsMonitorPosition = {-margin, margin};

  // The cab's own gauges, low in front of the driver, read from the driver's seat.
  GameObject* cluster = scene.CreateGameObject("CabGauges", &object->transform());
  // The eye position is in the car's frame. It can be used unchanged because the DashBoard object
  // above is given no offset of its own.
  cluster->transform().SetLocalPosition(spec.driver_eye + Vector3{0, -0.32f, 0.55f});
  // Faces the driver, so a turn about its z axis is clockwise as the driver sees it.
  cluster->transform().SetLocalEulerAngles({-20, 180, 0});
  const MaterialRef face = MakeLitMaterial("CabGaugeFace", {0.05f, 0.05f, 0.06f, 1});
  const MaterialRef pointer = MakeLitMaterial("CabGaugeNeedle", {1.0f, 0.4f, 0.1f, 1});
  pointer->emission = {0.6f, 0.2f, 0.05f, 1};
  for (int i = 0; i < 2; ++i) {
    // The cluster is turned half round to face the driver, so its positive x lies on the driver's
    // left.
    const float x = i == 0 ? 0.08f : -0.08f;  // tachometer on the driver's left
    GameObject* disc =
        CreateMeshObject(scene, i == 0 ? "CabTachoFace" : "CabSpeedoFace", Meshes::Cylinder(), face,
                         {x, 0, 0.01f}, {0.12f, 0.01f, 0.12f}, &cluster->transform());
    // The cylinder's axis runs along y, so it is tipped a quarter turn to show its round end.
    disc->transform().SetLocalEulerAngles({90, 0, 0});
    GameObject* pivot = scene.CreateGameObject(i == 0 ? "CabTachoNeedle" : "CabSpeedoNeedle",
                                               &cluster->transform());
    // The needle is 0.05 long and raised by half of that, so its lower end rests on this pivot.
    // Turning the pivot swings the needle about its end instead of its middle.
    pivot->transform().SetLocalPosition({x, 0, 0});
    CreateMeshObject(scene, "Needle", Meshes::Box(), pointer, {0, 0.025f, 0},
                     {0.005f, 0.05f, 0.004f}, &pivot->transform());
    (i == 0 ? dash->tachoMeterNeedleOnBoard : dash->speedoMeterNeedleOnBoard) = pivot;
  }
  for (int i = 0; i < 2; ++i) {
    GameObject* text =
        scene.CreateGameObject(i == 0 ? "CabSpeed" : "CabGear", &cluster->transform());
    // Here index 0 is the speed, unlike the loop above where it is the tachometer. The signs of x
    // are swapped to match, so each text sits under its own dial.
    text->transform().SetLocalPosition({i == 0 ? -0.08f : 0.08f, -0.04f, 0});
    auto* mesh = text->AddComponent<TextMesh>();
    mesh->visibleDistance = 1.5f;
    mesh->style.size = 14;
    (i == 0 ? dash->digitalSpeedoOnBoard : dash->digitalGearOnBoard) = text;
  }
}

// Headlights at the front of the body with a glow on their lenses, and a lamp over the
// cab's gauges: all under one inactive child, which the track switches on at night.
void AddNightLights(Scene& scene, GameObject& car, const VehicleRigSpec& spec) {
  GameObject* lights = scene.CreateGameObject(std::string(kNightLightsName), &car.transform());
  // Made on the first call and shared by all vehicles dressed later, so a change to it shows on
  // each of them.
  static const MaterialRef glow = [] {
    MaterialRef m = MakeLitMaterial("HeadlightGlow", {1, 0.97f, 0.85f, 1});
    m->emission = {2.4f, 2.3f, 2.0f, 1};
    return m;
  }();
  const float front = spec.body_center.z + spec.body_size.z / 2;
  // Lamps sit at the body's centre height but never below 0.6 m, so a very low body does not put
  // them on the ground.
  const float y = std::max(0.6f, spec.body_center.y);
  for (float side : {-1.0f, 1.0f}) {
    // 32 percent of the width to each side, at most 0.7 m: a 2 m body gives 0.64. The 0.02 m
    // forward brings the lens out of the body's front face.
    const Vector3 at{side * std::min(0.7f, spec.body_size.x * 0.32f), y, front + 0.02f};
    CreateMeshObject(scene, "HeadlightGlow", Meshes::Box(), glow, at, {0.2f, 0.12f, 0.03f},
                     &lights->transform());
    GameObject* beam = scene.CreateGameObject("Headlight", &lights->transform());
    beam->transform().SetLocalPosition(at + Vector3{0, 0, 0.05f});
    beam->transform().SetLocalEulerAngles({6, 0, 0});  // dipped a little towards the lane
    auto* light = beam->AddComponent<Light>();
    light->type = LightType::spot;
    light->range = 35;
    light->spotAngle = 50;
    light->intensity = 2.5f;
    light->color = {1, 0.96f, 0.86f, 1};
    light->shadows = LightShadows::none;
  }
  GameObject* cab = scene.CreateGameObject("GaugeLamp", &lights->transform());
  cab->transform().SetLocalPosition(spec.driver_eye + Vector3{0, -0.2f, 0.45f});
  auto* lamp = cab->AddComponent<Light>();
  lamp->type = LightType::point;
  lamp->range = 0.8f;
  lamp->intensity = 1.5f;
  lamp->color = {0.75f, 0.9f, 1, 1};
  lamp->shadows = LightShadows::none;
  // Switching off the parent holds both headlights, their lenses and the gauge lamp dark together,
  // with no need to touch each light.
  lights->SetActive(false);
}

}  // namespace

// Meant to run once for a vehicle. The exhaust switch and the flames check for earlier work, but
// cameras, dashboard, lights and emitters are added afresh on each call.
void DressVehicleRig(Scene& scene, GameObject& car, VehicleController& vc,
                     const VehicleRigSpec& spec) {
  AddCameras(scene, car, vc, spec);
  DressDashboard(scene, car, spec);
  AddNightLights(scene, car, spec);

  // Resolved once before the loop, so an unknown kind is warned about once for the vehicle and not
  // for each pipe.
  const std::string kind = ExhaustKind(spec);
  for (const Ref<GameObject>& point : vc.exhausts) {
    // Empty references in the exhaust list are passed over, and a vehicle with no exhaust points
    // simply gets no smoke.
    if (!point) continue;
    if (!point->GetComponent<ParticleEmission>()) point->AddComponent<ParticleEmission>();
    DressExhaust(scene, *point, kind);
  }

  // Without Axles there is no dirt at all. Without a Drivetrain the vehicle is treated as rear
  // driven, just as the tachometer falls back to 6000 rpm.
  if (const auto* axles = car.GetComponent<Axles>()) {
    const auto* dt = car.GetComponent<Drivetrain>();
    for (const Wheel* wheel : DrivenWheels(*axles, dt ? dt->transmission : Transmissions::RWD))
      AddDirt(scene, car, *wheel);
  }
  DressFlames(scene, car, vc, spec);
}

}  // namespace fp
