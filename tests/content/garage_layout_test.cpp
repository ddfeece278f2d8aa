// The garage's layout checked without a picture: every file under data/ui reads, every click
// it names is an operation of the game, and on every screen a player reaches, at a laptop's,
// a wide phone's and a tablet's shape, what can be clicked lies inside the screen and no two
// clickable widgets lie over each other.
#include "content/garage_screens.h"
#include "content/scenes.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/paths.h"
#include "engine/ui/screen_layout.h"
#include "engine/ui/widgets.h"
#include "game/garage_menu/best_pulls.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace fp {
namespace {

constexpr float kFrame = 1.0f / 30;

struct Size {
  int width, height;
};

class GarageLayout : public ::testing::TestWithParam<Size> {
 protected:
  void SetUp() override {
    Screen::width = GetParam().width;
    Screen::height = GetParam().height;
    RegisterContent();
    app_ = std::make_unique<test::HeadlessApp>([](Scene&) {}, 3);
    SceneManager::LoadScene("Garage");
    app_->RunFrames(4);
  }
  void TearDown() override {
    Input::Reset();
    app_.reset();
    Screen::width = 1280;
    Screen::height = 720;
  }

  // One scripted click, then time for the slides and fades to finish.
  void Click(std::string_view name) {
    ASSERT_NE(GameObject::Find(name), nullptr) << name << " is not on screen";
    Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.001, name));
    for (int i = 0; i < 15; ++i) app_->RunFrame(kFrame);
  }

  // What a click can reach this frame: shown, enabled, not faded out; a slider's thumb is
  // part of its slider.
  static std::vector<UIWidget*> Clickables() {
    std::vector<UIWidget*> out;
    for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects())
      for (UIWidget* w : root->GetComponentsInChildren<UIWidget>()) {
        const bool clickable =
            dynamic_cast<UIButton*>(w) || dynamic_cast<UIToggle*>(w) || dynamic_cast<UISlider*>(w);
        const Transform* parent = w->transform().parent();
        const bool thumb = parent && parent->gameObject().GetComponent<UISlider>();
        if (clickable && !thumb && w->enabled() && w->alpha >= 0.5f) out.push_back(w);
      }
    return out;
  }

  static bool Inside(const Transform& child, const Transform& ancestor) {
    for (const Transform* t = child.parent(); t; t = t->parent())
      if (t == &ancestor) return true;
    return false;
  }

  void CheckScreen(const char* screen) {
    const std::vector<UIWidget*> widgets = Clickables();
    ASSERT_FALSE(widgets.empty()) << screen;
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    for (UIWidget* widget : widgets) {
      const Rect r = widget->ScreenRect();
      EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.x + r.width <= w + 0.5f &&
                  r.y + r.height <= h + 0.5f)
          << screen << ": " << widget->gameObject().name() << " leaves the " << Screen::width << "x"
          << Screen::height << " screen at " << r.x << "," << r.y << " " << r.width << "x"
          << r.height;
    }
    for (size_t i = 0; i < widgets.size(); ++i)
      for (size_t j = i + 1; j < widgets.size(); ++j) {
        const Transform& a = widgets[i]->transform();
        const Transform& b = widgets[j]->transform();
        if (Inside(a, b) || Inside(b, a)) continue;
        const Rect ra = widgets[i]->ScreenRect(), rb = widgets[j]->ScreenRect();
        const float across = std::min(ra.x + ra.width, rb.x + rb.width) - std::max(ra.x, rb.x);
        const float down = std::min(ra.y + ra.height, rb.y + rb.height) - std::max(ra.y, rb.y);
        EXPECT_FALSE(across > 0.5f && down > 0.5f)
            << screen << ": " << widgets[i]->gameObject().name() << " and "
            << widgets[j]->gameObject().name() << " lie over each other";
      }
  }

  std::unique_ptr<test::HeadlessApp> app_;
};

TEST_P(GarageLayout, EveryScreenKeepsItsClickableWidgetsOnScreenAndApart) {
  CheckScreen("main menu");
  Click("PlayButton");
  Click("WorkStockToggle");
  CheckScreen("work stock trucks");
  Click("TractorsToggle");
  Click("GardenToggle");
  Click("VehicleButton_garden_blue");
  CheckScreen("a garden tractor for sale");
  Click("BuyButton");
  CheckScreen("an owned garden tractor");
  Click("UpgradesButton");
  CheckScreen("upgrades");
  Click("UpgradesDoneButton");
  Click("GoPullingButton");
  CheckScreen("levels");
  Click("LevelBackButton");
  Click("BackButton");
  Click("OptionsButton");
  CheckScreen("options");
  Click("ControlsButton");
  CheckScreen("controls");
  Click("ControlsBackButton");
  Click("OptionsBackButton");
  Click("RanksButton");
  CheckScreen("rankings");
  Click("RanksBackButton");
  Click("CloudButton");
  CheckScreen("cloud backup");
}

INSTANTIATE_TEST_SUITE_P(Shapes, GarageLayout,
                         ::testing::Values(Size{1280, 720}, Size{2340, 1080}, Size{1024, 768}),
                         [](const ::testing::TestParamInfo<Size>& shape) {
                           return std::to_string(shape.param.width) + "x" +
                                  std::to_string(shape.param.height);
                         });

// Every layout file reads; the garage's and the best pulls screen's name only operations the
// garage has, and every button of the garage's screens, as the file places it, lies in the
// 1920x1080 frame.
TEST(GarageLayoutFiles, EveryFileReadsAndEveryClickIsAnOperationOfTheGame) {
  RegisterContent();
  test::HeadlessApp app([](Scene&) {}, 3);
  SceneManager::LoadScene("Garage");
  app.RunFrames(2);
  GameObject* object = GameObject::Find("GarageScreens");
  ASSERT_NE(object, nullptr);
  const ScreenOperations operations = object->GetComponent<GarageScreens>()->Operations();
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(ContentDir() / "ui")) {
    ++files;
    EXPECT_NO_THROW(LoadScreenLayout(entry.path())) << entry.path();
  }
  EXPECT_GT(files, 1) << "the garage's and the track's layouts";
  const ScreenLayout layout = LoadScreenLayout(ContentDir() / "ui" / "garage.toml");
  EXPECT_NO_THROW(CheckOperations(layout, operations));
  GameObject* best = GameObject::Find("BestPulls");
  ASSERT_NE(best, nullptr);
  EXPECT_NO_THROW(CheckOperations(LoadScreenLayout(ContentDir() / "ui" / "best_pulls.toml"),
                                  best->GetComponent<BestPulls>()->Operations()));
  ASSERT_FALSE(layout.screens.empty());
  for (const ScreenSpec& screen : layout.screens)
    for (const WidgetSpec& w : screen.widgets) {
      if (w.kind != "button" && w.kind != "tab" && w.kind != "toggle" && w.kind != "slider")
        continue;
      EXPECT_TRUE(w.rect.x >= 0 && w.rect.y >= 0 && w.rect.x + w.rect.width <= 1920 &&
                  w.rect.y + w.rect.height <= 1080)
          << screen.frame.name << ": " << w.name << " leaves the frame";
    }
}

}  // namespace
}  // namespace fp
