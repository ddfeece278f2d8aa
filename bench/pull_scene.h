#pragma once

// A pull in the real track scene, "Track2", for the benchmarks: IH1066 (or another vehicle)
// at a level, the driver bot at the wheel, headless or in SDL's offscreen OpenGL context.
#include "engine/platform/app.h"
#include "game/bot/driver_bot.h"

#include <memory>

namespace fp {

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
