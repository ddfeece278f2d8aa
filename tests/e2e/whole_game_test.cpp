// The whole game as a new player plays it, through the garage's own buttons: buy the cheapest
// vehicle, buy an upgrade, pick County, pull (and pull off when one is called), go back to the
// garage and find the prize and the class points there, quit, start again on the same data
// folder and find everything as it was left.
#include "content/garage_scene.h"
#include "content/scenes.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/prefs.h"
#include "engine/ui/widgets.h"
#include "game/career/garage_controller.h"
#include "game/career/garage_menu_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/format.h"
#include "game/pull/controller.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace fp {
namespace {

constexpr float kFrame = 1.0f / 30;
constexpr int32_t kGardenPrice = 40000;       // $
constexpr int32_t kGardenFirstUpgrade = 111;  // $, 40000 x 1 / 360

// The player's hands: clicks on what is on screen, and a wait for what follows.
class Player {
 public:
  explicit Player(test::HeadlessApp& app) : app_(app) {}

  void Click(std::string_view name, int frames = 12) {
    ASSERT_NE(GameObject::Find(name), nullptr) << name << " is not on screen";
    Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.001, name));
    Frames(frames);
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) app_.RunFrame(kFrame);
  }
  bool Until(const std::function<bool()>& done, int max_frames) {
    for (int i = 0; i < max_frames && !done(); ++i) app_.RunFrame(kFrame);
    return done();
  }
  // The garage of the scene loaded now, or nullptr.
  static GarageMenuController* Menu() {
    GameObject* menu = GameObject::Find("GarageMenu");
    return menu ? menu->GetComponent<GarageMenuController>() : nullptr;
  }
  static GarageController* Garage() {
    GarageMenuController* m = Menu();
    return m ? m->gc.get() : nullptr;
  }

 private:
  test::HeadlessApp& app_;
};

// Presses PULL, shifts into first, and drives off with full throttle and the clutch raised.
InputScript DriveFromNow() {
  const double t = Time::unscaledTimeAsDouble;
  return InputScript()
      .Click(t + 0.2, "PullButton")
      .Press(t + 0.5, "ShiftUp", 0.1)
      .Axis(t + 1.0, "Throttle", 1)
      .Axis(t + 3.5, "Clutch", 1);
}

bool InScene(std::string_view name) {
  return SceneManager::GetActiveScene().name() == name;
}

TEST(WholeGame, NewPlayerBuysUpgradesPullsReturnsQuitsAndComesBack) {
  const auto data = test::MakeTempDir("whole_game");
  int32_t money_left = 0, points_left = 0;
  {
    RegisterContent();
    test::HeadlessApp app([](Scene&) {}, 20261223, data);
    SceneManager::LoadScene("Garage");
    Player player(app);
    player.Frames(4);
    GarageController* gc = Player::Garage();
    ASSERT_NE(gc, nullptr);
    ASSERT_EQ(gc->player_money, kStartingMoney) << "a new player";

    // The cheapest vehicle and its first engine upgrade.
    player.Click("PlayButton");
    player.Click("TractorsToggle");
    player.Click("GardenToggle");
    player.Click("VehicleButton_garden_blue");
    player.Click("BuyButton");
    ASSERT_TRUE(gc->VehicleOwned("garden_blue"));
    EXPECT_EQ(gc->player_money, kStartingMoney - kGardenPrice);
    player.Click("UpgradesButton");
    player.Click("engine_button_1");
    EXPECT_EQ(gc->GetVehicleStats("garden_blue")->engine_level_1, 1);
    const int32_t money_before_pull = kStartingMoney - kGardenPrice - kGardenFirstUpgrade;
    EXPECT_EQ(gc->player_money, money_before_pull);
    EXPECT_EQ(Prefs::GetInt("player_money"), money_before_pull) << "every purchase saves";
    player.Click("UpgradesDoneButton");

    // County, through the loading screen to the track.
    player.Click("GoPullingButton");
    player.Click("CountyButton", 1);
    GarageMenuController* menu = Player::Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->arena_loading_screen->activeSelf()) << "the loading screen covers the garage";
    ASSERT_TRUE(player.Until([] { return InScene("Track2"); }, 10));
    SceneController* sc = FindSceneController();
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->vehicle_to_pull, "garden_blue");
    EXPECT_EQ(sc->competition_class, "Garden");
    EXPECT_EQ(sc->competition_level, "County");
    EXPECT_EQ(sc->upgrade_count, 1);

    // The pull, and a pull-off whenever one is called.
    for (int round = 0; round < 4; ++round) {
      player.Frames(3);
      Controller* c = FindController();
      ASSERT_NE(c, nullptr);
      Input::SetScript(DriveFromNow());
      ASSERT_TRUE(player.Until([&] { return c->results_produced > 0; }, 30 * 90))
          << "round " << round << " ends with results";
      EXPECT_GT(c->pull_distance, 1) << "the tractor moved the sled";
      player.Frames(2);
      if (!sc->pulloff_round) break;
      player.Click("PulloffButton", 6);
    }
    ASSERT_FALSE(sc->pulloff_round);
    player.Click("GarageButton", 1);
    ASSERT_TRUE(player.Until([] { return InScene("Garage"); }, 10));
    player.Frames(15);

    // Back in the garage: the prize and the points are there, and so is the vehicle.
    gc = Player::Garage();
    menu = Player::Menu();
    ASSERT_NE(gc, nullptr);
    EXPECT_GT(gc->player_money, money_before_pull) << "the placing paid a prize";
    EXPECT_GT(gc->garden_points, 0) << "and class points";
    EXPECT_EQ(menu->money_label->text, FormatMoney(gc->player_money)) << "the player sees it";
    EXPECT_EQ(gc->chosen_vehicle, "garden_blue") << "the pulled vehicle is chosen again";
    ASSERT_TRUE(gc->vehicle_on_display);
    EXPECT_EQ(gc->vehicle_on_display->name(), "garden_blue");
    EXPECT_NE(GameObject::Find("GoPullingButton"), nullptr) << "straight to the selected vehicle";
    player.Click("GoPullingButton");
    EXPECT_EQ(menu->class_points->text, "Class Points \n" + std::to_string(gc->garden_points));
    money_left = gc->player_money;
    points_left = gc->garden_points;

    // Quit from the main menu.
    player.Click("LevelBackButton");
    player.Click("BackButton");
    player.Click("QuitButton", 1);
    EXPECT_TRUE(Application::quitRequested);
  }
  Application::quitRequested = false;
  Input::Reset();

  // A new run on the same data folder.
  {
    RegisterContent();
    test::HeadlessApp app([](Scene&) {}, 99, data);
    SceneManager::LoadScene("Garage");
    Player player(app);
    player.Frames(4);
    GarageController* gc = Player::Garage();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->player_money, money_left);
    EXPECT_EQ(gc->garden_points, points_left);
    EXPECT_TRUE(gc->VehicleOwned("garden_blue"));
    EXPECT_EQ(gc->GetVehicleStats("garden_blue")->engine_level_1, 1);
    EXPECT_EQ(Player::Menu()->money_label->text, FormatMoney(money_left));
    // The garage shows what the player owns.
    ASSERT_TRUE(gc->vehicle_on_display);
    EXPECT_EQ(gc->vehicle_on_display->name(), "garden_blue");
    player.Click("PlayButton");
    player.Click("TractorsToggle");
    player.Click("GardenToggle");
    EXPECT_EQ(GameObject::Find("garden_blue_purchase_label"), nullptr) << "owned: no marker";
    EXPECT_NE(GameObject::Find("garden_red_purchase_label"), nullptr);
  }
  Input::Reset();
  std::error_code ec;
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(data, ec);
}

}  // namespace
}  // namespace fp
