/*
 * Assembles a box-shaped rigid body with the drivetrain and controller components, then keeps the
 * drivetrain's speed and revs in step with the body at each physics step.
 */
#include "content/placeholder_vehicle.h"

#include "engine/core/layers.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/rigidbody.h"
#include "game/pull/vehicle_controller.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/drivetrain.h"

namespace fp {

void PlaceholderDrive::FixedUpdate() {
  auto* body = GetComponent<Rigidbody>();
  auto* dt = GetComponent<Drivetrain>();
  if (!body || !dt) return;
  if (drive_force != 0) body->AddForce({0, 0, drive_force});
  dt->velo = body->velocity().z;
  // Revs follow the throttle alone, not the speed: a throttle of 0.5 gives the midpoint between
  // minRPM and maxRPM.
  dt->rpm = dt->minRPM + (dt->maxRPM - dt->minRPM) * dt->throttle;
}

GameObject* BuildPlaceholderVehicle(Scene& scene, float mass_kg) {
  // Frictionless, so the only resistance is the sled's.
  static const PhysicMaterial slick{"Slick", 0, 0, 0};
  GameObject* vehicle = scene.CreateGameObject("PlaceholderVehicle");
  vehicle->SetTag("Vehicle");
  vehicle->SetLayer(Layers::NameToLayer("VehicleLayer"));
  // Half the box's 1.6 m height, so a box centred on the object has its underside at y = 0.
  vehicle->transform().SetPosition({0, 0.8f, 0});
  auto* body = vehicle->AddComponent<Rigidbody>();
  body->SetMass(mass_kg);
  auto* box = vehicle->AddComponent<BoxCollider>();
  box->size = {2.4f, 1.6f, 5.0f};
  box->sharedMaterial = &slick;
  vehicle->AddComponent<Drivetrain>();
  vehicle->AddComponent<CarController>();
  vehicle->AddComponent<VehicleController>();
  vehicle->AddComponent<PlaceholderDrive>();
  return vehicle;
}

}  // namespace fp
