// The OpenGL renderer in a real context: SDL's offscreen driver (no X server
// needed) and Mesa's software GL held to 3.3, unless the environment says
// otherwise. Without any GL the tests are skipped, not failed.
#include "content/render_demo_scene.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"
#include "engine/render/camera.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace fp {
namespace {

// A windowed app on the given scene, or nothing when no window can open here.
std::unique_ptr<App> OpenApp(const std::string& scene, const std::filesystem::path& dir) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
  setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  SceneManager::Reset();
  RegisterRenderDemoScenes();
  SceneManager::Register("Empty", [](Scene&) {});
  AppOptions options;
  options.headless = false;
  options.seed = 1;
  options.data_dir = dir;
  options.first_scene = scene;
  options.log_to_stderr = false;
  auto app = std::make_unique<App>(options);
  if (!app->Init()) return nullptr;
  return app;
}

class GlRenderer : public ::testing::Test {
 protected:
  void TearDown() override {
    app_.reset();
    QualitySettings::Reset();
    std::filesystem::remove_all(dir_);
  }
  App* Open(const std::string& scene) {
    app_ = OpenApp(scene, dir_);
    return app_.get();
  }
  std::filesystem::path dir_ = test::MakeTempDir("gl");
  std::unique_ptr<App> app_;
};

TEST_F(GlRenderer, EveryProgramBuildsAsDesktopGlslAndAsGlslEs) {
  if (!Open("Empty")) GTEST_SKIP() << "no OpenGL context here";
  const auto desktop = CheckShaderSources(false);
  EXPECT_TRUE(desktop.empty()) << desktop.front();
  bool supported = false;
  const auto es = CheckShaderSources(true, &supported);
  if (!supported) GTEST_SKIP() << "this context does not take GLSL ES 3.00";
  for (const std::string& problem : es) ADD_FAILURE() << problem;
}

TEST_F(GlRenderer, SceneWithoutCameraOnlyClears) {
  if (!Open("Empty")) GTEST_SKIP() << "no OpenGL context here";
  app_->RunFrames(2);
  EXPECT_FALSE(app_->renderer()->lastFrame().camera);
  EXPECT_EQ(app_->renderer()->lastFrame().drawCalls, 0);
}

struct QualityCase {
  const char* scene;
  int level;
  bool shadows;
  int min_post, max_post;  // passes after the scene
};

class GlRendererByQuality : public GlRenderer, public ::testing::WithParamInterface<QualityCase> {};

TEST_P(GlRendererByQuality, DemoSceneDrawsWithinTheBudget) {
  const QualityCase& c = GetParam();
  if (!Open(c.scene)) GTEST_SKIP() << "no OpenGL context here";
  app_->RunFrames(2);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), c.level);
  const RenderStats& s = app_->renderer()->lastFrame();
  EXPECT_TRUE(s.camera);
  EXPECT_GT(s.drawCalls, 20);
  EXPECT_LT(s.drawCalls, 300) << s.Summary();
  EXPECT_EQ(s.shadowBatches > 0, c.shadows) << s.Summary();
  EXPECT_GE(s.postPasses, c.min_post) << s.Summary();
  EXPECT_LE(s.postPasses, c.max_post) << s.Summary();
  EXPECT_GT(s.particles, 100);
  EXPECT_GT(s.culled, 0) << "the camera does not see the whole grounds";
  EXPECT_GT(s.instances, s.sceneBatches * 3) << "repeated parts share instanced calls";
}

INSTANTIATE_TEST_SUITE_P(Quality, GlRendererByQuality,
                         ::testing::Values(QualityCase{"RenderDemoQuality0", 0, false, 0, 0},
                                           // composite and FXAA
                                           QualityCase{"RenderDemoQuality1", 1, true, 2, 2},
                                           // also occlusion (2) and bloom (up to 9)
                                           QualityCase{"RenderDemo", 2, true, 5, 13}),
                         [](const ::testing::TestParamInfo<QualityCase>& quality) {
                           return std::string(quality.param.scene);
                         });

TEST_F(GlRenderer, ReducedRenderScaleIsScaledUpToTheScreen) {
  if (!Open("RenderDemoQuality0")) GTEST_SKIP() << "no OpenGL context here";
  Camera::Rendering()->renderScale = 0.5f;
  app_->RunFrames(1);
  const RenderStats& s = app_->renderer()->lastFrame();
  EXPECT_TRUE(s.camera);
  EXPECT_EQ(s.postPasses, 1) << "one blit from the half-size picture";
}

}  // namespace
}  // namespace fp
