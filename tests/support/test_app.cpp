/*
 * Runs an App on a single scene named "Test". The scene manager is emptied and the scene
 * registered before Init, because the options name it as the first scene.
 */
#include "test_app.h"

#include <gtest/gtest.h>

namespace fp::test {

HeadlessApp::HeadlessApp(std::function<void(Scene&)> build_scene, uint64_t seed,
                         std::filesystem::path data_dir)
    : data_dir_(data_dir.empty() ? MakeTempDir("app") : data_dir),
      owns_data_dir_(data_dir.empty()) {
  SceneManager::Reset();
  SceneManager::Register("Test", std::move(build_scene));
  AppOptions options;
  options.headless = true;
  options.seed = seed;
  options.data_dir = data_dir_;
  options.first_scene = "Test";
  options.log_to_stderr = false;
  options.simulate_particles = true;  // tests count and read particles headless
  app_ = std::make_unique<App>(options);
  EXPECT_TRUE(app_->Init());
}

HeadlessApp::~HeadlessApp() {
  // The app is destroyed before its folder is removed, so it cannot still be using the files.
  app_.reset();
  std::error_code ec;
  if (owns_data_dir_ && !::testing::Test::HasFailure()) std::filesystem::remove_all(data_dir_, ec);
}

}  // namespace fp::test
