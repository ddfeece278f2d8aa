#include "game/pull/sled_controller.h"

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/rigidbody.h"
#include "game/career/scene_controller.h"
#include "game/common/blend.h"
#include "game/common/units.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace fp {
namespace {

constexpr float kRampLength = 60;            // m over which the load ramps up
constexpr float kSecondRampFeet = 290;       // ft from where it grows again
constexpr float kFollowSmoothTime = 0.015f;  // s

Quaternion Roll(float degrees) {
  return EulerToQuaternion({0, 0, degrees});
}

// Turns a wheel part about z towards `target` degrees the shortest way round.
void BlendRoll(GameObject& part, float target, float t) {
  const float current = part.transform().localEulerAngles().z;
  part.transform().SetLocalRotation(Roll(LerpAngle(current, target, t)));
}

void EaseRotation(GameObject& part, Quaternion target, float t) {
  part.transform().SetLocalRotation(glm::slerp(part.transform().localRotation(), target, t));
}

}  // namespace

// A class's sled ends heavier than its vehicles can pull, as in the sport: it holds level a
// little below what the driven tyres put down at "County" (their peak friction, at most 1.5
// times their load on the best lane, with the load the pull moves onto them) and stops them in
// its growth past 290 ft. Most of the load comes in the ramp, not at the line: a vehicle that
// launches in its tall pulling gear is not bogged by the load at the line, and one with 30
// upgrades gets past 150 ft at "Grand National".
SledLoad SledLoadFor(Pull_Classes c) {
  switch (c) {
    case Pull_Classes::super_farm:
      return {12000, 25650, 3, 1};
    case Pull_Classes::pro_stock:
      return {12000, 24800, 4, 1};
    case Pull_Classes::super_stock:
      return {12000, 23800, 4, 1};
    case Pull_Classes::limited_modified:
      return {12000, 24000, 3, 1};
    case Pull_Classes::unlimited_modified:
      return {14200, 25200, 5, 1};
    case Pull_Classes::mini_modified:
      return {3100, 7150, 3, 0.8f};
    case Pull_Classes::garden:
      return {1530, 4080, 1, 0.6f};
    case Pull_Classes::work_stock_truck:
      return {22350, 24800, 2, 1};
    case Pull_Classes::super_stock_truck:
      return {21400, 26600, 4, 1};
    case Pull_Classes::super_semi:
      return {44800, 52450, 5, 1};
    case Pull_Classes::twd_truck:
      return {6100, 26750, 3, 1};
    case Pull_Classes::super_modified_fwd_truck:
      return {13550, 12400, 3, 1};
  }
  return {12000, 10000, 5, 1};
}

float SledMassAt(float z, float start_mass, float mass_to_add) {
  float mass =
      std::clamp(start_mass + mass_to_add * z / kRampLength, 0.0f, start_mass + mass_to_add);
  const float ft = MetresToFeet(z);
  if (ft >= kSecondRampFeet) mass += mass_to_add * ((ft - kSecondRampFeet) / 25) * 0.25f;
  return mass;
}

// The chain pulls at the hitch, behind the driven axle: a vehicle that turns away from the
// lane is pulled straight again, as a drawbar holds a real tractor, where a load at the centre
// of mass would leave the push of its rear tyres to turn it further. The point is taken on the
// vehicle's long axis at the height of the centre of mass, so the load moved to the rear axle
// stays what the load at the centre of mass moves.
Vector3 SledController::Hitch() const {
  const Vector3 centre = vehicle->worldCenterOfMass();
  const GameObject* chain = controller && controller->vc ? controller->vc->chain.get() : nullptr;
  if (!chain) return centre;
  Vector3 heading = vehicle->transform().forward();
  heading.y = 0;
  if (glm::length(heading) < 1e-3f) return centre;
  heading = glm::normalize(heading);
  const float behind = std::min(glm::dot(chain->transform().position() - centre, heading), 0.0f);
  return centre + heading * behind;
}

// Keeps what is already set, so it can be repeated: Start tries first, and FixedUpdate tries again
// while vehicle is unset.
void SledController::FindVehicle() {
  if (!controller) controller = FindController();
  if (controller && controller->vehicle && !vehicle)
    vehicle = controller->vehicle->GetComponent<Rigidbody>();
}

// Without a controller the pull never counts as finished, so the load stays on.
bool SledController::Finished() const {
  return controller && controller->pulling_status == Pull_Statuses::finished;
}

void SledController::Start() {
  FindVehicle();
  if (use_small_sled) {
    if (big_sled) big_sled->SetActive(false);
    if (small_sled) small_sled->SetActive(true);
  }
  end_timer = -10000;
  const SledLoad load =
      SledLoadFor(controller ? controller->pulling_class : Pull_Classes::super_farm);
  start_mass = load.start_mass;
  mass_to_add = load.mass_to_add;
  number_weights = load.number_weights;
  if (big_sled && load.big_sled_scale != 1)
    big_sled->transform().SetLocalScale(Vector3(load.big_sled_scale));
  for (int i = std::max(number_weights, 0); i < 5; ++i) {
    if (use_small_sled) {
      if (weights_jr[i]) weights_jr[i]->SetActive(false);
    } else if (weights[i]) {
      weights[i]->transform().SetLocalScale(Vector3(0));
    }
  }
  if (controller && controller->pulloff_round) mass_to_add *= 1.025f;
  SceneController* sc = FindSceneController();
  if (sc && sc->is_indoor_arena && SledExhaustFraming) SledExhaustFraming->SetActive(true);
}

void SledController::FixedUpdate() {
  if (!vehicle) FindVehicle();
  const Vector3 p = transform().position();
  mass = SledMassAt(p.z, start_mass, mass_to_add);
  // The load is a force on the vehicle, not a mass on the sled: a vehicle at
  // rest or rolling back feels nothing. The chain stays hooked after the finish, so a
  // vehicle that rolls on (an engine that let go at speed) still drags the sled.
  if (vehicle && vehicle->velocity().z > 0.05f) vehicle->AddForceAtPosition({0, 0, -mass}, Hitch());
  if (rotate_root) rotate_root->transform().SetLocalRotation(EulerToQuaternion({0, p.x, 0}));
}

void SledController::Update() {
  const float frame_time = Time::deltaTime;
  const float vehicle_speed = vehicle ? glm::length(vehicle->velocity()) : 0.0f;

  if (vehicle) {
    const Vector3 target = vehicle->transform().position();
    const Vector3 here = transform().position();
    // The sled follows forwards only, so a vehicle rolling back does not move it. After the finish
    // it keeps following until the vehicle has slowed to 0.1 m/s.
    if (target.z > here.z && (!Finished() || vehicle_speed > 0.1f)) {
      Vector3 next = SmoothDamp(here, target, velocity, kFollowSmoothTime, frame_time);
      next.y = 0;
      transform().SetPosition(next);
    }
  }

  end_timer += frame_time;
  for (auto& wheel : use_small_sled ? rear_wheels_jr : rear_wheels)
    if (wheel) wheel->transform().Rotate(Vector3(1, 0, 0), vehicle_speed * 3, Space::self);

  const float z = transform().position().z;
  if (!Finished()) {
    AnimateLoaded(z);
  } else {
    // True only on the first finished frame, since the timer is never negative afterwards.
    // Detaching the pile must come before the return moves the sled, or it would ride along.
    if (end_timer < 0) {
      end_timer = 0;
      // The pile stays where it was pushed up.
      if (dirt_pile) dirt_pile->transform().SetParent(nullptr, true);
    }
    if (end_timer > 1.5f) AnimateReturn(frame_time);
  }

  if (SledExhaustJoint && SLE_Lookat)
    SledExhaustJoint->transform().LookAt(SLE_Lookat->transform().position());
}

void SledController::AnimateLoaded(float z) {
  // Box and pan are placed from z, not accumulated, so they cannot drift: at 30 m ramp is 0.5 and
  // the big box sits 3.36 m past its rest.
  const float ramp = std::clamp(z / kRampLength, 0.0f, 1.0f);
  if (use_small_sled) {
    if (box_jr) {
      Vector3 local = box_jr->transform().localPosition();
      box_jr->transform().SetLocalPosition({local.x, local.y, bstl_jr + ramp * 5.66f});
    }
    if (fwr_jr) EaseRotation(*fwr_jr, Roll(60), 0.005f);
    if (fwl_jr) BlendRoll(*fwl_jr, 300, 0.005f);
    return;
  }
  if (box) {
    Vector3 local = box->transform().localPosition();
    box->transform().SetLocalPosition({local.x, local.y, box_start_location + ramp * 6.72f});
  }
  if (pan) {
    Vector3 local = pan->transform().localPosition();
    pan->transform().SetLocalPosition({local.x, pan_start_location - ramp * 0.133f, local.z});
  }
  // 300 degrees equals -60, so the two front wheels turn as mirror images.
  if (front_wheel_right) EaseRotation(*front_wheel_right, Roll(60), 0.005f);
  if (front_wheel_left) BlendRoll(*front_wheel_left, 300, 0.005f);
  if (dirt_pile) dirt_pile->transform().SetLocalScale(Vector3(std::clamp(z / 90, 0.0f, 1.0f)));
}

// Called from 1.5 s after the finish; each call closes a fixed share of the remaining gap, so the
// parts slow down as they near rest. The tow runs at 2 m/s, which takes 45 s from 90 m.
void SledController::AnimateReturn(float frame_time) {
  // glm takes w first, so this is the identity rotation.
  const Quaternion level(1, 0, 0, 0);
  if (use_small_sled) {
    if (box_jr) {
      const Vector3 local = box_jr->transform().localPosition();
      box_jr->transform().SetLocalPosition(Lerp(local, {local.x, local.y, bstl_jr}, 0.01f));
    }
    if (fwr_jr) EaseRotation(*fwr_jr, level, 0.01f);
    if (fwl_jr) BlendRoll(*fwl_jr, 359.9f, 0.01f);
    return;
  }
  if (box) {
    const Vector3 local = box->transform().localPosition();
    box->transform().SetLocalPosition(Lerp(local, {local.x, local.y, box_start_location}, 0.01f));
  }
  if (pan) {
    const Vector3 local = pan->transform().localPosition();
    pan->transform().SetLocalPosition(Lerp(local, {local.x, pan_start_location, local.z}, 0.01f));
  }
  if (front_wheel_right) EaseRotation(*front_wheel_right, level, 0.05f);
  if (front_wheel_left) BlendRoll(*front_wheel_left, 359.9f, 0.05f);
  // Only the big sled is towed back to the start line.
  if (end_timer > 3)
    transform().SetPosition(MoveTowards(transform().position(), Vector3(0), 2 * frame_time));
}

}  // namespace fp
