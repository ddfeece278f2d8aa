// The OpenGL renderer in a real context: SDL's offscreen driver (no X server
// needed) and Mesa's software GL held to 3.3, unless the environment says
// otherwise. Without any GL the tests are skipped, not failed.
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/platform/app.h"
#include "engine/render/camera.h"
#include "engine/render/quality.h"
#include "engine/render/renderer.h"

#include "fixtures/render_demo_scene.h"
#include "support/test_app.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

// A windowed app on the given scene, or nothing when no window can open here.
std::unique_ptr<App> OpenApp(const std::string& scene, const std::filesystem::path& dir,
                             bool fullscreen = false) {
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
  options.fullscreen = fullscreen;
  auto app = std::make_unique<App>(options);
  if (!app->Init()) return nullptr;
  return app;
}

class GlRenderer : public ::testing::Test {
 protected:
  void TearDown() override {
    app_.reset();
    QualitySettings::Reset();
    Screen::ResetResolution();
    Screen::fullScreen = false;
    std::filesystem::remove_all(dir_);
  }
  App* Open(const std::string& scene, bool fullscreen = false) {
    app_ = OpenApp(scene, dir_, fullscreen);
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

// Reads the next frame back and says which of its corners (and quadrant centres) are pure black:
// a picture that does not follow the window's size leaves a band or quadrant of it undrawn.
std::vector<std::string> BlackSpots(App& app, int& width, int& height) {
  app.CaptureNextFrame();
  app.RunFrames(1);
  const App::CapturedFrame& frame = app.capturedFrame();
  width = frame.width;
  height = frame.height;
  std::vector<std::string> black;
  if (frame.rgb.size() != static_cast<size_t>(width) * height * 3 || width < 8 || height < 8) {
    black.push_back("no frame read back");
    return black;
  }
  const struct {
    const char* name;
    float x, y;  // fractions of the frame, from the top-left
  } spots[] = {{"top-left corner", 0, 0},
               {"top-right corner", 1, 0},
               {"bottom-left corner", 0, 1},
               {"bottom-right corner", 1, 1},
               {"top-left quadrant", 0.25f, 0.25f},
               {"top-right quadrant", 0.75f, 0.25f},
               {"bottom-left quadrant", 0.25f, 0.75f},
               {"bottom-right quadrant", 0.75f, 0.75f}};
  for (const auto& spot : spots) {
    const int x = std::clamp(static_cast<int>(spot.x * static_cast<float>(width)), 2, width - 3);
    const int y = std::clamp(static_cast<int>(spot.y * static_cast<float>(height)), 2, height - 3);
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    if (frame.rgb[at] == 0 && frame.rgb[at + 1] == 0 && frame.rgb[at + 2] == 0)
      black.push_back(spot.name);
  }
  return black;
}

std::string Join(const std::vector<std::string>& parts) {
  std::string all;
  for (const std::string& part : parts) all += (all.empty() ? "" : ", ") + part;
  return all;
}

// The screen's render resolution holds for every camera of every scene, with and without the
// post chain, and the smaller picture is scaled up over the whole window.
TEST_F(GlRenderer, ScreenResolutionDrawsEverySceneSmallerAndFillsTheWindow) {
  if (!Open("RenderDemoQuality0")) GTEST_SKIP() << "no OpenGL context here";
  const int window_w = Screen::width, window_h = Screen::height;
  Screen::SetResolution(window_w / 2, window_h / 2, false);
  for (const char* scene : {"RenderDemoQuality0", "RenderDemo"}) {
    SCOPED_TRACE(scene);
    SceneManager::LoadNow(scene);  // a new scene with cameras of its own
    int w = 0, h = 0;
    const std::vector<std::string> black = BlackSpots(*app_, w, h);
    EXPECT_TRUE(black.empty()) << "black at the " << Join(black);
    EXPECT_EQ(w, window_w);
    EXPECT_EQ(h, window_h);
    const RenderStats& s = app_->renderer()->lastFrame();
    EXPECT_EQ(s.sceneWidth, window_w / 2) << s.Summary();
    EXPECT_EQ(s.sceneHeight, window_h / 2) << s.Summary();
    // A camera's own scale comes on top of the screen's resolution.
    Camera::Rendering()->renderScale = 0.5f;
    app_->RunFrames(1);
    EXPECT_EQ(app_->renderer()->lastFrame().sceneHeight, window_h / 4);
  }
}

// Full screen from the start and through F11 (Screen::fullScreen): the picture covers the
// whole window at every size it takes, and going back restores the windowed size.
TEST_F(GlRenderer, FullScreenAndBackDrawOverTheWholeWindow) {
  if (!Open("RenderDemoQuality0", true)) GTEST_SKIP() << "no OpenGL context here";
  app_->RunFrames(1);
  EXPECT_TRUE(Screen::fullScreen);
  int w = 0, h = 0;
  std::vector<std::string> black = BlackSpots(*app_, w, h);
  EXPECT_TRUE(black.empty()) << "full screen at start, " << w << "x" << h << ": black at the "
                             << Join(black);
  EXPECT_EQ(w, Screen::width);
  EXPECT_EQ(h, Screen::height);
  EXPECT_EQ(app_->renderer()->lastFrame().sceneHeight, h);

  // SDL's offscreen driver keeps a window's surface at the size it was made with; run this part
  // on a display: SDL_VIDEODRIVER=x11 xvfb-run -a build/tests/render_gl_tests
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::string(driver) == "offscreen")
    GTEST_SKIP() << "the offscreen video driver cannot resize a window";
  Screen::fullScreen = false;  // what F11 asks
  app_->RunFrames(2);
  black = BlackSpots(*app_, w, h);
  EXPECT_TRUE(black.empty()) << "windowed again, " << w << "x" << h << ": black at the "
                             << Join(black);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);

  Screen::fullScreen = true;
  app_->RunFrames(2);
  black = BlackSpots(*app_, w, h);
  EXPECT_TRUE(black.empty()) << "full screen by toggle, " << w << "x" << h << ": black at the "
                             << Join(black);
  EXPECT_EQ(w, Screen::width);
  EXPECT_EQ(h, Screen::height);
}

}  // namespace
}  // namespace fp
