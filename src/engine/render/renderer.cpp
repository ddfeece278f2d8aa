/*
 * Supplies a renderer that ignores its frames, so its counters stay at zero, along with the
 * readable summary of a frame's counters and the default overdraw answer for renderers that do not
 * override it.
 */
#include "engine/render/renderer.h"

#include "engine/render/particle_overdraw.h"

namespace fp {
namespace {

class NullRenderer final : public Renderer {
 public:
  void RenderFrame(Scene&, int, int) override {}
  const char* name() const override { return "null"; }
  const RenderStats& lastFrame() const override { return stats_; }

 private:
  RenderStats stats_;
};

}  // namespace

std::string RenderStats::Summary() const {
  return std::to_string(drawCalls) + " draw calls (" + std::to_string(sceneBatches) +
         " scene batches, " + std::to_string(shadowBatches) + " shadow batches, " +
         std::to_string(postPasses) + " post passes), " + std::to_string(instances) +
         " renderers drawn, " + std::to_string(culled) + " culled, " + std::to_string(particles) +
         " particles, " + std::to_string(triangles) + " triangles" +
         (camera
              ? "; scene drawn at " + std::to_string(sceneWidth) + "x" + std::to_string(sceneHeight)
              : std::string());
}

// Returning the struct by value needs its full definition, which is why particle_overdraw.h is
// included here while renderer.h only declares it.
ParticleOverdraw Renderer::LastParticleOverdraw() const {
  return {};
}

std::unique_ptr<Renderer> MakeNullRenderer() {
  return std::make_unique<NullRenderer>();
}

}  // namespace fp
