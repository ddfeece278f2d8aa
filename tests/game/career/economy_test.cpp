/*
 * Checks the money side of the garage: class prices, buying, upgrading and selling vehicles, the
 * handover of a chosen vehicle to the track, and the model on display. The fixture starts a
 * headless app on a temporary data directory and builds a garage whose messages are collected in a
 * list. Tests call the garage directly and then compare three places: its fields, the stored
 * preferences and the scene. Where a result must have reached the disk, the store is closed and
 * opened again before it is read.
 */
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/app.h"
#include "engine/platform/prefs.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"
#include "game/pull/vehicle_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

// Per-frame logic of a model, to see whether it runs.
struct Ticker : Component {
  int updates = 0;
  void Update() override { ++updates; }
};

// What a display model brings along: a body with a collider and a mesh, its own behaviour, an
// exhaust emitter known to its VehicleController, particle effects deeper down and a vehicle
// camera.
GameObject* BuildModel(Scene& scene) {
  GameObject* root = scene.CreateGameObject("model");
  root->AddComponent<Rigidbody>();
  root->AddComponent<BoxCollider>();
  root->AddComponent<Ticker>();
  GameObject* body = scene.CreateGameObject("Body", &root->transform());
  body->AddComponent<MeshRenderer>();
  auto* vc = root->AddComponent<VehicleController>();
  GameObject* exhaust = scene.CreateGameObject("Exhaust", &root->transform());
  exhaust->AddComponent<ParticleEmission>();
  // Only this emitter is entered in the list. "Dirt" below it is reachable just through the
  // hierarchy, so code that silences the listed exhausts alone would leave "Dirt" emitting and
  // fail the display test.
  vc->exhausts.push_back(exhaust);
  GameObject* dirt = scene.CreateGameObject("Dirt", &exhaust->transform());
  dirt->AddComponent<ParticleEmission>();
  dirt->AddComponent<ParticleSystem>();
  GameObject* camera = scene.CreateGameObject("Camera", &root->transform());
  camera->SetTag("MainCamera");
  // A second counter on a child object shows whether behaviour below the root is stopped as well,
  // not just that on the root.
  camera->AddComponent<Ticker>();
  return root;
}

// Gives each test a fresh app, store, scene controller and garage. The registries of scenes and
// resources are static, so they are reset before anything is registered, and the app has to be
// initialised before objects are created in its scene.
class EconomyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the string must be writable and
    // afterwards holds the name of the directory that was really created.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fullpull-economy-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    builds_.clear();
    SceneManager::Reset();
    Resources::Reset();
    RegisterSceneControllerTemplate();
    // Models for a few vehicles only; "Duramax_Dually" has a folder but no model.
    for (const char* path : {"Trucks/work_stock_truck/DodgeRam", "Trucks/work_stock_truck/FordF350",
                             "Trucks/super_semi/MackSemi"})
      Resources::Register(path, [this, path](Scene& scene) {
        // Counts how often each path is built, which lets a test tell a model that was kept from
        // one that was built again.
        ++builds_[path];
        return BuildModel(scene);
      });
    SceneManager::Register("Garage", [](Scene&) {});
    SceneManager::Register("Track2", [](Scene&) {});
    AppOptions options;
    options.first_scene = "Garage";
    options.headless = true;
    options.seed = 1;
    options.data_dir = dir_;
    options.log_to_stderr = false;
    app_ = std::make_unique<App>(options);
    ASSERT_TRUE(app_->Init());

    Instantiate(Resources::Load("SceneController"));
    sc_ = FindSceneController();
    ASSERT_NE(sc_, nullptr);
    garage_ = CreateGameObject("Garage")->AddComponent<GarageController>();
    garage_->sc = sc_;
    // One record per id that has a resource folder. Only the name is filled in, so levels and
    // ownership start at the defaults of VehicleStats.
    for (const auto& [id, folder] : sc_->vehicle_resources)
      garage_->vehicle_stats.push_back(VehicleStats{.name = id});
    // Stores text and whole seconds as one string, for example "Vehicle Not Available 3", so a
    // single comparison covers both.
    garage_->show_message = [this](std::string_view text, float seconds) {
      shown_.push_back(std::string(text) + " " + std::to_string(static_cast<int>(seconds)));
    };
  }
  // The app goes first because its data directory is the one being deleted.
  void TearDown() override {
    app_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Makes the following reads come from the file instead of from values held in memory. The path
  // lies in the same directory the app was given as data_dir.
  void ReopenStore() {
    Prefs::Close();
    Prefs::Open(dir_ / "prefs.db");
  }

  std::filesystem::path dir_;
  std::unique_ptr<App> app_;
  SceneController* sc_ = nullptr;
  GarageController* garage_ = nullptr;
  std::map<std::string, int> builds_;
  std::vector<std::string> shown_;
};

// The lookup takes the whole text. The last four rows show that an empty name, other capitals, a
// trailing space or an added suffix give a price of 0 instead of an error.
TEST_F(EconomyTest, ClassPricesAreExactTexts) {
  const struct {
    const char* class_name;
    int price;
  } cases[] = {
      {"Work Stock Truck", 50000},
      {"Super Stock Truck", 80000},
      {"TWD Truck", 70000},
      {"Super Modified FWD Truck", 70000},
      {"Super Semi", 120000},
      {"Super Farm", 50000},
      {"Pro Stock", 65000},
      {"Super Stock", 80000},
      {"Limited Modified", 80000},
      {"Unlimited Modified", 120000},
      {"Mini Modified", 60000},
      {"Garden", 40000},
      {"", 0},
      {"garden", 0},
      {"Work Stock Truck ", 0},
      {"Super Stock Truck_points", 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(garage_->GetVehiclePrice(c.class_name), c.price) << c.class_name;
}

// The comparison is strict: at a price of 50000, a balance of 50000 is refused and 50001 leaves 1.
// PurchaseVehicle returns 0 for success and 1 for a refusal, so the result must not be read as a
// boolean.
TEST_F(EconomyTest, APurchaseNeedsMoreMoneyThanThePrice) {
  const struct {
    int money;
    int result;
    int money_after;
  } cases[] = {{50000, 1, 50000}, {49999, 1, 49999}, {50001, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("money " + std::to_string(c.money));
    // The cases share one store. Emptying it means that a key found after the call was written by
    // this purchase.
    Prefs::DeleteAll();
    garage_->GetVehicleStats("DodgeRam")->is_owned = false;
    garage_->chosen_class = "Work Stock Truck";
    garage_->player_money = c.money;
    EXPECT_EQ(garage_->PurchaseVehicle("DodgeRam"), c.result);
    EXPECT_EQ(garage_->player_money, c.money_after);
    EXPECT_EQ(garage_->VehicleOwned("DodgeRam"), c.result == 0);
    if (c.result == 1) {
      EXPECT_FALSE(Prefs::HasKey("player_money")) << "a refused purchase writes nothing";
      continue;
    }
    ReopenStore();
    EXPECT_EQ(Prefs::GetInt("player_money", -1), 1);
    EXPECT_EQ(Prefs::GetInt("DodgeRam:is_owned", -1), 1);
    // This vehicle was not touched by the purchase. Reading 0 instead of the fallback -1 proves
    // that its record was written too.
    EXPECT_EQ(Prefs::GetInt("garden_green:is_owned", -1), 0) << "the whole save game is written";
  }
  EXPECT_TRUE(shown_.empty()) << "the menu shows the purchase messages itself";
}

// With no class chosen, the vehicle's own class is entered and sets the price: 70001 - 70000
// leaves 1.
TEST_F(EconomyTest, AnEmptyChosenClassIsFilledFromTheCatalogue) {
  garage_->player_money = 70001;
  EXPECT_EQ(garage_->PurchaseVehicle("Chevy1979FWD"), 0);
  EXPECT_EQ(garage_->chosen_class, "Super Modified FWD Truck");
  EXPECT_EQ(garage_->player_money, 1);

  // The vehicle's own class prices it, whatever class the menu shows: a Super Semi is never
  // bought at a Garden tractor's price.
  garage_->chosen_class = "Garden";
  // 40001 would be enough at the Garden price of 40000, so the refusal shows that 120000 was
  // asked.
  garage_->player_money = 40001;
  EXPECT_EQ(garage_->PurchaseVehicle("MackSemi"), 1);
  EXPECT_EQ(garage_->player_money, 40001);
  garage_->player_money = 120001;
  EXPECT_EQ(garage_->PurchaseVehicle("MackSemi"), 0);
  EXPECT_EQ(garage_->player_money, 1);
  EXPECT_EQ(garage_->chosen_class, "Garden") << "the list the player looks at stays";
}

// Unlike a vehicle, an upgrade may use up the last of the money: 1333 pays for a price of 1333,
// while 1334 is refused. The method only takes the money; raising the level and saving are left to
// its caller.
TEST_F(EconomyTest, AnUpgradeCostsAtMostTheMoneyAndWritesNothing) {
  VehicleStats* vs = garage_->GetVehicleStats("JD7280");
  // The class is still empty here, and the purchase looks it up through the chosen vehicle, not
  // through the record it is passed.
  garage_->chosen_vehicle = "JD7280";
  garage_->player_money = 1333;
  EXPECT_FALSE(garage_->PurchaseUpgrade(vs, 1334));
  EXPECT_EQ(garage_->player_money, 1333);
  EXPECT_TRUE(garage_->PurchaseUpgrade(vs, 1333));
  EXPECT_EQ(garage_->player_money, 0);
  EXPECT_EQ(garage_->chosen_class, "Super Stock") << "the class comes from the chosen vehicle";
  EXPECT_EQ(vs->LevelSum(), 0) << "the caller raises the level";
  EXPECT_FALSE(Prefs::HasKey("player_money")) << "the caller saves";
  // With a balance of 0, a plain test for enough money would accept -500, and subtracting it would
  // add 500.
  EXPECT_FALSE(garage_->PurchaseUpgrade(vs, -500)) << "a negative price would pay the player";
  EXPECT_EQ(garage_->player_money, 0);
}

// The balance goes 150000, 30000 after the purchase, 150000 after the sale and 30000 after the
// second purchase. Levels stay in the record through the sale, so they come back with the vehicle.
TEST_F(EconomyTest, SellingRefundsThePriceAndKeepsTheUpgradesForTheNextPurchase) {
  garage_->chosen_class = "Super Semi";
  garage_->player_money = 150000;
  VehicleStats* mack = garage_->GetVehicleStats("MackSemi");
  ASSERT_EQ(garage_->PurchaseVehicle("MackSemi"), 0);
  // The levels are set after the purchase has saved, so the 2 read from the file further down can
  // only have been written by the sale.
  mack->engine_level_1 = 2;
  mack->other_level_3 = 5;
  ASSERT_TRUE(garage_->SellVehicle("MackSemi"));
  EXPECT_EQ(garage_->player_money, 150000);
  EXPECT_FALSE(mack->is_owned);

  ReopenStore();
  EXPECT_EQ(Prefs::GetInt("player_money", -1), 150000);
  EXPECT_EQ(Prefs::GetInt("MackSemi:is_owned", -1), 0);
  EXPECT_EQ(Prefs::GetInt("MackSemi:engine_level_1", -1), 2);

  ASSERT_EQ(garage_->PurchaseVehicle("MackSemi"), 0);
  EXPECT_TRUE(mack->is_owned);
  EXPECT_EQ(mack->engine_level_1, 2);
  EXPECT_EQ(mack->other_level_3, 5);
  EXPECT_EQ(garage_->player_money, 30000);
}

// The refund is the full price, so selling what the player does not own would mint money.
TEST_F(EconomyTest, AVehicleThatIsNotOwnedCannotBeSold) {
  garage_->player_money = 10;
  // The capture has to exist before the call whose log line it is to see.
  LogCapture log;
  EXPECT_FALSE(garage_->SellVehicle("DodgeRam"));
  EXPECT_EQ(garage_->player_money, 10);
  EXPECT_FALSE(Prefs::HasKey("player_money"));
  EXPECT_TRUE(log.Contains("DodgeRam"));
}

// Restoring works in both directions and changes just the flag in memory. The balance stays at 500
// and no key appears in the store.
TEST_F(EconomyTest, TheCloudRestoreSetsOwnershipWithoutMoneyOrSave) {
  garage_->player_money = 500;
  garage_->CloudBackupVehiclePurchase(true, "UM_radial");
  EXPECT_TRUE(garage_->VehicleOwned("UM_radial"));
  garage_->CloudBackupVehiclePurchase(false, "UM_radial");
  EXPECT_FALSE(garage_->VehicleOwned("UM_radial"));
  EXPECT_EQ(garage_->player_money, 500);
  EXPECT_FALSE(Prefs::HasKey("UM_radial:is_owned"));
}

TEST_F(EconomyTest, StartPullHandsTheChoiceOverAndLoadsTheTrack) {
  const struct {
    const char* vehicle;
    bool no_fi;
  } cases[] = {{"MM_turbine", true}, {"MM_v8", false},    {"Chevy1979FWD", true},
               {"UM_turbine", true}, {"DodgeRam", false}, {"twd_tbucket_pw", false}};
  for (const auto& c : cases) {
    garage_->chosen_vehicle = c.vehicle;
    // An empty class makes each start take the class from the vehicle instead of keeping that of
    // the row before.
    garage_->chosen_class.clear();
    ASSERT_TRUE(garage_->StartPull());
    EXPECT_EQ(sc_->no_fi, c.no_fi) << c.vehicle;
    // Drops the routine that the start has just begun, so the starts in this loop do not pile up
    // and load the track before the checks below.
    garage_->StopAllRoutines();
  }

  garage_->chosen_vehicle = "MM_v8";
  garage_->chosen_class.clear();
  garage_->chosen_competition_level = "Regional";
  VehicleStats* vs = garage_->GetVehicleStats("MM_v8");
  vs->engine_level_1 = 1;
  vs->engine_level_2 = 2;
  vs->other_level_3 = 4;
  ASSERT_TRUE(garage_->StartPull());
  EXPECT_EQ(sc_->vehicle_to_pull, "MM_v8");
  EXPECT_EQ(sc_->competition_class, "Mini Modified");
  EXPECT_EQ(garage_->chosen_class, "Mini Modified");
  EXPECT_EQ(sc_->competition_level, "Regional");
  // The sum of the levels set above: 1 + 2 + 4 = 7.
  EXPECT_EQ(sc_->upgrade_count, 7);
  EXPECT_FALSE(sc_->no_fi);
  // StartPull only begins the change of scene. The garage is still active until frames have run.
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Garage");

  // A Ref turns false once its object is destroyed, which makes the end of the garage testable.
  // The raw pointer garage_ must not be used after these frames.
  Ref<GarageController> garage = garage_;
  app_->RunFrames(2);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Track2");
  EXPECT_FALSE(garage) << "the garage went with its scene";
  EXPECT_EQ(FindSceneController(), sc_);
  EXPECT_EQ(sc_->vehicle_to_pull, "MM_v8");
}

TEST_F(EconomyTest, TheDisplayedModelIsAStillExhibitAndIsReplacedOnlyByAnother) {
  GameObject* garage_camera = CreateGameObject("GarageCamera");
  garage_->SwitchDisplayVehicle("DodgeRam");
  Ref<GameObject> shown = garage_->vehicle_on_display;
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->name(), "DodgeRam");
  const Vector3 position = shown->transform().position();
  EXPECT_NEAR(position.x, -1.6f, 1e-5f);
  EXPECT_NEAR(position.y, 0, 1e-5f);
  EXPECT_NEAR(position.z, -2.5f, 1e-5f);
  const Vector3 angles = shown->transform().eulerAngles();
  EXPECT_NEAR(angles.x, 0, 1e-3f);
  EXPECT_NEAR(angles.y, 40, 1e-3f);
  EXPECT_NEAR(angles.z, 0, 1e-3f);

  for (ParticleEmission* emission : shown->GetComponentsInChildren<ParticleEmission>(true))
    EXPECT_FALSE(emission->emitting) << emission->name();
  for (ParticleSystem* particles : shown->GetComponentsInChildren<ParticleSystem>(true))
    EXPECT_FALSE(particles->isEmitting()) << particles->name();
  for (MeshRenderer* mesh : shown->GetComponentsInChildren<MeshRenderer>(true))
    EXPECT_TRUE(mesh->enabled()) << "the exhibit must stay visible";
  // The loop before this would also pass over an empty list, so the mesh must be shown to exist.
  ASSERT_FALSE(shown->GetComponentsInChildren<MeshRenderer>(true).empty());
  // The body stays enabled but is kinematic, so it does not fall; the height is checked again
  // after three frames.
  EXPECT_TRUE(shown->GetComponent<Rigidbody>()->isKinematic());
  EXPECT_TRUE(shown->GetComponent<Rigidbody>()->enabled());
  EXPECT_TRUE(shown->GetComponent<BoxCollider>()->enabled());
  EXPECT_FALSE(shown->GetComponent<VehicleController>()->enabled());
  EXPECT_TRUE(GameObject::FindGameObjectsWithTag("MainCamera").empty());
  EXPECT_TRUE(garage_camera->activeSelf());

  app_->RunFrames(3);
  for (Ticker* ticker : shown->GetComponentsInChildren<Ticker>(true))
    EXPECT_EQ(ticker->updates, 0) << ticker->name() << " ran";
  EXPECT_NEAR(shown->transform().position().y, 0, 1e-5f) << "gravity moved the exhibit";

  garage_->SwitchDisplayVehicle("DodgeRam");
  EXPECT_EQ(builds_["Trucks/work_stock_truck/DodgeRam"], 1) << "the model on display is kept";
  EXPECT_EQ(garage_->vehicle_on_display, shown);

  garage_->SwitchDisplayVehicle("FordF350");
  // Replacing takes two steps: the old model is switched off during the call and destroyed later
  // in the frame. That is why the Ref can still be read here but is false after the next frame.
  EXPECT_FALSE(shown->activeSelf()) << "the previous model goes at once";
  ASSERT_TRUE(garage_->vehicle_on_display);
  EXPECT_EQ(garage_->vehicle_on_display->name(), "FordF350");
  app_->RunFrames(1);
  EXPECT_FALSE(shown) << "and is destroyed by the end of the frame";

  // A folder without a model, and an id that is no vehicle, leave the model where it is.
  Ref<GameObject> ford = garage_->vehicle_on_display;
  garage_->SwitchDisplayVehicle("Duramax_Dually");
  garage_->SwitchDisplayVehicle("NoSuchTruck");
  EXPECT_EQ(garage_->vehicle_on_display, ford);
  EXPECT_TRUE(ford->activeSelf());
}

// Peterbilt379 is offered under "Super Semi" but has no record and no model. Every operation
// that needs the record refuses it, changes nothing and says so.
TEST_F(EconomyTest, AVehicleWithoutARecordIsRefusedEverywhere) {
  const std::string id = "Peterbilt379";
  garage_->player_money = 1000000;
  garage_->SwitchDisplayVehicle("MackSemi");
  Ref<GameObject> mack = garage_->vehicle_on_display;
  LogCapture log;

  // A price belongs to the class, so it is known even for a vehicle without a record.
  EXPECT_EQ(garage_->GetVehiclePrice("Super Semi"), 120000);
  EXPECT_EQ(garage_->GetVehicleStats(id), nullptr);
  EXPECT_FALSE(garage_->VehicleOwned(id));

  EXPECT_EQ(garage_->PurchaseVehicle(id), 1);
  EXPECT_EQ(garage_->chosen_class, "Super Semi");
  EXPECT_FALSE(garage_->SellVehicle(id));
  garage_->chosen_vehicle = id;
  // The lookup returns null for this id, so this call also covers a null record.
  EXPECT_FALSE(garage_->PurchaseUpgrade(garage_->GetVehicleStats(id), 100));
  garage_->CloudBackupVehiclePurchase(true, id);
  EXPECT_FALSE(garage_->VehicleOwned(id));
  EXPECT_EQ(garage_->player_money, 1000000);
  EXPECT_FALSE(Prefs::HasKey("player_money"));
  EXPECT_FALSE(Prefs::HasKey(id + ":is_owned"));

  // A value set beforehand makes it visible that the refused start leaves the earlier choice
  // alone.
  sc_->vehicle_to_pull = "DodgeRam";
  EXPECT_FALSE(garage_->StartPull());
  EXPECT_EQ(sc_->vehicle_to_pull, "DodgeRam");
  EXPECT_EQ(garage_->routineCount(), 0);

  garage_->SwitchDisplayVehicle(id);
  EXPECT_EQ(garage_->vehicle_on_display, mack) << "the previous model stays";

  // Exactly four entries: the cloud restore and the change of display model are refused without a
  // message to the player.
  EXPECT_EQ(shown_, (std::vector<std::string>(4, "Vehicle Not Available 3")))
      << "purchase, sale, upgrade and pull each tell the player";
  EXPECT_EQ(garage_->last_message, "Vehicle Not Available");
  EXPECT_TRUE(log.Contains(id));

  // Two frames are enough for a started pull to reach the track, as the test of StartPull shows,
  // so staying here means that no load is pending.
  app_->RunFrames(2);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Garage");
}

// Calling an empty std::function would throw, so the garage has to check it first. The text is
// still kept in last_message.
TEST_F(EconomyTest, MessagesAreRecordedWhenNoMenuListens) {
  garage_->show_message = nullptr;
  EXPECT_EQ(garage_->PurchaseVehicle("Peterbilt379"), 1);
  EXPECT_EQ(garage_->last_message, "Vehicle Not Available");
}

}  // namespace
}  // namespace fp
