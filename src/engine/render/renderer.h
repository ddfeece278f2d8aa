#pragma once

#include <memory>

namespace fp {

class Scene;

// Draws the active cameras of a scene. The windowed app uses the OpenGL renderer;
// headless runs use the null renderer, which draws nothing.
class Renderer {
 public:
  virtual ~Renderer() = default;
  virtual void RenderFrame(Scene& scene, int width, int height) = 0;
  virtual const char* name() const = 0;
};

std::unique_ptr<Renderer> MakeNullRenderer();
// Needs a current OpenGL 3.3 context.
std::unique_ptr<Renderer> MakeGlRenderer();

}  // namespace fp
