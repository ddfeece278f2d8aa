#include "engine/render/renderer.h"

#include <epoxy/gl.h>

namespace fp {
namespace {

class NullRenderer final : public Renderer {
 public:
  void RenderFrame(Scene&, int, int) override {}
  const char* name() const override { return "null"; }
};

// Until scenes have cameras and meshes, the frame is the sky colour of a dusk
// over the fairground.
class GlRenderer final : public Renderer {
 public:
  void RenderFrame(Scene&, int width, int height) override {
    glViewport(0, 0, width, height);
    glClearColor(0.09f, 0.10f, 0.13f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  const char* name() const override { return "opengl"; }
};

}  // namespace

std::unique_ptr<Renderer> MakeNullRenderer() { return std::make_unique<NullRenderer>(); }
std::unique_ptr<Renderer> MakeGlRenderer() { return std::make_unique<GlRenderer>(); }

}  // namespace fp
