#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace fp {

class CarController;
class Controller;
class Drivetrain;
class GameObject;
class Wheelie;

// What the vehicle's failures ask of its engine sound. The engine-sound
// component derives from it; a vehicle without one simply stays silent.
class VehicleSound : public Component {
 public:
  bool stopping = false;  // the run-down phase
  bool finished = false;  // the pull is over for the sound
  // Plays the explosion and silences the engine; nothing here.
  virtual void Explosion() {}
};

// The emission switch of a particle emitter (exhaust smoke, flames). The
// particle renderer reads it; the game only switches emission off.
class ParticleEmission : public Component {
 public:
  bool emitting = true;
};

// Stops the emission of the object's emitter, if it has one.
void StopEmission(GameObject& emitter);

// Post-processing of a camera: the name of the profile the renderer applies,
// empty for none.
class PostProcessing : public Component {
 public:
  std::string profile;
};

// The pulled vehicle's own behaviour: it ends a pull when the engine bogs down
// at the start or the driver lets off the throttle, plays out an engine
// explosion and a broken axle, shakes the driver and turns the in-cab needles,
// points the hitch chain at the sled, cycles the vehicle's cameras, and switches
// between axis and touch input. The same vehicles stand in the garage as
// exhibits; there the start-up does not look for a pull controller.
class VehicleController : public Component {
 public:
  Ref<Controller> controller;  // the pull (tag "Controller"); none in the garage
  Ref<Drivetrain> dt;
  Ref<CarController> acc;  // the driver input, the axis variant when there is one
  Ref<VehicleSound> sc;
  Ref<Wheelie> wheelie;  // the frame's wheelie, tractors only

  bool auto_clutch = false;  // the clutch engages by itself
  bool is_truck = false;     // no wheelie; a broken axle bends one wheel

  std::vector<Ref<GameObject>> cameras;
  // The camera cycle: `cameras`, then what the pull adds (the bleacher camera).
  std::vector<Ref<GameObject>> cameras_list;

  Ref<GameObject> rpm_needle, mph_needle;
  float needle_max_angle = 270;  // degrees of needle swing at full scale

  float max_lateral_force = 0;      // strength of the sideways drift, read by the pull
  float steering_multiplier = 500;  // strength of brake-steering, read by the wheels

  Ref<GameObject> frame;
  Ref<GameObject> driver;
  Vector3 driver_orig_location{0, 0, 0};  // the driver's rest local position, m

  std::vector<Ref<GameObject>> exhausts;  // smoke emitters
  Ref<GameObject> flames;                 // fire shown after an explosion
  Ref<GameObject> exhaust_tube;           // indoor exhaust hose
  Ref<GameObject> chain;                  // the hitch chain

  bool explosion = false;
  float shutdown_timer = 0;  // s stopped after an explosion
  float throttle_timer = 0;  // s the current end test has held

  // Takes the drivetrain, driver input and sound early, so the pull's start-up
  // can read them.
  void Awake() override;
  void Start() override;
  void Update() override;

  // With true, only the first camera of the cycle is active; with false, the
  // first active camera gives way to the next one (after the last, the first).
  void SwitchCameras(bool first_cam_only);
  void UseTouchControls(bool use);
  void Explosion();
  void BreakWheel();
  void DisableExhausts();
  // Gives the camera a post-processing profile by the "quality_level" preference:
  // the pull's PP_med at 1, PP_high at 2, none above; nothing at 0 or when the
  // camera has post-processing already.
  void SetupPP(GameObject& camera);

 private:
  void TakeParts();
  void TurnNeedles();
  void ShakeDriver();
  void EndTests(float frame_time);
  void ShutDownAfterExplosion(float frame_time);
  void AimChain(float frame_time);
};

}  // namespace fp
