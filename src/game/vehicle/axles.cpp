/*
 * Flattens the axles' wheel pointers into one list, which CarController loops over to hand out
 * brakes and steering. Awake and Start both rebuild it, and Start also warns about empty corners.
 * CarController::Start copies the list, so a later rebuild does not reach that copy.
 */
#include "game/vehicle/axles.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/vehicle/wheel.h"

#include <string>

namespace fp {

void Axles::CollectWheels() {
  // Clearing first lets repeated calls run without listing a wheel twice.
  allWheels.clear();
  allWheels.reserve(4 + 2 * otherAxles.size());
  // The corners get their positions here; the rear-wheel slip scaling goes by them.
  auto corner = [this](Wheel* w, WheelPos pos) {
    if (!w) return;
    w->wheelPos = pos;
    allWheels.push_back(w);
  };
  corner(frontAxle.leftWheel, WheelPos::FRONT_LEFT);
  corner(frontAxle.rightWheel, WheelPos::FRONT_RIGHT);
  corner(rearAxle.leftWheel, WheelPos::REAR_LEFT);
  corner(rearAxle.rightWheel, WheelPos::REAR_RIGHT);
  // These wheels keep the wheelPos they already had.
  for (const Axle& axle : otherAxles)
    for (Wheel* w : {axle.leftWheel, axle.rightWheel})
      if (w) allWheels.push_back(w);
}

int Axles::AxleCount() const {
  int count = (frontAxle.WheelCount() > 0 ? 1 : 0) + (rearAxle.WheelCount() > 0 ? 1 : 0);
  for (const Axle& axle : otherAxles) count += axle.WheelCount() > 0 ? 1 : 0;
  return count;
}

void Axles::Awake() {
  CollectWheels();
}

void Axles::Start() {
  CollectWheels();
  const std::string vehicle = transform().root()->gameObject().name();
  auto check = [&vehicle](const Wheel* w, const char* corner) {
    // A missing corner is only logged; the list simply has no entry for it.
    if (!w) Log::Warning("Axles of " + vehicle + ": the " + corner + " wheel is not assigned");
  };
  check(frontAxle.leftWheel, "front left");
  check(frontAxle.rightWheel, "front right");
  check(rearAxle.leftWheel, "rear left");
  check(rearAxle.rightWheel, "rear right");
}

}  // namespace fp
