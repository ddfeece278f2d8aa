#pragma once

// A pull in the real track scene, "Track2", for the benchmarks: IH1066 (or another vehicle)
// at a level, the driver bot at the wheel, headless or in SDL's offscreen OpenGL context.
#include "engine/platform/app.h"
#include "game/bot/driver_bot.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace fp {

// SDL's offscreen video, OpenGL 3.3 and silent audio for the benchmark's apps, and a fresh
// data folder of the given name under the temporary folder.
std::filesystem::path PrepareBenchApp(const char* folder);

// The options of a benchmark app that starts in the track scene, seed 1, quiet, over `dir`.
AppOptions TrackBenchOptions(const std::filesystem::path& dir, bool headless);

// Times the loop's iterations as physics steps of the active scene: every FixedUpdate and
// one Bullet step of 0.02 s, and counts the heap allocations made in them.
void TimePhysicsSteps(benchmark::State& state);

class Controller;

struct BenchPull {
  std::unique_ptr<App> app;
  std::unique_ptr<DriverBot> bot;
  Controller* controller = nullptr;

  // One frame of 1/30 s with the bot's input queued before it.
  void Frame();
  bool pulling() const;
};

// The track scene up and its pull screen showing, or an empty app when no window opens.
// `quality` is the graphics quality stored as the player's choice; `particles` simulates the
// smoke and dirt headless too (a window always does).
BenchPull StartBenchPull(bool headless, const char* level, int quality,
                         const char* vehicle = "IH1066", bool particles = false);

// Frames until the pull is under way (the clutch out and the vehicle rolling), at most
// `limit` frames; false when it never got there.
bool DriveUntilPulling(BenchPull& pull, int limit = 900);

}  // namespace fp
