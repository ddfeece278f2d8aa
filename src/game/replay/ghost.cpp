/*
 * Drives a translucent copy of a recorded pull beside the player's vehicle and keeps the on/off
 * choice for it in the preferences. Update tries Build every frame until the vehicle can be
 * measured, notes the moment the player's pull leaves idle, turns the time since then into a time
 * in the recording, and poses the body and wheel hubs from the frame found there. Nothing can be
 * posed before Build has succeeded, since it creates the objects that Update moves.
 */
#include "game/replay/ghost.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/platform/prefs.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "game/pull/controller.h"
#include "game/replay/replay_playback.h"
#include "game/vehicle/wheel.h"

#include <algorithm>

namespace fp {
namespace {

constexpr const char* kGhostPref = "replay_ghost";
constexpr Color kGhostColor{0.55f, 0.8f, 1.0f, 0.32f};  // pale blue glass

// Made on the first call and handed out again on later ones, so the body and the wheels share one
// material.
MaterialRef GhostMaterial() {
  static MaterialRef material = [] {
    MaterialRef m = MakeLitMaterial("Ghost", kGhostColor);
    m->blend = BlendMode::alpha;
    m->emission = {0.12f, 0.2f, 0.3f, 1};
    return m;
  }();
  return material;
}

GameObject* GhostPart(const char* name, MeshRef mesh, Vector3 position, Vector3 scale,
                      Transform* parent) {
  GameObject* part = CreateMeshObject(SceneManager::GetActiveScene(), name, std::move(mesh),
                                      GhostMaterial(), position, scale, parent);
  if (auto* renderer = part->GetComponent<MeshRenderer>()) {
    renderer->castShadows = false;
    renderer->receiveShadows = false;
  }
  return part;
}

}  // namespace

bool GhostWanted() {
  // A key that was never saved counts as on; only a stored 0 turns the ghost off.
  return !Prefs::HasKey(kGhostPref) || Prefs::GetInt(kGhostPref) != 0;
}

void SetGhostWanted(bool wanted) {
  Prefs::SetInt(kGhostPref, wanted ? 1 : 0);
  Prefs::Save();
}

float GhostVehicle::StartOf(const Replay& replay) const {
  // Without a start event the recording is lined up from its time 0.
  const ReplayEvent* start = replay.FindEvent(ReplayEventKind::start);
  return start ? start->t : 0.0f;
}

// The body is the box round the vehicle's own drawn parts, measured in its axes at the line;
// the wheels stand where the vehicle's wheels do.
bool GhostVehicle::Build() {
  Controller* c = controller.get();
  // A false here or below is not final: no object exists yet, and Update calls Build again on its
  // next run.
  if (!c || !c->vehicle || best.frames.empty()) return false;
  const Transform& vt = c->vehicle->transform();
  Bounds box;
  bool any = false;
  for (MeshRenderer* renderer : c->vehicle->GetComponentsInChildren<MeshRenderer>()) {
    const Bounds b = renderer->worldBounds();
    if (!any)
      box = b, any = true;
    else
      box.Encapsulate(b);
  }
  if (!any) return false;
  const Vector3 centre = vt.InverseTransformPoint(box.center());
  const Vector3 size = box.size();
  if (side_offset == 0) side_offset = size.x * 1.5f;

  GameObject* root = CreateGameObject("GhostVehicle");
  body_ = root;
  // The body stands on the wheels' tops rather than over them, so the wheels read as wheels.
  float wheel_top = 0;
  const std::vector<Wheel*> wheels = c->vehicle->GetComponentsInChildren<Wheel>(true);
  for (const Wheel* wheel : wheels)
    wheel_top = std::max(wheel_top, vt.InverseTransformPoint(wheel->transform().position()).y +
                                        wheel->radius * 0.4f);
  // With a box from 0.2 to 1.8 m and a wheel_top of 0.7 m, the body runs from 0.7 to 1.8: 1.1 m
  // high, centred at 1.25.
  const float bottom = std::max(centre.y - size.y / 2, wheel_top);
  const float top = centre.y + size.y / 2;
  GhostPart("GhostBody", Meshes::RoundedBox(), {centre.x, (bottom + top) / 2, centre.z},
            {size.x * 0.8f, std::max(top - bottom, 0.3f), size.z * 0.9f}, &root->transform());
  for (const Wheel* wheel : wheels) {
    const Vector3 at = vt.InverseTransformPoint(wheel->transform().position());
    // The hub takes the steering and rolling angles in Update, so the tyre below it can keep its
    // own fixed turn onto the axle.
    GameObject* hub = CreateGameObject("GhostWheelHub", &root->transform());
    hub->transform().SetLocalPosition(at);
    GameObject* tyre =
        GhostPart("GhostWheel", Meshes::Cylinder(), {0, 0, 0},
                  {wheel->width, wheel->radius * 2, wheel->radius * 2}, &hub->transform());
    // The cylinder's axis is y; the axle is x.
    tyre->transform().SetLocalRotation(AngleAxis(90, Vector3(0, 0, 1)));
    wheels_.emplace_back(hub);
  }
  return true;
}

void GhostVehicle::Update() {
  if (!built_) {
    built_ = Build();
    if (!built_) return;
  }
  Controller* c = controller.get();
  if (!c) return;
  // Set once and not cleared again, so one component follows one pull.
  if (player_start_ < 0 && c->pulling_status != Pull_Statuses::idle)
    player_start_ = Time::timeAsDouble;
  const float start = StartOf(best);
  // With the start event at 3.2 s, a player who left at 10.0 and a clock at 12.5, the ghost time
  // is 2.5 and the frame is taken at 5.7. Until then the ghost waits in its pose at the start.
  ghost_time_ = player_start_ < 0 ? -1 : static_cast<float>(Time::timeAsDouble - player_start_);
  const ReplayFrame f = ReplayFrameAt(best, start + std::max(ghost_time_, 0.0f));
  Transform& t = body_->transform();
  t.SetPosition(f.position + Vector3(side_offset, 0, 0));
  t.SetRotation(f.rotation);
  // Hubs and recorded wheels are paired by index, so both must be in the same order; the shorter
  // list ends the loop. The spin about the axle is applied first, then the steering turns the
  // spinning wheel.
  for (size_t i = 0; i < wheels_.size() && i < f.wheels.size(); ++i)
    if (GameObject* hub = wheels_[i].get())
      hub->transform().SetLocalRotation(AngleAxis(f.wheels[i].steer_deg, Vector3(0, 1, 0)) *
                                        AngleAxis(f.wheels[i].spin_deg, Vector3(1, 0, 0)));
}

}  // namespace fp
