/*
 * Starts an app in the track scene with a bot driving, and steps it for the benchmarks.
 * StartBenchPull must come first: it lays down the environment, scenes and pull settings, then
 * brings up the app. DriveUntilPulling repeats Frame until the controller reports the pull.
 * TimePhysicsSteps goes round the app's frame loop and steps the global World and active scene
 * directly.
 */
#include "pull_scene.h"

#include "content/scenes.h"
#include "content/track_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "game/pull/controller.h"

#include "alloc_counter.h"

#include <cstdlib>
#include <filesystem>

namespace fp {

// The controller is looked up after a frame until one is found, then kept as a non-owning pointer;
// until then pulling() is false.
void BenchPull::Frame() {
  bot->Tick();
  app->RunFrame(1.0f / 30);
  if (!controller) {
    GameObject* object = GameObject::FindWithTag("Controller");
    controller = object ? object->GetComponent<Controller>() : nullptr;
  }
}

bool BenchPull::pulling() const {
  return controller && controller->pulling_status == Pull_Statuses::pulling;
}

std::filesystem::path PrepareBenchApp(const char* folder) {
  // The final 0 keeps a value already set in the environment, so a driver chosen outside wins.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
  setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  const auto dir = std::filesystem::temp_directory_path() / folder;
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

void TimePhysicsSteps(benchmark::State& state) {
  World& world = World::Get();
  Scene& scene = SceneManager::GetActiveScene();
  Time::inFixedTimeStep = true;
  Time::deltaTime = Time::fixedDeltaTime;
  long steps = 0;
  const long before = AllocationCount();
  for (auto _ : state) {
    world.FixedUpdate();
    scene.PhysicsStep(Time::fixedDeltaTime);
    // Time is summed in double and narrowed afterwards, so float rounding does not build up over
    // thousands of steps.
    Time::fixedTimeAsDouble += Time::fixedDeltaTime;
    Time::fixedTime = static_cast<float>(Time::fixedTimeAsDouble);
    ++steps;
  }
  state.counters["allocs_per_step"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(steps ? steps : 1);
  Time::inFixedTimeStep = false;
}

AppOptions TrackBenchOptions(const std::filesystem::path& dir, bool headless) {
  AppOptions options;
  options.headless = headless;
  options.seed = 1;
  options.data_dir = dir;
  options.first_scene = "Track2";
  options.log_to_stderr = false;
  return options;
}

BenchPull StartBenchPull(bool headless, const char* level, int quality, const char* vehicle,
                         bool particles) {
  const auto dir = PrepareBenchApp("fullpull-pull-bench");
  SceneManager::Reset();
  RegisterContent();
  DirectPull direct;
  direct.vehicle_id = vehicle;
  direct.level = level;
  direct.quality = quality;
  SetDirectPull(direct);
  AppOptions options = TrackBenchOptions(dir, headless);
  if (particles) options.simulate_particles = true;
  BenchPull pull;
  pull.app = std::make_unique<App>(options);
  // On failure both app and bot are null, and Frame dereferences both, so callers must test app
  // first.
  if (!pull.app->Init()) {
    pull.app.reset();
    return pull;
  }
  pull.bot = std::make_unique<DriverBot>(DriverBotOptions{});
  return pull;
}

bool DriveUntilPulling(BenchPull& pull, int limit) {
  // The default 900 frames of 1/30 s allow 30 s of game time.
  for (int i = 0; i < limit && !pull.pulling(); ++i) pull.Frame();
  return pull.pulling();
}

}  // namespace fp
