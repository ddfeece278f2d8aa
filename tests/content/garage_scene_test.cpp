// The garage scene built headless as the game builds it: the workshop, the display spot, the
// garage camera and music, the garage logic and menu with every field the menu reads set, and
// the screens reached by scripted clicks and keys as a player would reach them.
#include "content/garage_scene.h"

#include "content/browser_notice.h"
#include "content/garage_screens.h"
#include "content/scenes.h"
#include "content/showroom.h"
#include "content/vehicle_builder.h"
#include "content/vehicle_description.h"
#include "content/vehicle_model_kit.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/browser.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/ui/gui.h"
#include "engine/ui/widgets.h"
#include "game/career/garage_controller.h"
#include "game/career/garage_menu_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/controls.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fp {
namespace {

// Loads the garage into a headless app and plays it: Click and Key feed scripted input and run
// frames, and the tests then read labels, money, ownership and scene objects. Where a state would
// take long to reach by clicks, a test sets money, points or ownership directly. The screen size,
// input script, browser opener and clipboard writer are shared by the whole process, so whatever a
// test changes there has to be put back. Loading the scene again replaces the menu, after which
// gmc_ and gc_ must be looked up anew.
constexpr float kFrame = 1.0f / 30;

// The tests read null as "not on screen", so they depend on Find passing over hidden objects.
GameObject* Active(std::string_view name) {
  return GameObject::Find(name);
}

// Searches depth first and returns the first match, or null; the root's own name is not compared.
// Unlike a search of the whole scene, it cannot pick up a part of the same name from another
// model.
GameObject* FindBelow(GameObject& root, std::string_view name) {
  for (Transform* child : root.transform().children()) {
    if (child->gameObject().name() == name) return &child->gameObject();
    if (GameObject* found = FindBelow(child->gameObject(), name)) return found;
  }
  return nullptr;
}

class GarageScene : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterContent();
    // The app starts on an empty scene and the garage is then loaded by name, the same call that
    // brings a player back from a pull. The frames after it let the scene's objects start before
    // they are looked up.
    app_ = std::make_unique<test::HeadlessApp>([](Scene&) {}, 3);
    SceneManager::LoadScene("Garage");
    app_->RunFrames(4);
    gmc_ = FindMenu();
    // A fatal failure during set-up keeps the test body from running, so the tests can use gmc_
    // and gc_ without checking them again.
    ASSERT_NE(gmc_, nullptr);
    gc_ = gmc_->gc.get();
    ASSERT_NE(gc_, nullptr);
  }
  void TearDown() override {
    // Runs after a failed test too, so a leftover script or the wide phone's screen size does not
    // reach the next test.
    Input::Reset();
    app_.reset();
    Screen::width = 1280;
    Screen::height = 720;
  }

  // Looks the menu up by its object's name each time instead of keeping it, so it also serves
  // after the scene was loaded again. Null when there is no such object.
  static GarageMenuController* FindMenu() {
    GameObject* menu = GameObject::Find("GarageMenu");
    return menu ? menu->GetComponent<GarageMenuController>() : nullptr;
  }
  static GarageScreens* Screens() {
    GameObject* object = GameObject::Find("GarageScreens");
    return object ? object->GetComponent<GarageScreens>() : nullptr;
  }

  // One scripted click on a widget by its object's name, then time for tweens to finish.
  void Click(std::string_view name, int frames = 12) {
    // A failure here leaves Click, not the test that called it: the later steps still run and may
    // fail in its wake, so the first message is the one to read.
    ASSERT_NE(Active(name), nullptr) << name << " is not on screen";
    // Stamped 1 ms ahead of the clock, so the click falls due within the first frame run below.
    Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.001, name));
    // Twelve frames of 1/30 s are 0.4 s of game time. A slide that takes longer needs a larger
    // count from the caller.
    for (int i = 0; i < frames; ++i) app_->RunFrame(kFrame);
  }
  void Key(KeyCode key, int frames = 12) {
    // Press at 1 ms and release at 51 ms fall into different frames, which end at about 33 and 67
    // ms, so the key is down across a frame boundary.
    const double t = Time::unscaledTimeAsDouble + 0.001;
    Input::SetScript(InputScript().Key(t, key, true).Key(t + 0.05, key, false));
    for (int i = 0; i < frames; ++i) app_->RunFrame(kFrame);
  }
  // True when the label was drawn (or recorded, headless) in the last frame.
  static bool Seen(std::string_view text) { return GUI::LabelShown(text); }

  std::unique_ptr<test::HeadlessApp> app_;
  // Both point into the loaded scene and own nothing; they go stale when the scene is replaced or
  // the app is reset.
  GarageMenuController* gmc_ = nullptr;
  GarageController* gc_ = nullptr;
};

// Collects each field as a name and a flag and checks them together near the end, so one run lists
// all the unset fields by name instead of stopping at the first.
TEST_F(GarageScene, EveryFieldTheMenuReadsIsSet) {
  GarageMenuController& m = *gmc_;
  // A class's tab toggle, set and carrying the object name a return from a pull clicks.
  auto Tab = [&m](const char* class_name, const char* object) {
    // The lookup leaves the map as it is. The order of the conditions matters: first that the
    // class is present, then that its reference is set, and only then the object's name.
    const auto tab = m.class_toggles.find(class_name);
    return tab != m.class_toggles.end() && tab->second &&
           tab->second->gameObject().name() == object;
  };
  std::vector<std::pair<const char*, bool>> fields = {
      {"gc", bool(m.gc)},
      {"money_label", bool(m.money_label)},
      {"vehicle_name", bool(m.vehicle_name)},
      {"purchase_price", bool(m.purchase_price)},
      {"vehicle_unavailable_label", bool(m.vehicle_unavailable_label)},
      {"PurchasedContainer", bool(m.PurchasedContainer)},
      {"NotPurchasedContainer", bool(m.NotPurchasedContainer)},
      {"selected_vehicle_container", bool(m.selected_vehicle_container)},
      {"mmsa", bool(m.mmsa)},
      {"vsmha", bool(m.vsmha)},
      {"mmha", bool(m.mmha)},
      {"vsb", bool(m.vsb)},
      {"TrucksToggle", bool(m.TrucksToggle)},
      {"TractorsToggle", bool(m.TractorsToggle)},
      {"WorkStockToggle", Tab("Work Stock Truck", "WorkStockToggle")},
      {"SuperStockTruckToggle", Tab("Super Stock Truck", "SuperStockTruckToggle")},
      {"TWDToggle", Tab("TWD Truck", "TWDToggle")},
      {"SuperFWDToggle", Tab("Super Modified FWD Truck", "SuperFWDToggle")},
      {"SuperSemiToggle", Tab("Super Semi", "SuperSemiToggle")},
      {"SuperFarmToggle", Tab("Super Farm", "SuperFarmToggle")},
      {"ProStockToggle", Tab("Pro Stock", "ProStockToggle")},
      {"SuperStockToggle", Tab("Super Stock", "SuperStockToggle")},
      {"UnlimitedToggle", Tab("Unlimited Modified", "UnlimitedToggle")},
      {"MiniToggle", Tab("Mini Modified", "MiniToggle")},
      {"GardenToggle", Tab("Garden", "GardenToggle")},
      {"purchase_container_message", bool(m.purchase_container_message)},
      {"engine_rods_label", bool(m.engine_rods_label)},
      {"engine_cam_label", bool(m.engine_cam_label)},
      {"engine_heads_label", bool(m.engine_heads_label)},
      {"engine_compressor_label", bool(m.engine_compressor_label)},
      {"engine_gasturbine_label", bool(m.engine_gasturbine_label)},
      {"engine_powerturbine_label", bool(m.engine_powerturbine_label)},
      {"turbo_blades_label", bool(m.turbo_blades_label)},
      {"turbo_intercooler_label", bool(m.turbo_intercooler_label)},
      {"sc_manifold_label", bool(m.sc_manifold_label)},
      {"sc_compressor_label", bool(m.sc_compressor_label)},
      {"FISwitcher", bool(m.FISwitcher)},
      {"FILabel", bool(m.FILabel)},
      {"nozzles_label", bool(m.nozzles_label)},
      {"sparkplugs_label", bool(m.sparkplugs_label)},
      {"ignition_controller_label", bool(m.ignition_controller_label)},
      {"injectors_label", bool(m.injectors_label)},
      {"fass_label", bool(m.fass_label)},
      {"class_points", bool(m.class_points)},
      {"state_points", bool(m.state_points)},
      {"regional_points", bool(m.regional_points)},
      {"national_points", bool(m.national_points)},
      {"grand_national_points", bool(m.grand_national_points)},
      {"arena_loading_screen", bool(m.arena_loading_screen)},
      {"rank_players", bool(m.rank_players)},
      {"rank_value", bool(m.rank_value)},
      {"rank_pos", bool(m.rank_pos)},
      {"device_id_label", bool(m.device_id_label)},
      {"music_slider", bool(m.music_slider)},
      {"sound_slider", bool(m.sound_slider)},
      {"quality_low", bool(m.quality_low)},
      {"quality_medium", bool(m.quality_medium)},
      {"quality_high", bool(m.quality_high)},
      {"quit_button", bool(m.quit_button)},
      {"more_apple_button", bool(m.more_apple_button)},
      {"more_google_button", bool(m.more_google_button)},
      {"more_amazon_button", bool(m.more_amazon_button)},
      {"CloudBackupPanel", bool(m.CloudBackupPanel)},
      {"cloud_status_label", bool(m.cloud_status_label)},
      {"cloud_restore_button", bool(m.cloud_restore_button)},
      {"cloud_backup_button", bool(m.cloud_backup_button)},
      {"cloud_signinout_label", bool(m.cloud_signinout_label)},
      {"new_challenge_label", bool(m.new_challenge_label)},
  };
  using BlockRow = GarageMenuController::BlockRow;
  const std::pair<const char*, const BlockRow*> rows[] = {
      {"engine_blocks_1", &m.engine_blocks_1}, {"engine_blocks_2", &m.engine_blocks_2},
      {"engine_blocks_3", &m.engine_blocks_3}, {"fi_blocks_1", &m.fi_blocks_1},
      {"fi_blocks_2", &m.fi_blocks_2},         {"fi_blocks_3", &m.fi_blocks_3},
      {"fs_blocks_1", &m.fs_blocks_1},         {"fs_blocks_2", &m.fs_blocks_2},
      {"fs_blocks_3", &m.fs_blocks_3},         {"other_blocks_1", &m.other_blocks_1},
      {"other_blocks_2", &m.other_blocks_2},   {"other_blocks_3", &m.other_blocks_3},
  };
  // Each block is entered under its row's name, so a failure tells the row but not which block in
  // it is unset.
  for (const auto& [name, row] : rows)
    for (const auto& block : *row) fields.emplace_back(name, bool(block));
  const std::pair<const char*, const Ref<GameObject>*> buttons[] = {
      {"engine_button_1", &m.engine_button_1}, {"engine_button_2", &m.engine_button_2},
      {"engine_button_3", &m.engine_button_3}, {"fi_button_1", &m.fi_button_1},
      {"fi_button_2", &m.fi_button_2},         {"fi_button_3", &m.fi_button_3},
      {"fs_button_1", &m.fs_button_1},         {"fs_button_2", &m.fs_button_2},
      {"fs_button_3", &m.fs_button_3},         {"other_button_1", &m.other_button_1},
      {"other_button_2", &m.other_button_2},   {"other_button_3", &m.other_button_3},
  };
  for (const auto& [name, button] : buttons) fields.emplace_back(name, bool(*button));
  for (const auto& [name, set] : fields) EXPECT_TRUE(set) << "GarageMenuController::" << name;

  // One purchase marker per listed vehicle, each on its vehicle's button in the list.
  for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles) {
    // The marker's name is built from the id, as in garden_red_purchase_label, and other tests
    // find it by that name.
    const std::string marker = std::string(v.id) + "_purchase_label";
    // The map is keyed by the plain vehicle id, while the object it refers to carries the longer
    // marker name.
    const auto field = m.purchase_labels.find(v.id);
    ASSERT_NE(field, m.purchase_labels.end()) << marker;
    ASSERT_TRUE(field->second) << marker;
    EXPECT_EQ(field->second->name(), marker);
    GameObject* button = nullptr;
    // The garage opens on the main menu with the vehicle list hidden, so a search by name would
    // miss the buttons. Walking from the roots with `true` takes in inactive ones as well.
    for (GameObject* root : SceneManager::GetActiveScene().GetRootGameObjects())
      for (UIButton* b : root->GetComponentsInChildren<UIButton>(true))
        if (b->gameObject().name() == "VehicleButton_" + std::string(v.id))
          button = &b->gameObject();
    ASSERT_NE(button, nullptr) << v.id << " has no button";
    bool found = false;
    // Looks at direct children only: a marker nested deeper, or placed beside the button, does not
    // count.
    for (Transform* child : button->transform().children())
      found = found || child->gameObject().name() == marker;
    EXPECT_TRUE(found) << marker;
  }
  // Limited Modified has no tab; its vehicles are listed all the same.
  for (const char* tab : {"LimitedModifiedToggle", "LimitedToggle"})
    EXPECT_EQ(GameObject::Find(tab), nullptr) << tab;
}

TEST_F(GarageScene, GarageLogicCarriesTheSceneData) {
  // The references are checked in both directions, menu with garage here and garage with
  // SceneController below, because each side calls on the other.
  EXPECT_EQ(gc_->gmc.get(), gmc_);
  ASSERT_TRUE(gc_->sc) << "the garage made or found the SceneController";
  EXPECT_EQ(gc_->sc->gc.get(), gc_);
  EXPECT_NE(gc_->scene_controller, nullptr);
  EXPECT_EQ(gc_->starting_money, kStartingMoney);
  // A new player: the starting money, more than the price of the cheapest vehicles.
  EXPECT_EQ(gc_->player_money, kStartingMoney);
  // Strictly more, since money equal to the price does not buy a vehicle.
  EXPECT_GT(kStartingMoney, gc_->GetVehiclePrice("Garden"));
  EXPECT_GT(kStartingMoney, gc_->GetVehiclePrice("Work Stock Truck"));
  // The three flags are compared with one setting, so at most one of them can be true, and a store
  // of another name leaves all three false.
  const std::string store = Settings::Current().Text("store");
  EXPECT_EQ(gc_->is_google, store == "google");
  EXPECT_EQ(gc_->is_amazon, store == "amazon");
  EXPECT_EQ(gc_->is_apple, store == "apple");
  ASSERT_TRUE(gc_->garage_music);
  EXPECT_TRUE(gc_->garage_music->loop);
  EXPECT_TRUE(gc_->garage_music->isPlaying()) << "the garage's start-up plays its music";
}

TEST_F(GarageScene, TheGarageCameraShowsTheVehicleOnTheTurntable) {
  GameObject* camera = GameObject::FindWithTag(kGarageCameraTag);
  ASSERT_NE(camera, nullptr);
  // The garage camera goes by its own tag, so a search for "MainCamera" finds nothing while the
  // garage is up, as checked below.
  EXPECT_FALSE(camera->CompareTag("MainCamera"));
  EXPECT_EQ(Camera::Rendering(), camera->GetComponent<Camera>()) << "no vehicle camera draws";
  EXPECT_EQ(GameObject::FindWithTag("MainCamera"), nullptr);

  GameObject* table = GameObject::Find("Turntable");
  ASSERT_NE(table, nullptr);
  EXPECT_NEAR(glm::distance(table->transform().position(), kDisplaySpot), 0, 1e-4f);
  EXPECT_NEAR(table->transform().eulerAngles().y, kDisplayYaw, 1e-3f);

  // Something stands on the turntable from the first seconds on, still and kinematic.
  GameObject* shown = gc_->vehicle_on_display.get();
  ASSERT_NE(shown, nullptr);
  // The model may stand up to 0.05 off the spot, while the turntable itself is held to 0.0001.
  EXPECT_NEAR(glm::distance(shown->transform().position(), kDisplaySpot), 0, 0.05f);
  // Inactive children are included. A body that was not kinematic would be moved by the physics
  // and could fall or roll off the turntable.
  for (Rigidbody* body : shown->GetComponentsInChildren<Rigidbody>(true))
    EXPECT_TRUE(body->isKinematic());
  // In front of the camera and inside the picture.
  const Vector3 on_screen =
      camera->GetComponent<Camera>()->WorldToScreenPoint(kDisplaySpot + Vector3(0, 1, 0));
  // A positive depth puts the point in front of the camera; without this check a point behind it
  // could still project to an x within the range.
  EXPECT_GT(on_screen.z, 0);
  // The middle two fifths of the picture: on a 1280 wide screen, x from 384 to 896.
  EXPECT_GT(on_screen.x, 0.3f * static_cast<float>(Screen::width));
  EXPECT_LT(on_screen.x, 0.7f * static_cast<float>(Screen::width));
}

// One walk through the menus in a fixed order. Each click needs the screen that the click before
// it left up, so a step removed or moved breaks those after it.
TEST_F(GarageScene, ClicksReachEveryScreen) {
  GarageScreens* nav = Screens();
  ASSERT_NE(nav, nullptr);
  Click("PlayButton");
  EXPECT_TRUE(nav->InVehicleSelect());
  EXPECT_EQ(Active("PlayButton"), nullptr) << "the main menu has slid away";
  // The type toggle has to come before the class: the tractor tabs are not on screen while the
  // truck row shows.
  Click("TractorsToggle");
  Click("GardenToggle");
  EXPECT_EQ(gc_->chosen_class, "Garden");
  EXPECT_NE(Active("VehicleButton_garden_red"), nullptr);
  EXPECT_EQ(Active("VehicleButton_IH1066"), nullptr) << "only the chosen class is listed";
  Click("VehicleButton_garden_red");
  EXPECT_EQ(gmc_->vehicle_name->text, "Mini Harvester");
  EXPECT_EQ(gmc_->purchase_price->text, "$40,000");
  EXPECT_TRUE(Seen("Mini Harvester"));
  EXPECT_NE(Active("BuyButton"), nullptr);
  EXPECT_NE(Active("garden_red_purchase_label"), nullptr) << "not owned yet";

  Click("BuyButton");
  EXPECT_TRUE(gc_->VehicleOwned("garden_red"));
  // The sum taken must agree with the price shown above, which comes from a separate label.
  EXPECT_EQ(gc_->player_money, kStartingMoney - 40000);
  EXPECT_EQ(Active("garden_red_purchase_label"), nullptr) << "the marker goes once it is owned";
  EXPECT_NE(Active("GoPullingButton"), nullptr);

  Click("UpgradesButton");
  EXPECT_NE(Active("engine_button_1"), nullptr);
  EXPECT_EQ(Active("VehicleButton_garden_red"), nullptr) << "the upgrade panel covers the list";
  Click("engine_button_1");
  EXPECT_EQ(gc_->GetVehicleStats("garden_red")->engine_level_1, 1);
  // A row shows its level through the blocks' alpha, counted from index 0: at level 1 block 0 is
  // opaque and block 1 still clear.
  EXPECT_EQ(gmc_->engine_blocks_1[0]->alpha, 1) << "the first block fills";
  EXPECT_EQ(gmc_->engine_blocks_1[1]->alpha, 0);
  Click("UpgradesDoneButton");
  EXPECT_EQ(Active("engine_button_1"), nullptr);

  Click("GoPullingButton");
  EXPECT_NE(Active("CountyButton"), nullptr);
  EXPECT_TRUE(Seen("50 Points Required"));
  EXPECT_EQ(Active("BuyButton"), nullptr) << "the level screen lies over the rest";
  // A refused level must leave no sign of a departure, so both the scene's name and the loading
  // screen are checked after this click.
  Click("StateButton");
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Garage") << "State is locked at 0 points";
  EXPECT_FALSE(gmc_->arena_loading_screen->activeSelf());
  Click("LevelBackButton");
  EXPECT_EQ(Active("CountyButton"), nullptr);

  Click("BackButton");
  EXPECT_FALSE(nav->InVehicleSelect());
  Click("OptionsButton");
  EXPECT_NE(Active("MusicSlider"), nullptr);
  EXPECT_NE(Active("QualityHigh"), nullptr);
  Click("OptionsBackButton");
  Click("RanksButton");
  EXPECT_TRUE(Seen("Average Pull"));
  Click("RanksBackButton");
  Click("CloudButton");
  EXPECT_TRUE(gmc_->CloudBackupPanel->activeSelf());
  EXPECT_NE(Active("SignInOutButton"), nullptr);
  Click("CloudCloseButton");
  EXPECT_FALSE(gmc_->CloudBackupPanel->activeSelf());
  EXPECT_NE(Active("PlayButton"), nullptr);
}

// A vehicle or an upgrade the player cannot afford has a buy button that looks disabled and
// says how much is missing; the chosen vehicle's figures come from its description.
TEST_F(GarageScene, BuyButtonsTheMoneyCannotReachSayWhatIsMissing) {
  Click("PlayButton");
  Click("TractorsToggle");
  Click("SuperFarmToggle");
  Click("VehicleButton_IH1066");
  auto* buy = Active("BuyButton")->GetComponent<UIButton>();
  ASSERT_NE(buy, nullptr);
  // Copied while the button still reads BUY. The comparisons below need the colour of an
  // affordable purchase, so this cannot move past the first change of money.
  const Color enabled = buy->background;
  EXPECT_EQ(buy->label, "BUY") << "$55,000 buys a $50,000 tractor";
  const UILabel* facts = Screens()->vehicle_facts.get();
  ASSERT_NE(facts, nullptr);
  EXPECT_NE(facts->text.find(" hp  |  "), std::string::npos) << facts->text;
  EXPECT_NE(facts->text.find("Rear drive"), std::string::npos) << facts->text;

  struct Case {
    int32_t money;
    const char* label;
  };
  // A purchase needs more money than the price, so the exact price is still $1 short.
  for (const Case& k : {Case{50000, "NEED $1 MORE"}, Case{20000, "NEED $30,001 MORE"}}) {
    // The missing sum is the price plus one less the money: 50,001 - 20,000 = 30,001. Setting the
    // money alone does not change the label; the frames that follow do.
    gc_->player_money = k.money;
    app_->RunFrames(2);
    EXPECT_EQ(buy->label, k.label) << k.money;
    EXPECT_NE(buy->background.g, enabled.g) << "no longer the green of a purchase";
    // The script can still click a button that looks disabled, so the refusal has to come from the
    // purchase itself, seen in unchanged money and ownership.
    Click("BuyButton");
    EXPECT_EQ(gc_->player_money, k.money) << "nothing bought";
    EXPECT_FALSE(gc_->VehicleOwned("IH1066"));
  }
  // The smallest sum that buys the tractor. It leaves $1, on which the upgrade's figures below
  // rest.
  gc_->player_money = 50001;
  app_->RunFrames(2);
  EXPECT_EQ(buy->label, "BUY");
  EXPECT_EQ(buy->background.g, enabled.g);

  Click("BuyButton");
  ASSERT_TRUE(gc_->VehicleOwned("IH1066"));
  Click("UpgradesButton");
  // Upgrades count without the extra dollar: 138 - 1 = 137 missing, and with exactly 138 the
  // button offers the purchase.
  auto* upgrade = Active("engine_button_1")->GetComponent<UIButton>();
  ASSERT_NE(upgrade, nullptr);
  EXPECT_EQ(upgrade->label, "NEED $137 MORE") << "$1 left of $50,001; the level costs $138";
  gc_->player_money = 138;
  app_->RunFrames(2);
  EXPECT_EQ(upgrade->label, "BUY $138") << "an upgrade may take the last dollar";
}

// Where no browser opens, the link says so and shows its address.
TEST_F(GarageScene, ALinkThatCannotOpenSaysSoAndShowsTheAddress) {
  EXPECT_EQ(BrowserFailureText("https://a.example/x"),
            "Could not open a browser: https://a.example/x");
  Prefs::SetString("device_id", "test-device");
  // The result is dropped: the call clears failures left from before, which could otherwise be
  // taken for this link's.
  Browser::TakeFailures();
  // The standard command `false` does nothing but exit with a failure, so no browser starts and
  // the link fails in the same way on each run.
  Browser::SetOpener([](const std::string& url) { Browser::OpenWith("false", url); });
  // A single frame is enough to press the button; the waiting is done by the loop below.
  Click("ChallengesButton", 1);
  GameObject* notice = nullptr;
  // The failure comes from another process in real time, while headless frames can run far faster
  // than the clock. With 5 ms of sleep after each frame without a notice, 300 rounds wait for at
  // least 1.5 s before giving up.
  for (int i = 0; i < 300 && !notice; ++i) {
    app_->RunFrame(kFrame);
    notice = Active("BrowserNotice");
    if (!notice) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Put back before the assertion, which could leave the test with the failing opener still in
  // place.
  Browser::SetOpener(nullptr);
  ASSERT_NE(notice, nullptr) << "nothing said the page did not open";
  const UILabel* text = Active("BrowserNoticeText")->GetComponent<UILabel>();
  // A search backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the phrase.
  EXPECT_EQ(text->text.rfind("Could not open a browser: ", 0), 0u) << text->text;
  // Cuts at the first colon, the one after "browser"; the address's own colon comes later. The
  // notice breaks the address over lines, so newlines and spaces are then taken out to get it in
  // one piece.
  std::string address = text->text.substr(text->text.find(':') + 1);
  std::erase(address, '\n');
  std::erase(address, ' ');
  EXPECT_EQ(address.rfind("http", 0), 0u) << address;
  EXPECT_NE(address.find("action=ViewChallenges&device_id="), std::string::npos) << address;

  // COPY puts the whole address on the clipboard and says so; where there is no clipboard
  // (as headless) it says it could not, and the address stays on screen to be read off.
  ASSERT_NE(Active("BrowserNoticeCopyStatus"), nullptr) << "no COPY beside the address";
  const UILabel* status = Active("BrowserNoticeCopyStatus")->GetComponent<UILabel>();
  EXPECT_EQ(status->text, "") << "nothing said before COPY is pressed";
  // With no writer there is no clipboard to copy to, so the first press of COPY takes the failing
  // path.
  Clipboard::SetWriter(nullptr);
  Click("BrowserNoticeCopy", 2);
  EXPECT_EQ(status->text, kCopyFailedText);
  EXPECT_EQ(Clipboard::LastCopied(), "");
  std::string pasted;
  Clipboard::SetWriter([&pasted](const std::string& copied) {
    pasted = copied;
    return true;
  });
  Click("BrowserNoticeCopy", 2);
  // The writer holds a reference to the local `pasted`, so it has to go before the test ends; a
  // later copy would write to a string that no longer exists.
  Clipboard::SetWriter(nullptr);
  EXPECT_EQ(status->text, kCopiedText);
  EXPECT_EQ(pasted, address) << "the address in one piece, without the notice's line breaks";
  EXPECT_NE(Active("BrowserNotice"), nullptr) << "the notice stays up to be read";
}

TEST_F(GarageScene, RankingsSayWhenTheServerIsNotReachable) {
  Click("RanksButton");
  EXPECT_EQ(gmc_->rank_players->text, "Not ranked yet");
  SceneController* sc = gc_->sc.get();
  ASSERT_NE(sc, nullptr);
  // Set while the rankings are open: the label has to change within the next frames, without the
  // screen being opened again.
  sc->ranking_server_unreachable = true;  // as a request that got no answer leaves it
  app_->RunFrames(2);
  EXPECT_EQ(gmc_->rank_players->text, "Server not reachable");
}

TEST_F(GarageScene, PowerplantIsListedButCannotBeBought) {
  Click("PlayButton");
  Click("SuperSemiToggle");
  Click("VehicleButton_MackSemi");
  // Kept only to compare addresses. The next click may destroy this object, so nothing may be read
  // through the pointer afterwards.
  GameObject* before = gc_->vehicle_on_display.get();
  ASSERT_NE(before, nullptr);
  Click("VehicleButton_Peterbilt379");
  EXPECT_EQ(gmc_->vehicle_name->text, "Powerplant");
  EXPECT_EQ(gmc_->purchase_price->text, "$120,000");
  EXPECT_TRUE(Seen(kVehicleUnavailableText));
  EXPECT_EQ(Active("BuyButton"), nullptr) << "nothing to buy";
  ASSERT_NE(gc_->vehicle_on_display.get(), nullptr);
  EXPECT_NE(gc_->vehicle_on_display.get(), before) << "its own model, not the last one";
  EXPECT_EQ(gc_->vehicle_on_display->name(), "Peterbilt379");
  // A vehicle without a record gives null here, so code that takes any vehicle of the list has to
  // check before using the stats.
  EXPECT_EQ(gc_->GetVehicleStats("Peterbilt379"), nullptr) << "shown, still without a record";
  const int32_t money = gc_->player_money;
  // Called directly because no button leads to it now: the purchase must refuse by itself and not
  // rely on the hidden control.
  gmc_->PurchaseVehicle();
  EXPECT_EQ(gc_->player_money, money);
}

// Picked one after another, every vehicle of the catalogue stands on the turntable in a model
// built from its own description (its paint, its driver's seat), alone on the spot.
TEST_F(GarageScene, EveryVehicleOfTheCataloguePutsItsOwnModelOnTheTurntable) {
  // Named in the trace because a leftover model depends on which vehicle was shown before; empty
  // for the first one.
  std::string previous;
  for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles) {
    const std::string id(vehicle.id);
    SCOPED_TRACE(id + " after " + previous);
    // Goes straight to the menu's own selection, which spares opening each vehicle's tab and also
    // takes in classes that have none.
    gmc_->SelectVehicle(id);
    app_->RunFrames(1);
    GameObject* shown = gc_->vehicle_on_display.get();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name(), id);
    // The description comes from one of two places: the showroom for a vehicle with an empty
    // folder, the registered ones for the rest.
    const std::shared_ptr<const VehicleDescription> d =
        vehicle.folder.empty() ? ShowroomDescription(id) : RegisteredDescription(id);
    ASSERT_NE(d, nullptr) << "no description to build the model from";

    // Asking for the same paint again must give a material equal to the one on the model. One
    // matching renderer is enough, since wheels, glass and the like wear other materials.
    const MaterialRef paint = model_kit::Paint(d->model.paint);
    bool painted = false;
    for (const MeshRenderer* r : shown->GetComponentsInChildren<MeshRenderer>())
      painted = painted || r->material == paint;
    EXPECT_TRUE(painted) << "the model wears the description's paint";
    GameObject* driver = FindBelow(*shown, "Driver");
    ASSERT_NE(driver, nullptr);
    // The seat is given in the vehicle's own space, so the driver's world position is converted
    // back first; the turntable's place and yaw then drop out of the comparison.
    EXPECT_LT(
        glm::distance(shown->transform().InverseTransformPoint(driver->transform().position()),
                      d->effects.driver),
        1e-3f)
        << "the driver sits where the description seats him";

    int on_spot = 0;
    // Each comparison adds 0 or 1, so the sum counts the cars within 1 unit of the spot. Two means
    // the old model stayed, zero that the new one stands elsewhere.
    for (GameObject* car : GameObject::FindGameObjectsWithTag("Car"))
      on_spot += glm::distance(car->transform().position(), kDisplaySpot) < 1.0f;
    EXPECT_EQ(on_spot, 1) << "the previous model is gone";

    // The garage camera frames it whole, a semi as a garden tractor: every corner of its box
    // lies in the picture once the view has eased to it.
    app_->RunFrames(20);
    const Camera* camera = GameObject::FindWithTag(kGarageCameraTag)->GetComponent<Camera>();
    // Starts empty so that the first renderer sets the box; starting from a box at the origin
    // would stretch it to take in that point.
    Bounds box = Bounds::Empty();
    for (const MeshRenderer* r : shown->GetComponentsInChildren<MeshRenderer>())
      box.Encapsulate(r->worldBounds());
    for (int corner = 0; corner < 8; ++corner) {
      // The three bits of the number choose the sides: corner 5, binary 101, takes the largest x,
      // the smallest y and the largest z. The box encloses the meshes, so its corners inside the
      // picture mean the whole vehicle is inside.
      const Vector3 p(corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                      corner & 4 ? box.max.z : box.min.z);
      const Vector3 on_screen = camera->WorldToScreenPoint(p);
      EXPECT_GT(on_screen.x, 0) << "corner " << corner << " off the left edge";
      EXPECT_LT(on_screen.x, static_cast<float>(Screen::width)) << "corner " << corner;
      EXPECT_GT(on_screen.y, 0) << "corner " << corner << " below the picture";
      EXPECT_LT(on_screen.y, static_cast<float>(Screen::height)) << "corner " << corner;
    }
    previous = id;
  }
}

// The garage view widens with the vehicle: a farm tractor keeps the framed view, a semi gets a
// wider one in proportion to its length or height, and nothing widens it past the limit.
TEST(GarageCameraFramingView, WidensWithTheVehiclesSize) {
  struct Case {
    const char* what;
    Vector3 size;     // m
    // Both ends belong to the range; where they are equal, the view must have just that angle,
    // give or take 0.01.
    float low, high;  // degrees
  };
  constexpr float kBase = GarageCameraFraming::kBaseFieldOfView;
  // The tall semi is shorter than the farm tractor, 4.0 against 5.1 m, and yet gets 9 to 13
  // degrees more, so height alone must be able to widen the view. The last size is far beyond any
  // vehicle and has to stop at the limit.
  const Case cases[] = {
      {"garden tractor", {1.3f, 1.4f, 2.2f}, kBase, kBase},
      {"farm tractor", {3.4f, 3.0f, 5.1f}, kBase, kBase},
      {"semi, long", {4.6f, 3.3f, 7.9f}, kBase + 17, kBase + 21},
      {"semi, tall", {2.5f, 4.4f, 4.0f}, kBase + 9, kBase + 13},
      {"nothing of that size",
       {30, 12, 40},
       GarageCameraFraming::kMostFieldOfView,
       GarageCameraFraming::kMostFieldOfView},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const float fov = GarageCameraFraming::FieldOfViewFor(c.size);
    EXPECT_GE(fov, c.low - 0.01f);
    EXPECT_LE(fov, c.high + 0.01f);
  }
}

TEST_F(GarageScene, ALimitedModifiedPullComesBackToItsListWithoutATab) {
  SceneController* sc = FindSceneController();
  ASSERT_NE(sc, nullptr);
  // These two fields are what a pull leaves behind, and the garage loaded next takes its choice
  // from them. They work only because the SceneController's data outlives the change of scene.
  sc->vehicle_to_pull = "LM_v8";
  sc->competition_class = "Limited Modified";
  SceneManager::LoadScene("Garage");
  for (int i = 0; i < 15; ++i) app_->RunFrame(kFrame);
  // The load replaced the menu, so the pointers from the set-up are no longer good.
  gmc_ = FindMenu();
  ASSERT_NE(gmc_, nullptr);
  gc_ = gmc_->gc.get();
  EXPECT_EQ(gc_->chosen_class, "Limited Modified");
  EXPECT_EQ(gc_->chosen_vehicle, "LM_v8");
  EXPECT_TRUE(Screens()->InVehicleSelect()) << "straight back to the vehicle";
  // Another vehicle of the class is looked for, which proves that the list is up and not just the
  // chosen vehicle's own panel.
  EXPECT_NE(Active("VehicleButton_LM_turbine"), nullptr) << "the class's list is up";
  EXPECT_EQ(gmc_->vehicle_name->text, "Burning Flame");
  EXPECT_NE(Active("BuyButton"), nullptr) << "not owned: the buy control shows";
  ASSERT_TRUE(gc_->vehicle_on_display);
  EXPECT_EQ(gc_->vehicle_on_display->name(), "LM_v8");
}

TEST_F(GarageScene, KeysWorkTheMenus) {
  GarageScreens* nav = Screens();
  ASSERT_NE(nav, nullptr);
  Key(KeyCode::down_arrow);  // the focus comes up on the top-most button: PLAY
  Key(KeyCode::return_key);
  EXPECT_TRUE(nav->InVehicleSelect());
  Key(KeyCode::escape);
  EXPECT_FALSE(nav->InVehicleSelect());
  // Down to OPTIONS and in; Left and Right move a focused slider.
  for (int i = 0; i < 4; ++i) Key(KeyCode::down_arrow);
  // The first of the four presses brings the focus up on PLAY, as at the start, and the other
  // three move it down to the fourth button.
  Key(KeyCode::return_key);
  ASSERT_NE(Active("MusicSlider"), nullptr) << "OPTIONS is the fourth button";
  Key(KeyCode::escape);
  EXPECT_EQ(Active("MusicSlider"), nullptr);
  // Escape was pressed twice, each time on a screen with one to go back to, and neither press may
  // count as leaving the game.
  EXPECT_FALSE(Application::quitRequested);
}

// OPTIONS > CONTROLS: a click on an action's keys and the next key rebinds it and is kept in
// the store; a key another action has is refused with the clash shown; Escape goes back.
TEST_F(GarageScene, TheControlsScreenRebindsWithTheNextKeyAndShowsAClash) {
  Click("OptionsButton");
  Click("ControlsButton");
  ASSERT_TRUE(Screens()->controls->gameObject().activeSelf());
  Click("Control2Keys");  // RAISE CLUTCH
  // From here the screen waits for a key, and the next one goes to the binding instead of working
  // the menu.
  EXPECT_TRUE(Seen("PRESS A KEY"));
  Key(KeyCode::v);
  EXPECT_EQ(KeysOf("Clutch"), "V");
  // Each action is stored under its own name behind the prefix "controls_".
  EXPECT_TRUE(Prefs::HasKey("controls_Clutch")) << "kept with the preferences";
  EXPECT_TRUE(Screens()->controls->gameObject().activeSelf()) << "the key went to the binding";

  Click("Control1Keys");  // THROTTLE
  Key(KeyCode::e);
  // The refused key changes nothing: THROTTLE keeps both of its default keys.
  EXPECT_EQ(KeysOf("Throttle"), "Up Arrow or W");
  EXPECT_TRUE(Seen("E is already SHIFT UP: change that first."));

  // Takes back the V accepted above; the refused E left nothing to undo.
  Click("ControlsResetButton");
  EXPECT_EQ(KeysOf("Clutch"), "C");
  Key(KeyCode::escape);
  EXPECT_FALSE(Screens()->controls->gameObject().activeSelf());
  EXPECT_TRUE(Screens()->options->gameObject().activeSelf()) << "back to the options";
}

TEST_F(GarageScene, AScreenAtTheRightEdgeKeepsToItOnAWidePhone) {
  // 2340x1080: the reference frame is as tall as the screen and 420 pixels narrower.
  Screen::width = 2340;
  Screen::height = 1080;
  app_->RunFrames(2);
  Click("PlayButton");
  EXPECT_EQ(Active("SuperFarmToggle"), nullptr) << "the truck row is up, not the tractors'";
  Click("TractorsToggle");
  Click("SuperFarmToggle");
  Click("VehicleButton_JD3650");
  GameObject* buy = Active("BuyButton");
  ASSERT_NE(buy, nullptr);
  const Rect r = buy->GetComponent<UIButton>()->ScreenRect();
  // With the check after it, this puts the whole button in the 540 pixels between 1800 and the
  // right edge at 2340.
  EXPECT_GT(r.x, 1800) << "the selected-vehicle screen keeps to the right edge";
  EXPECT_LE(r.x + r.width, 2340);
}

// The tabs and type toggles may change after a vehicle was picked: whatever list shows, a
// purchase, a sale, an upgrade and a pull are of the vehicle on screen, at its own class's price.
struct ChoiceCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<const char*> owned;   // vehicles the player owns before the clicks
  std::vector<const char*> clicks;  // as a player clicks them, the last one acts
  // Negative for money spent, positive for a sale.
  int32_t money_change;             // $
  const char* vehicle;              // whose ownership the clicks decide
  bool owned_after;
};

// GarageScene already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class GarageChoice : public GarageScene, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(GarageChoice, ActsOnTheShownVehicleAtItsClassPrice) {
  const ChoiceCase& c = GetParam();
  // More than the dearest purchase in the table, $120,000, so no case fails for want of money.
  gc_->player_money = 300000;
  // Ownership is set without paying, so the change in money comes from the clicks alone. The ids
  // listed must have a record, as the result is used unchecked.
  for (const char* id : c.owned) gc_->GetVehicleStats(id)->is_owned = true;
  for (const char* name : c.clicks) Click(name);
  EXPECT_EQ(gc_->player_money, 300000 + c.money_change);
  EXPECT_EQ(gc_->VehicleOwned(c.vehicle), c.owned_after);
}

// Each case picks a vehicle, moves the tabs or type toggles away or back, then acts. The sum shows
// which class was used: buying MackSemi under the Garden tab costs 120,000, where the Garden price
// would take 40,000. A sale returns the full price. In UpgradeAfterTheTypeToggle the button is
// pressed twice, so the cost is that of level 0 plus that of level 1.
const ChoiceCase kChoiceCases[] = {
    {"BuyAfterAnotherTab",
     {},
     {"PlayButton", "SuperSemiToggle", "VehicleButton_MackSemi", "TractorsToggle", "GardenToggle",
      "BuyButton"},
     -120000,
     "MackSemi",
     true},
    {"BuyAfterTheTypeToggle",
     {},
     {"PlayButton", "TractorsToggle", "GardenToggle", "VehicleButton_garden_red", "TrucksToggle",
      "BuyButton"},
     -40000,
     "garden_red",
     true},
    {"SellAfterAnotherTab",
     {"garden_red"},
     {"PlayButton", "TractorsToggle", "GardenToggle", "VehicleButton_garden_red", "TrucksToggle",
      "SuperSemiToggle", "SellButton"},
     40000,
     "garden_red",
     false},
    {"SellASemiAfterTheGardenTab",
     {"MackSemi"},
     {"PlayButton", "SuperSemiToggle", "VehicleButton_MackSemi", "TractorsToggle", "GardenToggle",
      "SellButton"},
     120000,
     "MackSemi",
     false},
    {"UpgradeAfterTheTypeToggle",
     {"garden_blue"},
     {"PlayButton", "TractorsToggle", "GardenToggle", "VehicleButton_garden_blue", "TrucksToggle",
      "UpgradesButton", "engine_button_1", "engine_button_1"},
     -(UpgradePrice(40000, 0) + UpgradePrice(40000, 1)),
     "garden_blue",
     true},
    {"UpgradeASemiAfterTheGardenTab",
     {"MackSemi"},
     {"PlayButton", "SuperSemiToggle", "VehicleButton_MackSemi", "TractorsToggle", "GardenToggle",
      "UpgradesButton", "engine_button_1"},
     -UpgradePrice(120000, 0),
     "MackSemi",
     true},
    // The lit Garden tab, pressed again after the type toggles emptied the class, lists again.
    {"ATabPressedAgainAfterTheTypeToggle",
     {},
     {"PlayButton", "TractorsToggle", "GardenToggle", "TrucksToggle", "TractorsToggle",
      "GardenToggle", "VehicleButton_garden_blue", "BuyButton"},
     -40000,
     "garden_blue",
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, GarageChoice, ::testing::ValuesIn(kChoiceCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// The level gate and the pull take the shown vehicle's class, not the tab's.
TEST_F(GarageScene, APullIsInTheShownVehiclesClassWhateverTabShows) {
  gc_->GetVehicleStats("garden_red")->is_owned = true;
  // The two totals lie on either side of the 50 points a level asks for, so taking the wrong class
  // would show as open levels instead of locked ones.
  gc_->super_semi_points = 2000;
  gc_->garden_points = 0;
  for (const char* name : {"PlayButton", "TractorsToggle", "GardenToggle",
                           "VehicleButton_garden_red", "TrucksToggle", "SuperSemiToggle"})
    Click(name);
  // The state under test: the tab's class is now Super Semi while the garden tractor is still the
  // vehicle shown.
  EXPECT_EQ(gc_->chosen_class, "Super Semi");
  Click("GoPullingButton");
  EXPECT_EQ(gmc_->GetClassPoints(), 0) << "the Garden points decide the levels";
  EXPECT_TRUE(Seen("50 Points Required"));
  // County opens with 0 points, so this click starts the pull, and the choice is then read from
  // the SceneController that carries it to the track.
  Click("CountyButton");
  SceneController* sc = FindSceneController();
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->vehicle_to_pull, "garden_red");
  EXPECT_EQ(sc->competition_class, "Garden");
}

}  // namespace
}  // namespace fp
