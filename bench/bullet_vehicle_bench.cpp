// Bullet's own ray-cast vehicle on a flat ground, stepped like our physics step:
// one 0.02 s step with no sub-steps. The figure to compare our vehicle with.
#include "bullet_vehicle_rig.h"
#include <benchmark/benchmark.h>

#include <ctime>

namespace fp {
namespace {

void Settle(BulletVehicleRig& rig) {
  for (int i = 0; i < 100; ++i) rig.world.stepSimulation(0.02f, 0);  // settle on the ground
}

void Step(BulletVehicleRig& rig) {
  rig.vehicle->applyEngineForce(4000, 2);
  rig.vehicle->applyEngineForce(4000, 3);
  rig.world.stepSimulation(0.02f, 0);
}

}  // namespace

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double BulletVehicleStepSeconds(int steps) {
  BulletVehicleRig rig;
  Settle(rig);
  const double start = ThreadCpuSeconds();
  for (int i = 0; i < steps; ++i) Step(rig);
  return (ThreadCpuSeconds() - start) / steps;
}

namespace {

void BM_BulletRaycastVehicleStep(benchmark::State& state) {
  BulletVehicleRig rig;
  Settle(rig);
  for (auto _ : state) Step(rig);
}
BENCHMARK(BM_BulletRaycastVehicleStep);

}  // namespace
}  // namespace fp
