// One physics step of the test tractor: every component's FixedUpdate (the
// driver input, drivetrain, four wheels with their ray casts, the dynamics)
// and one Bullet step. Also counts heap allocations made inside the step,
// which should be none.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include <benchmark/benchmark.h>

#include "content/game_layers.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/app.h"
#include "fixtures/vehicle_factory.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// GCC cannot see that these pair with the malloc above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace fp {
namespace {

void BM_VehiclePhysicsStep(benchmark::State& state) {
  DefineGameLayers();
  SceneManager::Reset();
  SceneManager::Register("VehicleTest", BuildVehicleTestScene);
  AppOptions options;
  options.headless = true;
  options.seed = 1;
  options.data_dir = std::filesystem::temp_directory_path() / "fullpull-bench";
  options.first_scene = "VehicleTest";
  options.log_to_stderr = false;
  App app(options);
  if (!app.Init()) {
    state.SkipWithError("the app did not start");
    return;
  }
  // Drive off in first gear with the clutch coming up, then time steps under load.
  Input::SetScript(InputScript().Press(0.2, "ShiftUp", 0.1).Axis(0.5, "Throttle", 1).Axis(1.0, "Clutch", 1));
  app.RunFrames(90);

  World& world = World::Get();
  Scene& scene = SceneManager::GetActiveScene();
  Time::inFixedTimeStep = true;
  Time::deltaTime = Time::fixedDeltaTime;
  long steps = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    world.FixedUpdate();
    scene.PhysicsStep(Time::fixedDeltaTime);
    Time::fixedTimeAsDouble += Time::fixedDeltaTime;
    Time::fixedTime = static_cast<float>(Time::fixedTimeAsDouble);
    ++steps;
  }
  state.counters["allocs_per_step"] =
      static_cast<double>(allocations.load() - before) / static_cast<double>(steps ? steps : 1);
  Time::inFixedTimeStep = false;
}
BENCHMARK(BM_VehiclePhysicsStep);

}  // namespace
}  // namespace fp
