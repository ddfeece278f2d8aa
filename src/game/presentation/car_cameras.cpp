#include "game/presentation/car_cameras.h"

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/common/blend.h"
#include "game/pull/controller.h"
#include "game/vehicle/car_dynamics.h"

#include <algorithm>
#include <cmath>

namespace fp {
namespace {

// How far the damped fixed camera may sway along the target's own axes, m, and tip, degrees.
const Vector3 kMaxSway{0.01f, 0.1f, 0.2f};
constexpr float kSwayGain = 5;        // sway per (m/s^2 x step^2)
constexpr float kSwayPitchGain = 20;  // degrees of pitch per metre of sway
constexpr float kMaxSwayPitch = 5;    // degrees
constexpr float kScrollStep = 5;      // m of orbit distance per unit of the scroll axis

Vector3 Yawed(float yaw_degrees, Vector3 v) {
  return EulerToQuaternion({0, yaw_degrees, 0}) * v;
}

}  // namespace

float CarCameras::ClampAngle(float angle, float min, float max) {
  if (angle < -360) angle += 360;
  if (angle > 360) angle -= 360;
  return std::clamp(angle, min, max);
}

void CarCameras::Start() {
  mtarget = target;
  if (target) cardynamics = target->GetComponent<CarDynamics>();
}

// A camera switched back on starts from where its parent has carried it meanwhile.
void CarCameras::OnEnable() {
  placed_ = false;
}

void CarCameras::RestorePlacement(Transform& camera) const {
  if (placed_) camera.SetPositionAndRotation(placed_position_, placed_rotation_);
}

// Order of work after all per-frame steps: put the camera back where this rig
// left it, run the mode, remember the new placement.
void CarCameras::LateUpdate() {
  if (!target) return;
  if (!cardynamics && target != mtarget) {
    mtarget = target;
    cardynamics = target->GetComponent<CarDynamics>();
  }
  Transform& camera = transform();
  const Transform& t = target->transform();
  RestorePlacement(camera);
  const float frame_time = Time::deltaTime;
  switch (mycamera) {
    case Cameras::SmoothLookAt:
      SmoothLookAt(camera, t, frame_time);
      break;
    case Cameras::MouseOrbit:
      MouseOrbit(camera, t, frame_time);
      break;
    case Cameras::FixedTo:
      FixedTo(camera, t);
      break;
    case Cameras::Map:
      Map(camera, t);
      break;
  }
  if (zoom_to_target > 0) Zoom(camera, t);
  placed_ = true;
  placed_position_ = camera.position();
  placed_rotation_ = camera.rotation();
}

void CarCameras::SmoothLookAt(Transform& camera, const Transform& t, float frame_time) {
  const Vector3 target_position = t.position();
  if (!dont_move) {
    wantedYawRotationAngle = t.eulerAngles().y + yawAngle;
    currentYawRotationAngle = camera.eulerAngles().y;
    wantedHeight = target_position.y + height;
    currentHeight = camera.position().y;
    currentYawRotationAngle =
        LerpAngle(currentYawRotationAngle, wantedYawRotationAngle, rotationDamping * frame_time);
    currentHeight = Lerp(currentHeight, wantedHeight, heightDamping * frame_time);
    Vector3 p = target_position - Yawed(currentYawRotationAngle, {0, 0, 1}) * distance;
    p.y = currentHeight;
    camera.SetPosition(p);
  }
  camera.LookAt({target_position.x, target_position.y + height + pitchAngle, target_position.z});
}

// The target's size is measured once, from what is drawn of it, the first time it is needed.
void CarCameras::Zoom(const Transform& camera, const Transform& t) {
  auto* lens = GetComponent<Camera>();
  if (!lens) return;
  if (zoom_max_fov_ <= 0) zoom_max_fov_ = lens->fieldOfView;
  if (measured_ != target.get()) {
    // The hitch chain hangs from the vehicle to the sled: it is not the vehicle's size.
    const Transform* chain = target->transform().Find("Chain");
    Bounds drawn = Bounds::Empty();
    for (MeshRenderer* r : target->GetComponentsInChildren<MeshRenderer>())
      if (!chain || !r->transform().IsChildOf(*chain)) drawn.Encapsulate(r->worldBounds());
    if (drawn.min.x > drawn.max.x) return;
    target_radius_ = std::max(glm::length(drawn.extents()), 0.5f);
    target_centre_ = t.InverseTransformPoint(drawn.center());
    measured_ = target.get();
  }
  const float range = glm::length(t.TransformPoint(target_centre_) - camera.position());
  if (range <= target_radius_) {
    lens->fieldOfView = zoom_max_fov_;
    return;
  }
  // Half the screen's height covers tan(fov / 2) at unit range.
  const float half = std::atan(target_radius_ / range / zoom_to_target);
  lens->fieldOfView = std::clamp(glm::degrees(2 * half), zoom_min_fov, zoom_max_fov_);
}

void CarCameras::ReadOrbitInput() {
  x += Input::GetAxis("Mouse X") * xSpeed;
  y -= Input::GetAxis("Mouse Y") * ySpeed;
  y = ClampAngle(y, yMinLimit, yMaxLimit);
}

void CarCameras::MouseOrbit(Transform& camera, const Transform& t, float frame_time) {
  ReadOrbitInput();
  rotation = glm::slerp(camera.rotation(), EulerToQuaternion({y, x, 0}),
                        Clamp01(frame_time * mouseDamping));
  distance = std::clamp(distance - kScrollStep * Input::GetAxis("Mouse ScrollWheel"), distanceMin,
                        distanceMax);
  camera.SetPositionAndRotation(t.position() + rotation * Vector3(0, 0, -distance), rotation);
}

void CarCameras::FixedTo(Transform& camera, const Transform& t) {
  if (mouseOrbitFixedCamera) {
    ReadOrbitInput();
  } else {
    x = 0;
    y = 0;
  }
  const Vector3 target_angles = t.eulerAngles();
  const Quaternion wanted = EulerToQuaternion({deltaPitchAngle + pitchAngle + y + target_angles.x,
                                               x + target_angles.y + yawAngle, target_angles.z});
  // Eases in over the first second of play, then follows at once.
  rotation = glm::slerp(camera.rotation(), wanted, Clamp01(Time::time));
  camera.SetRotation(rotation);
  const Vector3 above = t.position() + Vector3(0, height, 0);
  if (dampFixedCamera) {
    const Vector3 sway =
        deltaMovement.z * t.forward() + deltaMovement.y * t.up() + deltaMovement.x * t.right();
    camera.SetPosition(above - camera.forward() * distance - sway);
  } else {
    camera.SetEulerAngles(
        {target_angles.x + pitchAngle, target_angles.y + yawAngle, target_angles.z});
    camera.SetPosition(above - camera.forward() * distance);
  }
}

void CarCameras::Map(Transform& camera, const Transform& t) {
  const Vector3 p = t.position();
  camera.SetPosition({p.x, camera.position().y, p.z});
  const Vector3 own = camera.eulerAngles();
  camera.SetEulerAngles({own.x, t.eulerAngles().y, own.z});
}

// The damped fixed camera's sway, measured from the target's change of velocity
// over each physics step and the lateral acceleration its dynamics report.
void CarCameras::FixedUpdate() {
  if (!dampFixedCamera || !target) return;
  const float step = Time::fixedDeltaTime;
  if (step <= 0) return;
  const Transform& t = target->transform();
  oldVelocity = velocity;
  const auto* body = target->GetComponent<Rigidbody>();
  velocity = t.InverseTransformDirection(body ? body->velocity() : Vector3(0));
  deltaVelocity = velocity - oldVelocity;
  if (cardynamics) centrifugalAccel = cardynamics->GetCentrifugalAccel();
  accel = deltaVelocity / step + Vector3(1, 0, 0) * centrifugalAccel;
  deltaMovement = accel * step * step * kSwayGain;
  deltaMovement = glm::clamp(deltaMovement, -kMaxSway, kMaxSway);
  deltaPitchAngle = std::clamp(kSwayPitchGain * deltaMovement.y - kSwayPitchGain * deltaMovement.z,
                               -kMaxSwayPitch, kMaxSwayPitch);
}

void CameraSwitcher::Start() {
  if (controller) return;
  if (GameObject* object = GameObject::FindWithTag("Controller"))
    controller = object->GetComponent<Controller>();
}

void CameraSwitcher::Update() {
  if (!pressed) return;
  pressed = false;
  if (controller) controller->SwitchCameras();
}

}  // namespace fp
