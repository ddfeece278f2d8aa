/*
 * Drives the garage menu as a player would and checks what its widgets show and what reaches the
 * garage, the scene controller and the stored preferences. The fixture registers a scene builder
 * that creates the garage, the menu and their widgets, so each load of the scene gives a newly
 * wired set. Tests press buttons by operation name or method, run frames where the menu works over
 * time, and read the widgets back. Choices that outlive the scene are kept in the scene
 * controller, which the tests of the return from a pull fill before loading the garage again.
 */
#include "engine/audio/audio_device.h"
#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"
#include "engine/platform/browser.h"
#include "engine/platform/cloud_save.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "engine/render/quality.h"
#include "engine/ui/widgets.h"
#include "game/career/garage_controller.h"
#include "game/career/garage_menu_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

// Each price in the table equals class price * (level + 1) / 360 with the fraction dropped. For
// 50000 at level 0 that is 138.9, so 138; at level 4 it is 694.4, so 694. Rounding to the nearest
// number would already fail at the first entry.
TEST(UpgradePriceTest, SinglePrecisionStepsGiveTheGaragesPriceTable) {
  struct Row {
    int class_price;
    // The index is the level the part has now, so prices[0] is what the first step costs and
    // prices[4] the step to the full level 5.
    int prices[5];
  };
  const Row rows[] = {
      {50000, {138, 277, 416, 555, 694}}, {80000, {222, 444, 666, 888, 1111}},
      {70000, {194, 388, 583, 777, 972}}, {120000, {333, 666, 1000, 1333, 1666}},
      {65000, {180, 361, 541, 722, 902}}, {60000, {166, 333, 500, 666, 833}},
      {40000, {111, 222, 333, 444, 555}},
  };
  for (const Row& row : rows)
    for (int level = 0; level < 5; ++level)
      EXPECT_EQ(UpgradePrice(row.class_price, level), row.prices[level])
          << row.class_price << " at level " << level;
  // An unknown class is priced at nothing.
  EXPECT_EQ(UpgradePrice(0, 3), 0);
}

// The garage scene reduced to what the menu reads and writes: every widget field wired to an
// object of its own, a display model for a few vehicles, and no network.
class GarageMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fullpull-menu-XXXXXX").string();
    // The call writes the real directory name over the X characters in pattern, which is why the
    // path is taken from it only afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Cloud save, scenes and resources are static state that outlives a test, so all three are
    // cleared before the app starts.
    CloudSave::SetCurrent(nullptr);
    SceneManager::Reset();
    Resources::Reset();
    RegisterSceneControllerTemplate();
    for (const char* path : {"Trucks/work_stock_truck/DodgeRam", "Trucks/super_semi/MackSemi",
                             "Tractors/super_farm/JD3650", "Tractors/limited_modified/LM_v8"})
      Resources::Register(path, [](Scene& scene) { return scene.CreateGameObject("model"); });
    // The builder runs on every load of "Garage", not just the first, and each run sets gc_, m_
    // and the markers to new objects.
    SceneManager::Register("Garage", [this](Scene& scene) { BuildScene(scene); });
    SceneManager::Register("Track2", [](Scene&) {});
    AppOptions options;
    options.headless = true;
    options.seed = 1;
    options.data_dir = dir_;
    options.first_scene = "Garage";
    options.log_to_stderr = false;
    app_ = std::make_unique<App>(options);
    ASSERT_TRUE(app_->Init());
    // The garage has its scene controller only after a frame has run. Without this frame the check
    // below would find none.
    app_->RunFrames(1);
    ASSERT_NE(gc_->sc, nullptr);
    sc_ = gc_->sc.get();
  }
  // The app is destroyed while its directory still exists. The opener, the cloud service and the
  // quality level are static, so they are put back for the next test.
  void TearDown() override {
    app_.reset();
    Browser::SetOpener(nullptr);
    CloudSave::SetCurrent(nullptr);
    QualitySettings::Reset();
    std::filesystem::remove_all(dir_);
  }

  // Makes an object with a single widget on it. The active flag sets how the widget looks before
  // the menu has done anything, which matters for fields that are expected to be hidden at first.
  template <typename T>
  Ref<T> Widget(Scene& scene, const std::string& name, bool active = true) {
    GameObject* object = scene.CreateGameObject(name);
    T* widget = object->AddComponent<T>();
    object->SetActive(active);
    return widget;
  }
  Ref<GameObject> Object(Scene& scene, const std::string& name, bool active = true) {
    GameObject* object = scene.CreateGameObject(name);
    object->SetActive(active);
    return object;
  }

  // Wires the menu by hand. It runs while the scene loads, before the first frame, so flags that
  // the menu reads at start-up have to be set in here.
  void BuildScene(Scene& scene) {
    GameObject* logic = scene.CreateGameObject("Garage");
    gc_ = logic->AddComponent<GarageController>();
    gc_->cloud_save_enabled = false;
    // The flags come from the fixture because a test body runs after start-up, too late to
    // influence which store buttons are shown.
    gc_->is_google = store_google_;
    gc_->is_amazon = store_amazon_;
    gc_->is_apple = store_apple_;
    m_ = logic->AddComponent<GarageMenuController>();
    GarageMenuController& m = *m_;
    m.gc = gc_;
    // The garage and the menu refer to each other, and both links have to be set before the first
    // frame.
    gc_->gmc = m_;
    m.money_label = Widget<UILabel>(scene, "money_label");
    m.vehicle_name = Widget<UILabel>(scene, "vehicle_name");
    m.purchase_price = Widget<UILabel>(scene, "purchase_price");
    // Labels for messages and warnings start hidden, so one that is seen later was switched on by
    // the menu.
    m.vehicle_unavailable_label = Widget<UILabel>(scene, "vehicle_unavailable_label", false);
    m.PurchasedContainer = Object(scene, "PurchasedContainer");
    m.NotPurchasedContainer = Object(scene, "NotPurchasedContainer");
    m.purchase_container_message = Widget<UILabel>(scene, "purchase_container_message", false);
    m.new_challenge_label = Widget<UILabel>(scene, "new_challenge_label", false);
    m.TrucksToggle = Widget<UIToggle>(scene, "TrucksToggle");
    m.TractorsToggle = Widget<UIToggle>(scene, "TractorsToggle");
    // Group numbers keep the sets of toggles apart: 1 for the vehicle type, 2 for the classes and
    // 3 for the quality levels.
    m.TrucksToggle->group = m.TractorsToggle->group = 1;
    // The callback reads m_ when it runs, not when it is made, so it reaches the menu of the scene
    // that is loaded at that time.
    m.TrucksToggle->onValueChanged = [this](bool) { m_->ToggleVehicleType(); };
    m.TractorsToggle->onValueChanged = [this](bool) { m_->ToggleVehicleType(); };
    Ref<UIToggle> super_farm = Widget<UIToggle>(scene, "SuperFarmToggle");
    Ref<UIToggle> work_stock = Widget<UIToggle>(scene, "WorkStockToggle");
    m.class_toggles["Super Farm"] = super_farm;
    m.class_toggles["Work Stock Truck"] = work_stock;
    super_farm->group = work_stock->group = 2;
    // Selecting a class from the toggle's callback means that a toggle set by the menu itself also
    // changes the chosen class, just like a click.
    super_farm->onValueChanged = [this](bool) { m_->SelectClass("Super Farm"); };
    work_stock->onValueChanged = [this](bool) { m_->SelectClass("Work Stock Truck"); };
    m.mmsa = Widget<TweenPosition>(scene, "mmsa");
    m.selected_vehicle_container = Widget<TweenAlpha>(scene, "selected_vehicle_container");
    // Every vehicle in the catalogue gets a marker object, but only the six ids below are handed
    // to the menu. Changing another vehicle's marker therefore shows nothing about the menu.
    for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles)
      markers_[vehicle.id] = Object(scene, vehicle.id + "_purchase_label");
    for (const char* id :
         {"DodgeRam", "Duramax_Dually", "FordF350", "MackSemi", "Peterbilt379", "KenworthK100"})
      m.purchase_labels[id] = markers_[id];
    // Five blocks to a row, one for each level. Their alpha is the part the tests read, so a plain
    // panel is enough.
    for (auto* row : {&m.engine_blocks_1, &m.fi_blocks_2, &m.other_blocks_3})
      for (size_t i = 0; i < 5; ++i)
        (*row)[i] = Ref<UIWidget>(Widget<UIPanel>(scene, "block").get());
    m.engine_button_1 = Object(scene, "engine_button_1");
    m.fi_button_2 = Object(scene, "fi_button_2");
    m.other_button_3 = Object(scene, "other_button_3");
    // These rows are only shown or hidden, so bare objects stand in for all of them.
    for (auto* field :
         {&m.engine_rods_label, &m.engine_cam_label, &m.engine_heads_label,
          &m.engine_compressor_label, &m.engine_gasturbine_label, &m.engine_powerturbine_label,
          &m.turbo_blades_label, &m.turbo_intercooler_label, &m.sc_manifold_label,
          &m.sc_compressor_label, &m.FISwitcher, &m.FILabel, &m.nozzles_label, &m.sparkplugs_label,
          &m.ignition_controller_label, &m.injectors_label, &m.fass_label})
      *field = Object(scene, "row name");
    m.class_points = Widget<UILabel>(scene, "class_points");
    m.state_points = Widget<UILabel>(scene, "state_points");
    m.regional_points = Widget<UILabel>(scene, "regional_points");
    m.national_points = Widget<UILabel>(scene, "national_points");
    m.grand_national_points = Widget<UILabel>(scene, "grand_national_points");
    // Starts hidden, because tests take its appearance as the sign that a pull was started.
    m.arena_loading_screen = Object(scene, "arena_loading_screen", false);
    m.rank_players = Widget<UILabel>(scene, "rank_players");
    m.rank_value = Widget<UILabel>(scene, "rank_value");
    m.rank_pos = Widget<UILabel>(scene, "rank_pos");
    m.device_id_label = Widget<UILabel>(scene, "device_id_label");
    m.music_slider = Widget<UISlider>(scene, "music_slider");
    m.sound_slider = Widget<UISlider>(scene, "sound_slider");
    m.quality_low = Widget<UIToggle>(scene, "quality_low");
    m.quality_medium = Widget<UIToggle>(scene, "quality_medium");
    m.quality_high = Widget<UIToggle>(scene, "quality_high");
    m.quality_low->group = m.quality_medium->group = m.quality_high->group = 3;
    // The store buttons start visible, so start-up can only be seen hiding them. With no store
    // flag set, all of them stay.
    m.quit_button = Object(scene, "quit_button");
    m.more_apple_button = Object(scene, "more_apple_button");
    m.more_google_button = Object(scene, "more_google_button");
    m.more_amazon_button = Object(scene, "more_amazon_button");
    m.CloudBackupPanel = Object(scene, "CloudBackupPanel", false);
    m.cloud_status_label = Object(scene, "cloud_status_label");
    m.cloud_restore_button = Object(scene, "cloud_restore_button");
    m.cloud_backup_button = Object(scene, "cloud_backup_button");
    m.cloud_signinout_label = Widget<UILabel>(scene, "cloud_signinout_label");
  }

  // Runs the menu's operation of this name, as a button bound to it does.
  void Run(std::string_view name) {
    std::function<void()> operation = m_->Operation(name);
    // A fatal assertion leaves only this helper, not the test that called it. It still keeps an
    // unknown name from calling an empty function, which would throw.
    ASSERT_TRUE(operation) << name;
    operation();
  }

  // Looks at the object's own active flag and not at those of its parents. A missing object counts
  // as not shown, so a negative check also passes for a field that was never wired.
  static bool Shown(const Ref<GameObject>& object) { return object && object->activeSelf(); }
  static bool Shown(const Component* widget) { return widget && widget->gameObject().activeSelf(); }

  // The load happens at the end of the frame that asks for it; the next frame starts the scene.
  void Reload() {
    // Pointers to widgets, the menu or the garage taken before this call are stale afterwards.
    // gc_, m_ and markers_ are set again by the scene builder, while sc_ stays valid because the
    // scene controller survives the load.
    SceneManager::LoadScene("Garage");
    app_->RunFrames(2);
  }

  std::filesystem::path dir_;
  std::unique_ptr<App> app_;
  GarageController* gc_ = nullptr;
  GarageMenuController* m_ = nullptr;
  SceneController* sc_ = nullptr;
  std::map<std::string, Ref<GameObject>> markers_;
  // Read by the scene builder, so a derived fixture has to set them before it calls the base
  // SetUp.
  bool store_google_ = false, store_amazon_ = false, store_apple_ = false;
};

// Walks the whole catalogue, so a vehicle added there is covered without a change here. The fixed
// texts at the end do not depend on the catalogue or on FormatMoney, which the loop uses for its
// expected values.
TEST_F(GarageMenuTest, EveryVehicleSelectionShowsItsNameAndItsOwnClassPrice) {
  gc_->chosen_class = "Garden";  // the price must not come from here
  for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles) {
    SCOPED_TRACE(std::string(vehicle.id));
    std::function<void()> select = m_->Operation("SelectVehicle" + std::string(vehicle.id));
    ASSERT_TRUE(select);
    select();
    EXPECT_EQ(m_->vehicle_name->text, vehicle.display_name);
    EXPECT_EQ(m_->purchase_price->text, FormatMoney(gc_->GetVehiclePrice(vehicle.class_name)));
    EXPECT_EQ(gc_->chosen_vehicle, vehicle.id);
  }
  Run("SelectVehicletwd_tbucket");
  EXPECT_EQ(m_->vehicle_name->text, "Mr T Bucket");
  EXPECT_EQ(m_->purchase_price->text, "$70,000");
  Run("SelectVehiclegarden_blue");
  EXPECT_EQ(m_->purchase_price->text, "$40,000");
}

TEST_F(GarageMenuTest, EveryOperationNameBindsAndOthersDoNot) {
  const std::vector<std::string> names = GarageMenuController::OperationNames();
  // The total is 88, and an added or removed operation has to be counted here. The loops below
  // check that every listed name binds and that names are matched in full, including capitals:
  // "SelectVehicle" without an id gives nothing.
  EXPECT_EQ(names.size(), 49u + 39u);
  for (const std::string& name : names) EXPECT_TRUE(m_->Operation(name)) << name;
  for (std::string_view name :
       {"", "SelectVehicle", "SelectVehicledodgeram", "Start", "selectcounty"})
    EXPECT_FALSE(m_->Operation(name)) << name;
}

// The class text cannot be worked out from the operation name: "SelectClassTWD" sets "TWD Truck"
// and "SelectClassGardenTractor" sets "Garden". Prices and points are looked up by the exact text,
// so a small difference would make them 0.
TEST_F(GarageMenuTest, ClassSelectionsSetTheChosenClassAndTheVehicleTypeEmptiesIt) {
  struct Case {
    const char* operation;
    const char* class_name;
  };
  const Case cases[] = {
      {"SelectClassWorkStockTruck", "Work Stock Truck"},
      {"SelectClassSuperStockTruck", "Super Stock Truck"},
      {"SelectClassTWD", "TWD Truck"},
      {"SelectClassSuperModifiedFWDTruck", "Super Modified FWD Truck"},
      {"SelectClassSuperSemi", "Super Semi"},
      {"SelectClassSuperFarm", "Super Farm"},
      {"SelectClassProStock", "Pro Stock"},
      {"SelectClassSuperStock", "Super Stock"},
      {"SelectClassLimitedModified", "Limited Modified"},
      {"SelectClassUnlimitedModified", "Unlimited Modified"},
      {"SelectClassMiniModified", "Mini Modified"},
      {"SelectClassGardenTractor", "Garden"},
  };
  for (const Case& c : cases) {
    Run(c.operation);
    EXPECT_EQ(gc_->chosen_class, c.class_name) << c.operation;
  }
  // A class belongs to one vehicle type, so changing the type leaves no class chosen.
  m_->ToggleVehicleType();
  EXPECT_EQ(gc_->chosen_class, "");
}

TEST_F(GarageMenuTest, MarkersOfTheChosenClassShowWhatIsNotOwned) {
  gc_->GetVehicleStats("MackSemi")->is_owned = true;
  gc_->GetVehicleStats("DodgeRam")->is_owned = true;
  // All markers are hidden first, so any that shows afterwards was switched on by selecting the
  // class.
  for (const auto& [id, marker] : markers_) marker->SetActive(false);
  Run("SelectClassSuperSemi");
  EXPECT_TRUE(Shown(markers_["Peterbilt379"]));  // never owned
  EXPECT_TRUE(Shown(markers_["KenworthK100"]));
  EXPECT_FALSE(Shown(markers_["MackSemi"]));
  // This truck is not owned either. It stays hidden only because updating the markers is limited
  // to the chosen class.
  EXPECT_FALSE(Shown(markers_["FordF350"]));  // another class: left as it was
  EXPECT_FALSE(Shown(markers_["DodgeRam"]));

  for (const auto& [id, marker] : markers_) marker->SetActive(false);
  // Empties the chosen class. The update that follows must then leave the hidden markers alone,
  // although most of these vehicles are not owned.
  m_->ToggleVehicleType();
  m_->UpdatePurchaseLabels();  // no class: nothing changes
  for (const auto& [id, marker] : markers_) EXPECT_FALSE(Shown(marker)) << id;
}

TEST_F(GarageMenuTest, MoneyEqualToTheVehiclePriceIsNotEnough) {
  Run("SelectClassWorkStockTruck");
  Run("SelectVehicleDodgeRam");
  EXPECT_TRUE(Shown(m_->NotPurchasedContainer));
  EXPECT_FALSE(Shown(m_->PurchasedContainer));
  // Exactly the price. The purchase asks for more than that, so the balance stays and the label
  // gives the reason.
  gc_->player_money = 50000;
  m_->PurchaseVehicle();
  EXPECT_EQ(m_->purchase_container_message->text, "Not Enough Money");
  EXPECT_TRUE(Shown(m_->purchase_container_message.get()));
  EXPECT_EQ(gc_->player_money, 50000);
  EXPECT_FALSE(gc_->VehicleOwned("DodgeRam"));

  // One more than the price is accepted and leaves 1. The same call also has to swap the two
  // containers, hide the marker and save the ownership.
  gc_->player_money = 50001;
  m_->PurchaseVehicle();
  EXPECT_EQ(m_->purchase_container_message->text, "Vehicle Purchased");
  EXPECT_EQ(gc_->player_money, 1);
  EXPECT_TRUE(gc_->VehicleOwned("DodgeRam"));
  EXPECT_TRUE(Shown(m_->PurchasedContainer));
  EXPECT_FALSE(Shown(m_->NotPurchasedContainer));
  EXPECT_FALSE(Shown(markers_["DodgeRam"]));
  EXPECT_EQ(Prefs::GetInt("DodgeRam:is_owned"), 1);
}

TEST_F(GarageMenuTest, SellingTheChosenVehicleShowsItsMarkerAgain) {
  Run("SelectClassWorkStockTruck");
  // Ownership is set directly, so no money has been paid. The sale still refunds the full 50000,
  // which turns 10 into 50010.
  gc_->GetVehicleStats("DodgeRam")->is_owned = true;
  Run("SelectVehicleDodgeRam");
  // Ownership was changed behind the menu's back, so the marker has to be brought up to date
  // before the sale can be seen to show it again.
  m_->UpdatePurchaseLabels();
  ASSERT_FALSE(Shown(markers_["DodgeRam"]));
  gc_->player_money = 10;
  m_->SellVehicle();
  EXPECT_EQ(gc_->player_money, 50010);
  EXPECT_TRUE(Shown(markers_["DodgeRam"]));
  EXPECT_TRUE(Shown(m_->NotPurchasedContainer));
  EXPECT_FALSE(Shown(m_->PurchasedContainer));
  EXPECT_EQ(m_->purchase_container_message->text, "Vehicle Sold");

  // A second press sells nothing and says nothing has been sold.
  m_->purchase_container_message->text.clear();
  m_->SellVehicle();
  EXPECT_EQ(gc_->player_money, 50010);
  EXPECT_NE(m_->purchase_container_message->text, "Vehicle Sold");
}

TEST_F(GarageMenuTest, MoneyEqualToTheUpgradePriceIsEnoughAndSixtyLevelsCost24960) {
  Run("SelectClassWorkStockTruck");
  Run("SelectVehicleDodgeRam");
  gc_->GetVehicleStats("DodgeRam")->is_owned = true;
  // The first step costs 138 in this class: 137 buys nothing, and 138 buys the level and leaves 0.
  // A vehicle, in contrast, needs more money than its price.
  gc_->player_money = 137;
  m_->engine_level_1_button();
  EXPECT_EQ(gc_->GetVehicleStats("DodgeRam")->engine_level_1, 0);
  EXPECT_EQ(gc_->player_money, 137);
  gc_->player_money = 138;
  m_->engine_level_1_button();
  EXPECT_EQ(gc_->GetVehicleStats("DodgeRam")->engine_level_1, 1);
  EXPECT_EQ(gc_->player_money, 0);
  EXPECT_EQ(Prefs::GetInt("DodgeRam:engine_level_1"), 1);

  // Takes back the level bought above, so that all twelve parts start at 0 and the total covers
  // sixty paid steps.
  gc_->GetVehicleStats("DodgeRam")->engine_level_1 = 0;
  const int32_t start = 1000000;
  gc_->player_money = start;
  const std::vector<void (GarageMenuController::*)()> buttons = {
      &GarageMenuController::engine_level_1_button,
      &GarageMenuController::engine_level_2_button,
      &GarageMenuController::engine_level_3_button,
      &GarageMenuController::fi_level_1_button,
      &GarageMenuController::fi_level_2_button,
      &GarageMenuController::fi_level_3_button,
      &GarageMenuController::fuel_system_level_1_button,
      &GarageMenuController::fuel_system_level_2_button,
      &GarageMenuController::fuel_system_level_3_button,
      &GarageMenuController::other_level_1_button,
      &GarageMenuController::other_level_2_button,
      &GarageMenuController::other_level_3_button,
  };
  // Five presses take one part from 0 to 5 and cost 138 + 277 + 416 + 555 + 694 = 2080. Twelve
  // parts make 24960.
  for (auto button : buttons)
    for (int i = 0; i < 5; ++i) (m_->*button)();
  EXPECT_EQ(start - gc_->player_money, 24960);
  EXPECT_EQ(gc_->GetVehicleStats("DodgeRam")->LevelSum(), 60);
}

// Covers an empty, a partly filled and a full row. Blocks with an index below the level have alpha
// 1 and the others 0, so level 3 lights blocks 0 to 2. A row at level 5 has nothing left to buy
// and loses its button.
TEST_F(GarageMenuTest, BlockRowsAndBuyButtonsFollowTheLevels) {
  gc_->chosen_vehicle = "DodgeRam";
  VehicleStats* vs = gc_->GetVehicleStats("DodgeRam");
  vs->engine_level_1 = 0;
  vs->fi_level_2 = 3;
  vs->other_level_3 = 5;
  m_->SetGarageUpgradeLevels();
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(m_->engine_blocks_1[i]->alpha, 0.0f) << i;
    EXPECT_EQ(m_->fi_blocks_2[i]->alpha, i < 3 ? 1.0f : 0.0f) << i;
    EXPECT_EQ(m_->other_blocks_3[i]->alpha, 1.0f) << i;
  }
  EXPECT_TRUE(Shown(m_->engine_button_1));
  EXPECT_TRUE(Shown(m_->fi_button_2));
  EXPECT_FALSE(Shown(m_->other_button_3));
}

// Each vehicle is checked for three independent choices: the engine rows, the induction rows and
// the fuel rows. The id alone does not decide: "MM_turbine" shows rods, cam and heads and the
// spark plug row, unlike "LM_turbine" and "UM_turbine".
TEST_F(GarageMenuTest, RowNamesFollowEngineInductionAndFuel) {
  struct Case {
    const char* vehicle;
    bool turbine_engine;
    int induction;  // 0 none, 1 turbo, 2 supercharger
    int fuel;       // 0 turbine, 1 alcohol, 2 diesel
  };
  const Case cases[] = {
      {"LM_turbine", true, 0, 0},    {"UM_turbine", true, 0, 0},    {"MM_turbine", false, 0, 1},
      {"DodgeRam", false, 1, 2},     {"Case275", false, 1, 1},      {"HogWild", false, 2, 1},
      {"Chevy1979FWD", false, 0, 1}, {"Peterbilt379", false, 1, 2},
  };
  GarageMenuController& m = *m_;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vehicle);
    // Start from the opposite of what a turbo vehicle shows, to see what is left alone.
    for (auto* label : {&m.turbo_blades_label, &m.turbo_intercooler_label})
      (*label)->SetActive(false);
    for (auto* label : {&m.sc_manifold_label, &m.sc_compressor_label}) (*label)->SetActive(true);
    // Set directly instead of through a selection, so that only the call below can change the
    // rows.
    gc_->chosen_vehicle = c.vehicle;
    m.CalculateGarageLabels();
    EXPECT_EQ(Shown(m.engine_rods_label), !c.turbine_engine);
    EXPECT_EQ(Shown(m.engine_cam_label), !c.turbine_engine);
    EXPECT_EQ(Shown(m.engine_heads_label), !c.turbine_engine);
    EXPECT_EQ(Shown(m.engine_compressor_label), c.turbine_engine);
    EXPECT_EQ(Shown(m.engine_gasturbine_label), c.turbine_engine);
    EXPECT_EQ(Shown(m.engine_powerturbine_label), c.turbine_engine);
    // Exactly one of these two shows: the switcher when there is a turbo or supercharger to name,
    // the plain label when there is none.
    EXPECT_EQ(Shown(m.FISwitcher), c.induction != 0);
    EXPECT_EQ(Shown(m.FILabel), c.induction == 0);
    const bool turbo_labels = c.induction == 1;  // none: left as they were (off)
    const bool sc_labels = c.induction != 1;     // none: left as they were (on)
    EXPECT_EQ(Shown(m.turbo_blades_label), turbo_labels);
    EXPECT_EQ(Shown(m.turbo_intercooler_label), turbo_labels);
    EXPECT_EQ(Shown(m.sc_manifold_label), sc_labels);
    EXPECT_EQ(Shown(m.sc_compressor_label), sc_labels);
    EXPECT_EQ(Shown(m.nozzles_label), c.fuel == 0);
    EXPECT_EQ(Shown(m.sparkplugs_label), c.fuel == 1);
    // The ignition controller row goes with both turbine and alcohol fuel, while the spark plug
    // row goes with alcohol only.
    EXPECT_EQ(Shown(m.ignition_controller_label), c.fuel != 2);
    EXPECT_EQ(Shown(m.injectors_label), c.fuel == 2);
    EXPECT_EQ(Shown(m.fass_label), c.fuel == 2);
  }
}

// Uses a vehicle that can be selected but has no record. Every button a player could press on it
// has to leave the money alone and keep the garage usable.
TEST_F(GarageMenuTest, ThePowerplantIsListedButSaysItCannotBeBoughtAndNeverCrashes) {
  Run("SelectClassSuperSemi");
  Run("SelectVehicleMackSemi");
  ASSERT_NE(gc_->vehicle_on_display, nullptr);
  EXPECT_FALSE(Shown(m_->vehicle_unavailable_label.get()));
  Run("SelectVehiclePeterbilt379");
  // There is no model for this vehicle, so the truck chosen before stays on display while the name
  // and the price already belong to the new choice.
  EXPECT_EQ(gc_->vehicle_on_display->name(), "MackSemi");
  EXPECT_EQ(m_->vehicle_name->text, "Powerplant");
  EXPECT_EQ(m_->purchase_price->text, "$120,000");
  EXPECT_TRUE(Shown(m_->NotPurchasedContainer));
  EXPECT_FALSE(Shown(m_->PurchasedContainer));
  EXPECT_TRUE(Shown(m_->vehicle_unavailable_label.get()));
  EXPECT_EQ(m_->vehicle_unavailable_label->text, kVehicleUnavailableText);

  gc_->player_money = 1000000;
  m_->PurchaseVehicle();
  EXPECT_EQ(m_->purchase_container_message->text, kVehicleNotAvailableMessage);
  // Selling, upgrading and refreshing the rows each need the record that is absent here. The check
  // of the balance further down covers all of them.
  m_->SellVehicle();
  m_->engine_level_1_button();
  m_->SetGarageUpgradeLevels();
  // Without a record there is no level to raise, so the buy button is hidden, just as it is for a
  // full row.
  EXPECT_FALSE(Shown(m_->engine_button_1));
  EXPECT_EQ(gc_->player_money, 1000000);
  m_->SelectCounty();
  EXPECT_FALSE(Shown(m_->arena_loading_screen));  // no pull, so the garage stays usable
  EXPECT_EQ(sc_->vehicle_to_pull, "");

  // Choosing a vehicle that can be bought takes the warning away again; it must not stick to the
  // menu.
  Run("SelectVehicleKenworthK100");
  EXPECT_FALSE(Shown(m_->vehicle_unavailable_label.get()));
}

TEST_F(GarageMenuTest, AMessageLastsItsTimeAndANewOneRestartsIt) {
  m_->ShowMessage(m_->purchase_container_message.get(), "Vehicle Sold", 3);
  EXPECT_TRUE(Shown(m_->purchase_container_message.get()));
  // 0.25 has an exact binary form, so twelve frames add up to 3 without a rounding error. The
  // label is still up at exactly 3 seconds and goes in the frame that passes them.
  for (int i = 0; i < 12; ++i) app_->RunFrame(0.25f);  // exactly 3 s
  EXPECT_TRUE(Shown(m_->purchase_container_message.get()));
  app_->RunFrame(0.25f);
  EXPECT_FALSE(Shown(m_->purchase_container_message.get()));
  EXPECT_EQ(m_->active_message, nullptr);

  m_->ShowMessage(m_->purchase_container_message.get(), "Vehicle Purchased", 3);
  // Eight frames are 2 seconds, so the first message has 1 second left when the second one
  // replaces it.
  for (int i = 0; i < 8; ++i) app_->RunFrame(0.25f);
  m_->ShowMessage(m_->new_challenge_label.get(), "New Challenge Received!", 3);
  // The earlier label goes with the slot it had, instead of staying up for good.
  EXPECT_FALSE(Shown(m_->purchase_container_message.get()));
  // If the new message had taken over the remaining second, it would be gone long before these 3
  // seconds are over.
  for (int i = 0; i < 12; ++i) app_->RunFrame(0.25f);
  EXPECT_TRUE(Shown(m_->new_challenge_label.get()));
  app_->RunFrame(0.25f);
  EXPECT_FALSE(Shown(m_->new_challenge_label.get()));
}

// The fixture connects no message callback itself, so this also shows that the menu is reached
// from the garage once the scene has started. The text appears in the challenge label and not in
// the one used for purchases.
TEST_F(GarageMenuTest, TheGaragesMessagesUseTheChallengeLabel) {
  gc_->ShowMessage("New Challenge Received!", 3);
  EXPECT_TRUE(Shown(m_->new_challenge_label.get()));
  EXPECT_EQ(m_->new_challenge_label->text, "New Challenge Received!");
}

// Changing the balance does not touch the label. It is brought up to date while a frame runs, so
// code that changes the money need not tell the menu.
TEST_F(GarageMenuTest, TheMoneyLabelFollowsTheMoneyOnTheNextFrame) {
  gc_->player_money = 1234567;
  app_->RunFrames(1);
  EXPECT_EQ(m_->money_label->text, "$1,234,567");
}

TEST_F(GarageMenuTest, ReturnAfterAPullRestoresTheChoiceAndClicksTheTabsOnce) {
  // The scene controller survives the load, so what is set here is what the new menu finds, as
  // after a real pull.
  sc_->vehicle_to_pull = "JD3650";
  sc_->competition_class = "Super Farm";
  Reload();
  // The flag is true while the return step is still to be done and false once it has run.
  EXPECT_FALSE(m_->try_setup);
  EXPECT_EQ(gc_->chosen_class, "Super Farm");  // the type toggle emptied it; restored after
  EXPECT_EQ(gc_->chosen_vehicle, "JD3650");
  // The toggles really are switched, so their callbacks run too: the one for the type empties the
  // class and the one for the class sets it. The order of these steps decides which class is left
  // at the end.
  EXPECT_TRUE(m_->class_toggles["Super Farm"]->value);
  EXPECT_TRUE(m_->TractorsToggle->value);
  EXPECT_FALSE(m_->TrucksToggle->value);
  EXPECT_EQ(m_->purchase_price->text, "$50,000");
  ASSERT_NE(gc_->vehicle_on_display, nullptr);
  EXPECT_EQ(gc_->vehicle_on_display->name(), "JD3650");
  EXPECT_TRUE(m_->mmsa->isPlaying());

  // Never again while the scene lives.
  sc_->competition_class = "Work Stock Truck";
  sc_->vehicle_to_pull = "DodgeRam";
  app_->RunFrames(2);
  EXPECT_EQ(gc_->chosen_vehicle, "JD3650");
  EXPECT_FALSE(m_->class_toggles["Work Stock Truck"]->value);
}

// For this class the choice and the model come back although neither type toggle is switched on,
// so the restored class cannot have come from a toggle's callback.
TEST_F(GarageMenuTest, ALimitedModifiedPullIsRestoredWithoutClicks) {
  sc_->vehicle_to_pull = "LM_v8";
  sc_->competition_class = "Limited Modified";
  Reload();
  EXPECT_EQ(gc_->chosen_class, "Limited Modified");
  EXPECT_EQ(gc_->chosen_vehicle, "LM_v8");
  EXPECT_EQ(gc_->vehicle_on_display->name(), "LM_v8");
  EXPECT_FALSE(m_->TractorsToggle->value);
  EXPECT_FALSE(m_->TrucksToggle->value);
}

TEST_F(GarageMenuTest, AFreshGameNeverRunsTheReturnStep) {
  // Both values stand for no pull. The class is filled in all the same, which shows that the
  // vehicle id decides whether the return step runs.
  for (const char* pulled : {"", "X"}) {
    sc_->vehicle_to_pull = pulled;
    sc_->competition_class = "Super Farm";
    Reload();
    EXPECT_TRUE(m_->try_setup) << pulled;
    EXPECT_EQ(gc_->chosen_class, "") << pulled;
  }
}

// A label shows its limit minus the points, with limits of 50, 200, 500 and 1000. With 49 points
// the first asks for 1 and the second for 151. Reaching a limit exactly is enough, so at 50 the
// first label is hidden, and beyond 1000 no negative number appears.
TEST_F(GarageMenuTest, RequirementLabelsShowWhatIsMissing) {
  struct Case {
    int points;
    const char* shown[4];  // nullptr: hidden
  };
  const Case cases[] = {
      {0,
       {"50 Points Required", "200 Points Required", "500 Points Required",
        "1000 Points Required"}},
      {49,
       {"1 Points Required", "151 Points Required", "451 Points Required", "951 Points Required"}},
      {50, {nullptr, "150 Points Required", "450 Points Required", "950 Points Required"}},
      {999, {nullptr, nullptr, nullptr, "1 Points Required"}},
      {1000, {nullptr, nullptr, nullptr, nullptr}},
      {5000, {nullptr, nullptr, nullptr, nullptr}},
  };
  // The class decides which points count, so the loop below changes the points of this class and
  // no other.
  gc_->chosen_class = "Pro Stock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    gc_->pro_stock_points = c.points;
    m_->CompetitionLevelCompute();
    EXPECT_EQ(m_->class_points->text, "Class Points \n" + std::to_string(c.points));
    const UILabel* labels[] = {m_->state_points.get(), m_->regional_points.get(),
                               m_->national_points.get(), m_->grand_national_points.get()};
    // The text is compared only for labels that are shown; a hidden one may still hold an old
    // number.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Shown(labels[i]), c.shown[i] != nullptr) << i;
      if (c.shown[i]) {
        EXPECT_EQ(labels[i]->text, c.shown[i]) << i;
      }
    }
  }
}

// The points are not 0, so a result of 0 means that the name was not found. Capitals and a
// trailing space both matter.
TEST_F(GarageMenuTest, ClassPointsNeedTheExactClassName) {
  gc_->garden_points = 300;
  for (const char* name : {"", "garden", "Garden ", "GARDEN"}) {
    gc_->chosen_class = name;
    EXPECT_EQ(m_->GetClassPoints(), 0) << name;
  }
  gc_->chosen_class = "Garden";
  EXPECT_EQ(m_->GetClassPoints(), 300);
}

TEST_F(GarageMenuTest, ChoosingALevelShowsTheLoadingScreenAndStartsThePull) {
  gc_->GetVehicleStats("JD3650")->is_owned = true;
  // With no class chosen, the start takes it from the vehicle, which is why "Super Farm" arrives
  // at the scene controller below.
  gc_->chosen_class = "";
  gc_->chosen_vehicle = "JD3650";
  m_->SelectCounty();
  EXPECT_EQ(gc_->chosen_competition_level, "County");
  EXPECT_TRUE(Shown(m_->arena_loading_screen));
  EXPECT_EQ(sc_->vehicle_to_pull, "JD3650");
  EXPECT_EQ(sc_->competition_class, "Super Farm");
  EXPECT_EQ(sc_->competition_level, "County");
  // The requirement label asks for 1000 points at this level, but that is information only: the
  // level is handed over with 0 points.
  m_->SelectGrandNational();  // no points: the button is not refused
  EXPECT_EQ(sc_->competition_level, "Grand National");
}

// The first line of the values is the sum of the class points, 10 + 5 = 15, without the 1000 of
// Pro Stock. The next two lines are the stored feet pulled and the average.
TEST_F(GarageMenuTest, RankTableLeavesProStockOutOfTheTotal) {
  Prefs::SetInt("Garden_points", 10);
  Prefs::SetInt("Super Semi_points", 5);
  Prefs::SetInt("Pro Stock_points", 1000);
  Prefs::SetInt("feet_pulled", 4321);
  Prefs::SetInt("avg_pull", 250);
  gc_->UpdateRankTable();  // the ranking client's call
  // No ranking data has been stored yet, and each absent number is shown as 0 instead of being
  // left blank.
  EXPECT_EQ(m_->rank_players->text, "0 Ranked Players");
  EXPECT_EQ(m_->rank_value->text, "15\n4321\n250");
  EXPECT_EQ(m_->rank_pos->text, "0\n0\n0");
  Prefs::SetInt("total_players", 12000);
  Prefs::SetInt("total_points_rank", 7);
  Prefs::SetInt("feet_pulled_rank", 1234);
  Prefs::SetInt("avg_pull_rank", 3);
  // Called on the menu directly this time. The table is built from the store at each call, so the
  // new ranks appear without reloading the scene.
  m_->UpdateRankTable();
  EXPECT_EQ(m_->rank_players->text, "12000 Ranked Players");
  EXPECT_EQ(m_->rank_pos->text, "7\n1234\n3");
}

TEST_F(GarageMenuTest, TheIdLabelShowsTheStoredId) {
  // Nothing in the fixture stores an id, so it has to exist by the time the first frame has run.
  ASSERT_TRUE(Prefs::HasKey("device_id"));
  app_->RunFrames(2);
  EXPECT_EQ(m_->device_id_label->text, "Your ID: " + Prefs::GetString("device_id"));
}

TEST_F(GarageMenuTest, OptionsShowTheSavedValuesAndApplyingStoresThem) {
  Prefs::SetInt("player_money", 100);
  Prefs::SetFloat("music_volume", 0.3f);
  Prefs::SetFloat("volume", 0.6f);
  Prefs::SetInt("quality_level", 2);
  Prefs::Save();
  // The loaded garage starts anew and takes the options from the store, so the widgets below show
  // what was saved and not what was set in them.
  Reload();
  EXPECT_FLOAT_EQ(m_->music_slider->value(), 0.3f);
  EXPECT_FLOAT_EQ(m_->sound_slider->value(), 0.6f);
  EXPECT_TRUE(m_->quality_high->value);
  EXPECT_FALSE(m_->quality_low->value);

  // Only the medium toggle is set here. Level 1 below therefore also needs the high toggle, which
  // was on, to give way within its group.
  m_->quality_medium->Set(true);
  m_->music_slider->SetValue(0.8f);
  m_->sound_slider->SetValue(0.1f);
  // Moving the widgets alone does not store anything that is checked here. Applying has to bring
  // the garage, the engine settings, the store and the audio volume to the same values.
  m_->ApplyOptions();
  EXPECT_EQ(gc_->quality_level, 1);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_EQ(Prefs::GetInt("quality_level"), 1);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("music_volume"), 0.8f);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("volume"), 0.1f);
  EXPECT_FLOAT_EQ(AudioDevice::Current().masterVolume(), 0.1f);

  // All three off: the level stays, but is applied and saved all the same.
  m_->quality_medium->value = false;
  // The engine and the store are given other values, 0 and 9, on purpose. Finding 1 in both
  // afterwards proves that applying wrote them, even with no toggle to read a level from.
  QualitySettings::SetQualityLevel(0);
  Prefs::SetInt("quality_level", 9);
  m_->ApplyOptions();
  EXPECT_EQ(gc_->quality_level, 1);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 1);
  EXPECT_EQ(Prefs::GetInt("quality_level"), 1);
}

// One row of the store test: the flags to start with and the buttons expected afterwards. The rows
// are filled by position, so the order of these fields must match the table below.
struct StoreCase {
  const char* name;
  bool google, amazon, apple;
  bool quit, more_apple, more_google, more_amazon;  // shown after start-up
};

// Runs the menu fixture once for each store. The flags are set before the base SetUp because that
// call builds and starts the scene, and the choice of buttons is made there.
class GarageStoreTest : public GarageMenuTest, public ::testing::WithParamInterface<StoreCase> {
 protected:
  void SetUp() override {
    store_google_ = GetParam().google;
    store_amazon_ = GetParam().amazon;
    store_apple_ = GetParam().apple;
    GarageMenuTest::SetUp();
  }
};

// The test body presses nothing; it only looks at what start-up left visible. Each store keeps the
// button for its own further apps, and the quit button goes only on Apple.
TEST_P(GarageStoreTest, StoreButtonsFollowTheStoreFlag) {
  const StoreCase& c = GetParam();
  EXPECT_EQ(Shown(m_->quit_button), c.quit);
  EXPECT_EQ(Shown(m_->more_apple_button), c.more_apple);
  EXPECT_EQ(Shown(m_->more_google_button), c.more_google);
  EXPECT_EQ(Shown(m_->more_amazon_button), c.more_amazon);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, GarageStoreTest,
    ::testing::Values(StoreCase{"apple", false, false, true, false, true, false, false},
                      StoreCase{"amazon", false, true, false, true, false, false, true},
                      StoreCase{"google", true, false, false, true, false, true, false},
                      // No store: everything stays as laid out (all shown here).
                      StoreCase{"none", false, false, false, true, true, true, true}),
    [](const ::testing::TestParamInfo<StoreCase>& param_info) {
      // The name becomes part of the test's name, where googletest accepts only letters, digits
      // and underscores.
      return std::string(param_info.param.name);
    });

TEST_F(GarageMenuTest, LinkButtonsOpenTheLinkOfTheBuildsStore) {
  std::vector<std::string> opened;
  // The opener collects addresses instead of starting a browser. It refers to a local list, so no
  // link may be opened after this test; TearDown removes it.
  Browser::SetOpener([&opened](const std::string& url) { opened.push_back(url); });
  const Settings& s = Settings::Current();
  struct Case {
    bool google, amazon, apple;
    void (GarageMenuController::*button)();
    const char* link;  // nullptr: nothing opens
  };
  // A store's button uses the app link in that store's own build and the web link in another. The
  // last two rows open nothing: one has no store flag and the other no address.
  const Case cases[] = {
      {true, false, false, &GarageMenuController::WebsiteButton, "links.publisher_website"},
      {true, false, false, &GarageMenuController::GooglePlayButton, "links.google_play_app"},
      {false, true, false, &GarageMenuController::GooglePlayButton, "links.google_play_web"},
      {false, true, false, &GarageMenuController::AmazonButton, "links.amazon_app"},
      {false, false, true, &GarageMenuController::AmazonButton, "links.amazon_web"},
      {false, false, true, &GarageMenuController::AppleButton, "links.apple_app"},
      {true, false, false, &GarageMenuController::AppleButton, "links.apple_web"},
      {true, false, false, &GarageMenuController::OrvantaButton, "links.orvanta_google"},
      {false, true, false, &GarageMenuController::OrvantaButton, "links.orvanta_amazon"},
      {false, false, true, &GarageMenuController::OrvantaButton, "links.orvanta_apple"},
      {false, false, false, &GarageMenuController::OrvantaButton, nullptr},
      {true, false, false, &GarageMenuController::QuistralButton, nullptr},  // no address set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link ? c.link : "nothing");
    // The flags are changed on the running garage, which works because the link is chosen at the
    // moment of the press and not at start-up.
    gc_->is_google = c.google;
    gc_->is_amazon = c.amazon;
    gc_->is_apple = c.apple;
    gc_->quistral_url.clear();
    opened.clear();
    (m_->*c.button)();
    if (c.link) {
      // An absent setting would give an empty text on both sides and look like a match, so the
      // link must be shown to exist first.
      ASSERT_FALSE(s.Text(c.link).empty());
      EXPECT_EQ(opened, std::vector<std::string>{s.Text(c.link)});
    } else {
      EXPECT_TRUE(opened.empty());
    }
  }
  // With an address set, the same button opens exactly that text. It comes from the garage's field
  // and not from the settings the other links use.
  gc_->quistral_url = "https://quistral.example.com/app";
  opened.clear();
  m_->QuistralButton();
  EXPECT_EQ(opened, std::vector<std::string>{"https://quistral.example.com/app"});
}

}  // namespace
}  // namespace fp
