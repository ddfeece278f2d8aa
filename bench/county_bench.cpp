// The real County pull, headless, in the figures that decide whether a pull runs at 1000
// times real time and never stalls:
//   BM_VehiclePhysicsStepCountyScene  one physics step mid-pull (every FixedUpdate and one
//                                     Bullet step) in the track scene with its barriers,
//                                     sled and scenery, beside Bullet's own raycast vehicle
//                                     stepped in the same run (x_bullet is the ratio);
//   BM_PullFrameAllocations           heap allocations of a whole frame while pulling;
//   BM_SceneTeardownGrandNational     leaving the largest track scene (every renderer,
//                                     collider and body of it destroyed);
//   BM_SmokeOverdraw/L                the particle quads' cover of a 1280x720 screen in every
//                                     frame of a whole pull at level L (0 County, 1 County
//                                     with the engine exploding at 30 m and burning, 4 Grand
//                                     National), as the renderer would draw them through
//                                     any of the scene's cameras: the peak
//                                     in screens, the most layers over one spot and the
//                                     largest single quad's share.
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_overdraw.h"
#include "game/pull/controller.h"

#include "alloc_counter.h"
#include "bullet_vehicle_rig.h"
#include "pull_scene.h"
#include <benchmark/benchmark.h>

namespace fp {
namespace {

void BM_VehiclePhysicsStepCountyScene(benchmark::State& state) {
  BenchPull pull = StartBenchPull(true, "County", 2);
  if (!pull.app || !DriveUntilPulling(pull)) {
    state.SkipWithError("the County pull did not get under way");
    return;
  }
  for (int i = 0; i < 30; ++i) pull.Frame();  // well under way, the sled's load rising

  TimePhysicsSteps(state);
  World& world = World::Get();
  Scene& scene = SceneManager::GetActiveScene();
  // Both on this thread's CPU clock, one after the other, so a loaded machine weighs on both.
  const double start = ThreadCpuSeconds();
  for (int i = 0; i < 500; ++i) {
    world.FixedUpdate();
    scene.PhysicsStep(Time::fixedDeltaTime);
  }
  const double ours = (ThreadCpuSeconds() - start) / 500;
  const double bullet = BulletVehicleStepSeconds(5000);
  state.counters["bullet_us"] = bullet * 1e6;
  state.counters["x_bullet"] = ours / bullet;
}
// A pull's worth of steps: longer runs take the vehicle past the end of the lane.
BENCHMARK(BM_VehiclePhysicsStepCountyScene)
    ->Iterations(2000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false);

void BM_PullFrameAllocations(benchmark::State& state) {
  BenchPull pull = StartBenchPull(true, "County", 2);
  if (!pull.app || !DriveUntilPulling(pull)) {
    state.SkipWithError("the County pull did not get under way");
    return;
  }
  for (int i = 0; i < 10; ++i) pull.Frame();
  long frames = 0, allocations = 0, worst = 0;
  for (auto _ : state) {
    for (int i = 0; i < 60 && pull.pulling(); ++i) {
      pull.bot->Tick();  // the bot's input is the test's, not the game's
      const long before = AllocationCount();
      pull.app->RunFrame(1.0f / 30);
      const long made = AllocationCount() - before;
      allocations += made;
      worst = std::max(worst, made);
      ++frames;
    }
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1);
  state.counters["allocs_worst_frame"] = static_cast<double>(worst);
}
BENCHMARK(BM_PullFrameAllocations)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SceneTeardownGrandNational(benchmark::State& state) {
  SceneManager::Register("BenchEmpty", [](Scene&) {});
  double renderers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    BenchPull pull = StartBenchPull(true, "Grand National", 2, "KenworthK100");
    if (!pull.app) {
      state.SkipWithError("the app did not start");
      return;
    }
    for (int i = 0; i < 5; ++i) pull.Frame();
    renderers = static_cast<double>(MeshRenderer::all().size());
    state.ResumeTiming();
    SceneManager::LoadNow("BenchEmpty");
    state.PauseTiming();
    pull = BenchPull{};
    SceneManager::Register("BenchEmpty", [](Scene&) {});
    state.ResumeTiming();
  }
  state.counters["renderers"] = renderers;
}
BENCHMARK(BM_SceneTeardownGrandNational)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SmokeOverdraw(benchmark::State& state) {
  const bool grand_national = state.range(0) == 4;
  ParticleOverdraw peak;
  int frames = 0;
  for (auto _ : state) {
    BenchPull pull = StartBenchPull(true, grand_national ? "Grand National" : "County", 2,
                                    grand_national ? "KenworthK100" : "IH1066", true);
    if (!pull.app) {
      state.SkipWithError("the app did not start");
      return;
    }
    DrawList list;
    bool armed = state.range(0) != 1;
    // The whole pull and 5 s of the results after it, as far as 60 s into the scene.
    int after = 150;
    for (int i = 0; i < 1800 && after > 0; ++i) {
      if (pull.controller && pull.controller->results_produced) --after;
      pull.Frame();
      if (!armed && pull.controller) {
        armed = true;
        pull.controller->cause_explosion = true;
        pull.controller->break_distance = 30;
      }
      // Through every camera the player can switch to, not only the one showing.
      for (const Camera* camera : Camera::all()) {
        if (camera->destroyPending()) continue;
        const ViewSetup view = MakeViewSetup(*camera, 1280, 720);
        BuildDrawList(view, nullptr, list);
        const ParticleOverdraw o = MeasureParticleOverdraw(list, view);
        peak.screens = std::max(peak.screens, o.screens);
        peak.peak_layers = std::max(peak.peak_layers, o.peak_layers);
        peak.largest_quad = std::max(peak.largest_quad, o.largest_quad);
        peak.quads = std::max(peak.quads, o.quads);
      }
      ++frames;
    }
  }
  state.counters["frames"] = frames;
  state.counters["overdraw_screens"] = peak.screens;
  state.counters["peak_layers"] = peak.peak_layers;
  state.counters["largest_quad"] = peak.largest_quad;
  state.counters["most_quads"] = peak.quads;
}
BENCHMARK(BM_SmokeOverdraw)->Arg(0)->Arg(1)->Arg(4)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace fp
