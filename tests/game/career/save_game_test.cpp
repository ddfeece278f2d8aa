/*
 * Checks how a garage's career goes into the key-value store and comes back: money, options, class
 * points and one record per vehicle. Tests fill the store through Prefs or through a first garage,
 * then call LoadGame or SaveGame on a garage from NewGarage and compare its fields, the global
 * volume and quality, and the log. The store works in memory, so ReopenStore is called between a
 * save and the checks that are about the file. Two rules run through the tests: "player_money"
 * decides whether there is a career at all, and a vehicle's ":is_owned" key decides whether its
 * record is read.
 */
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"
#include "engine/platform/prefs.h"
#include "engine/render/quality.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"
#include "game/common/classes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

// The per-vehicle key suffixes in the order the save game writes them, as every installation
// spells them.
const char* const kVehicleKeySuffixes[] = {
    ":is_owned",
    ":engine_level_1",
    ":engine_level_2",
    ":engine_level_3",
    ":fi_level_1",
    ":fi_level_2",
    ":fi_level_3",
    ":fuel_system_level_1",
    ":fuel_system_level_2",
    ":fuel_system_level_3",
    ":other_level_1",
    ":other_level_2",
    ":other_level_3",
};

// Listed in the order in which the save game writes them, right after its four leading entries;
// the order test compares by index, so rows must not be rearranged.
const char* const kPointsKeys[] = {
    "Work Stock Truck_points",   "Super Stock Truck_points",
    "TWD Truck_points",          "Super Modified FWD Truck_points",
    "Super Semi_points",         "Super Farm_points",
    "Pro Stock_points",          "Super Stock_points",
    "Limited Modified_points",   "Mini Modified_points",
    "Unlimited Modified_points", "Garden_points",
};

// A garage as its start-up leaves it just before LoadGame: the SceneController found or made,
// one record per vehicle_resources entry, and the scene's starting money.
class SaveGameTest : public ::testing::Test {
 protected:
  // Scenes and resources are kept in global registries that outlive a test, so both are reset
  // first. The SceneController template and the first scene are registered before Init, which
  // starts the app with that scene.
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fullpull-save-XXXXXX").string();
    // mkdtemp replaces the X's in place and creates the directory, so it needs a writable string,
    // and pattern holds the real name afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    SceneManager::Reset();
    Resources::Reset();
    RegisterSceneControllerTemplate();
    SceneManager::Register("Garage", [](Scene&) {});
    AppOptions options;
    options.first_scene = "Garage";
    options.headless = true;
    options.seed = 1;
    options.data_dir = dir_;
    options.log_to_stderr = false;
    app_ = std::make_unique<App>(options);
    ASSERT_TRUE(app_->Init());
  }
  void TearDown() override {
    // The app works inside dir_, so it has to go before the directory is removed.
    app_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Adds a garage without loading anything, so a test can change fields before LoadGame. A
  // SceneController already in the scene is used again, and earlier garages are not destroyed;
  // garages of one test therefore share the controller and have their records in the same order.
  // The returned pointer belongs to the scene, not to the caller.
  GarageController* NewGarage() {
    GameObject* sc_object = GameObject::FindWithTag("SceneController");
    if (!sc_object) sc_object = Instantiate(Resources::Load("SceneController"));
    GameObject* object = CreateGameObject("Garage");
    auto* garage = object->AddComponent<GarageController>();
    garage->garage_music = object->AddComponent<AudioSource>();
    garage->sc = sc_object->GetComponent<SceneController>();
    for (const auto& [id, folder] : garage->sc->vehicle_resources)
      garage->vehicle_stats.push_back(VehicleStats{.name = id});
    // A starting sum other than 0 lets the tests tell money that was left alone from money that
    // was read as 0.
    garage->player_money = 25000;
    return garage;
  }

  // What the last save put in the file, rather than what the store holds in memory.
  void ReopenStore() {
    // Closing drops the values held in memory, so what is read after opening again comes from the
    // file.
    Prefs::Close();
    Prefs::Open(dir_ / "prefs.db");
  }

  std::filesystem::path dir_;
  std::unique_ptr<App> app_;
};

TEST_F(SaveGameTest, AStoreWithoutMoneyLeavesTheGarageOnItsDefaults) {
  GarageController* garage = NewGarage();
  garage->quality_level = 2;
  garage->garage_music->volume = 0.7f;
  AudioDevice::Current().SetMasterVolume(0.8f);
  // Level and ownership keys without "player_money" are not a save game.
  Prefs::SetInt("DodgeRam:is_owned", 1);
  Prefs::SetInt("DodgeRam:engine_level_1", 3);
  // Stored quality 0 differs from the garage's 2, so reading it in spite of the missing money
  // would show.
  Prefs::SetInt("quality_level", 0);

  // Set apart from the garage's own 2, so that finding 2 afterwards proves that LoadGame applied
  // it and did not merely leave it alone.
  QualitySettings::SetQualityLevel(0);
  garage->LoadGame();
  EXPECT_EQ(garage->player_money, 25000);
  EXPECT_EQ(garage->quality_level, 2);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 2) << "the garage's own quality is applied";
  EXPECT_FLOAT_EQ(garage->garage_music->volume, 0.7f);
  EXPECT_FLOAT_EQ(AudioDevice::Current().masterVolume(), 0.8f);
  for (const VehicleClass& vehicle_class : kVehicleClasses)
    EXPECT_EQ(*garage->ClassPoints(vehicle_class.name), 0) << vehicle_class.name;
  ASSERT_EQ(garage->vehicle_stats.size(), 38u);
  for (const VehicleStats& vs : garage->vehicle_stats) {
    EXPECT_FALSE(vs.is_owned) << vs.name;
    EXPECT_EQ(vs.LevelSum(), 0) << vs.name;
  }
}

TEST_F(SaveGameTest, TheGarageShowsWhatAPullWroteAndVehiclesWithoutKeysStayNew) {
  GarageController* before = NewGarage();
  before->SaveGame();
  // The pull adds its prize and points straight into the store while no garage exists.
  Prefs::SetInt("player_money", Prefs::GetInt("player_money") + 1500);
  Prefs::SetInt("Garden_points", 40);
  Prefs::SetInt("Pro Stock_points", 7);
  Prefs::SetInt("quality_level", 0);
  Prefs::SetFloat("music_volume", 0.25f);
  Prefs::SetFloat("volume", 0.5f);
  // Removes all thirteen keys of each vehicle, as in a store written before these vehicles
  // existed.
  for (const VehicleStats& vs : before->vehicle_stats)
    for (const char* suffix : kVehicleKeySuffixes) Prefs::DeleteKey(vs.name + suffix);
  Prefs::Save();
  ReopenStore();

  GarageController* garage = NewGarage();
  garage->player_money = 99;  // the scene's starting money is not what counts now
  // One record gets values that differ from a new one. If loading reset records without keys
  // instead of skipping them, this is the one that would show it.
  garage->vehicle_stats[3].is_owned = true;
  garage->vehicle_stats[3].fi_level_2 = 4;
  garage->LoadGame();
  EXPECT_EQ(garage->player_money, 26500);
  EXPECT_EQ(garage->garden_points, 40);
  EXPECT_EQ(garage->pro_stock_points, 7);
  EXPECT_EQ(garage->work_stock_truck_points, 0);
  EXPECT_EQ(garage->quality_level, 0);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 0) << "the saved quality is applied";
  EXPECT_FLOAT_EQ(garage->garage_music->volume, 0.25f);
  EXPECT_FLOAT_EQ(AudioDevice::Current().masterVolume(), 0.5f);
  // Without its ":is_owned" key a record is left as it was.
  EXPECT_TRUE(garage->vehicle_stats[3].is_owned);
  EXPECT_EQ(garage->vehicle_stats[3].fi_level_2, 4);
  for (size_t i = 0; i < garage->vehicle_stats.size(); ++i) {
    if (i == 3) continue;
    EXPECT_FALSE(garage->vehicle_stats[i].is_owned) << garage->vehicle_stats[i].name;
    EXPECT_EQ(garage->vehicle_stats[i].LevelSum(), 0) << garage->vehicle_stats[i].name;
  }
}

TEST_F(SaveGameTest, AnyNonZeroOwnershipLoadsAsOwnedAndIsWrittenBackAsOne) {
  const struct {
    int stored;
    bool owned;
    int written;
  } cases[] = {{2, true, 1}, {-1, true, 1}, {1, true, 1}, {0, false, 0}};
  // Without this key LoadGame would take the store for an empty one and not read the ownership.
  Prefs::SetInt("player_money", 100);
  for (const auto& c : cases) {
    SCOPED_TRACE("stored " + std::to_string(c.stored));
    Prefs::SetInt("MackSemi:is_owned", c.stored);
    // A fresh garage in each round starts with the vehicle not owned, so the result cannot come
    // from the round before.
    GarageController* garage = NewGarage();
    garage->LoadGame();
    EXPECT_EQ(garage->VehicleOwned("MackSemi"), c.owned);
    garage->SaveGame();
    ReopenStore();
    // The default -9 is none of the expected values, so a key that was not written fails the
    // check.
    EXPECT_EQ(Prefs::GetInt("MackSemi:is_owned", -9), c.written);
  }
}

// Ownership is the gate to a record: levels of 4 and 2 are in the store, yet the sum stays 0
// because ":is_owned" is missing. This differs from a stored 0, with which the levels are still
// read.
TEST_F(SaveGameTest, AMissingOwnershipKeyIgnoresTheLevelKeys) {
  Prefs::SetInt("player_money", 100);
  Prefs::SetInt("KenworthK100:engine_level_1", 4);
  Prefs::SetInt("KenworthK100:other_level_3", 2);
  GarageController* garage = NewGarage();
  LogCapture log;
  garage->LoadGame();
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(log.lines().empty()) << "a missing key is no fault: " << log.lines().front();
  const VehicleStats* vs = garage->GetVehicleStats("KenworthK100");
  ASSERT_NE(vs, nullptr);
  EXPECT_FALSE(vs->is_owned);
  EXPECT_EQ(vs->LevelSum(), 0);
}

TEST_F(SaveGameTest, TheSaveGameIsWrittenInTheSharedKeyOrderAndTypes) {
  GarageController* garage = NewGarage();
  const std::vector<GarageController::SaveEntry> entries = garage->SaveGameEntries();
  // Four leading entries and twelve class points come before the vehicle records. With 38 records
  // of 13 keys that makes 16 + 494 = 510 entries.
  const size_t header = 4 + 12;
  ASSERT_EQ(entries.size(), header + 38 * 13);

  const char* const leading[] = {"player_money", "music_volume", "volume", "quality_level"};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(entries[i].key, leading[i]);
  // The two volumes at index 1 and 2 are the floats, all others integers. The type matters because
  // a value read back as another type is not taken over.
  for (size_t i = 0; i < entries.size(); ++i)
    EXPECT_EQ(entries[i].is_float, i == 1 || i == 2) << entries[i].key << " has the wrong type";
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(entries[4 + i].key, kPointsKeys[i]);

  // One record of 13 keys per vehicle, in the catalogue's order, Peterbilt379 left out.
  std::vector<std::string> expected_records;
  for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles)
    if (vehicle.id != "Peterbilt379") expected_records.emplace_back(vehicle.id);
  ASSERT_EQ(expected_records.size(), 38u);
  // Record r starts at header + r * 13; the second vehicle's ownership key, for example, is entry
  // 16 + 13 = 29.
  for (size_t r = 0; r < expected_records.size(); ++r)
    for (size_t k = 0; k < 13; ++k)
      EXPECT_EQ(entries[header + r * 13 + k].key, expected_records[r] + kVehicleKeySuffixes[k]);
  // These names are written out rather than taken from the catalogue, so they also catch a change
  // that alters the catalogue and the save game alike.
  EXPECT_EQ(entries[header].key, "DodgeRam:is_owned");
  EXPECT_EQ(entries[header + 12].key, "DodgeRam:other_level_3");
  EXPECT_EQ(entries.back().key, "garden_green:other_level_3");
}

// Every vehicle the save game and the cloud know today, by the id they store it under. A
// vehicle on show only has no record; the Limited Modified class stays off the cloud.
struct StoredVehicle {
  const char* id;
  bool record;
  bool cloud;
};
// Kept by hand and apart from the catalogue on purpose of comparison: an id changed there would no
// longer find the keys in existing stores. The 39 rows give 38 records and 34 cloud entries. Rows
// may stand in any order, since the lists are sorted before they are compared.
constexpr StoredVehicle kStoredVehicles[] = {
    {"DodgeRam", true, true},
    {"Duramax_Dually", true, true},
    {"FordF350", true, true},
    {"DodgeRam_SS", true, true},
    {"Duramax_Dually_SS", true, true},
    {"FordF350_SS", true, true},
    {"MidnightGambler", true, true},
    {"HogWild", true, true},
    {"twd_tbucket", true, true},
    {"twd_tbucket_pw", true, true},
    {"Chevy1979FWD", true, true},
    {"Dodge1974FWD", true, true},
    {"Ford1972FWD", true, true},
    {"Peterbilt379", false, false},
    {"KenworthK100", true, true},
    {"MackSemi", true, true},
    {"IH1066", true, true},
    {"JD3650", true, true},
    {"Ford8000", true, true},
    {"PS_Xtreme", true, true},
    {"PS_Remedy", true, true},
    {"PS_Rocky", true, true},
    {"JD7280", true, true},
    {"Case275", true, true},
    {"NH120", true, true},
    {"LM_allison", true, false},
    {"LM_v8", true, false},
    {"LM_turbine", true, false},
    {"LM_r3350", true, false},
    {"UM_allison", true, true},
    {"UM_v8", true, true},
    {"UM_turbine", true, true},
    {"UM_radial", true, true},
    {"MM_allison", true, true},
    {"MM_v8", true, true},
    {"MM_turbine", true, true},
    {"garden_blue", true, true},
    {"garden_red", true, true},
    {"garden_green", true, true},
};

// Builds three expected lists from the table, for record keys, cloud ids and catalogue ids, and
// holds them against what the garage, the cloud backup and the catalogue report.
TEST_F(SaveGameTest, TheCataloguesVehicleKeysAreTheOnesEveryInstallationStores) {
  std::vector<std::string> records, cloud, stored;
  for (const StoredVehicle& v : kStoredVehicles) {
    stored.emplace_back(v.id);
    if (v.record)
      for (const char* suffix : kVehicleKeySuffixes) records.push_back(std::string(v.id) + suffix);
    if (v.cloud) cloud.emplace_back(v.id);
  }
  std::vector<std::string> written, listed;
  // A colon occurs in vehicle keys but in none of the sixteen leading ones, so it is enough to
  // pick out the records.
  for (const GarageController::SaveEntry& entry : NewGarage()->SaveGameEntries())
    if (entry.key.find(':') != std::string::npos) written.push_back(entry.key);
  for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles) listed.push_back(v.id);
  std::vector<std::string> cloud_keys = CloudBackupVehicleKeys();
  // Sorting takes order out of the comparison; a missing, extra or repeated entry still makes the
  // lists differ.
  for (auto* list : {&records, &cloud, &stored, &written, &listed, &cloud_keys})
    std::sort(list->begin(), list->end());
  EXPECT_EQ(written, records);
  EXPECT_EQ(cloud_keys, cloud);
  EXPECT_EQ(listed, stored) << "every stored vehicle is listed, and nothing else is";
}

// SaveGame has no partial form: changing three options also writes money, points and all vehicle
// records at their defaults. The money key in particular makes the store count as a career at the
// next load.
TEST_F(SaveGameTest, SettingOnlyTheOptionsWritesTheWholeSaveGame) {
  GarageController* garage = NewGarage();
  garage->quality_level = 0;
  garage->garage_music->volume = 0.3f;
  AudioDevice::Current().SetMasterVolume(0.6f);
  garage->SaveGame();
  ReopenStore();

  // Defaults of -1 tell a stored 0 from a missing key or one of another type.
  EXPECT_EQ(Prefs::GetInt("player_money", -1), 25000);
  EXPECT_EQ(Prefs::GetInt("quality_level", -1), 0);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("music_volume", -1), 0.3f);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("volume", -1), 0.6f);
  for (const char* key : kPointsKeys) EXPECT_EQ(Prefs::GetInt(key, -1), 0) << key;
  for (const CatalogueVehicle& vehicle : VehicleCatalogue::Current().vehicles)
    for (const char* suffix : kVehicleKeySuffixes) {
      const std::string key = std::string(vehicle.id) + suffix;
      // The vehicle on show has no record, so its keys must be absent rather than 0.
      if (vehicle.id == "Peterbilt379")
        EXPECT_FALSE(Prefs::HasKey(key)) << key;
      else
        EXPECT_EQ(Prefs::GetInt(key, -1), 0) << key;
    }
}

TEST_F(SaveGameTest, WithoutAMusicPlayerTheStoredMusicVolumeSurvivesASave) {
  Prefs::SetInt("player_money", 100);
  Prefs::SetFloat("music_volume", 0.4f);
  GarageController* garage = NewGarage();
  // The garage holds a reference to the player that turns empty once it is destroyed, which takes
  // a frame; the assertion makes sure of that before loading.
  Destroy(&*garage->garage_music);
  app_->RunFrames(1);
  ASSERT_FALSE(garage->garage_music);
  garage->LoadGame();
  // With no audio source to hold it, the loaded volume has to be kept by the garage itself, or the
  // save below would write something else over the 0.4.
  EXPECT_FLOAT_EQ(garage->MusicVolume(), 0.4f);
  garage->SaveGame();
  ReopenStore();
  EXPECT_FLOAT_EQ(Prefs::GetFloat("music_volume", -1), 0.4f);
}

TEST_F(SaveGameTest, ASavedGameLoadsBackIntoANewGarage) {
  GarageController* saved = NewGarage();
  saved->player_money = 123456;
  saved->super_semi_points = 31;
  saved->garden_points = 2;
  saved->quality_level = 2;
  VehicleStats* mack = saved->GetVehicleStats("MackSemi");
  mack->is_owned = true;
  mack->engine_level_1 = 1;
  mack->fi_level_3 = 5;
  mack->fuel_system_level_2 = 2;
  mack->other_level_3 = 3;
  // The record is saved with ownership 0 but its key is present, so the level of 4 has to come
  // back in the comparison below.
  saved->GetVehicleStats("garden_red")->other_level_1 = 4;  // sold, upgrades kept
  saved->SaveGame();
  ReopenStore();

  GarageController* loaded = NewGarage();
  loaded->LoadGame();
  EXPECT_EQ(loaded->player_money, 123456);
  EXPECT_EQ(loaded->super_semi_points, 31);
  EXPECT_EQ(loaded->garden_points, 2);
  EXPECT_EQ(loaded->quality_level, 2);
  // Comparing by index works because both garages built their records from the same controller.
  for (size_t i = 0; i < saved->vehicle_stats.size(); ++i) {
    const VehicleStats& a = saved->vehicle_stats[i];
    const VehicleStats& b = loaded->vehicle_stats[i];
    EXPECT_EQ(a.is_owned, b.is_owned) << a.name;
    // Goes through the table of level members, so a level added to that table is compared here
    // without further changes.
    for (const UpgradeLevelField& field : kUpgradeLevelFields)
      EXPECT_EQ(a.*field.level, b.*field.level) << a.name << field.key_suffix;
  }
}

// Corrupt values are logged and read back as the nearest sane value (levels 0 to 5, quality 0
// to 2, volumes 0 to 1); a value of the wrong type keeps the garage's own. Money and points
// below zero harm nothing and are kept. Loading writes nothing back.
TEST_F(SaveGameTest, CorruptValuesReadBackSanelyAndTheStoreIsLeftAsItWas) {
  Prefs::SetInt("player_money", -200);
  Prefs::SetString("Garden_points", "lots");
  Prefs::SetInt("Super Farm_points", -4);
  Prefs::SetInt("quality_level", 7);
  Prefs::SetFloat("music_volume", -0.5f);
  // NaN has no nearest value in 0 to 1, so it is not clamped like the -0.5 above; the 0.9 set
  // below stays in force.
  Prefs::SetFloat("volume", std::nanf(""));
  Prefs::SetInt("DodgeRam:is_owned", 1);
  Prefs::SetInt("DodgeRam:engine_level_2", -3);
  Prefs::SetInt("DodgeRam:other_level_3", 9);
  // A float where an integer belongs is not rounded: the garage's own level 2, set below, is kept.
  Prefs::SetFloat("DodgeRam:fi_level_1", 2.5f);
  Prefs::SetInt("DodgeRam:fuel_system_level_1", 5);
  // Unreadable ownership leaves the record as it was, not owned, and the readable level of 3
  // stored beside it is not taken over either.
  Prefs::SetString("FordF350:is_owned", "yes");
  Prefs::SetInt("FordF350:engine_level_1", 3);

  GarageController* garage = NewGarage();
  // This value and the two like it below differ from the defaults, so keeping the garage's own can
  // be told from resetting to 0.
  garage->garden_points = 11;
  garage->GetVehicleStats("DodgeRam")->fi_level_1 = 2;
  AudioDevice::Current().SetMasterVolume(0.9f);
  LogCapture log;
  garage->LoadGame();

  EXPECT_EQ(garage->player_money, -200);
  EXPECT_EQ(garage->garden_points, 11);
  EXPECT_EQ(garage->super_farm_points, -4);
  EXPECT_EQ(garage->quality_level, 2);
  EXPECT_EQ(garage->garage_music->volume, 0);
  EXPECT_FLOAT_EQ(AudioDevice::Current().masterVolume(), 0.9f);
  const VehicleStats& dodge = *garage->GetVehicleStats("DodgeRam");
  EXPECT_TRUE(dodge.is_owned);
  EXPECT_EQ(dodge.engine_level_2, 0);
  EXPECT_EQ(dodge.other_level_3, 5);
  EXPECT_EQ(dodge.fi_level_1, 2);
  EXPECT_EQ(dodge.fuel_system_level_1, 5);
  const VehicleStats& ford = *garage->GetVehicleStats("FordF350");
  EXPECT_FALSE(ford.is_owned);
  EXPECT_EQ(ford.engine_level_1, 0);

  // The quotes are part of the search: without them the line about "music_volume" would also
  // satisfy the check for "volume".
  for (const char* key :
       {"\"player_money\"", "\"Garden_points\"", "\"Super Farm_points\"", "\"quality_level\"",
        "\"music_volume\"", "\"volume\"", "\"DodgeRam:engine_level_2\"",
        "\"DodgeRam:other_level_3\"", "\"DodgeRam:fi_level_1\"", "\"FordF350:is_owned\""})
    EXPECT_TRUE(log.Contains(key)) << key << " is not named in the log";
  EXPECT_FALSE(log.Contains("fuel_system_level_1")) << "a level of 5 is in range";
  // The raw 9 and "lots" are still there after loading. The corrected values replace them at the
  // SaveGame below, where 9 becomes 5, -3 becomes 0 and "lots" becomes the garage's 11.
  EXPECT_EQ(Prefs::GetInt("DodgeRam:other_level_3"), 9);
  EXPECT_EQ(Prefs::GetString("Garden_points"), "lots");

  garage->SaveGame();
  ReopenStore();
  EXPECT_EQ(Prefs::GetInt("DodgeRam:engine_level_2", -1), 0);
  EXPECT_EQ(Prefs::GetInt("DodgeRam:other_level_3", -1), 5);
  EXPECT_EQ(Prefs::GetInt("DodgeRam:fi_level_1", -1), 2);
  EXPECT_EQ(Prefs::GetInt("FordF350:is_owned", -1), 0);
  EXPECT_EQ(Prefs::GetInt("Garden_points", -1), 11);
  EXPECT_EQ(Prefs::GetInt("quality_level", -1), 2);
}

// A money row that cannot be read is not a missing one: the career it belongs to still loads,
// the file as it was is kept aside, and the player is told.
TEST_F(SaveGameTest, AnUnreadableMoneyRowKeepsTheCareerAndAsideCopyOfTheFile) {
  Prefs::SetInt("player_money", 9000);
  Prefs::SetInt("Garden_points", 40);
  Prefs::SetInt("DodgeRam:is_owned", 1);
  ASSERT_TRUE(Prefs::Save());
  // The store is closed while a second connection edits the file, and opened again afterwards, so
  // that it meets the changed row when it reads.
  Prefs::Close();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "prefs.db").c_str(), &db), SQLITE_OK);
    // Puts text where the money's number belongs. The row still exists, which is what sets this
    // case apart from a store without money.
    EXPECT_EQ(sqlite3_exec(db, "UPDATE prefs SET value = 'nine' WHERE key = 'player_money'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  // Starts before the store is opened, because the unreadable row is reported during Open and not
  // first by LoadGame.
  LogCapture log;
  Prefs::Open(dir_ / "prefs.db");
  EXPECT_TRUE(log.Contains("unreadable entries in")) << "the store names what it skipped";
  EXPECT_TRUE(log.Contains("\"player_money\""));

  GarageController* garage = NewGarage();
  std::vector<std::string> shown;
  // Collects what the player is shown; the comparison below allows exactly one message.
  garage->show_message = [&shown](std::string_view text, float) { shown.emplace_back(text); };
  garage->LoadGame();
  EXPECT_EQ(garage->player_money, 25000) << "the garage's money stands in, not 0";
  EXPECT_EQ(garage->garden_points, 40);
  EXPECT_TRUE(garage->VehicleOwned("DodgeRam"));
  EXPECT_EQ(shown, std::vector<std::string>{"Part of the save could not be read; a copy was kept"});

  int copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    // The name goes on after this prefix, so the copy is found by searching the directory, and the
    // full name is then looked for in the log.
    if (!entry.path().filename().string().starts_with("prefs.db.unreadable-")) continue;
    ++copies;
    EXPECT_TRUE(log.Contains(entry.path().filename().string())) << "the log says where it went";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(entry.path().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    // Reads the copy with SQLite directly, as the store would skip the row. Finding "nine" shows
    // that the copy holds the file as it was before anything was put in its place.
    sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'player_money'", -1, &statement,
                       nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "nine");
    // The statement has to be finalized first, since sqlite3_close refuses to close a connection
    // that still has one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
  }
  EXPECT_EQ(copies, 1);

  // Saving now writes the whole career back. Had the bad money row been taken for a missing one,
  // the points of 40 and the owned vehicle would be overwritten with zeros here.
  garage->SaveGame();
  ReopenStore();
  EXPECT_EQ(Prefs::GetInt("Garden_points", -1), 40) << "no new-player records over the career";
  EXPECT_EQ(Prefs::GetInt("DodgeRam:is_owned", -1), 1);
}

}  // namespace
}  // namespace fp
