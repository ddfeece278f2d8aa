/*
 * Registers colliders with the active scene's physics world and describes each shape as a key that
 * can be compared. Enabling adds the collider; disabling and destruction both take it out through
 * Leave. Each shapeKey fills in just the fields its kind uses and leaves the others at their
 * defaults, so they never count as a change.
 */
#include "engine/physics/collider.h"

#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace fp {

Collider::~Collider() {
  Leave();
}

bool Collider::staticOnly() const {
  return kind_ == ColliderKind::plane || kind_ == ColliderKind::height_field ||
         kind_ == ColliderKind::mesh;
}

Rigidbody* Collider::attachedRigidbody() const {
  if (staticOnly()) return nullptr;
  // Bodies that are not simulated (disabled, or in an inactive object) do not
  // claim colliders; the next one up does.
  for (const Transform* t = &transform(); t; t = t->parent())
    for (Rigidbody* body : t->gameObject().GetComponents<Rigidbody>())
      if (body->isActiveAndEnabled()) return body;
  return nullptr;
}

void Collider::OnEnable() {
  // Stays set when a world is destroyed, which is how AdoptHomeless finds the colliders to add to
  // the next one.
  wants_world_ = true;
  PhysicsWorld::Of(SceneManager::GetActiveScene()).Add(*this);
}

void Collider::OnDisable() {
  wants_world_ = false;
  Leave();
}

// An expired world_alive_ means the world is gone and world_ must not be followed. A second call,
// as when destruction follows disabling, finds null and does nothing.
void Collider::Leave() {
  if (world_ && !world_alive_.expired()) world_->Remove(*this);
  world_ = nullptr;
  shape_ = nullptr;
}

ColliderShapeKey BoxCollider::shapeKey() const {
  ColliderShapeKey key;
  key.center = center;
  key.size = size;
  return key;
}

ColliderShapeKey SphereCollider::shapeKey() const {
  ColliderShapeKey key;
  key.center = center;
  key.radius = radius;
  return key;
}

ColliderShapeKey CapsuleCollider::shapeKey() const {
  ColliderShapeKey key;
  key.center = center;
  key.radius = radius;
  key.height = height;
  key.direction = direction;
  return key;
}

ColliderShapeKey CylinderCollider::shapeKey() const {
  ColliderShapeKey key;
  key.center = center;
  key.radius = radius;
  key.height = height;
  return key;
}

ColliderShapeKey PlaneCollider::shapeKey() const {
  ColliderShapeKey key;
  // The key has no field for a normal, so size carries it, and Build reads it back from there.
  key.size = normal;
  key.offset = offset;
  return key;
}

ColliderShapeKey HeightFieldCollider::shapeKey() const {
  ColliderShapeKey key;
  key.rows = rows;
  key.columns = columns;
  key.cell_size = cellSize;
  key.height = heightScale;
  key.element_count = heights.size();
  key.revision = revision_;
  return key;
}

ColliderShapeKey MeshCollider::shapeKey() const {
  ColliderShapeKey key;
  key.rows = static_cast<int>(vertices.size());
  key.element_count = indices.size();
  key.revision = revision_;
  return key;
}

}  // namespace fp
