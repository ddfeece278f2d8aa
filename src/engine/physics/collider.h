#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace fp {

class PhysicsWorld;
class Rigidbody;
struct PhysicMaterial;
struct PhysicsShape;

enum class ColliderKind { box, sphere, capsule, cylinder, plane, height_field, mesh };

// What a collider's shape is built from. The world compares it at every step
// and rebuilds the shape when it differs, so the public fields below can simply
// be assigned; vertex and height arrays are too big to compare and count by
// their size and by Rebuild() calls.
struct ColliderShapeKey {
  Vector3 center{0};
  Vector3 size{0};
  float radius = 0;
  float height = 0;
  int direction = 0;
  float offset = 0;
  float cell_size = 0;
  int rows = 0;
  int columns = 0;
  size_t element_count = 0;
  uint32_t revision = 0;
  bool operator==(const ColliderShapeKey&) const = default;
};

// A collision shape on an object. With a Rigidbody on the object or a parent it
// becomes part of that body (placed relative to it, scaled by the object's
// lossy scale); without one it is a static collider. Plane, height field and
// mesh colliders are always static.
class Collider : public Component {
 public:
  ~Collider() override;

  ColliderKind kind() const { return kind_; }

  // Must outlive the collider; null means the default material.
  const PhysicMaterial* sharedMaterial = nullptr;

  // A trigger takes part in no contact and adds no mass, even under a Rigidbody: it follows its
  // object on its own, and only ray casts see it (an outline for a line check, say).
  bool isTrigger = false;

  // The body this collider moves with, or null for a static collider.
  Rigidbody* attachedRigidbody() const;
  bool staticOnly() const;

  // Asks for the shape to be rebuilt at the next step (needed only after
  // editing the contents of vertex or height arrays in place).
  void Rebuild() { ++revision_; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  explicit Collider(ColliderKind kind) : kind_(kind) {}
  virtual ColliderShapeKey shapeKey() const = 0;
  uint32_t revision_ = 0;

 private:
  friend class PhysicsWorld;
  void Leave();

  ColliderKind kind_;
  bool wants_world_ = false;
  PhysicsWorld* world_ = nullptr;
  std::weak_ptr<const void> world_alive_;
  PhysicsShape* shape_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(ColliderKind::box) {}
  Vector3 center{0};  // in the object's local space, m
  Vector3 size{1};    // full extents, m

 protected:
  ColliderShapeKey shapeKey() const override;
};

class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(ColliderKind::sphere) {}
  Vector3 center{0};
  float radius = 0.5f;  // m, scaled by the largest axis of the object's scale

 protected:
  ColliderShapeKey shapeKey() const override;
};

class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(ColliderKind::capsule) {}
  Vector3 center{0};
  float radius = 0.5f;
  float height = 2;   // m, end to end including both caps
  int direction = 1;  // axis of the capsule: 0 = x, 1 = y, 2 = z

 protected:
  ColliderShapeKey shapeKey() const override;
};

// A solid cylinder standing along the object's y axis.
class CylinderCollider : public Collider {
 public:
  CylinderCollider() : Collider(ColliderKind::cylinder) {}
  Vector3 center{0};
  float radius = 0.5f;
  float height = 1;

 protected:
  ColliderShapeKey shapeKey() const override;
};

// The infinite plane of local points p with dot(normal, p) == offset; solid
// on the side away from the normal.
class PlaneCollider : public Collider {
 public:
  PlaneCollider() : Collider(ColliderKind::plane) {}
  Vector3 normal{0, 1, 0};
  float offset = 0;  // m

 protected:
  ColliderShapeKey shapeKey() const override;
};

// A grid of heights over the object's local x-z plane. Sample (row, column) is
// heights[row * columns + column] and lies at local
// (column * cellSize, height * heightScale, row * cellSize): columns run along
// +x, rows along +z, and the object's origin is the corner sample (0, 0).
class HeightFieldCollider : public Collider {
 public:
  HeightFieldCollider() : Collider(ColliderKind::height_field) {}
  int rows = 0;
  int columns = 0;
  std::vector<float> heights;
  float cellSize = 1;     // m between neighbouring samples
  float heightScale = 1;  // m per unit of height

 protected:
  ColliderShapeKey shapeKey() const override;
};

// A triangle mesh in the object's local space; three indices per triangle.
class MeshCollider : public Collider {
 public:
  MeshCollider() : Collider(ColliderKind::mesh) {}
  std::vector<Vector3> vertices;
  std::vector<uint32_t> indices;

 protected:
  ColliderShapeKey shapeKey() const override;
};

}  // namespace fp
