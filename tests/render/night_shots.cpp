// Nights that look like nights: every outdoor venue drawn by day and by night from the
// chase camera, without the driving screen over it, in a real window. The night picture
// has at most 60 % of the day picture's mean brightness, and the lane in front of the
// vehicle stays bright enough to read. The pictures are kept
// under OUT_DIR ($PULL_SCREENS_OUT) to be looked at. Without a display the tests are skipped.
#include "content/scenes.h"
#include "content/track_scene.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/platform/app.h"
#include "engine/render/camera.h"
#include "game/pull/controller.h"

#include "support/shot_dir.h"
#include "support/test_app.h"
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fp {
namespace {

constexpr int kWidth = 640, kHeight = 360;

struct Venue {
  const char* name;
  const char* vehicle_id;
  const char* level;
};

struct Brightness {
  bool shot = false;
  float mean = 0;  // luma of the whole picture, 0..255
  float lane = 0;  // luma of the lane between 8 m and 30 m ahead of the vehicle
};

class NightShots : public ::testing::TestWithParam<Venue> {
 protected:
  void TearDown() override {
    app_.reset();
    SetDirectPull(std::nullopt);
    std::filesystem::remove_all(data_);
  }

  Brightness Shoot(bool night) {
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const auto png =
        test::ShotDir() / (std::string(GetParam().name) + (night ? "_night" : "_day") + ".png");
    app_.reset();
    SceneManager::Reset();
    RegisterContent();
    DirectPull pull;
    pull.vehicle_id = GetParam().vehicle_id;
    pull.level = GetParam().level;
    pull.night = night;
    pull.camera = 1;
    pull.quality = 2;
    SetDirectPull(pull);
    AppOptions options;
    options.seed = 7;
    options.data_dir = data_;
    options.first_scene = "Track2";
    options.log_to_stderr = false;
    constexpr int kFrames = 24;
    options.frames = kFrames;
    options.screenshot = png;
    options.window_width = kWidth;
    options.window_height = kHeight;
    app_ = std::make_unique<App>(options);
    if (!app_->Init()) return {};
    Rect lane{};
    for (int i = 0; i < kFrames; ++i) {
      if (i == kFrames - 2) {
        Controller* c = FindController();
        if (c && c->pulling_interface) c->pulling_interface->SetActive(false);
        // The lane ahead of the vehicle, as the chase camera sees it.
        if (c && c->vehicle && Camera::Rendering()) {
          const Transform& t = c->vehicle->transform();
          const Camera& cam = *Camera::Rendering();
          const Vector3 near = cam.WorldToScreenPoint(t.position() + t.forward() * 8.0f);
          const Vector3 far = cam.WorldToScreenPoint(t.position() + t.forward() * 30.0f);
          const float half = 0.12f * static_cast<float>(Screen::width);
          lane = {near.x - half, far.y, 2 * half, near.y - far.y};
        }
      }
      app_->RunFrame(1.0f / 30);
    }
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    if (!px) return {};
    Brightness b;
    b.shot = true;
    double sum = 0, lane_sum = 0;
    size_t lane_count = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
        const float luma = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
        sum += luma;
        if (x >= lane.x && x < lane.x + lane.width && y >= lane.y && y < lane.y + lane.height) {
          lane_sum += luma;
          ++lane_count;
        }
      }
    stbi_image_free(px);
    b.mean = static_cast<float>(sum / (static_cast<double>(w) * h));
    b.lane = lane_count ? static_cast<float>(lane_sum / static_cast<double>(lane_count)) : 0;
    return b;
  }

  std::filesystem::path data_ = test::MakeTempDir("night_shots");
  std::unique_ptr<App> app_;
};

TEST_P(NightShots, NightHasAtMostSixtyPercentOfTheDaysBrightnessAndALitLane) {
  const Brightness day = Shoot(false);
  if (!day.shot) GTEST_SKIP() << "no window here";
  const Brightness night = Shoot(true);
  ASSERT_TRUE(night.shot);
  const float ratio = night.mean / std::max(day.mean, 1.0f);
  std::printf("%s: day %.1f, night %.1f, night/day %.0f %%; lane by night %.1f (by day %.1f)\n",
              GetParam().name, day.mean, night.mean, 100 * ratio, night.lane, day.lane);
  EXPECT_LE(ratio, 0.60f) << "the night is lit like the day";
  EXPECT_GT(night.mean, 8) << "the night picture is black";
  EXPECT_GT(night.lane, 30) << "the lane is too dark to read by night";
  EXPECT_GT(night.lane, 0.45f * day.lane) << "the floodlights should fall on the lane";
}

INSTANTIATE_TEST_SUITE_P(OutdoorVenues, NightShots,
                         ::testing::Values(Venue{"county", "IH1066", "County"},
                                           Venue{"state", "PS_Xtreme", "State"},
                                           Venue{"national", "KenworthK100", "National"},
                                           Venue{"grand_national", "DodgeRam", "Grand National"}),
                         [](const ::testing::TestParamInfo<Venue>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace fp
