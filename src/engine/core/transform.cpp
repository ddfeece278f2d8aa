/*
 * Converts between rotation forms and works out world placement in a tree of transforms. No world
 * value is stored: reads recurse through parent_ to the root, so they cost more the deeper an
 * object sits. World setters go the other way, turning their argument into local values through
 * the parent. A change stamps only the transform itself through Touch; descendants show it through
 * chainVersion, which walks up the chain.
 */
#include "engine/core/transform.h"

#include "engine/core/game_object.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace fp {
namespace {

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

// fmod keeps the sign, so -90 stays -90 and becomes 270 here. A tiny negative angle plus 360
// rounds to exactly 360, which the second test turns into 0 to keep the range half-open.
float Wrap360(float degrees) {
  float a = std::fmod(degrees, 360.0f);
  if (a < 0) a += 360.0f;
  if (a >= 360.0f) a -= 360.0f;
  return a;
}

}  // namespace

// The axis may have any length; one of almost no length gives the identity instead of a division
// by zero.
Quaternion AngleAxis(float angle_degrees, Vector3 axis) {
  const float len = glm::length(axis);
  if (len < 1e-12f) return Quaternion(1, 0, 0, 0);
  return glm::angleAxis(angle_degrees * kDegToRad, axis / len);
}

Quaternion EulerToQuaternion(Vector3 e) {
  return AngleAxis(e.y, {0, 1, 0}) * AngleAxis(e.x, {1, 0, 0}) * AngleAxis(e.z, {0, 0, 1});
}

Vector3 QuaternionToEuler(Quaternion q) {
  // The matrix is Ry * Rx * Rz; m[c][r] is row r, column c (glm is column-major).
  const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
  // m[2][1] is minus the sine of the pitch. Rounding can push it just past 1, where asin would
  // give NaN, hence the clamp.
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  // asin yields only -90 to 90 degrees, so a steeper pitch comes back as an equal rotation in
  // other angles: (120, 0, 0) reads as (60, 180, 180).
  float x = std::asin(sx);
  float y, z;
  if (std::abs(sx) < 0.9999995f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Pitch at +-90 degrees: yaw and roll turn about the same axis, so put it all in yaw.
    y = std::atan2(-m[0][2], m[0][0]);
    // With pitch at 90, yaw 30 and roll 10 read back as yaw 20 and roll 0; at -90 they read as yaw
    // 40.
    z = 0;
  }
  return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
  const float len = glm::length(forward);
  if (len < 1e-12f) return Quaternion(1, 0, 0, 0);
  const Vector3 z = forward / len;
  Vector3 x = glm::cross(up, z);
  // The cross product also vanishes for a zero `up`; normalizing it would divide by zero. The 0.9
  // test picks an axis well away from z, so the second cross product cannot vanish too.
  if (glm::length(x) < 1e-6f) {
    // Looking straight along `up`: any right vector will do, pick a stable one.
    x = glm::cross(std::abs(z.x) < 0.9f ? Vector3(1, 0, 0) : Vector3(0, 0, 1), z);
  }
  x = glm::normalize(x);
  const Vector3 y = glm::cross(z, x);
  return glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
}

void Transform::SetLocalRotation(Quaternion q) {
  local_rotation_ = glm::normalize(q);
  Touch();
}

void Transform::SetLocalEulerAngles(Vector3 euler_degrees) {
  local_rotation_ = EulerToQuaternion(euler_degrees);
  Touch();
}

Vector3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(local_position_) : local_position_;
}

Quaternion Transform::rotation() const {
  return parent_ ? parent_->rotation() * local_rotation_ : local_rotation_;
}

// Multiplies scales per axis and ignores rotation, so it is inexact for a turned child of an
// unevenly scaled parent: under scale (2, 1, 1), a child yawed by 90 degrees is stretched along
// its own z, yet this still says x.
Vector3 Transform::lossyScale() const {
  return parent_ ? parent_->lossyScale() * local_scale_ : local_scale_;
}

void Transform::SetPosition(Vector3 world_position) {
  local_position_ = parent_ ? parent_->InverseTransformPoint(world_position) : world_position;
  Touch();
}

void Transform::SetRotation(Quaternion world_rotation) {
  world_rotation = glm::normalize(world_rotation);
  local_rotation_ =
      parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * world_rotation) : world_rotation;
  Touch();
}

void Transform::SetPositionAndRotation(Vector3 world_position, Quaternion world_rotation) {
  SetPosition(world_position);
  SetRotation(world_rotation);
}

Vector3 Transform::forward() const {
  return rotation() * Vector3(0, 0, 1);
}
Vector3 Transform::right() const {
  return rotation() * Vector3(1, 0, 0);
}
Vector3 Transform::up() const {
  return rotation() * Vector3(0, 1, 0);
}

// Scale, then rotation, then offset, then the parent's turn. With position (1, 0, 0), yaw 90 and
// scale 2, the point (0, 0, 1) becomes (0, 0, 2), (2, 0, 0) and finally (3, 0, 0).
Vector3 Transform::TransformPoint(Vector3 p) const {
  const Vector3 in_parent = local_position_ + local_rotation_ * (local_scale_ * p);
  return parent_ ? parent_->TransformPoint(in_parent) : in_parent;
}

// Undoes TransformPoint in reverse, outermost parent first. Needs a non-zero scale on every axis
// up the chain, as does SetPosition under a parent.
Vector3 Transform::InverseTransformPoint(Vector3 p) const {
  const Vector3 in_parent = parent_ ? parent_->InverseTransformPoint(p) : p;
  return (glm::inverse(local_rotation_) * (in_parent - local_position_)) / local_scale_;
}

Vector3 Transform::TransformDirection(Vector3 d) const {
  return rotation() * d;
}

Vector3 Transform::InverseTransformDirection(Vector3 d) const {
  return glm::inverse(rotation()) * d;
}

Vector3 Transform::TransformVector(Vector3 v) const {
  const Vector3 in_parent = local_rotation_ * (local_scale_ * v);
  return parent_ ? parent_->TransformVector(in_parent) : in_parent;
}

Vector3 Transform::InverseTransformVector(Vector3 v) const {
  const Vector3 in_parent = parent_ ? parent_->InverseTransformVector(v) : v;
  return (glm::inverse(local_rotation_) * in_parent) / local_scale_;
}

Matrix4 Transform::localToWorldMatrix() const {
  // The same scale, rotate, translate order as TransformPoint, read right to left; the two must
  // stay in step.
  Matrix4 local = glm::translate(Matrix4(1), local_position_) * glm::mat4_cast(local_rotation_) *
                  glm::scale(Matrix4(1), local_scale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Matrix4 Transform::worldToLocalMatrix() const {
  return glm::inverse(localToWorldMatrix());
}

void Transform::Translate(Vector3 offset, Space relative_to) {
  SetPosition(position() + (relative_to == Space::self ? TransformDirection(offset) : offset));
}

void Transform::Rotate(Vector3 euler_degrees, Space relative_to) {
  ApplyRotation(EulerToQuaternion(euler_degrees), relative_to);
}

void Transform::Rotate(Vector3 axis, float angle_degrees, Space relative_to) {
  ApplyRotation(AngleAxis(angle_degrees, axis), relative_to);
}

// A delta multiplied on the right turns about the object's own axes, on the left about the
// world's.
void Transform::ApplyRotation(Quaternion delta, Space relative_to) {
  if (relative_to == Space::self) {
    local_rotation_ = glm::normalize(local_rotation_ * delta);
    Touch();
  } else {
    SetRotation(delta * rotation());
  }
}

// Swings the arm from `point` to the object, then turns the object by the same delta: 90 degrees
// about +y at the origin takes (0, 0, 2) to (2, 0, 0).
void Transform::RotateAround(Vector3 point, Vector3 axis, float angle_degrees) {
  const Quaternion delta = AngleAxis(angle_degrees, axis);
  SetPosition(point + delta * (position() - point));
  SetRotation(delta * rotation());
}

void Transform::LookAt(Vector3 world_target, Vector3 world_up) {
  const Vector3 dir = world_target - position();
  if (glm::length(dir) < 1e-9f) return;
  SetRotation(LookRotation(dir, world_up));
}

void Transform::LookAt(const Transform& target, Vector3 world_up) {
  LookAt(target.position(), world_up);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// Drops only the list entry; the child's parent_ still points here until the caller changes it.
void Transform::DetachChild(Transform* child) {
  std::erase(children_, child);
  GameObject::InvalidateActivity();
}

void Transform::SetParent(Transform* new_parent, bool world_position_stays) {
  if (new_parent == parent_) return;
  // A cycle would keep the recursive reads and the loop in root() from ever ending.
  if (new_parent && (new_parent == this || new_parent->IsChildOf(*this))) return;  // no cycles
  // World values must be read before parent_ changes, since they derive from the old chain.
  const Vector3 world_pos = position();
  const Quaternion world_rot = rotation();
  const Vector3 world_scale = lossyScale();
  if (parent_) parent_->DetachChild(this);
  parent_ = new_parent;
  Touch();
  GameObject::InvalidateActivity();
  if (parent_) parent_->children_.push_back(this);
  if (world_position_stays) {
    SetPosition(world_pos);
    SetRotation(world_rot);
    const Vector3 parent_scale = parent_ ? parent_->lossyScale() : Vector3(1);
    // World scale 2 under a parent of scale 4 becomes local 0.5. Like lossyScale, this is exact
    // only without skew.
    local_scale_ = world_scale / parent_scale;
    Touch();
  }
  gameObject().OnParentChanged();
}

// Matches one name per level among direct children. If a matching child lacks the rest of the
// path, later siblings of the same name are still tried; nullptr means no branch fits.
Transform* Transform::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : children_) {
    if (child->gameObject().name() != head) continue;
    if (slash == std::string_view::npos) return child;
    if (Transform* found = child->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

// A transform counts as its own child here.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

// The index counts places after this transform is taken out: moving A to 1 in A, B, C gives B, A,
// C, and 9 puts it last. Placement is unchanged, so there is no Touch.
void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  std::erase(siblings, this);
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, this);
}

}  // namespace fp
