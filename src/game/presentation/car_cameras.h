#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace fp {

class CarDynamics;
class Controller;

// A camera rig of the track: it places and turns its camera relative to a
// target after all per-frame steps, in one of four modes. The arena camera is a
// smooth follower whose yawAngle the pull turns, so it circles the vehicle.
//
// The camera object may be a child of the vehicle it follows: the rig keeps its
// own world placement from frame to frame, so the damping works in the world
// and the parent's motion does not carry the camera along.
class CarCameras : public Component {
 public:
  enum class Cameras { SmoothLookAt = 0, MouseOrbit = 1, FixedTo = 2, Map = 3 };

  // ---- Settings
  Cameras mycamera = Cameras::SmoothLookAt;
  Ref<GameObject> target;  // what the camera follows
  float distance = 10;     // m
  float height = 2.5f;     // m
  float yawAngle = 0;      // degrees, added to the target's heading
  // Degrees of pitch in the fixed mode; in the smooth-follow mode metres added
  // to the height of the point looked at.
  float pitchAngle = -2.5f;
  float rotationDamping = 3;           // per second
  float heightDamping = 2;             // per second
  bool dampFixedCamera = false;        // the fixed camera sways with the target's accelerations
  bool mouseOrbitFixedCamera = false;  // the pointer turns the fixed camera too
  bool dont_move = false;              // a smooth follower that stays put and only turns
  // Orbit.
  float xSpeed = 10;
  float ySpeed = 10;
  float yMinLimit = -20;    // degrees
  float yMaxLimit = 80;     // degrees
  float distanceMin = 4;    // m
  float distanceMax = 30;   // m
  float mouseDamping = 10;  // per second

  Vector3 externalSize{0, 0, 0};  // m; room kept round a long vehicle (a truck with a trailer)
  bool driverView = false;        // looking out from the driver's seat
  // A camera far from its target zooms like a broadcast camera: when above 0, the lens is
  // set each frame so that the target's bounding sphere spans this share of the screen's
  // height, between zoom_min_fov and the camera's own field of view.
  float zoom_to_target = 0;
  float zoom_min_fov = 8;  // degrees

  // ---- Working values
  float x = 0, y = 0;                                             // orbit angles, degrees
  float currentYawRotationAngle = 0, wantedYawRotationAngle = 0;  // degrees
  float currentHeight = 0, wantedHeight = 0;                      // m
  float deltaPitchAngle = 0;                                      // degrees
  // In the target's own axes: m, m/s, m/s, m/s^2.
  Vector3 deltaMovement{0}, oldVelocity{0}, velocity{0}, deltaVelocity{0}, accel{0};
  float centrifugalAccel = 0;  // m/s^2
  Quaternion rotation{1, 0, 0, 0};
  Ref<GameObject> mtarget;  // the target at start
  Ref<CarDynamics> cardynamics;

  // An angle below -360 or above 360 is brought back by one turn, then clamped to [min, max].
  static float ClampAngle(float angle, float min, float max);

  void Start() override;
  void OnEnable() override;
  void FixedUpdate() override;
  void LateUpdate() override;

 private:
  void SmoothLookAt(Transform& camera, const Transform& t, float frame_time);
  void MouseOrbit(Transform& camera, const Transform& t, float frame_time);
  void FixedTo(Transform& camera, const Transform& t);
  void Map(Transform& camera, const Transform& t);
  void ReadOrbitInput();
  // Puts the camera back where this rig left it, undoing what its parent's motion did.
  void RestorePlacement(Transform& camera) const;

  void Zoom(const Transform& camera, const Transform& t);

  float zoom_max_fov_ = 0;                // degrees, the camera's own field of view
  const GameObject* measured_ = nullptr;  // the target whose size is below
  float target_radius_ = 0;               // m, of the target's drawn parts
  Vector3 target_centre_{0};              // of the target's drawn parts, in its own axes
  bool placed_ = false;                   // the rig has placed the camera since it was last enabled
  Vector3 placed_position_{0};
  Quaternion placed_rotation_{1, 0, 0, 0};
};

// The on-screen camera button: a press steps the vehicle's camera cycle to the
// next camera in the next frame. A press released before then is lost.
class CameraSwitcher : public Component {
 public:
  Ref<Controller> controller;
  bool pressed = false;

  void Start() override;
  void Update() override;
  // The button's press callback: true on press, false on release.
  void OnPress(bool isDown) { pressed = isDown; }
};

}  // namespace fp
