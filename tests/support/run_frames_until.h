#pragma once

#include "engine/platform/app.h"

#include <chrono>
#include <functional>
#include <thread>

namespace fp::test {

// Runs frames, a millisecond apart, until `done` holds, for what waits on a
// network answer. The 20 s bound only keeps a broken build from hanging the
// suite; no result depends on time.
inline bool RunFramesUntil(App& app, const std::function<bool()>& done) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    app.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace fp::test
