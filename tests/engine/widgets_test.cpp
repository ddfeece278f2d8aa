// The UI toolkit headless: layout in the 1920x1080 frame at several aspects,
// the GUI's drawing transform, and widgets worked by a scripted finger.
#include "engine/ui/widgets.h"

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/ui/gui.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace fp {
namespace {

using Anchor = UIWidget::Anchor;

class Widgets : public ::testing::Test {
 protected:
  void TearDown() override {
    Screen::width = 1280;
    Screen::height = 720;
    Input::Reset();
  }
};

void ExpectRect(Rect got, Rect want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 0.01f) << what;
  EXPECT_NEAR(got.y, want.y, 0.01f) << what;
  EXPECT_NEAR(got.width, want.width, 0.01f) << what;
  EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

TEST_F(Widgets, TheReferenceFrameFitsWholeAndAnchorsTakeTheRoomLeftOver) {
  struct Case {
    const char* what;
    int width, height;
    Anchor anchor;
    Rect want;  // of the reference rect {100, 100, 200, 100}
  };
  // 16:9 at 2/3 scale; 19.5:9 at 1 with 420 spare reference pixels across; 4:3 at 8/15 of
  // the width with 360 spare reference pixels down.
  const float s43 = 1024.0f / 1920;
  const Case cases[] = {
      {"16:9 top left", 1280, 720, Anchor::top_left, {66.667f, 66.667f, 133.333f, 66.667f}},
      {"16:9 bottom right", 1280, 720, Anchor::bottom_right, {66.667f, 66.667f, 133.333f, 66.667f}},
      {"19.5:9 top left", 2340, 1080, Anchor::top_left, {100, 100, 200, 100}},
      {"19.5:9 top", 2340, 1080, Anchor::top, {310, 100, 200, 100}},
      {"19.5:9 right", 2340, 1080, Anchor::right, {520, 100, 200, 100}},
      {"19.5:9 bottom", 2340, 1080, Anchor::bottom, {310, 100, 200, 100}},
      {"4:3 top left", 1024, 768, Anchor::top_left, {100 * s43, 100 * s43, 200 * s43, 100 * s43}},
      {"4:3 center", 1024, 768, Anchor::center, {100 * s43, 280 * s43, 200 * s43, 100 * s43}},
      {"4:3 bottom left",
       1024,
       768,
       Anchor::bottom_left,
       {100 * s43, 460 * s43, 200 * s43, 100 * s43}},
      {"4:3 right", 1024, 768, Anchor::right, {100 * s43, 280 * s43, 200 * s43, 100 * s43}},
  };
  for (const Case& c : cases) {
    Screen::width = c.width;
    Screen::height = c.height;
    ExpectRect(UIWidget::ToScreen({100, 100, 200, 100}, c.anchor), c.want, c.what);
  }
  // Whatever the shape of the screen, the whole frame shows: nothing laid out in it is cut off.
  for (const auto& [w, h] :
       std::vector<std::pair<int, int>>{{1280, 720}, {2340, 1080}, {1024, 768}, {720, 720}}) {
    Screen::width = w;
    Screen::height = h;
    for (Anchor a : {Anchor::top_left, Anchor::center, Anchor::bottom_right}) {
      const Rect r = UIWidget::ToScreen({0, 0, 1920, 1080}, a);
      EXPECT_GE(r.x, -0.01f) << w << "x" << h;
      EXPECT_GE(r.y, -0.01f) << w << "x" << h;
      EXPECT_LE(r.x + r.width, w + 0.01f) << w << "x" << h;
      EXPECT_LE(r.y + r.height, h + 0.01f) << w << "x" << h;
    }
  }
}

TEST_F(Widgets, RotationsTurnClockwiseAboutTheirPivotAndNest) {
  GUI::BeginFrame(false);
  const Vector2 pivot{100, 100};
  {
    RotationScope quarter(90, pivot);
    // On a screen whose y points down, clockwise takes a point right of the pivot below it.
    const Vector2 p = GUI::matrix().Apply({200, 100});
    EXPECT_NEAR(p.x, 100, 1e-3f);
    EXPECT_NEAR(p.y, 200, 1e-3f);
    {
      RotationScope another(90, {200, 100});
      // Innermost first: (300, 100) turns to (200, 200) about (200, 100), then to (0, 200).
      const Vector2 q = GUI::matrix().Apply({300, 100});
      EXPECT_NEAR(q.x, 0, 1e-3f);
      EXPECT_NEAR(q.y, 200, 1e-3f);
    }
    const Vector2 back = GUI::matrix().Apply({200, 100});
    EXPECT_NEAR(back.y, 200, 1e-3f) << "the inner turn is undone at the end of its block";
  }
  EXPECT_TRUE(GUI::matrix().IsIdentity());
  GUI::PopRotation();  // one pop too many leaves the frame's own transform in place
  EXPECT_TRUE(GUI::matrix().IsIdentity());
  // A component that forgets to pop does not turn the next frame.
  GUI::PushRotation(30, pivot);
  GUI::EndFrame();
  GUI::BeginFrame(false);
  EXPECT_TRUE(GUI::matrix().IsIdentity());
  GUI::EndFrame();
}

TEST_F(Widgets, HeadlessWidgetsRecordWhatWouldBeReadAndDrawNothing) {
  UILabel* label = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject& hud = *scene.CreateGameObject("Hud");
    label = AddWidget<UILabel>(hud, "Distance", {0, 0, 400, 80});
    label->text = "12.5 FT";
    AddWidget<UIPanel>(hud, "Back", {0, 0, 400, 80});
  });
  app.RunFrames(1);
  EXPECT_TRUE(GUI::LabelShown("12.5 FT"));
  EXPECT_GE(GUI::RecordedThisFrame(), 2) << "panels are laid out and counted even headless";
  label->gameObject().SetActive(false);
  app.RunFrames(1);
  EXPECT_FALSE(GUI::LabelShown("12.5 FT")) << "hiding a widget is deactivating its object";
}

// A scripted finger on a vertical pedal: anywhere on the slider takes hold, the thumb goes
// down with it, the value follows the finger with the thumb centred under it, and letting go
// brings the thumb up while the value stays.
TEST_F(Widgets, AFingerDragsAVerticalSliderByItsThumb) {
  UISlider* slider = nullptr;
  std::vector<bool> presses;
  test::HeadlessApp app([&](Scene& scene) {
    slider = AddWidget<UISlider>(*scene.CreateGameObject("Hud"), "Pedal", {300, 200, 150, 600});
    slider->thumbLength = 100;
  });
  ASSERT_NE(slider->thumb.get(), nullptr);
  EXPECT_EQ(slider->thumb->gameObject().name(), "Thumb");
  slider->thumb->onPress = [&](bool down) { presses.push_back(down); };

  ASSERT_TRUE(ui_pointer::PressOn("Pedal", {0.5f, 0.5f}));
  app.RunFrames(1);
  EXPECT_NEAR(slider->value(), 0.5f, 0.01f);
  EXPECT_TRUE(slider->thumb->isDown());
  ASSERT_TRUE(ui_pointer::DragTo("Pedal", {0.5f, 0.0f}));
  app.RunFrames(1);
  EXPECT_FLOAT_EQ(slider->value(), 1) << "the top of the track is full";
  ExpectRect(slider->thumb->rect, {300, 200, 150, 100}, "a full slider's thumb sits at the top");
  // The finger may leave the slider while it holds it.
  ASSERT_TRUE(ui_pointer::DragTo("Pedal", {3.0f, 0.75f}));
  app.RunFrames(1);
  EXPECT_NEAR(slider->value(), 1 - (0.75f * 600 - 50) / 500, 0.01f);
  ui_pointer::Release();
  app.RunFrames(1);
  EXPECT_FALSE(slider->thumb->isDown());
  EXPECT_FALSE(slider->dragging());
  EXPECT_NEAR(slider->value(), 0.2f, 0.01f) << "letting go keeps the value";
  EXPECT_EQ(presses, (std::vector<bool>{true, false}));
}

TEST_F(Widgets, SlidersFollowOnlyFingersThatLandedOnThem) {
  UISlider* slider = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject& hud = *scene.CreateGameObject("Hud");
    slider = AddWidget<UISlider>(hud, "Pressure", {200, 400, 800, 80});
    AddWidget<UIPanel>(hud, "Elsewhere", {200, 600, 800, 80});
  });
  EXPECT_FALSE(slider->vertical());
  ASSERT_TRUE(ui_pointer::PressOn("Elsewhere", {0.9f, 0.5f}));
  app.RunFrames(1);
  ASSERT_TRUE(ui_pointer::DragTo("Pressure", {0.9f, 0.5f}));
  app.RunFrames(2);
  EXPECT_FLOAT_EQ(slider->value(), 0) << "a finger sliding onto it from outside";
  ui_pointer::Release();
  app.RunFrames(1);

  ASSERT_TRUE(ui_pointer::PressOn("Pressure", {1.0f, 0.5f}));
  app.RunFrames(1);
  EXPECT_FLOAT_EQ(slider->value(), 1) << "the right end of a horizontal slider is full";
  ASSERT_TRUE(ui_pointer::DragTo("Pressure", {0.5f, 0.5f}));
  app.RunFrames(1);
  EXPECT_NEAR(slider->value(), 0.5f, 0.01f);
  ui_pointer::Release();
  app.RunFrames(1);
  EXPECT_FALSE(ui_pointer::PressOn("Nothing", {0.5f, 0.5f})) << "no widget of that name";
}

TEST_F(Widgets, AButtonClicksOnlyWhenReleasedOverIt) {
  UIButton* button = nullptr;
  int clicks = 0;
  std::vector<bool> presses;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject& hud = *scene.CreateGameObject("Hud");
    button = AddWidget<UIButton>(hud, "Go", {800, 800, 300, 120});
    AddWidget<UIPanel>(hud, "Beside", {100, 100, 300, 120});
  });
  button->onClick = [&] { ++clicks; };
  button->onPress = [&](bool down) { presses.push_back(down); };
  ASSERT_TRUE(ui_pointer::PressOn("Go"));
  app.RunFrames(1);
  EXPECT_TRUE(button->isDown());
  ASSERT_TRUE(ui_pointer::DragTo("Beside", {0.5f, 0.5f}));
  app.RunFrames(1);
  ui_pointer::Release();
  app.RunFrames(1);
  EXPECT_EQ(clicks, 0) << "dragged off before letting go";
  EXPECT_EQ(presses, (std::vector<bool>{true, false}));

  ASSERT_TRUE(ui_pointer::PressOn("Go", {0.1f, 0.9f}));
  app.RunFrames(1);
  ui_pointer::Release();
  app.RunFrames(1);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(button->timesPressed, 1);
}

// Needle objects are turned about z by the readout code; the needle widget draws that turn
// clockwise from its dial's zero mark and allows a little below zero and past full scale.
TEST_F(Widgets, NeedlesTurnWithTheirObjectsLocalZRotation) {
  UINeedle* needle = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    needle = AddWidget<UINeedle>(*scene.CreateGameObject("Hud"), "RpmNeedle", {0, 0, 300, 300});
  });
  Screen::width = 1920;
  Screen::height = 1080;
  struct Case {
    float z;     // local z rotation, degrees
    float turn;  // clockwise on the screen from zero
  } cases[] = {{0, 0}, {-135, 135}, {-270, 270}, {-300, 300}, {20, -20}, {-90, 90}};
  for (const Case& c : cases) {
    needle->transform().SetLocalEulerAngles({0, 0, c.z});
    EXPECT_NEAR(needle->Turn(), c.turn, 0.01f) << "z " << c.z;
  }
  // Half way round a 270-degree dial that starts at -135 points straight up.
  needle->transform().SetLocalEulerAngles({0, 0, -135});
  const Vector2 tip = needle->TipOnScreen();
  EXPECT_NEAR(tip.x, 150, 0.01f);
  EXPECT_NEAR(tip.y, 150 - 300 * needle->length, 0.01f);
  needle->transform().SetLocalEulerAngles({0, 0, 0});
  const Vector2 zero = needle->TipOnScreen();
  EXPECT_LT(zero.x, 150) << "zero is down and to the left";
  EXPECT_GT(zero.y, 150);
}

}  // namespace
}  // namespace fp
