#pragma once

#include <memory>
#include <string>
#include <vector>

namespace fp {

class Scene;
struct ParticleOverdraw;

// What the last frame cost the GPU side, counted by the renderer.
struct RenderStats {
  int drawCalls = 0;     // every glDraw* call: shadow, scene, sky, particles, post
  int sceneBatches = 0;  // instanced mesh batches in the camera's view
  int shadowBatches = 0;
  int instances = 0;  // mesh renderers drawn by the camera
  int culled = 0;     // mesh renderers skipped (outside the view, no shadow into it)
  int particles = 0;
  int triangles = 0;
  int postPasses = 0;
  bool camera = false;  // a camera drew this frame
  int sceneWidth = 0;   // pixels the scene was drawn at before scaling up to the window
  int sceneHeight = 0;
  std::string Summary() const;
};

// Draws the camera of a scene that renders (Camera::Rendering). The windowed
// app uses the OpenGL renderer; headless runs use the null renderer, which
// draws nothing while cameras, materials and particles go on working.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void RenderFrame(Scene& scene, int width, int height) = 0;
  virtual const char* name() const = 0;
  virtual const RenderStats& lastFrame() const = 0;
  // Waits until the GPU has drawn everything handed to it, so that a benchmark can time
  // whole frames; swaps alone never wait in an offscreen context.
  virtual void Finish() {}
  // The particle quads of the last frame as they covered its screen.
  virtual ParticleOverdraw LastParticleOverdraw() const;
};

std::unique_ptr<Renderer> MakeNullRenderer();
// Needs a current OpenGL 3.3 core context. When a shader does not build there
// the error is logged and the renderer only clears the screen.
std::unique_ptr<Renderer> MakeGlRenderer();

// Compiles and links every program of the OpenGL renderer in the current
// context and returns the driver's complaints (empty when all build). With
// `gles` they are built as GLSL ES 3.00, which needs a context that accepts it;
// `supported` (when given) says whether this one did.
std::vector<std::string> CheckShaderSources(bool gles, bool* supported = nullptr);

}  // namespace fp
