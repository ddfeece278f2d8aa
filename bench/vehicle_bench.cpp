// One physics step of the test tractor: every component's FixedUpdate (the
// driver input, drivetrain, four wheels with their ray casts, the dynamics)
// and one Bullet step. Also counts heap allocations made inside the step,
// which should be none.
#include "content/game_layers.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/app.h"

#include "fixtures/vehicle_factory.h"
#include "pull_scene.h"
#include <benchmark/benchmark.h>

#include <filesystem>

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
  Input::SetScript(
      InputScript().Press(0.2, "ShiftUp", 0.1).Axis(0.5, "Throttle", 1).Axis(1.0, "Clutch", 1));
  app.RunFrames(90);

  TimePhysicsSteps(state);
}
BENCHMARK(BM_VehiclePhysicsStep);

}  // namespace
}  // namespace fp
