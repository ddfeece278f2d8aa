// Cost of showing the track scene, "Track2", mid-pull with the driving screen up, in SDL's
// offscreen OpenGL context at 1280x720, main-thread CPU time:
//   BM_TrackDrawList/Q          the renderer's own CPU work of a frame at quality Q: culling,
//                               sorting, batching and instance data for the view and the
//                               shadow map, what is left once a GPU takes the drawing;
//   BM_TrackGuiPass/Q           the GUI pass: every OnGUI (widgets, dashboard) and the making
//                               of the draw lists, timed by the GUI itself;
//   BM_TrackRenderSubmission/Q  the GL renderer's whole frame on Mesa's llvmpipe. llvmpipe
//                               shades vertices and bins triangles on the calling thread,
//                               so this holds GPU work a real driver would not do on the CPU;
//   BM_TrackFrame/Q             whole frames: game update, physics, rendering, GUI, swap;
//   BM_TrackFrameHeadless       the same frames with the null renderer and no GUI drawing;
//   BM_TrackDrawCalls/L/Q       draw calls of a frame for each track layout L (the five
//                               levels, then the indoor arena) at each quality Q;
//   BM_PullFramesLlvmpipe/Q     every frame of a County pull with the bot driving, from the
//                               pre-pull screen to 4 s into the pull, each timed on the wall
//                               clock to the GPU's last pixel: the worst frame, and the
//                               smoke's overdraw at its peak.
#include "content/scenes.h"
#include "content/track_scene.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"
#include "engine/platform/prefs.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/particle_overdraw.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"
#include "engine/ui/gui.h"

#include "bullet_vehicle_rig.h"
#include "pull_scene.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fp {
namespace {

struct Track {
  const char* level;
  bool indoor;
};
constexpr Track kTracks[] = {{"County", false},   {"State", false},          {"Regional", false},
                             {"National", false}, {"Grand National", false}, {"National", true}};

// A windowed (or headless) app mid-pull on a track, or nothing when no window opens here.
std::unique_ptr<App> StartPull(bool headless, int quality, const Track& track = kTracks[0]) {
  const auto dir = PrepareBenchApp("fullpull-track-render-bench");
  SceneManager::Reset();
  RegisterContent();
  DirectPull pull;
  pull.vehicle_id = "IH1066";
  pull.level = track.level;
  pull.indoor = track.indoor;
  pull.camera = 1;  // past the pre-pull screen, behind the vehicle
  SetDirectPull(pull);
  QualitySettings::SetQualityLevel(quality);
  auto app = std::make_unique<App>(TrackBenchOptions(dir, headless));
  if (!app->Init()) return nullptr;
  Prefs::SetInt("quality_level", quality);
  QualitySettings::SetQualityLevel(quality);
  app->RunFrames(20);  // set up, vehicle started, programs built, meshes on the GPU
  return app;
}

void BM_TrackDrawList(benchmark::State& state) {
  auto app = StartPull(false, static_cast<int>(state.range(0)));
  if (!app) {
    state.SkipWithError("no window here (needs SDL's offscreen driver or a display)");
    return;
  }
  const Camera* camera = Camera::Rendering();
  const Light* light = Light::Main();
  if (!camera) {
    state.SkipWithError("the track shows no camera");
    return;
  }
  const QualityLevel& q = QualitySettings::current();
  DrawList list;
  for (auto _ : state) {
    const ViewSetup view = MakeViewSetup(*camera, 1280, 720);
    if (light && q.shadowDistance > 0) {
      const ShadowSetup shadow =
          FitShadow(view, light->direction(), q.shadowDistance, q.shadowResolution);
      BuildDrawList(view, &shadow, list);
    } else {
      BuildDrawList(view, nullptr, list);
    }
    benchmark::DoNotOptimize(list.instances.data());
  }
  state.counters["renderers"] = list.renderers_visible;
  state.counters["batches"] = static_cast<double>(list.opaque.size() + list.transparent.size() +
                                                  list.shadow_casters.size());
}
BENCHMARK(BM_TrackDrawList)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_TrackGuiPass(benchmark::State& state) {
  auto app = StartPull(false, static_cast<int>(state.range(0)));
  if (!app) {
    state.SkipWithError("no window here (needs SDL's offscreen driver or a display)");
    return;
  }
  GUI::MeasurePassCpu(true);
  for (auto _ : state) {
    app->RunFrame(1.0f / 30);
    state.SetIterationTime(GUI::LastPassCpuSeconds());
  }
  GUI::MeasurePassCpu(false);
  state.counters["gui_records"] = GUI::RecordedThisFrame();
}
BENCHMARK(BM_TrackGuiPass)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_TrackRenderSubmission(benchmark::State& state) {
  const int quality = static_cast<int>(state.range(0));
  auto app = StartPull(false, quality);
  if (!app) {
    state.SkipWithError("no window here (needs SDL's offscreen driver or a display)");
    return;
  }
  auto* renderer = const_cast<Renderer*>(app->renderer());
  Scene& scene = SceneManager::GetActiveScene();
  for (auto _ : state) {
    renderer->RenderFrame(scene, 1280, 720);
    // Keep the queue from growing without bound; the wait is on llvmpipe's threads.
    state.PauseTiming();
    app->RunFrame(1.0f / 30);
    state.ResumeTiming();
  }
  state.counters["draw_calls"] = renderer->lastFrame().drawCalls;
}
BENCHMARK(BM_TrackRenderSubmission)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_TrackFrame(benchmark::State& state) {
  auto app = StartPull(false, static_cast<int>(state.range(0)));
  if (!app) {
    state.SkipWithError("no window here (needs SDL's offscreen driver or a display)");
    return;
  }
  for (auto _ : state) app->RunFrame(1.0f / 30);
  state.counters["draw_calls"] = app->renderer()->lastFrame().drawCalls;
}
BENCHMARK(BM_TrackFrame)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_TrackFrameHeadless(benchmark::State& state) {
  auto app = StartPull(true, 2);
  if (!app) {
    state.SkipWithError("the app did not start");
    return;
  }
  for (auto _ : state) app->RunFrame(1.0f / 30);
}
BENCHMARK(BM_TrackFrameHeadless)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_TrackDrawCalls(benchmark::State& state) {
  const Track& track = kTracks[state.range(0)];
  auto app = StartPull(false, static_cast<int>(state.range(1)), track);
  if (!app) {
    state.SkipWithError("no window here (needs SDL's offscreen driver or a display)");
    return;
  }
  for (auto _ : state) app->RunFrame(1.0f / 30);
  const RenderStats& s = app->renderer()->lastFrame();
  state.counters["draw_calls"] = s.drawCalls;
  state.counters["under_300"] = s.drawCalls < 300 ? 1 : 0;
  state.SetLabel(std::string(track.level) + (track.indoor ? " indoor" : ""));
}
BENCHMARK(BM_TrackDrawCalls)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PullFramesLlvmpipe(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchPull pull = StartBenchPull(false, "County", static_cast<int>(state.range(0)));
    if (!pull.app) {
      state.SkipWithError("no window here (needs SDL's offscreen driver or a display)");
      return;
    }
    auto* renderer = const_cast<Renderer*>(pull.app->renderer());
    for (int i = 0; i < 5; ++i) pull.Frame();  // programs built, meshes on the GPU
    renderer->Finish();
    state.ResumeTiming();
    double worst = 0, total = 0, worst_cpu = 0, worst_finish = 0, worst_pulling = 0;
    int frames = 0, pulling_frames = 0, slow = 0;
    ParticleOverdraw peak;
    // A frame budget of its own, so that a renderer that stalls still gives its figures.
    while (pulling_frames < 120 && frames < 900 && total < 120) {
      const auto start = std::chrono::steady_clock::now();
      const double cpu_start = ThreadCpuSeconds();
      pull.Frame();
      const double cpu = ThreadCpuSeconds() - cpu_start;
      const auto submitted = std::chrono::steady_clock::now();
      renderer->Finish();
      const auto done = std::chrono::steady_clock::now();
      const double s = std::chrono::duration<double>(done - start).count();
      if (s > worst) {
        // Where the worst frame went: this thread's own work (game, GUI, and llvmpipe's
        // vertex shading and binning, done on the calling thread), and the wait for
        // llvmpipe's rasterising threads at glFinish.
        worst_cpu = cpu;
        worst_finish = std::chrono::duration<double>(done - submitted).count();
        worst_pulling = pull.pulling() ? 1 : 0;
      }
      worst = std::max(worst, s);
      total += s;
      slow += s > 0.2 ? 1 : 0;
      ++frames;
      pulling_frames += pull.pulling() ? 1 : 0;
      const ParticleOverdraw o = renderer->LastParticleOverdraw();
      if (o.screens > peak.screens) peak.screens = o.screens;
      peak.peak_layers = std::max(peak.peak_layers, o.peak_layers);
      peak.largest_quad = std::max(peak.largest_quad, o.largest_quad);
    }
    state.counters["frames"] = frames;
    state.counters["worst_frame_s"] = worst;
    state.counters["worst_cpu_s"] = worst_cpu;
    state.counters["worst_finish_s"] = worst_finish;
    state.counters["worst_pulling"] = worst_pulling;
    state.counters["mean_frame_s"] = total / std::max(frames, 1);
    state.counters["frames_over_0.2s"] = slow;
    state.counters["overdraw_screens"] = peak.screens;
    state.counters["peak_layers"] = peak.peak_layers;
    state.counters["largest_quad"] = peak.largest_quad;
    state.PauseTiming();
    pull = BenchPull{};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PullFramesLlvmpipe)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace fp
