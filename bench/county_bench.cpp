// The real County pull, headless, in the figures that decide whether a pull runs at 1000
// times real time and never stalls:
//   BM_VehiclePhysicsStepCountyScene  one physics step mid-pull (every FixedUpdate and one
//                                     Bullet step) in the track scene with its barriers,
//                                     sled and scenery, beside Bullet's own raycast vehicle
//                                     stepped in the same run (x_bullet is the ratio);
//   BM_PullFrameAllocations           heap allocations of a whole frame while pulling;
//   BM_SceneTeardownGrandNational     leaving the largest track scene (every renderer,
//                                     collider and body of it destroyed).
#include "alloc_counter.h"
#include "bullet_vehicle_rig.h"
#include "pull_scene.h"

#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/render/mesh_renderer.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace fp {
namespace {

void BM_VehiclePhysicsStepCountyScene(benchmark::State& state) {
  BenchPull pull = StartBenchPull(true, "County", 2);
  if (!pull.app || !DriveUntilPulling(pull)) {
    state.SkipWithError("the County pull did not get under way");
    return;
  }
  for (int i = 0; i < 30; ++i) pull.Frame();  // well under way, the sled's load rising

  World& world = World::Get();
  Scene& scene = SceneManager::GetActiveScene();
  Time::inFixedTimeStep = true;
  Time::deltaTime = Time::fixedDeltaTime;
  long steps = 0;
  const long before = AllocationCount();
  for (auto _ : state) {
    world.FixedUpdate();
    scene.PhysicsStep(Time::fixedDeltaTime);
    Time::fixedTimeAsDouble += Time::fixedDeltaTime;
    Time::fixedTime = static_cast<float>(Time::fixedTimeAsDouble);
    ++steps;
  }
  state.counters["allocs_per_step"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(steps ? steps : 1);
  Time::inFixedTimeStep = false;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200; ++i) {
    world.FixedUpdate();
    scene.PhysicsStep(Time::fixedDeltaTime);
  }
  const double ours =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 200;
  const double bullet = BulletVehicleStepSeconds(2000);
  state.counters["bullet_us"] = bullet * 1e6;
  state.counters["x_bullet"] = ours / bullet;
}
// A pull's worth of steps: longer runs take the vehicle past the end of the lane.
BENCHMARK(BM_VehiclePhysicsStepCountyScene)->Iterations(2000)->Repetitions(3)->ReportAggregatesOnly(false);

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

}  // namespace
}  // namespace fp
