// Cost of drawing the renderer's demo scene (a full track's worth of objects):
//   BM_RenderDemoDrawList   culling and batching alone, no GPU (runs anywhere);
//   BM_RenderDemoFrame*     whole frames with the OpenGL renderer in SDL's
//                           offscreen context; the CPU column is the main
//                           thread's time, that is game update plus render submission;
//   BM_RenderDemoHeadless   the same frames with the null renderer, for the difference.
// llvmpipe rasterises on other threads, so wall time there says little about a real GPU.
#include "engine/core/scene.h"
#include "engine/platform/app.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"

#include "fixtures/render_demo_scene.h"
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace fp {
namespace {

std::unique_ptr<App> StartDemo(bool headless, const char* scene) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
  setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  const auto dir = std::filesystem::temp_directory_path() / "fullpull-render-bench";
  std::filesystem::create_directories(dir);
  SceneManager::Reset();
  RegisterRenderDemoScenes();
  AppOptions options;
  options.headless = headless;
  options.seed = 1;
  options.data_dir = dir;
  options.first_scene = scene;
  options.log_to_stderr = false;
  auto app = std::make_unique<App>(options);
  if (!app->Init()) return nullptr;
  return app;
}

void BM_RenderDemoDrawList(benchmark::State& state) {
  auto app = StartDemo(true, "RenderDemo");
  if (!app) {
    state.SkipWithError("the app did not start");
    return;
  }
  app->RunFrames(2);
  const Camera* camera = Camera::Rendering();
  const QualityLevel& q = QualitySettings::current();
  DrawList list;
  for (auto _ : state) {
    const ViewSetup view = MakeViewSetup(*camera, 1280, 720);
    const ShadowSetup shadow =
        FitShadow(view, Light::Main()->direction(), q.shadowDistance, q.shadowResolution);
    BuildDrawList(view, &shadow, list);
    benchmark::DoNotOptimize(list.instances.data());
  }
  state.counters["renderers"] = list.renderers_visible;
  state.counters["batches"] = static_cast<double>(list.opaque.size() + list.transparent.size() +
                                                  list.shadow_casters.size());
}
BENCHMARK(BM_RenderDemoDrawList);

void RunDemoFrames(benchmark::State& state, bool headless, const char* scene) {
  auto app = StartDemo(headless, scene);
  if (!app) {
    state.SkipWithError("no window here (needs SDL's offscreen driver or a display)");
    return;
  }
  app->RunFrames(3);  // warm: programs built, meshes and textures on the GPU
  for (auto _ : state) app->RunFrame(1.0f / 30);
  const RenderStats& s = app->renderer()->lastFrame();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["triangles"] = s.triangles;
  state.counters["particles"] = s.particles;
}

void BM_RenderDemoFrameQuality2(benchmark::State& state) {
  RunDemoFrames(state, false, "RenderDemo");
}
void BM_RenderDemoFrameQuality0(benchmark::State& state) {
  RunDemoFrames(state, false, "RenderDemoQuality0");
}
void BM_RenderDemoHeadless(benchmark::State& state) {
  RunDemoFrames(state, true, "RenderDemo");
}
BENCHMARK(BM_RenderDemoFrameQuality2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RenderDemoFrameQuality0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RenderDemoHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fp
