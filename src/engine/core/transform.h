#pragma once

#include "engine/core/math.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace fp {

class GameObject;

// World axes, the same everywhere in the game:
//   +x right, +y up, +z forward along the lane (the start line is z = 0).
// This is a left-handed frame. A positive rotation about an axis turns clockwise
// as seen from the axis's positive end looking back at the origin (left-hand
// rule: thumb along the axis, fingers curl the positive way). So a positive yaw
// (about +y) turns +z towards +x, a positive pitch (about +x) tips +z down
// towards -y, and a positive roll (about +z) lifts +x towards +y.
// Euler angles are in degrees and apply roll (z) first, then pitch (x), then
// yaw (y), all about the parent's fixed axes; read back they lie in [0, 360).
// Cross products keep their usual formula: Cross(right, up) == forward.
enum class Space { self, world };

Quaternion EulerToQuaternion(Vector3 euler_degrees);
Vector3 QuaternionToEuler(Quaternion rotation);  // each angle in [0, 360)
Quaternion AngleAxis(float angle_degrees, Vector3 axis);
// The rotation that turns +z to `forward` and keeps +y as close to `up` as it can.
Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3(0, 1, 0));

// Placement of an object relative to its parent: position, rotation and scale.
// World values are derived from the chain of parents when asked for.
class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return *owner_; }

  Vector3 localPosition() const { return local_position_; }
  Quaternion localRotation() const { return local_rotation_; }
  Vector3 localScale() const { return local_scale_; }
  Vector3 localEulerAngles() const { return QuaternionToEuler(local_rotation_); }
  void SetLocalPosition(Vector3 p) {
    local_position_ = p;
    Touch();
  }
  void SetLocalRotation(Quaternion q);
  void SetLocalScale(Vector3 s) {
    local_scale_ = s;
    Touch();
  }
  void SetLocalEulerAngles(Vector3 euler_degrees);

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return QuaternionToEuler(rotation()); }
  Vector3 lossyScale() const;
  void SetPosition(Vector3 world_position);
  void SetRotation(Quaternion world_rotation);
  void SetEulerAngles(Vector3 euler_degrees) { SetRotation(EulerToQuaternion(euler_degrees)); }
  void SetPositionAndRotation(Vector3 world_position, Quaternion world_rotation);

  Vector3 forward() const;
  Vector3 right() const;
  Vector3 up() const;

  // Points and directions between this object's local space and the world.
  // Directions ignore scale; vectors include it.
  Vector3 TransformPoint(Vector3 p) const;
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const;
  Vector3 InverseTransformDirection(Vector3 d) const;
  Vector3 TransformVector(Vector3 v) const;
  Vector3 InverseTransformVector(Vector3 v) const;
  Matrix4 localToWorldMatrix() const;
  Matrix4 worldToLocalMatrix() const;

  void Translate(Vector3 offset, Space relative_to = Space::self);
  void Rotate(Vector3 euler_degrees, Space relative_to = Space::self);
  void Rotate(Vector3 axis, float angle_degrees, Space relative_to = Space::self);
  void RotateAround(Vector3 point, Vector3 axis, float angle_degrees);
  void LookAt(Vector3 world_target, Vector3 world_up = Vector3(0, 1, 0));
  void LookAt(const Transform& target, Vector3 world_up = Vector3(0, 1, 0));

  Transform* parent() const { return parent_; }
  Transform* root();
  // Keeps the world placement unless `world_position_stays` is false, in which
  // case the local values are kept and the world placement follows the new parent.
  void SetParent(Transform* parent, bool world_position_stays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const { return children_.at(index); }
  const std::vector<Transform*>& children() const { return children_; }
  // A child by name, or a path of names such as "Body/Needle".
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;
  void SetSiblingIndex(int index);

  // Change counting, so that the physics looks only at what moved: every change of a local
  // value or of the parent takes the next tick of one clock shared by all transforms. A
  // transform whose chainVersion() is not past a clock reading taken earlier has not moved,
  // turned or scaled in the world since then (nor changed parent).
  static uint64_t changeClock() { return change_clock_; }
  uint64_t version() const { return version_; }
  // The newest change of this transform or of any parent.
  uint64_t chainVersion() const {
    uint64_t v = version_;
    for (const Transform* p = parent_; p; p = p->parent_) v = v > p->version_ ? v : p->version_;
    return v;
  }

 private:
  friend class World;
  void DetachChild(Transform* child);
  void ApplyRotation(Quaternion delta, Space relative_to);
  void Touch() { version_ = ++change_clock_; }

  static inline uint64_t change_clock_ = 0;
  uint64_t version_ = ++change_clock_;

  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 local_position_{0, 0, 0};
  Quaternion local_rotation_{1, 0, 0, 0};
  Vector3 local_scale_{1, 1, 1};
};

}  // namespace fp
