/*
 * Turns a camera component's placement and lens settings into the matrices used for drawing and
 * for mapping between screen pixels and the world. Cameras and lights enter a per-type registry on
 * construction and leave it on destruction, and the static lookups search that registry for the
 * one to use. Screen-space conversions take their aspect from Screen, while MakeViewSetup passes
 * ProjectionMatrix the aspect of its own target.
 */
#include "engine/render/camera.h"

#include "engine/core/screen.h"
#include "engine/render/registry.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace fp {

Camera::Camera() {
  RenderRegistry<Camera>::Add(this, render_slot_);
}
Camera::~Camera() {
  RenderRegistry<Camera>::Remove(this, render_slot_);
}

float Camera::ClampRenderScale(float scale) {
  // std::clamp would hand NaN straight through, and the pixel sizes would then round it to an
  // unspecified integer.
  if (!(scale == scale)) return 1;  // NaN
  return std::clamp(scale, 0.25f, 1.0f);
}

float Camera::aspect() const {
  return Screen::height > 0 ? static_cast<float>(Screen::width) / static_cast<float>(Screen::height)
                            : 1.0f;
}

int Camera::pixelWidth() const {
  // At least one pixel, even when Screen::width is 0; 1280 at a scale of 0.5 gives 640.
  return std::max(1, static_cast<int>(std::lround(static_cast<float>(Screen::width) *
                                                  ClampRenderScale(renderScale))));
}

int Camera::pixelHeight() const {
  return std::max(1, static_cast<int>(std::lround(static_cast<float>(Screen::height) *
                                                  ClampRenderScale(renderScale))));
}

Matrix4 Camera::worldToCameraMatrix() const {
  // The inverse of the camera's placement without its scale, so a scaled
  // parent cannot squash the picture.
  const Quaternion q = transform().rotation();
  // The conjugate inverts a rotation only while the quaternion has unit length. The translation
  // applies first, moving the camera to the origin before the turn.
  return glm::mat4_cast(glm::conjugate(q)) * glm::translate(Matrix4(1), -transform().position());
}

Matrix4 Camera::projectionMatrix() const {
  return ProjectionMatrix(aspect());
}

Matrix4 Camera::ProjectionMatrix(float aspect_ratio) const {
  const float fov = glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f));
  const float n = std::max(nearClipPlane, 1e-4f);
  // Keeps far beyond near so the depth range never divides by zero: near 0.3 with far 0.1 gives
  // 0.3003.
  const float f = std::max(farClipPlane, n * 1.001f);
  // The camera's frame is left-handed like the world's: it looks along +z.
  return glm::perspectiveLH_NO(fov, std::max(aspect_ratio, 1e-4f), n, f);
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  const Vector4 view = worldToCameraMatrix() * Vector4(world, 1);
  const Vector4 clip = projectionMatrix() * view;
  // w is the depth along the view axis, so it is 0 in the camera's own plane. Behind the camera it
  // is negative and mirrors x and y; callers must check that the returned z is positive before
  // using them.
  const float w = std::abs(clip.w) > 1e-9f ? clip.w : 1e-9f;
  const float nx = clip.x / w, ny = clip.y / w;
  return {(nx * 0.5f + 0.5f) * static_cast<float>(Screen::width),
          (0.5f - ny * 0.5f) * static_cast<float>(Screen::height), view.z};
}

Ray Camera::ScreenPointToRay(Vector2 pixel) const {
  const float nx = pixel.x / std::max(static_cast<float>(Screen::width), 1.0f) * 2 - 1;
  const float ny = 1 - pixel.y / std::max(static_cast<float>(Screen::height), 1.0f) * 2;
  const Matrix4 inverse = glm::inverse(projectionMatrix() * worldToCameraMatrix());
  // Clip z of -1 is the near plane, so the ray starts there and not at the camera's position.
  Vector4 a = inverse * Vector4(nx, ny, -1, 1);
  Vector4 b = inverse * Vector4(nx, ny, 1, 1);
  a /= a.w;
  b /= b.w;
  return {Vector3(a), glm::normalize(Vector3(b - a))};
}

Camera* Camera::Rendering() {
  Camera* best = nullptr;
  for (Camera* c : all()) {
    if (c->destroyPending() || !c->isActiveAndEnabled()) continue;
    // The strict comparison leaves a tie with the camera listed earlier.
    if (!best || c->depth > best->depth) best = c;
  }
  return best;
}

const std::vector<Camera*>& Camera::all() {
  return RenderRegistry<Camera>::All();
}

Light::Light() {
  RenderRegistry<Light>::Add(this, render_slot_);
}
Light::~Light() {
  RenderRegistry<Light>::Remove(this, render_slot_);
}

Vector3 Light::direction() const {
  return glm::normalize(transform().forward());
}

Light* Light::Main() {
  for (Light* l : all())
    if (!l->destroyPending() && l->isActiveAndEnabled()) return l;
  return nullptr;
}

const std::vector<Light*>& Light::all() {
  return RenderRegistry<Light>::All();
}

}  // namespace fp
