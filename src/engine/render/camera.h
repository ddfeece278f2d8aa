#pragma once

#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/render/registry.h"

#include <cstdint>
#include <vector>

namespace fp {

enum class CameraClear { skybox, solidColor };

struct Ray {
  Vector3 origin{0};
  Vector3 direction{0, 0, 1};  // unit length
};

// A view into the scene. It looks along its object's +z with +y up. Of all
// enabled cameras in active objects, the one with the highest depth draws the
// frame (the first made wins a tie); game code switches views by activating
// and deactivating camera objects.
class Camera : public Component {
 public:
  Camera();
  ~Camera() override;

  float fieldOfView = 60;      // vertical, degrees
  float nearClipPlane = 0.3f;  // m
  float farClipPlane = 1000;   // m
  float depth = 0;
  CameraClear clearFlags = CameraClear::skybox;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1};  // sRGB; also behind a missing sky
  // Fraction of the screen's resolution the scene is drawn at before it is
  // scaled up to the screen: 1 draws every pixel, 0.5 a quarter of them.
  float renderScale = 1;
  uint32_t cullingMask = kAllLayers;  // layers this camera sees

  // Screen::width / Screen::height.
  float aspect() const;
  // The size the scene is drawn at: the screen's, times renderScale.
  int pixelWidth() const;
  int pixelHeight() const;

  Matrix4 worldToCameraMatrix() const;
  Matrix4 projectionMatrix() const;  // for the screen's aspect
  Matrix4 ProjectionMatrix(float aspect_ratio) const;

  // Screen pixels with the origin at the top-left (as the GUI counts them);
  // z is the distance in front of the camera in metres (negative behind it).
  Vector3 WorldToScreenPoint(Vector3 world) const;
  Ray ScreenPointToRay(Vector2 pixel) const;

  // The camera that draws this frame, or nullptr.
  static Camera* Rendering();
  static const std::vector<Camera*>& all();
  // renderScale as it is applied: clamped to [0.25, 1].
  static float ClampRenderScale(float scale);

 private:
  RenderSlot render_slot_;
};

// Hard shadows take one filtered lookup of the shadow map; soft ones blur it
// over as many lookups as the quality level allows.
enum class LightShadows { none, hard, soft };

// The scene's sun or moon: a directional light shining along its object's +z.
// The renderer uses the first enabled one; the sky draws its disc opposite the
// direction of travel.
class Light : public Component {
 public:
  Light();
  ~Light() override;

  Color color{1.0f, 0.96f, 0.90f, 1};  // sRGB
  float intensity = 1;
  LightShadows shadows = LightShadows::soft;
  float shadowStrength = 1;       // 0 no darkening .. 1 full
  float shadowBias = 0.05f;       // m towards the light, against acne on lit faces
  float shadowNormalBias = 1.5f;  // shadow-map texels the lookup moves along the normal

  Vector3 direction() const;  // where the light travels, unit length

  static Light* Main();
  static const std::vector<Light*>& all();

 private:
  RenderSlot render_slot_;
};

}  // namespace fp
