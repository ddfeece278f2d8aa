// The pull screens as built for the track scene, headless: wired to the pull
// controller, laid out on the screen at every aspect a phone or tablet has,
// and worked by a finger.
#include "content/pull_screens.h"

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/input/input.h"
#include "engine/platform/paths.h"
#include "engine/ui/gui.h"
#include "engine/ui/screen_layout.h"
#include "engine/ui/widgets.h"
#include "game/pull/controller.h"
#include "game/pull/pull_operations.h"
#include "game/vehicle/pull_screen_controls.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace fp {
namespace {

// Builds the track scene's pull screens in a headless app and checks their wiring, layout and
// response to touch. SetUp creates a Controller, and BuildPullScreens fills in its references to
// screens, labels, sliders and buttons; the tests reach the interface mainly through those fields.
// A test switches on the objects it needs, then either measures widget rectangles directly or runs
// frames so that input and displayed text take effect. Screen size and input state are global and
// outlive a test, so TearDown puts them back.
class PullScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    // c_ has to be assigned before BuildPullScreens runs, because the builder takes the controller
    // by reference and wires its fields.
    app_ = std::make_unique<test::HeadlessApp>([this](Scene& scene) {
      GameObject* object = scene.CreateGameObject("Controller");
      c_ = object->AddComponent<Controller>();
      c_->SetEnabled(false);  // the pull itself is not run here
      BuildPullScreens(*object, *c_);
    });
  }
  void TearDown() override {
    app_.reset();
    // The aspect test leaves the global size at its last case, 2048x1536. Without this reset,
    // later tests would lay out at that size.
    Screen::width = 1280;
    Screen::height = 720;
    Input::Reset();
  }
  // Every widget shown now under `root`, with the name of its object.
  static std::vector<UIWidget*> Shown(GameObject& root) {
    return root.GetComponentsInChildren<UIWidget>();
  }

  std::unique_ptr<test::HeadlessApp> app_;
  // Borrowed pointer, set while the scene is built; the fixture never deletes it. Don't use it
  // once app_ has been reset.
  Controller* c_ = nullptr;
};

TEST_F(PullScreens, EveryControllerFieldIsWiredAndEachScreenStartsAsThePullExpects) {
  // Each field is paired with its name so that a failure says which one is unset. EXPECT in the
  // loop lets one run report all the missing fields.
  const std::vector<std::pair<const char*, bool>> objects = {
      {"pulling_interface", c_->pulling_interface != nullptr},
      {"track_conditions_menu", c_->track_conditions_menu != nullptr},
      {"pull_results_menu", c_->pull_results_menu != nullptr},
      {"feet_label", c_->feet_label != nullptr},
      {"message_label", c_->message_label != nullptr},
      {"boost_message1", c_->boost_message1 != nullptr},
      {"boost_message2", c_->boost_message2 != nullptr},
      {"throttle_slider", c_->throttle_slider != nullptr},
      {"clutch_slider", c_->clutch_slider != nullptr},
      {"psi", c_->psi != nullptr},
      {"weight", c_->weight != nullptr},
      {"track_condition", c_->track_condition != nullptr},
      {"pull_button", c_->pull_button != nullptr},
      {"setup_garage_button", c_->setup_garage_button != nullptr},
      {"pulloff_button", c_->pulloff_button != nullptr},
      {"pull_again_button", c_->pull_again_button != nullptr},
      {"garage_button", c_->garage_button != nullptr},
      {"challenge_button", c_->challenge_button != nullptr},
      {"BeatChallengeLabel", c_->BeatChallengeLabel != nullptr},
      {"payout", c_->payout != nullptr},
      {"points", c_->points != nullptr},
  };
  for (const auto& [name, set] : objects) EXPECT_TRUE(set) << name;
  // Messages count rows from 1, so a null results[0] is reported as "results1".
  for (size_t i = 0; i < c_->results.size(); ++i)
    EXPECT_NE(c_->results[i], nullptr) << "results" << i + 1;
  // The null check is an ASSERT because the lines after it dereference the needle.
  for (const Ref<GameObject>* needle : {&c_->rpm_needle, &c_->temp_needle, &c_->boost_needle}) {
    ASSERT_NE(*needle, nullptr);
    EXPECT_NE((*needle)->GetComponent<UINeedle>(), nullptr)
        << (*needle)->name() << " draws as a needle";
    // The dial must be on the needle's immediate parent; a dial further up the hierarchy fails
    // here.
    EXPECT_NE((*needle)->transform().parent()->gameObject().GetComponent<UIDial>(), nullptr)
        << (*needle)->name() << " sits on a dial";
  }
  EXPECT_TRUE(c_->track_conditions_menu->activeSelf());
  EXPECT_FALSE(c_->pulling_interface->activeSelf());
  EXPECT_FALSE(c_->pull_results_menu->activeSelf());
  // activeSelf reads the object's own flag, so these must be switched off themselves and not
  // merely sit under a hidden menu.
  for (const Ref<GameObject>* hidden :
       {&c_->setup_garage_button, &c_->pulloff_button, &c_->challenge_button,
        &c_->BeatChallengeLabel, &c_->boost_message1, &c_->boost_message2})
    EXPECT_FALSE((*hidden)->activeSelf()) << (*hidden)->name();
  EXPECT_FALSE(c_->message_label->gameObject().activeSelf());
  EXPECT_FALSE(c_->throttle_slider->gameObject().activeSelf()) << "only shown for touch controls";
}

// Each screen, with everything it can show at once, at a 16:9 laptop, a 19.5:9 phone and a
// 4:3 tablet: nothing leaves the screen, buttons are big enough for a thumb, no two buttons
// share a place, and text is large enough to read at arm's length.
TEST_F(PullScreens, EveryClickOfTheTrackLayoutIsAnOperationOfThePull) {
  const ScreenLayout layout = LoadScreenLayout(ContentDir() / "ui" / "track.toml");
  // Guards the next check: a layout with no clicks would leave it nothing to verify.
  EXPECT_FALSE(layout.Clicks().empty());
  EXPECT_NO_THROW(CheckOperations(layout, PullOperations(*c_, c_->gameObject())));
}

TEST_F(PullScreens, EveryScreenFitsReadablyAtEveryAspect) {
  // The conditions menu needs no call here because it starts active. The pull-off and set-up
  // garage buttons are left as they start, hidden.
  c_->pulling_interface->SetActive(true);
  c_->pull_results_menu->SetActive(true);
  c_->message_label->gameObject().SetActive(true);
  for (const Ref<GameObject>* o :
       {&c_->boost_message1, &c_->boost_message2, &c_->challenge_button, &c_->BeatChallengeLabel})
    (*o)->SetActive(true);
  c_->throttle_slider->gameObject().SetActive(true);
  c_->clutch_slider->gameObject().SetActive(true);
  const std::vector<std::pair<const char*, GameObject*>> screens = {
      {"driving", c_->pulling_interface.get()},
      {"conditions", c_->track_conditions_menu.get()},
      {"results", c_->pull_results_menu.get()},
  };
  for (const auto& [w, h] :
       std::vector<std::pair<int, int>>{{1280, 720}, {2340, 1080}, {2048, 1536}}) {
    Screen::width = w;
    Screen::height = h;
    // Read after the new size is set, since the scale is used to turn this screen's pixels back
    // into layout units.
    const float scale = UIWidget::Scale();
    for (const auto& [screen, root] : screens) {
      std::vector<std::pair<std::string, Rect>> buttons;
      for (UIWidget* widget : Shown(*root)) {
        const std::string& name = widget->gameObject().name();
        const Rect r = widget->ScreenRect();
        const std::string where =
            std::string(screen) + " " + name + " at " + std::to_string(w) + "x" + std::to_string(h);
        EXPECT_GE(r.x, 0) << where;
        EXPECT_GE(r.y, 0) << where;
        // Half a pixel of slack absorbs float rounding: at 1280 wide, a right edge at 1280.5
        // passes and one at 1281 fails.
        EXPECT_LE(r.x + r.width, static_cast<float>(w) + 0.5f) << where;
        EXPECT_LE(r.y + r.height, static_cast<float>(h) + 0.5f) << where;
        if (auto* label = dynamic_cast<UILabel*>(widget)) {
          EXPECT_GE(label->style.size, 28) << where << " is too small to read";
        }
        // A slider's thumb is exempt from the size rule and the overlap check.
        if (auto* button = dynamic_cast<UIButton*>(widget); button && name != "Thumb") {
          // The height is compared in layout units, not pixels: at a scale of 1.5, a button must
          // be at least 150 pixels high.
          EXPECT_GE(r.height / scale, 100) << where << " is smaller than a thumb";
          EXPECT_GE(button->style.size, 36) << where;
          buttons.emplace_back(name, r);
        }
      }
      // Starting j at i + 1 compares each pair once and never a button with itself. The list is
      // rebuilt for each screen, so buttons on different screens are not compared.
      for (size_t i = 0; i < buttons.size(); ++i)
        for (size_t j = i + 1; j < buttons.size(); ++j) {
          const Rect& a = buttons[i].second;
          const Rect& b = buttons[j].second;
          // Strict comparisons let buttons touch: one spanning x 0 to 100 and another starting at
          // 100 do not overlap, as 100 < 100 is false.
          const bool overlap = a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
                               b.y < a.y + a.height;
          // The pull-off button takes the middle alone; the others are never shown with it.
          const bool pulloff =
              buttons[i].first == "PulloffButton" || buttons[j].first == "PulloffButton";
          const bool setup = buttons[i].first == "PrePullGarageButton" ||
                             buttons[j].first == "PrePullGarageButton";
          if (!pulloff && !setup) {
            EXPECT_FALSE(overlap) << screen << ": " << buttons[i].first << " and "
                                  << buttons[j].first;
          }
        }
    }
  }
}

// The touch pedals: a finger on the throttle slider holds the pull's pedal spring through the
// slider's thumb; lifted, the pedal springs back to off.
TEST_F(PullScreens, AFingerOnThePedalHoldsItAndLiftingLetsItSpringBack) {
  c_->pulling_interface->SetActive(true);
  c_->throttle_slider->gameObject().SetActive(true);
  UISlider* throttle = c_->throttle_slider.get();
  // Two components are involved: the UISlider holds the displayed value, while the Slider on its
  // thumb tracks whether the pedal is pressed.
  auto* spring = throttle->thumb->GetComponent<Slider>();
  ASSERT_NE(spring, nullptr) << "the pedal spring sits on the thumb";
  // The press lands at the middle of the slider's top edge, which is why full throttle is expected
  // below.
  ASSERT_TRUE(ui_pointer::PressOn("ThrottleSlider", {0.5f, 0.0f}));
  app_->RunFrames(10);
  EXPECT_TRUE(spring->pressed);
  EXPECT_FLOAT_EQ(throttle->value(), 1) << "held at the top, full throttle";
  ui_pointer::Release();
  // One frame is enough for the release to register; the pedal's travel back to zero is checked
  // separately, after more frames.
  app_->RunFrames(1);
  EXPECT_FALSE(spring->pressed);
  app_->RunFrames(30);
  EXPECT_FLOAT_EQ(throttle->value(), 0) << "let go, the pedal is off within a second";
}

TEST_F(PullScreens, TheSetUpSlidersShowTheirSettingAndThePlayersRowStandsOut) {
  c_->psi->SetValue(0.25f);
  c_->weight->SetValue(1);
  c_->pull_results_menu->SetActive(true);
  c_->results[2]->style.color = {0, 0, 1, 1};  // how the results mark the player's row
  c_->results[2]->text = "210.4 FT";
  // The settings and row colour are changed first, then a frame runs so that the labels and strips
  // can pick them up.
  app_->RunFrames(1);
  EXPECT_TRUE(GUI::LabelShown("25%"));
  EXPECT_TRUE(GUI::LabelShown("100%"));
  // Strip names count from 1 while results counts from 0, so results[2] belongs to ResultsStrip3.
  auto strip = [](int row) {
    return GameObject::Find("ResultsStrip" + std::to_string(row))
        ->GetComponent<UIPanel>()
        ->background;
  };
  // Red tells light from dark here: a pale strip has a high red value, a dark one a low value. Row
  // 1 was not recoloured, so it serves as the comparison.
  EXPECT_GT(strip(3).r, 0.8f) << "a light strip under the player's blue row";
  EXPECT_LT(strip(1).r, 0.3f) << "the opponents' rows stay dark";
}

}  // namespace
}  // namespace fp
