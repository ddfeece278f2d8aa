#pragma once

#include "engine/render/gl/gl_common.h"
#include "engine/render/post_process.h"

#include <array>

namespace fp {
struct ViewSetup;
}

namespace fp::gl {

struct DrawCounter {
  int draws = 0;
  int passes = 0;
};

// Programs by kind, shared by the scene passes and the post chain.
using Programs = std::array<ProgramHandle, static_cast<size_t>(Program::count)>;

inline const ProgramHandle& Get(const Programs& programs, Program p) {
  return programs[static_cast<size_t>(p)];
}

// Draws a triangle that covers the viewport (the vertex shader makes it).
void DrawFullscreen(GLuint empty_vao, DrawCounter& counter);

// The passes after the scene: ambient occlusion and bloom at reduced sizes,
// then tone mapping, vignette and FXAA onto the screen. The scene draws into
// SceneTarget() first.
class PostChain {
 public:
  PostChain() = default;
  ~PostChain();
  PostChain(const PostChain&) = delete;
  PostChain& operator=(const PostChain&) = delete;

  // The HDR colour and depth the scene is drawn into, at the camera's render size.
  const RenderTarget* SceneTarget(int width, int height);
  // Runs the chain and leaves the picture in the default framebuffer at
  // screen size (scaling the scene up when it was drawn smaller).
  void Run(const PostEffects& fx, const Programs& programs, const ViewSetup& view, int screen_width,
           int screen_height, GLuint empty_vao, DrawCounter& counter);

 private:
  static constexpr int kBloomLevels = 5;
  RenderTarget scene_, ao_, ao_blur_, ldr_;
  std::array<RenderTarget, kBloomLevels> bloom_;
};

}  // namespace fp::gl
