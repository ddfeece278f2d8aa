// Pictures of the three pull screens in a real window: the track-condition
// screen, the driving screen and the results screen, each at a 16:9 laptop
// size and a 19.5:9 phone size. Each picture is written under OUT_DIR (first
// argument after the gtest flags, or $PULL_SCREENS_OUT) and checked: it is not
// empty, and every UI region that a player reads (panels, readouts, dials,
// buttons) shows real contrast between its text or marks and its ground.
// Without a display the tests are skipped, not failed.
#include "content/scenes.h"
#include "content/track_scene.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/platform/app.h"
#include "engine/ui/widgets.h"
#include "game/pull/controller.h"
#include "game/vehicle/drivetrain.h"

#include "support/shot_dir.h"
#include "support/test_app.h"
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

struct Size {
  int width, height;
  std::string Name() const { return std::to_string(width) + "x" + std::to_string(height); }
};

// 1-99 % luma spread of a screen rect of the picture: text covers only a few per cent of a
// row or a button, so the extremes are where it shows.
struct Region {
  std::string what;
  Rect rect;
};

float Spread(const unsigned char* px, int w, int h, Rect r) {
  std::vector<float> luma;
  const int x0 = std::clamp(static_cast<int>(r.x), 0, w),
            x1 = std::clamp(static_cast<int>(r.x + r.width), 0, w);
  const int y0 = std::clamp(static_cast<int>(r.y), 0, h),
            y1 = std::clamp(static_cast<int>(r.y + r.height), 0, h);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = px + (static_cast<size_t>(y) * w + x) * 3;
      luma.push_back(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]);
    }
  if (luma.size() < 16) return 0;
  std::sort(luma.begin(), luma.end());
  return luma[luma.size() * 99 / 100] - luma[luma.size() / 100];
}

Rect ScreenRectOf(const char* name) {
  GameObject* object = GameObject::Find(name);
  if (!object) return {};
  const UIWidget* widget = object->GetComponent<UIWidget>();
  return widget ? widget->ScreenRect() : Rect{};
}

class PullScreenShots : public ::testing::TestWithParam<Size> {
 protected:
  void TearDown() override {
    app_.reset();
    std::filesystem::remove_all(data_);
  }

  // A windowed pull of the tractor at "County" whose `frames`-th frame is written to `png`;
  // `at_frame` runs before each frame with the frame's number.
  bool Shoot(const std::filesystem::path& png, int frames, int camera,
             const std::function<void(int)>& at_frame) {
    setenv("MESA_GL_VERSION_OVERRIDE", "3.3", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "330", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    app_.reset();
    SceneManager::Reset();
    RegisterContent();
    DirectPull pull;
    pull.vehicle_id = "IH1066";
    pull.camera = camera;
    SetDirectPull(pull);
    AppOptions options;
    options.seed = 7;
    options.data_dir = data_;
    options.first_scene = "Track2";
    options.log_to_stderr = false;
    options.frames = frames;
    options.screenshot = png;
    options.window_width = GetParam().width;
    options.window_height = GetParam().height;
    app_ = std::make_unique<App>(options);
    if (!app_->Init()) return false;
    for (int i = 0; i < frames; ++i) {
      at_frame(i);
      app_->RunFrame(1.0f / 30);
    }
    return true;
  }

  // Reads the picture back and checks the whole and each region.
  void Check(const std::filesystem::path& png, const std::vector<Region>& regions) {
    int w = 0, h = 0, n = 0;
    unsigned char* px = stbi_load(png.c_str(), &w, &h, &n, 3);
    ASSERT_NE(px, nullptr) << png << " was not written";
    EXPECT_EQ(w, GetParam().width);
    EXPECT_EQ(h, GetParam().height);
    EXPECT_GT(Spread(px, w, h, {0, 0, static_cast<float>(w), static_cast<float>(h)}), 40)
        << png << " looks empty";
    for (const Region& region : regions) {
      EXPECT_GT(region.rect.width * region.rect.height, 0) << region.what << " has no place";
      EXPECT_GT(Spread(px, w, h, region.rect), 60)
          << region.what << " in " << png << " has too little contrast to read";
    }
    stbi_image_free(px);
  }

  std::filesystem::path data_ = test::MakeTempDir("pull_shots");
  std::unique_ptr<App> app_;
};

TEST_P(PullScreenShots, TrackConditionScreen) {
  const auto png = test::ShotDir() / ("conditions_" + GetParam().Name() + ".png");
  std::vector<Region> regions;
  if (!Shoot(png, 6, 0, [&](int frame) {
        if (frame != 5) return;
        regions = {{"the condition card", ScreenRectOf("TrackConditionsMenu")},
                   {"the moisture message", ScreenRectOf("TrackCondition")},
                   {"the tyre pressure slider", ScreenRectOf("PsiSlider")},
                   {"the pull button", ScreenRectOf("PullButton")}};
      }))
    GTEST_SKIP() << "no window here";
  Check(png, regions);
}

TEST_P(PullScreenShots, DrivingScreen) {
  const auto png = test::ShotDir() / ("driving_" + GetParam().Name() + ".png");
  std::vector<Region> regions;
  if (!Shoot(png, 16, 1, [&](int frame) {
        Controller* c = FindController();
        if (!c) return;
        // The touch pedals and the boost hints, as a phone player sees them mid-pull.
        if (frame == 4) {
          for (UISlider* s : {c->throttle_slider.get(), c->clutch_slider.get()})
            if (s) s->gameObject().SetActive(true);
        }
        if (frame >= 4 && c->throttle_slider) c->throttle_slider->SetValue(0.8f);
        if (frame == 15) {
          if (c->boost_message1) c->boost_message1->SetActive(true);
          if (c->boost_message2) c->boost_message2->SetActive(true);
          // The end-of-pull message over the driving screen, as it shows before the results.
          c->ShowMessage("No Boost Built\n\nSlowly Raise Clutch Pedal to Build Boost!");
          regions = {{"the distance readout", ScreenRectOf("DistancePanel")},
                     {"the gear", ScreenRectOf("GearPanel")},
                     {"the clutch gauge", ScreenRectOf("ClutchGaugePanel")},
                     {"the rpm dial", ScreenRectOf("RpmGauge")},
                     {"the heat dial", ScreenRectOf("TempGauge")},
                     {"the boost dial", ScreenRectOf("BoostGauge")},
                     {"the camera button", ScreenRectOf("SwitchCamerasButton")},
                     {"the throttle slider", ScreenRectOf("ThrottleSlider")},
                     {"the end-of-pull message", ScreenRectOf("MessageLabel")}};
        }
      }))
    GTEST_SKIP() << "no window here";
  Check(png, regions);
}

TEST_P(PullScreenShots, ResultsScreen) {
  const auto png = test::ShotDir() / ("results_" + GetParam().Name() + ".png");
  std::vector<Region> regions;
  if (!Shoot(png, 12, 1, [&](int frame) {
        Controller* c = FindController();
        if (!c) return;
        if (frame == 8) {
          c->pulling_status = Pull_Statuses::finished;
          c->finish_timer = -100000;    // the pull's own delay must not build them again
          c->finish_distance = 231.7f;  // ft: a pull that places, as the README shows it
          c->PullingResults();
          if (c->BeatChallengeLabel) c->BeatChallengeLabel->SetActive(true);
        }
        if (frame == 11)
          regions = {{"the results card", ScreenRectOf("PullResultsMenu")},
                     {"the first row", ScreenRectOf("Results1")},
                     {"the prize", ScreenRectOf("Payout")},
                     {"the pull-again button", ScreenRectOf("PullAgainButton")}};
      }))
    GTEST_SKIP() << "no window here";
  Check(png, regions);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PullScreenShots,
                         ::testing::Values(Size{1280, 720}, Size{2340, 1080}),
                         [](const ::testing::TestParamInfo<Size>& p) { return p.param.Name(); });

}  // namespace
}  // namespace fp
