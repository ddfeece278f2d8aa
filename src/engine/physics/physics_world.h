#pragma once

#include "engine/core/math.h"
#include "engine/core/scene.h"
#include "engine/physics/physics.h"

#include <array>
#include <cstdint>
#include <memory>

namespace fp {

class Collider;
class Rigidbody;

// The rigid-body simulation of one scene, on Bullet. Rigidbody and Collider
// components join it when they are enabled in an active object and leave it
// when disabled or destroyed; the world is made the first time one asks.
//
// Each fixed step (PhysicsStep, after every FixedUpdate) does, in this order:
//   1. colliders whose object moved to or from a body, changed shape, scale,
//      layer or material are rebuilt or re-filed; bodies whose colliders
//      changed get new mass properties;
//   2. objects whose Transform game code moved since the last step are
//      teleported there (velocity kept);
//   3. body settings, velocities set by game code, the forces and torques added
//      since the last step, and kinematic targets (MovePosition) are handed over;
//   4. exactly one Bullet step of `dt` (no sub-steps, no interpolation);
//   5. every dynamic body, and every kinematic body that was moved, writes its
//      pose to its Transform (parents before children); velocities are read
//      back and the added forces cleared.
// A sync looks again only at what changed: a collider or body whose Transform (or a
// parent's) has not moved since the last sync, with the same shape values, layer and
// material and no body joining or leaving the world, is skipped.
// Ray casts do 1 and 2 first when anything they could meet changed since the last sync (a
// move, a collider or body joining or leaving, a collider's shape values, layer or material),
// so they see objects created or moved since the last step.
class PhysicsWorld : public SceneService {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  static PhysicsWorld& Of(Scene& scene);

  void PhysicsStep(float dt) override;

  bool Raycast(Vector3 origin, Vector3 direction, float max_distance, RaycastHit& hit,
               uint32_t layer_mask = kAllLayers);
  void SyncTransforms();

  Vector3 gravity() const { return gravity_; }
  void SetGravity(Vector3 acceleration);

  // Objects on two ignored layers pass through each other (ray casts are not affected).
  void IgnoreLayerCollision(int layer_a, int layer_b, bool ignore = true);
  bool GetIgnoreLayerCollision(int layer_a, int layer_b) const;
  uint32_t collisionMask(int layer) const;

  // Bullet steps taken since the world was made.
  int64_t simulationStepCount() const { return step_count_; }
  int bodyCount() const;
  int colliderCount() const;
  // Pairs of objects whose bounds overlap, as the last step found them: only pairs in which
  // something can move count (two static colliders or kinematic bodies never pair).
  int overlappingPairCount() const;

 private:
  struct Impl;
  friend class Rigidbody;
  friend class Collider;
  void Add(Rigidbody& body);
  void Remove(Rigidbody& body);
  void Add(Collider& collider);
  void Remove(Collider& collider);
  // Components kept across a scene load lost their old world; they join this one.
  void AdoptHomeless();

  Vector3 gravity_{0, -9.81f, 0};
  std::array<uint32_t, 32> collision_masks_;
  int64_t step_count_ = 0;
  // Components watch this to know whether the world they joined still exists.
  std::shared_ptr<const void> alive_ = std::make_shared<char>(0);
  std::unique_ptr<Impl> impl_;  // last, so that it is made after the values above
};

}  // namespace fp
