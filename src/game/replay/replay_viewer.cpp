/*
 * Plays a recording in the track scene itself, by switching off the parts that drive the pull and
 * writing recorded state onto the same objects. Start prepares the clock and the first frame;
 * Update retries TakeOver until the vehicle's cameras are there, and from then on reads the keys,
 * advances the clock and applies the blended frame. Apply writes the values behind the gauges as
 * well as the poses. The public controls act on the clock or the cameras, so their effect on the
 * pose shows at the next Apply.
 */
#include "game/replay/replay_viewer.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/ui/widgets.h"
#include "game/common/format.h"
#include "game/common/units.h"
#include "game/presentation/car_cameras.h"
#include "game/presentation/sound_controller.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/pull/wheelie.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_controller.h"
#include "game/vehicle/car_dynamics.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include <cmath>
#include <cstdio>

namespace fp {
namespace {

constexpr const char* kViewerName = "ReplayViewer";
constexpr float kJumpSeconds = 5;  // Page Up and Page Down

// The parts that would move the vehicle or the sled on their own.
bool SimulatesTheVehicle(const Component* c) {
  // A component that writes what Apply writes belongs in this list, or the two would overwrite
  // each other. The casts match derived classes too.
  return dynamic_cast<const Drivetrain*>(c) || dynamic_cast<const CarController*>(c) ||
         dynamic_cast<const Wheel*>(c) || dynamic_cast<const CarDynamics*>(c) ||
         dynamic_cast<const Axles*>(c) || dynamic_cast<const VehicleController*>(c) ||
         dynamic_cast<const Wheelie*>(c) || dynamic_cast<const VehicleSound*>(c);
}

}  // namespace

ReplayViewer* FindReplayViewer() {
  // Start gives the object this name, so the lookup relies on Start having run.
  GameObject* object = GameObject::Find(kViewerName);
  return object ? object->GetComponent<ReplayViewer>() : nullptr;
}

void ReplayViewer::Start() {
  gameObject().SetName(kViewerName);
  if (!controller) controller = fp::FindController();
  clock.duration = replay.duration();
  // StepFrames divides by the step, so a recording without a usable one gets 0.02 s.
  clock.step_s = replay.step_s > 0 ? replay.step_s : 0.02f;
  clock.t = 0;
  if (!replay.frames.empty()) shown_ = replay.frames.front();
}

// The vehicle's cameras join the cycle in its start-up, a frame after the pull's; the take-over
// waits for them, so the cycle it extends is the whole one.
bool ReplayViewer::TakeOver() {
  Controller* c = controller.get();
  // Nothing has been changed up to this point, so returning false is harmless and Update simply
  // tries again in the next frame.
  if (!c || !c->vehicle || !c->vc || c->vc->cameras_list.empty()) return false;
  VehicleController& vc = *c->vc;
  // Apply writes the controller's status and labels itself, so the controller must not go on
  // updating them.
  c->SetEnabled(false);
  SetShown(c->track_conditions_menu, false);
  SetShown(c->pull_results_menu, false);
  SetShown(c->pulling_interface, true);
  SetShown(c->boost_message1, false);
  SetShown(c->boost_message2, false);
  if (c->message_label) c->message_label->gameObject().SetActive(false);
  if (c->arena_camera) c->arena_camera->gameObject().SetActive(false);
  if (c->sled_controller) c->sled_controller->SetEnabled(false);

  for (Component* part : c->vehicle->GetComponentsInChildren<Component>(true))
    if (SimulatesTheVehicle(part)) part->SetEnabled(false);
  // A kinematic body is not moved by forces or gravity, so the pose set by Apply stands.
  if (auto* body = c->vehicle->GetComponent<Rigidbody>()) body->SetKinematic(true);

  // The free orbit: the last camera of the cycle, circling the vehicle under the mouse.
  GameObject* orbit = CreateGameObject("ReplayOrbitCamera");
  auto* rig = orbit->AddComponent<CarCameras>();
  rig->mycamera = CarCameras::Cameras::MouseOrbit;
  rig->target = c->vehicle;
  rig->distance = 12;
  rig->y = 20;
  auto* view = orbit->AddComponent<Camera>();
  view->fieldOfView = 50;
  view->farClipPlane = 900;
  // It waits switched off until the cycle or FreeOrbit turns it on, so it does not compete with
  // the vehicle's own cameras.
  orbit->SetActive(false);
  orbit_camera_ = orbit;
  vc.cameras_list.push_back(orbit_camera_);
  vc.SwitchCameras(true);
  // Set once everything is in place; it keeps a later Update from adding a second orbit camera to
  // the cycle.
  taken_over_ = true;
  return true;
}

void ReplayViewer::Update() {
  if (!taken_over_ && !TakeOver()) return;
  ReadKeys();
  // Unscaled time keeps playback at its own speed whatever the game's time scale is. The keys come
  // first, so a single step pauses the clock before this line and is not carried further by it.
  clock.Advance(Time::unscaledDeltaTime);
  Apply(ReplayFrameAt(replay, clock.t));
}

void ReplayViewer::ReadKeys() {
  if (Input::GetKeyDown(KeyCode::space)) TogglePlay();
  if (Input::GetKeyDown(KeyCode::right_arrow)) StepFrames(1);
  if (Input::GetKeyDown(KeyCode::left_arrow)) StepFrames(-1);
  if (Input::GetKeyDown(KeyCode::up_arrow)) Faster();
  if (Input::GetKeyDown(KeyCode::down_arrow)) Slower();
  if (Input::GetKeyDown(KeyCode::home)) clock.Seek(0);
  // Seek clamps, so a jump from 10 s in a 12 s recording lands on 12 s and one back from 3 s lands
  // on 0.
  if (Input::GetKeyDown(KeyCode::page_down)) clock.Seek(clock.t + kJumpSeconds);
  if (Input::GetKeyDown(KeyCode::page_up)) clock.Seek(clock.t - kJumpSeconds);
  if (Input::GetKeyDown(KeyCode::c)) NextCamera();
  if (Input::GetKeyDown(KeyCode::o)) FreeOrbit();
  if (Input::GetKeyDown(KeyCode::t)) ToggleTelemetry();
  // Update goes on to advance and apply after this returns, so the callback must leave the viewer
  // and the controller alive until the frame is over.
  if (Input::GetKeyDown(KeyCode::escape)) Back();
}

void ReplayViewer::Apply(const ReplayFrame& f) {
  shown_ = f;
  Controller& c = *controller;
  Transform& body = c.vehicle->transform();
  body.SetPosition(f.position);
  body.SetRotation(f.rotation);
  if (auto* rb = c.vehicle->GetComponent<Rigidbody>()) rb->SetVelocity(f.velocity);

  // The same search as in the recorder, so index i means the same wheel in both. Wheels beyond the
  // shorter list keep their pose.
  const std::vector<Wheel*> wheels = c.vehicle->GetComponentsInChildren<Wheel>(true);
  for (size_t i = 0; i < wheels.size() && i < f.wheels.size(); ++i) {
    GameObject* model = wheels[i]->model.get();
    if (!model) continue;
    const ReplayWheel& w = f.wheels[i];
    model->transform().SetLocalPosition({0, w.offset_y, 0});
    // The reverse of how the recorder takes the lean out: spin acts first, then lean, then steer.
    // Another order would tilt the spin axis wrongly on a steered wheel.
    model->transform().SetLocalRotation(AngleAxis(w.steer_deg, Vector3(0, 1, 0)) *
                                        AngleAxis(w.roll_deg, Vector3(0, 0, 1)) *
                                        AngleAxis(w.spin_deg, Vector3(1, 0, 0)));
    wheels[i]->wheelRotation = w.spin_deg;
  }

  if (c.sled) c.sled->transform().SetPosition(f.sled_position);
  if (SledController* sled = c.sled_controller.get()) {
    sled->mass = f.sled_load;
    if (GameObject* box = sled->use_small_sled ? sled->box_jr.get() : sled->box.get()) {
      // Only the box's travel along z is recorded, and below only the pan's height, so the other
      // axes are read back and kept.
      const Vector3 p = box->transform().localPosition();
      box->transform().SetLocalPosition({p.x, p.y, f.sled_box_z});
    }
    if (sled->pan) {
      const Vector3 p = sled->pan->transform().localPosition();
      sled->pan->transform().SetLocalPosition({p.x, f.sled_pan_y, p.z});
    }
  }

  // What the gauges, the dashboard and the sounds read.
  Drivetrain& dt = *c.dt;
  dt.rpm = f.rpm;
  dt.gear = f.gear;
  dt.engine_temp = f.engine_temp;
  dt.turbo_psi = f.turbo_psi;
  dt.throttle = f.throttle;
  // The speed is not recorded on its own; it follows from the blended velocity, as does the MPH
  // line below.
  dt.velo = f.speed();
  if (CarController* input = c.vc->acc.get()) {
    input->clutchInput = f.clutch;
    input->throttle = f.throttle;
    input->brake = f.brake;
    input->brake_left = f.brake_left;
    input->brake_right = f.brake_right;
  }
  // The way back from the cast in the recorder, with the same need for matching values.
  c.pulling_status = static_cast<Pull_Statuses>(f.status);
  if (c.feet_label) c.feet_label->text = FormatF1(FrameDistanceFeet(f)) + " FT";
  if (c.stats)
    c.stats->text = "RPM: " + FormatF0(f.rpm) +
                    "\nMPH: " + FormatF0(MetresPerSecondToMph(f.speed())) +
                    "\nTMP: " + FormatF0(f.engine_temp) + "\nPSI: " + FormatF0(f.turbo_psi);
}

float ReplayViewer::SledFeet() const {
  const Controller* c = controller.get();
  return c && c->sled ? MetresToFeet(c->sled->transform().position().z) : 0.0f;
}

void ReplayViewer::Scrub(float share) {
  // A share of 0.25 in a 12 s recording seeks to 3 s; shares outside 0 to 1 end up at the nearer
  // end through the clamp in Seek.
  clock.Seek(share * clock.duration);
}

void ReplayViewer::NextCamera() {
  if (Controller* c = controller.get(); c && c->vc) c->vc->SwitchCameras(false);
}

void ReplayViewer::FreeOrbit() {
  Controller* c = controller.get();
  if (!c || !c->vc || !orbit_camera_) return;
  // Each camera is set on or off by identity with the orbit camera, so whichever one was showing
  // goes off. Entries whose object is gone are passed over.
  for (const Ref<GameObject>& camera : c->vc->cameras_list)
    if (camera) camera->SetActive(camera.get() == orbit_camera_.get());
}

void ReplayViewer::Back() {
  if (on_back) on_back();
}

std::string ReplayViewer::StatusText() const {
  char text[96];
  // Half speed, paused at 3.2 s of 12 s, reads "0.50x   3.2 s / 12.0 s   PAUSED". snprintf cuts
  // the text to the buffer if it would not fit.
  std::snprintf(text, sizeof text, "%.2fx   %.1f s / %.1f s%s", clock.speed, clock.t,
                clock.duration, clock.playing ? "" : "   PAUSED");
  return text;
}

}  // namespace fp
