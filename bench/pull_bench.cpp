// The cost of a whole headless pull: app start, garage, the track scene, the bot's drive and
// the results, as pullsim runs it. Counters give the game time simulated per wall second
// ("x_real_time", the target is 1000 for an expert County pull on one core) and the wall time
// of one contest.
#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "tools/pull_sim.h"

#include <benchmark/benchmark.h>

#include <string>

namespace fp {
namespace {

void RunPulls(benchmark::State& state, const char* vehicle, const char* level, int frame_steps) {
  PullSimOptions o;
  o.vehicle = vehicle;
  o.level = level;
  o.frame_steps = frame_steps;
  o.skill = BotSkill::expert;
  // The first contest of a process also synthesises the sounds and textures; keep it out.
  (void)RunContest(o);
  double sim_s = 0;
  int64_t steps = 0;
  uint64_t seed = 1;
  for (auto _ : state) {
    o.seed = seed++;
    const PullSimResult result = RunContest(o);
    if (!result.ok()) {
      state.SkipWithError(result.error.c_str());
      return;
    }
    for (const PullReport& r : result.pulls) {
      sim_s += r.sim_s;
      steps += r.physics_steps;
    }
  }
  state.counters["game_s"] = benchmark::Counter(sim_s, benchmark::Counter::kAvgIterations);
  // Game seconds per second of this thread's CPU time.
  state.counters["x_real_time"] = benchmark::Counter(sim_s, benchmark::Counter::kIsRate);
  state.counters["steps"] =
      benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kAvgIterations);
}

// The game's own frames: 30 a second, one or two physics steps each.
// The pullsim figure: IH1066 at County, the expert bot, game seconds per CPU second.
void BM_WholePull(benchmark::State& state) {
  RunPulls(state, "IH1066", "County", 0);
}
BENCHMARK(BM_WholePull)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Long frames of five physics steps, as the balance table runs.
void BM_WholePullExpertCountyLongFrames(benchmark::State& state) {
  RunPulls(state, "IH1066", "County", 5);
}
BENCHMARK(BM_WholePullExpertCountyLongFrames)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// A short pull: the set-up and results weigh more.
void BM_WholePullExpertGrandNationalLongFrames(benchmark::State& state) {
  RunPulls(state, "KenworthK100", "Grand National", 5);
}
BENCHMARK(BM_WholePullExpertGrandNationalLongFrames)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

// One frame's component passes over a layout the size of the County track scene: 1,634
// pieces with no frame callbacks (meshes, colliders), 400 that tick, a quarter of those
// under a deactivated parent. The passes walk only what may have something to do.
void BM_FramePassesOverTrackLayout(benchmark::State& state) {
  struct Piece : Component {};
  struct Ticking : Component {
    int ticks = 0;
    void FixedUpdate() override { ++ticks; }
    void Update() override { ++ticks; }
    void LateUpdate() override { ++ticks; }
  };
  SceneManager::Reset();
  World& world = World::Get();
  for (int i = 0; i < 1634; ++i) world.Create("Piece")->AddComponent<Piece>();
  GameObject* hidden = world.Create("Hidden");
  hidden->SetActive(false);
  for (int i = 0; i < 400; ++i) {
    GameObject* object = world.Create("Ticking");
    if (i % 4 == 0) object->transform().SetParent(&hidden->transform());
    object->AddComponent<Ticking>();
  }
  for (auto _ : state) {
    world.RunStarts();
    world.FixedUpdate();
    world.FixedUpdate();
    world.Update();
    world.ResumeRoutines();
    world.LateUpdate();
    world.OnGUI();
  }
  state.counters["components"] = static_cast<double>(world.componentCount());
  SceneManager::Reset();
}
BENCHMARK(BM_FramePassesOverTrackLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace fp
