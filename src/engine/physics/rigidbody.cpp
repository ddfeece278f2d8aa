/*
 * Records what game code asks of a body until the physics step takes it over. Continuous forces
 * add up in force_ and torque_, while impulses and velocity changes go straight into the
 * velocities through SetVelocity and SetAngularVelocity, which apply the freeze flags. Setters
 * raise mass_changed_ or velocity_changed_ to mark what differs. OnEnable joins the active scene's
 * world, and Leave undoes that on disable or destruction.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"

#include <algorithm>

namespace fp {

Rigidbody::~Rigidbody() {
  Leave();
}

void Rigidbody::OnEnable() {
  wants_world_ = true;
  PhysicsWorld::Of(SceneManager::GetActiveScene()).Add(*this);
}

void Rigidbody::OnDisable() {
  wants_world_ = false;
  Leave();
}

void Rigidbody::Leave() {
  // An expired world_alive_ means the world was destroyed first and world_ dangles, so the
  // pointers are then just dropped.
  if (world_ && !world_alive_.expired()) world_->Remove(*this);
  world_ = nullptr;
  body_ = nullptr;
}

void Rigidbody::SetMass(float kg) {
  // The floor keeps force / mass_ in AddForce finite: a mass of 0 or -5 becomes 1e-6 kg.
  mass_ = std::max(kg, 1e-6f);
  mass_changed_ = true;
}

void Rigidbody::SetCenterOfMass(Vector3 local_offset) {
  center_of_mass_ = local_offset;
  center_of_mass_set_ = true;
  mass_changed_ = true;
}

void Rigidbody::ResetCenterOfMass() {
  // Only the flag is cleared; center_of_mass_ keeps its old offset until it is next assigned.
  center_of_mass_set_ = false;
  mass_changed_ = true;
}

Vector3 Rigidbody::worldCenterOfMass() const {
  return position() + rotation() * center_of_mass_;
}

void Rigidbody::SetInertiaTensor(Vector3 kg_m2) {
  // Negative moments become 0, which ApplyInverseInertia treats as an axis that does not respond
  // to torque.
  inertia_tensor_ = glm::max(kg_m2, Vector3(0));
  inertia_tensor_set_ = true;
  mass_changed_ = true;
}

void Rigidbody::ResetInertiaTensor() {
  inertia_tensor_set_ = false;
  mass_changed_ = true;
}

Vector3 Rigidbody::LinearFactor() const {
  return {freeze_position_x_ ? 0.0f : 1.0f, 1, 1};
}

Vector3 Rigidbody::AngularFactor() const {
  return Vector3(freeze_rotation_ ? 0.0f : 1.0f);
}

// The tensor is diagonal only in the object's axes, so v is turned into them, divided per axis and
// turned back. With a moment of 2, a component of 6 gives 3; with a moment of 0 it gives 0 instead
// of a division by zero.
Vector3 Rigidbody::ApplyInverseInertia(Vector3 v) const {
  const Quaternion r = rotation();
  Vector3 local = glm::inverse(r) * v;
  for (int i = 0; i < 3; ++i) local[i] = inertia_tensor_[i] > 0 ? local[i] / inertia_tensor_[i] : 0;
  return r * local;
}

Vector3 Rigidbody::ApplyInertia(Vector3 v) const {
  const Quaternion r = rotation();
  return r * (inertia_tensor_ * (glm::inverse(r) * v));
}

void Rigidbody::SetVelocity(Vector3 v) {
  velocity_ = v * LinearFactor();
  velocity_changed_ = true;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
  angular_velocity_ = w * AngularFactor();
  velocity_changed_ = true;
}

// Adds the spin's share, w x r, with r measured from the centre of mass. At rest but spinning at
// (0, 0, 2), a point at r = (3, 0, 0) moves at (0, 6, 0).
Vector3 Rigidbody::GetPointVelocity(Vector3 world_point) const {
  return velocity_ + glm::cross(angular_velocity_, world_point - worldCenterOfMass());
}

Vector3 Rigidbody::GetRelativePointVelocity(Vector3 local_point) const {
  return GetPointVelocity(transform().TransformPoint(local_point));
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  if (kinematic_) return;
  switch (mode) {
    case ForceMode::force:
      force_ += force;
      break;
    case ForceMode::acceleration:
      // Multiplying by mass turns m/s^2 into N, so both continuous modes share one sum.
      force_ += force * mass_;
      break;
    case ForceMode::impulse:
      // An impulse of 10 N s on 2 kg adds 5 m/s, less any frozen part.
      SetVelocity(velocity_ + force / mass_);
      break;
    case ForceMode::velocityChange:
      SetVelocity(velocity_ + force);
      break;
  }
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) {
  AddForce(rotation() * force, mode);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  if (kinematic_) return;
  switch (mode) {
    case ForceMode::force:
      torque_ += torque;
      break;
    case ForceMode::acceleration:
      torque_ += ApplyInertia(torque);
      break;
    case ForceMode::impulse:
      SetAngularVelocity(angular_velocity_ + ApplyInverseInertia(torque * AngularFactor()));
      break;
    case ForceMode::velocityChange:
      SetAngularVelocity(angular_velocity_ + torque);
      break;
  }
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) {
  AddTorque(rotation() * torque, mode);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 world_point, ForceMode mode) {
  if (kinematic_) return;
  // A frozen axis takes no share of the force, and so no share of its torque either.
  const Vector3 felt = force * LinearFactor();
  const Vector3 arm = world_point - worldCenterOfMass();
  AddForce(force, mode);
  const Vector3 torque = glm::cross(arm, felt);
  switch (mode) {
    case ForceMode::force:
    case ForceMode::impulse:
      AddTorque(torque, mode);
      break;
    case ForceMode::acceleration:
      // Here felt is an acceleration, so mass makes the torque N m: 3 m/s^2 on 2 kg at a 1 m arm
      // gives 6. Passing the mode on would scale by the inertia tensor instead.
      AddTorque(torque * mass_, ForceMode::force);
      break;
    case ForceMode::velocityChange:
      AddTorque(torque * mass_, ForceMode::impulse);
      break;
  }
}

void Rigidbody::SetKinematic(bool kinematic) {
  if (kinematic_ == kinematic) return;
  kinematic_ = kinematic;
  mass_changed_ = true;
  // Forces gathered before the switch are dropped, so none carries over into the other mode.
  // Velocities stay as they are.
  force_ = torque_ = Vector3(0);
}

void Rigidbody::MovePosition(Vector3 world_position) {
  move_position_ = world_position;
}

void Rigidbody::MoveRotation(Quaternion world_rotation) {
  move_rotation_ = glm::normalize(world_rotation);
}

void Rigidbody::SetFreezePositionX(bool freeze) {
  freeze_position_x_ = freeze;
  // Passing the velocity through SetVelocity again removes its x part at once; unfreezing does not
  // bring it back.
  if (freeze) SetVelocity(velocity_);
}

void Rigidbody::SetFreezeRotation(bool freeze) {
  freeze_rotation_ = freeze;
  if (freeze) SetAngularVelocity(angular_velocity_);
}

Vector3 Rigidbody::position() const {
  return transform().position();
}

Quaternion Rigidbody::rotation() const {
  return transform().rotation();
}

}  // namespace fp
