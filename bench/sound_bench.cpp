// The cost of making the game's sounds by code: every clip at once (what a run
// would pay if it asked for them all at start), one engine's family (what the
// first pull of a vehicle pays) and the garage tune (what the garage pays).
#include "content/vehicle_sounds.h"

#include <benchmark/benchmark.h>

namespace fp {
namespace {

void BM_SynthesizeAllGameSounds(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SynthesizeAllGameSounds());
}
BENCHMARK(BM_SynthesizeAllGameSounds)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_SynthesizeEngineSounds(benchmark::State& state) {
  const auto kind = kAllEngineSoundKinds[state.range(0)];
  state.SetLabel(std::string(EngineSoundKindName(kind)));
  for (auto _ : state) benchmark::DoNotOptimize(SynthesizeEngineSounds(kind));
}
BENCHMARK(BM_SynthesizeEngineSounds)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

void BM_SynthesizeEffectSounds(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SynthesizeEffectSounds());
}
BENCHMARK(BM_SynthesizeEffectSounds)->Unit(benchmark::kMillisecond);

void BM_SynthesizeGarageMusic(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(SynthesizeGarageMusic());
}
BENCHMARK(BM_SynthesizeGarageMusic)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fp
