#pragma once

#include "engine/core/scene.h"
#include "engine/platform/app.h"

#include "support/temp_dir.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace fp::test {

// A headless app on a fresh data folder (MakeTempDir's, unless the test passes its own) with
// a scene of the test's own making.
// Frames are 1/30 s unless a test passes its own frame time.
class HeadlessApp {
 public:
  explicit HeadlessApp(std::function<void(Scene&)> build_scene, uint64_t seed = 1,
                       std::filesystem::path data_dir = {});
  ~HeadlessApp();

  void RunFrames(int count) { app_->RunFrames(count); }
  void RunFrame(float frame_time) { app_->RunFrame(frame_time); }
  App& app() { return *app_; }
  const std::filesystem::path& dataDir() const { return data_dir_; }

 private:
  std::filesystem::path data_dir_;
  bool owns_data_dir_;
  std::unique_ptr<App> app_;
};

}  // namespace fp::test
