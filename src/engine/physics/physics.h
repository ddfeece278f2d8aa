#pragma once

#include "engine/core/layers.h"
#include "engine/core/math.h"

#include <cstdint>

namespace fp {

class Collider;
class Rigidbody;
struct PhysicMaterial;

struct RaycastHit {
  Vector3 point{0};
  Vector3 normal{0};   // unit length, facing the ray's origin
  float distance = 0;  // m from the ray's origin
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;            // the body the collider belongs to, if any
  const PhysicMaterial* material = nullptr;  // the collider's sharedMaterial; may be null
};

// Queries on the active scene's physics world (see PhysicsWorld).
class Physics {
 public:
  // The closest collider along the ray within `max_distance` metres whose
  // object's layer bit is in `layer_mask`. `direction` need not be normalised.
  static bool Raycast(Vector3 origin, Vector3 direction, float max_distance, RaycastHit& hit,
                      uint32_t layer_mask = kAllLayers);
  static bool Raycast(Vector3 origin, Vector3 direction, float max_distance,
                      uint32_t layer_mask = kAllLayers);
  static void IgnoreLayerCollision(int layer_a, int layer_b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer_a, int layer_b);
  // Hands every transform changed by game code to the simulation now. Steps
  // and ray casts do this themselves.
  static void SyncTransforms();
  static Vector3 gravity();
  static void SetGravity(Vector3 acceleration);
};

}  // namespace fp
