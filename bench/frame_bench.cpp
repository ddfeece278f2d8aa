// Cost of the frame loop itself: a headless app on an empty scene.
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace fp {
namespace {

// Overrides both per-frame callbacks, so each object costs a FixedUpdate and an Update dispatch
// while its own work stays one increment.
struct Ticker : Component {
  int n = 0;
  void FixedUpdate() override { ++n; }
  void Update() override { ++n; }
};

void RunEmptyFrames(benchmark::State& state, int objects) {
  const auto dir = std::filesystem::temp_directory_path() / "fullpull-bench";
  std::filesystem::create_directories(dir);
  // Registered before Init because first_scene names it. The count is captured by value, so the
  // builder holds its own copy: 0 leaves the scene empty, 200 gives 200 objects with one Ticker
  // each.
  SceneManager::Register("Bench", [objects](Scene& scene) {
    for (int i = 0; i < objects; ++i) scene.CreateGameObject("Ticker")->AddComponent<Ticker>();
  });
  AppOptions options;
  options.headless = true;
  options.seed = 1;
  options.data_dir = dir;
  options.first_scene = "Bench";
  options.log_to_stderr = false;
  App app(options);
  if (!app.Init()) {
    state.SkipWithError("the app did not start");
    return;
  }
  // App construction and Init stay outside the timed loop.
  for (auto _ : state) app.RunFrame(1.0f / 30);
  state.SetItemsProcessed(state.iterations());
}

void BM_EmptyFrame(benchmark::State& state) {
  RunEmptyFrames(state, 0);
}
void BM_FrameWith200Components(benchmark::State& state) {
  RunEmptyFrames(state, 200);
}

BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_FrameWith200Components);

}  // namespace
}  // namespace fp
