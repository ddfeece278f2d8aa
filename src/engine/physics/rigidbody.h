#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

#include <memory>
#include <optional>

namespace fp {

class PhysicsWorld;
struct PhysicsBody;

enum class ForceMode {
  force,           // N, over the coming step
  acceleration,    // m/s^2, over the coming step, whatever the mass
  impulse,         // N s, at once
  velocityChange,  // m/s, at once, whatever the mass
};

// A body moved by the physics world. Its colliders are those on its object and
// on descendants that have no Rigidbody of their own; their shapes make one
// compound whose mass is spread by volume. The body's frame is its object's
// position and rotation (not scale).
//
// Velocities, forces and moves set here reach the simulation at the next
// physics step; velocities read here are those of the last step (plus any
// impulse or velocity change added since). Torques are in N m, angular
// velocities in rad/s; a positive value about an axis turns the way
// transform.h describes.
class Rigidbody : public Component {
 public:
  Rigidbody() = default;
  ~Rigidbody() override;

  float mass() const { return mass_; }  // kg
  void SetMass(float kg);

  // Offset of the centre of mass from the object's origin, in the object's
  // axes, m. Derived from the colliders until set.
  Vector3 centerOfMass() const { return center_of_mass_; }
  void SetCenterOfMass(Vector3 local_offset);
  void ResetCenterOfMass();
  Vector3 worldCenterOfMass() const;

  // Principal moments about the centre of mass along the object's axes, kg m^2.
  // Derived from the colliders until set (off-diagonal terms are dropped).
  Vector3 inertiaTensor() const { return inertia_tensor_; }
  void SetInertiaTensor(Vector3 kg_m2);
  void ResetInertiaTensor();

  Vector3 velocity() const { return velocity_; }  // m/s
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const { return angular_velocity_; }  // rad/s, world axes
  void SetAngularVelocity(Vector3 w);
  // Velocity of the body's material at a world point, m/s.
  Vector3 GetPointVelocity(Vector3 world_point) const;
  Vector3 GetRelativePointVelocity(Vector3 local_point) const;

  void AddForce(Vector3 force, ForceMode mode = ForceMode::force);
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::force);
  void AddForceAtPosition(Vector3 force, Vector3 world_point, ForceMode mode = ForceMode::force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::force);
  void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::force);

  // A kinematic body ignores forces and gravity; it goes where MovePosition,
  // MoveRotation or its Transform put it, and pushes dynamic bodies out of the
  // way when moved with MovePosition/MoveRotation (a Transform change is a teleport).
  bool isKinematic() const { return kinematic_; }
  void SetKinematic(bool kinematic);
  void MovePosition(Vector3 world_position);
  void MoveRotation(Quaternion world_rotation);

  // The body keeps its x position: forces and contacts never move it along x.
  bool freezePositionX() const { return freeze_position_x_; }
  void SetFreezePositionX(bool freeze);
  bool freezeRotation() const { return freeze_rotation_; }
  void SetFreezeRotation(bool freeze);

  // Pose of the body's object (the origin, not the centre of mass).
  Vector3 position() const;
  Quaternion rotation() const;

  // Read at every step.
  bool useGravity = true;
  float drag = 0;             // 1/s: without other forces, speed falls as e^(-drag t)
  float angularDrag = 0.05f;  // 1/s, the same for spin

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  Vector3 LinearFactor() const;
  Vector3 AngularFactor() const;
  // World-axes inverse inertia, applied to a vector.
  Vector3 ApplyInverseInertia(Vector3 v) const;
  Vector3 ApplyInertia(Vector3 v) const;
  void Leave();

  float mass_ = 1;
  Vector3 center_of_mass_{0};
  bool center_of_mass_set_ = false;
  Vector3 inertia_tensor_{1.0f / 6};  // a 1 m cube of 1 kg until the colliders say otherwise
  bool inertia_tensor_set_ = false;
  bool kinematic_ = false;
  bool freeze_position_x_ = false;
  bool freeze_rotation_ = false;
  bool mass_changed_ = true;  // mass, centre of mass, inertia or kinematic switched

  Vector3 velocity_{0};
  Vector3 angular_velocity_{0};
  bool velocity_changed_ = false;
  Vector3 force_{0};   // world, N, for the coming step
  Vector3 torque_{0};  // world, N m
  std::optional<Vector3> move_position_;
  std::optional<Quaternion> move_rotation_;

  bool wants_world_ = false;  // between OnEnable and OnDisable
  PhysicsWorld* world_ = nullptr;
  std::weak_ptr<const void> world_alive_;
  PhysicsBody* body_ = nullptr;
};

}  // namespace fp
