/*
 * Tests the cloud backup at two levels. FolderCloudSave is first driven alone: Machine objects
 * stand for devices that share one temporary folder, and a clock moved by hand gives their writes
 * an order. CloudBackupTest then puts the same service under a headless app with a garage scene,
 * where the menu's buttons and the SceneController act on it and the outcome shows in the career
 * fields, the Prefs and a label. A restore needs values that have arrived or been backed up
 * before, which cloud_loaded records.
 */
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"
#include "engine/platform/cloud_save.h"
#include "engine/platform/prefs.h"
#include "engine/ui/widgets.h"
#include "game/career/garage_controller.h"
#include "game/career/garage_menu_controller.h"
#include "game/career/scene_controller.h"

#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace fp {
namespace {

// mkdtemp replaces the six X's in place, so it needs a writable buffer, and the result is read
// from that same string. An empty path means that the folder could not be made.
std::filesystem::path MakeDir(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  if (!mkdtemp(pattern.data())) return {};
  return pattern;
}

// A clock the test moves by hand, in ms.
struct ManualClock {
  int64_t now = 1000;
  // The returned function keeps a pointer to this object, so later changes of now reach the
  // services that hold it. The clock must outlive them and stay where it is.
  FolderCloudSave::Clock Get() {
    return [this] { return now; };
  }
};

// ------------------------------------------------------ the desktop service ----

class FolderCloudSaveTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = MakeDir("fullpull-cloud"); }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // One machine sharing the folder; events are counted.
  struct Machine {
    // Members are destroyed in reverse order, so with cloud first the subscriptions end while
    // their service still exists.
    std::unique_ptr<FolderCloudSave> cloud;
    CloudSubscription values, sign_in;
    int loads = 0;
    std::vector<std::string> last_changed;
    std::vector<bool> sign_ins;
  };
  // The callbacks keep the raw address of the Machine, which is why it lives on the heap and is
  // handed out by unique_ptr. Each machine chooses the profile alice, so they all meet in the same
  // file.
  std::unique_ptr<Machine> MakeMachine(ManualClock* clock, bool auto_load = true) {
    auto machine = std::make_unique<Machine>();
    FolderCloudSave::Options options;
    options.folder = dir_;
    options.auto_load = auto_load;
    options.clock = clock->Get();
    options.choose_profile = [] { return std::string("alice"); };
    machine->cloud = std::make_unique<FolderCloudSave>(std::move(options));
    Machine* m = machine.get();
    m->values = m->cloud->SubscribeNewValues([m](const std::vector<std::string>& keys) {
      ++m->loads;
      m->last_changed = keys;
    });
    m->sign_in = m->cloud->SubscribeSignInChanged([m](bool in) { m->sign_ins.push_back(in); });
    return machine;
  }

  std::filesystem::path dir_;
};

// The two machines share nothing but the folder and the clock. The second one reads 0 at first,
// gets the stored values as one event when it signs in, and reads 0 again after signing out.
TEST_F(FolderCloudSaveTest, ValuesRoundTripBetweenMachinesThroughTheFolder) {
  ManualClock clock;
  auto a = MakeMachine(&clock);
  a->cloud->SignIn();
  EXPECT_EQ(a->sign_ins, std::vector<bool>{true});
  EXPECT_EQ(a->loads, 0);  // nothing stored yet: no values arrive
  a->cloud->SetInt("player_money", 123456);
  a->cloud->SetBool("DodgeRam", true);
  a->cloud->RequestSave();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "alice" / "cloud_save.toml"));

  auto b = MakeMachine(&clock);
  EXPECT_FALSE(b->cloud->IsSignedIn());
  EXPECT_EQ(b->cloud->GetInt("player_money"), 0);
  b->cloud->SignIn();
  EXPECT_EQ(b->loads, 1);
  EXPECT_EQ(b->cloud->GetInt("player_money"), 123456);
  EXPECT_TRUE(b->cloud->GetBool("DodgeRam"));
  EXPECT_FALSE(b->cloud->GetBool("MackSemi"));
  EXPECT_EQ(b->cloud->GetInt("DodgeRam"), 0);  // a boolean is not an integer
  b->cloud->SignOut();
  EXPECT_EQ(b->sign_ins, (std::vector<bool>{true, false}));
  EXPECT_EQ(b->cloud->GetInt("player_money"), 0);
}

// A save merges with the file by the time a value was set, not by the time of saving. Money of 200
// set at 2000 and saved at 4000 loses to the 300 set at 3000, while the points set at 4000 are
// added.
TEST_F(FolderCloudSaveTest, TheLaterWriteWinsKeyByKey) {
  ManualClock clock;
  auto a = MakeMachine(&clock);
  auto b = MakeMachine(&clock);
  a->cloud->SignIn();
  b->cloud->SignIn();
  clock.now = 2000;
  b->cloud->SetInt("player_money", 200);  // written first, saved last
  clock.now = 3000;
  a->cloud->SetInt("player_money", 300);
  a->cloud->SetInt("Garden_points", 7);
  a->cloud->RequestSave();
  clock.now = 4000;
  b->cloud->SetInt("SuperSemi_points", 9);
  b->cloud->RequestSave();  // its older money must not replace the newer one
  // This machine has not signed in again, so the save itself must also bring the file's newer
  // values into its memory.
  EXPECT_EQ(b->cloud->GetInt("player_money"), 300);
  EXPECT_EQ(b->cloud->GetInt("Garden_points"), 7);

  auto c = MakeMachine(&clock);
  c->cloud->SignIn();
  EXPECT_EQ(c->cloud->GetInt("player_money"), 300);
  EXPECT_EQ(c->cloud->GetInt("Garden_points"), 7);
  EXPECT_EQ(c->cloud->GetInt("SuperSemi_points"), 9);

  // A write on one device always beats its own earlier one, even if the clock goes back.
  clock.now = 10;
  // The 300 set at 3000 was loaded at this machine's sign-in. The new write comes with the clock
  // at 10, so it must be ranked above what was already loaded, or the next machine would still
  // read 300.
  c->cloud->SetInt("player_money", 1);
  c->cloud->RequestSave();
  auto d = MakeMachine(&clock);
  d->cloud->SignIn();
  EXPECT_EQ(d->cloud->GetInt("player_money"), 1);
}

TEST_F(FolderCloudSaveTest, SavingWhileSignedOutOrOverABrokenFileRaisesAndKeepsTheFile) {
  ManualClock clock;
  auto a = MakeMachine(&clock);
  EXPECT_THROW(a->cloud->RequestSave(), CloudSaveError);

  std::filesystem::create_directories(dir_ / "alice");
  const std::string broken = "player_money = = 5\n";
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // SignIn reads it.
  std::ofstream(dir_ / "alice" / "cloud_save.toml") << broken;
  {
    LogCapture log;
    a->cloud->SignIn();  // the load fails: logged, no values arrive
    EXPECT_EQ(a->loads, 0);
    EXPECT_TRUE(log.Contains("not a cloud save file"));
  }
  a->cloud->SetInt("player_money", 5);
  // A save has to merge with what the file holds. Writing over a file that cannot be read would
  // wipe whatever other devices put there, so the save raises and the bytes stay as they were.
  EXPECT_THROW(a->cloud->RequestSave(), CloudSaveError);
  std::ifstream in(dir_ / "alice" / "cloud_save.toml");
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, broken);
}

// The profile name becomes a folder name below dir_, so separators and a leading dot are refused,
// as are empty names, spaces, letters outside ASCII and the name of 33 characters. A dot further
// in, as in c.d_e, is allowed.
TEST_F(FolderCloudSaveTest, ProfileNamesCannotLeaveTheFolder) {
  for (const char* bad :
       {"", "..", "../x", "a/b", ".hidden", "a b", "\xc3\xa9", "waytoolongprofilename_0123456789_"})
    EXPECT_FALSE(FolderCloudSave::IsValidProfileName(bad)) << bad;
  for (const char* good : {"alice", "Bob-2", "c.d_e", "x"})
    EXPECT_TRUE(FolderCloudSave::IsValidProfileName(good)) << good;
  ManualClock clock;
  auto a = MakeMachine(&clock);
  EXPECT_FALSE(a->cloud->SignInAs("../escape"));
  EXPECT_FALSE(a->cloud->IsSignedIn());
  EXPECT_TRUE(a->sign_ins.empty());
}

// The service signs in from within the second subscription, once both kinds of listener exist.
// Signing in on construction would raise the event with nobody there to hear it.
TEST_F(FolderCloudSaveTest, AutomaticSignInWaitsForListeners) {
  ManualClock clock;
  FolderCloudSave::Options options;
  options.folder = dir_;
  options.auto_sign_in = true;
  options.clock = clock.Get();
  options.choose_profile = [] { return std::string("alice"); };
  FolderCloudSave cloud(std::move(options));
  EXPECT_FALSE(cloud.IsSignedIn());
  std::vector<bool> heard;
  CloudSubscription values = cloud.SubscribeNewValues([](const std::vector<std::string>&) {});
  EXPECT_FALSE(cloud.IsSignedIn());
  CloudSubscription sign_in = cloud.SubscribeSignInChanged([&](bool in) { heard.push_back(in); });
  EXPECT_TRUE(cloud.IsSignedIn());
  EXPECT_EQ(heard, std::vector<bool>{true});
}

// ----------------------------------------------- backup and restore in the garage ----

// The cloud values of the game and the garage's cloud panel, over the desktop service.
class CloudBackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeDir("fullpull-backup");
    // With an empty dir_ the paths below would be relative and land in the working directory.
    ASSERT_FALSE(dir_.empty());
    FolderCloudSave::Options options;
    options.folder = dir_ / "cloud";
    options.clock = clock_.Get();
    options.choose_profile = [] { return std::string("player1"); };
    auto service = std::make_unique<FolderCloudSave>(std::move(options));
    // Taken before the move, since SetCurrent receives the ownership. The pointer is good until
    // another service is made current.
    cloud_ = service.get();
    CloudSave::SetCurrent(std::move(service));
    SceneManager::Reset();
    Resources::Reset();
    RegisterSceneControllerTemplate();
    // Runs when the app loads the scene, not here, so gc_ and m_ are null until then. The menu
    // gets its garage and its widgets by hand.
    SceneManager::Register("Garage", [this](Scene& scene) {
      GameObject* logic = scene.CreateGameObject("Garage");
      gc_ = logic->AddComponent<GarageController>();
      m_ = logic->AddComponent<GarageMenuController>();
      m_->gc = gc_;
      auto label = [&scene](const char* name, bool active) {
        GameObject* object = scene.CreateGameObject(name);
        object->SetActive(active);
        return object->AddComponent<UILabel>();
      };
      auto object = [&scene](const char* name, bool active) {
        GameObject* o = scene.CreateGameObject(name);
        o->SetActive(active);
        return o;
      };
      m_->new_challenge_label = label("new_challenge_label", false);
      m_->cloud_signinout_label = label("cloud_signinout_label", true);
      m_->CloudBackupPanel = object("CloudBackupPanel", false);
      m_->cloud_status_label = object("cloud_status_label", true);
      m_->cloud_restore_button = object("cloud_restore_button", true);
      m_->cloud_backup_button = object("cloud_backup_button", true);
    });
    AppOptions options_app;
    options_app.headless = true;
    options_app.seed = 1;
    options_app.data_dir = dir_ / "data";
    options_app.first_scene = "Garage";
    options_app.log_to_stderr = false;
    app_ = std::make_unique<App>(options_app);
    ASSERT_TRUE(app_->Init());
    app_->RunFrames(2);
    // The fixture does not set sc itself; the garage must have it after the first two frames, and
    // the next line depends on it.
    ASSERT_NE(gc_->sc, nullptr);
    sc_ = gc_->sc.get();
  }
  void TearDown() override {
    // The order matters: the app and its scene end while the service still exists, then the
    // service goes, and the folder is removed last, when neither can write to it.
    app_.reset();
    CloudSave::SetCurrent(nullptr);
    std::filesystem::remove_all(dir_);
  }

  static bool Shown(const Ref<GameObject>& object) { return object && object->activeSelf(); }

  ManualClock clock_;
  std::filesystem::path dir_;
  FolderCloudSave* cloud_ = nullptr;
  std::unique_ptr<App> app_;
  GarageController* gc_ = nullptr;
  GarageMenuController* m_ = nullptr;
  SceneController* sc_ = nullptr;
};

TEST_F(CloudBackupTest, BackupThenBuyThenRestoreGivesTheBackedUpCareerBack) {
  m_->CloudBackupSignInOutButton();
  ASSERT_TRUE(cloud_->IsSignedIn());
  EXPECT_FALSE(sc_->cloud_loaded);  // an empty cloud delivers nothing to restore
  gc_->player_money = 90000;
  gc_->garden_points = 40;
  gc_->limited_modified_points = 11;
  gc_->GetVehicleStats("IH1066")->is_owned = true;
  gc_->GetVehicleStats("LM_v8")->is_owned = true;
  m_->CloudBackup_Backup();
  EXPECT_EQ(m_->new_challenge_label->text, "Saved Backed Up To Cloud!");
  EXPECT_EQ(cloud_->GetInt("player_money"), 90000);
  EXPECT_EQ(cloud_->GetInt("Garden_points"), 40);
  EXPECT_TRUE(cloud_->GetBool("IH1066"));
  EXPECT_FALSE(cloud_->GetBool("LM_v8"));  // not kept in the cloud
  EXPECT_TRUE(sc_->cloud_loaded);

  gc_->chosen_class = "Garden";
  ASSERT_EQ(gc_->PurchaseVehicle("garden_red"), 0);
  // What changes after the backup falls into two groups. Money, garden points and the ownership of
  // garden_red go back to the cloud's values, while this engine level and the limited modified
  // points are not restored and keep their new ones.
  gc_->GetVehicleStats("garden_red")->engine_level_2 = 3;
  gc_->garden_points = 500;
  gc_->limited_modified_points = 99;
  gc_->GetVehicleStats("LM_v8")->is_owned = false;
  clock_.now += 1000;
  m_->CloudBackup_Restore();
  EXPECT_EQ(m_->new_challenge_label->text, "Cloud Save Restored!");
  EXPECT_EQ(gc_->player_money, 90000);
  EXPECT_EQ(gc_->garden_points, 40);  // overwritten even though the device had more
  EXPECT_EQ(gc_->limited_modified_points, 99);
  EXPECT_FALSE(gc_->VehicleOwned("garden_red"));
  EXPECT_EQ(gc_->GetVehicleStats("garden_red")->engine_level_2, 3);
  EXPECT_TRUE(gc_->VehicleOwned("IH1066"));
  EXPECT_FALSE(gc_->VehicleOwned("LM_v8"));         // cannot come back from the cloud
  EXPECT_EQ(Prefs::GetInt("player_money"), 90000);  // saved
  EXPECT_EQ(Prefs::GetInt("garden_red:is_owned"), 0);
}

TEST_F(CloudBackupTest, CloudMoneyOfOneOrLessLeavesTheDevicesMoney) {
  cloud_->SignInAs("player1");
  sc_->CloudSave();  // a whole backup, so that only the money differs below
  // The cloud's money is taken over at 2 but not at 0 or 1, which leave the 777 in place. SetInt
  // changes the service's values without a save, and the restore reads those.
  for (const auto& [cloud_money, expected] : {std::pair{0, 777}, {1, 777}, {2, 2}}) {
    cloud_->SetInt("player_money", cloud_money);
    gc_->player_money = 777;
    sc_->CloudRestore();
    EXPECT_EQ(gc_->player_money, expected) << cloud_money;
  }
}

// A backup another device or an editor left incomplete is refused whole: nothing of the
// career changes, the player is told, and the log names what was wrong.
TEST_F(CloudBackupTest, ABackupWithAValueMissingMistypedOrOutOfRangeIsRefusedWhole) {
  // 4294967396 is 2^32 + 100: cut to 32 bits it would pass as a plausible 100, so the range has to
  // be checked on the wide value. The empty file parses as a table without keys, and money is the
  // first value missed.
  const struct {
    const char* name;
    std::string file_ints;  // the [ints] table's lines besides the good ones
    std::string file_bools;
    const char* logged;
  } cases[] = {
      {"an empty file", "", "", "\"player_money\" is missing"},
      {"money as text", "player_money = \"lots\"", "", "\"player_money\" is missing or not"},
      {"money past 32 bits", "player_money = 4294967396", "", "4294967396, outside 0 to"},
      {"negative points", "Garden_points = -5", "", "\"Garden_points\" is -5"},
      {"ownership as a number", "", "IH1066 = 1", "\"IH1066\" is missing or not true/false"},
  };
  cloud_->SignInAs("player1");
  sc_->CloudSave();
  const std::filesystem::path file = cloud_->ProfileFile();
  const std::filesystem::path good = file.string() + ".good";
  // Each case but the empty file is built from this whole copy, so one case's fault does not carry
  // over into the next.
  std::filesystem::copy_file(file, good);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The good backup with one value replaced (or, for the empty file, nothing at all).
    std::string text;
    if (std::string(c.name) != "an empty file") {
      toml::table root = toml::parse_file(good.string());
      if (!c.file_ints.empty()) {
        toml::table line = toml::parse(c.file_ints);
        for (auto&& [key, node] : line) root["ints"].as_table()->insert_or_assign(key, node);
      }
      if (!c.file_bools.empty()) {
        toml::table line = toml::parse(c.file_bools);
        for (auto&& [key, node] : line) {
          // The key moves from the bools table to the ints table, so it is in the file but with
          // the wrong type.
          root["bools"].as_table()->erase(key);
          root["ints"].as_table()->insert_or_assign(key, node);
        }
      }
      std::ostringstream out;
      out << root;
      text = out.str();
    }
    std::ofstream(file, std::ios::trunc) << text;
    // A fresh sign-in reads the file as it is now.
    cloud_->SignOut();
    cloud_->SignInAs("player1");
    // Set by hand so that the restore gets past its check for loaded values and reaches the checks
    // of the values themselves, also with the empty file.
    sc_->cloud_loaded = true;
    // Known values to compare with afterwards. With negative points the file's money is still
    // good, so a restore that applied values as it read them could change the money before it met
    // the bad one.
    gc_->player_money = 4321;
    gc_->garden_points = 17;
    gc_->GetVehicleStats("IH1066")->is_owned = true;
    gc_->SaveGame();
    LogCapture log;
    m_->CloudBackup_Restore();
    EXPECT_TRUE(log.Contains(c.logged)) << (log.lines().empty() ? "" : log.lines().back());
    EXPECT_EQ(m_->new_challenge_label->text, "Cloud Backup Incomplete, Nothing Restored");
    EXPECT_EQ(gc_->player_money, 4321);
    EXPECT_EQ(gc_->garden_points, 17);
    EXPECT_TRUE(gc_->VehicleOwned("IH1066"));
    EXPECT_EQ(Prefs::GetInt("Garden_points"), 17);
  }
}

// A restore over a played career gives the restored points a fresh tag, so the next check of
// the total passes instead of marking it invalid for good.
TEST_F(CloudBackupTest, ARestoreRenewsThePointsTag) {
  cloud_->SignInAs("player1");
  gc_->garden_points = 40;
  gc_->SaveGame();
  sc_->CloudSave();
  // The tag now has to stand for 40 + 25 = 65 points, which is what the next SaveGame stores. The
  // restore puts back 40, so without a new tag the total and its tag would disagree.
  sc_->UpdateTP(25);  // a pull's points after the backup
  gc_->garden_points = 65;
  gc_->SaveGame();
  ASSERT_TRUE(sc_->TPMatch());
  sc_->CloudRestore();
  EXPECT_EQ(Prefs::GetInt("Garden_points"), 40);
  EXPECT_TRUE(sc_->TPMatch());
  EXPECT_EQ(Prefs::GetString(sc_->Sum("total_points_valid", true)), sc_->Sum("1", true));
}

TEST_F(CloudBackupTest, RestoreBeforeValuesArriveOrSignedOutChangesNothing) {
  gc_->player_money = 555;
  gc_->garden_points = 3;
  // In the second round the sign-in works, but the folder holds no save yet, so no values arrive.
  // The label stays hidden both times.
  for (bool signed_in : {false, true}) {
    if (signed_in) cloud_->SignInAs("player1");
    LogCapture log;
    m_->CloudBackup_Restore();
    EXPECT_TRUE(log.Contains("Not Restored"));
    EXPECT_EQ(gc_->player_money, 555);
    EXPECT_EQ(gc_->garden_points, 3);
    EXPECT_FALSE(m_->new_challenge_label->gameObject().activeSelf());
  }
}

TEST_F(CloudBackupTest, AServiceErrorReachesThePanel) {
  LogCapture log;
  m_->CloudBackup_Backup();  // signed out: the service refuses
  EXPECT_TRUE(log.Contains("Cloud Save Error"));
  EXPECT_EQ(m_->new_challenge_label->text, "Cloud Save Error!");
  EXPECT_TRUE(m_->new_challenge_label->gameObject().activeSelf());

  // The profile's folder cannot be made: a file stands in its place.
  cloud_->SignInAs("player1");
  std::filesystem::create_directories(dir_ / "cloud");
  std::ofstream(dir_ / "cloud" / "player1") << "not a folder";
  // Both errors give the same text, so a message left from the first would hide a missing second
  // one.
  m_->new_challenge_label->text.clear();
  m_->CloudBackup_Backup();
  EXPECT_EQ(m_->new_challenge_label->text, "Cloud Save Error!");
  EXPECT_FALSE(sc_->cloud_loaded);
}

TEST_F(CloudBackupTest, ARestoreErrorReachesThePanel) {
  struct Failing final : CloudSave {
    bool IsSignedIn() const override { return true; }
    void SignIn() override {}
    void SignOut() override {}
    int GetInt(std::string_view) const override { throw CloudSaveError("connection lost"); }
    void SetInt(std::string_view, int) override {}
    bool GetBool(std::string_view) const override { return false; }
    void SetBool(std::string_view, bool) override {}
    // Find throws like GetInt, so the error is met whichever of the two the restore uses.
    std::optional<CloudValue> Find(std::string_view) const override {
      throw CloudSaveError("connection lost");
    }
    void RequestSave() override {}
  };
  // This replaces the fixture's service, so cloud_ must not be used from here on.
  CloudSave::SetCurrent(std::make_unique<Failing>());
  sc_->cloud_loaded = true;
  gc_->player_money = 42;
  LogCapture log;
  m_->CloudBackup_Restore();
  EXPECT_TRUE(log.Contains("Cloud Restore Error"));
  EXPECT_TRUE(log.Contains("connection lost"));
  EXPECT_EQ(m_->new_challenge_label->text, "Cloud Restore Error!");
  EXPECT_EQ(gc_->player_money, 42);
}

TEST_F(CloudBackupTest, ThePanelFollowsTheSignInAndTheLoadedValues) {
  m_->CloudBackupPanelButton();
  ASSERT_TRUE(Shown(m_->CloudBackupPanel));
  // The panel itself opens and closes at once, but its widgets and texts follow in a frame update,
  // so a frame has to run before they are checked. The widgets start out active and must be
  // switched off.
  app_->RunFrames(1);
  EXPECT_FALSE(Shown(m_->cloud_status_label));
  EXPECT_FALSE(Shown(m_->cloud_backup_button));
  EXPECT_FALSE(Shown(m_->cloud_restore_button));
  EXPECT_EQ(m_->cloud_signinout_label->text, "Sign in");

  m_->CloudBackupSignInOutButton();
  app_->RunFrames(1);
  EXPECT_TRUE(Shown(m_->cloud_status_label));
  EXPECT_TRUE(Shown(m_->cloud_backup_button));
  EXPECT_FALSE(Shown(m_->cloud_restore_button));  // nothing loaded yet
  EXPECT_EQ(m_->cloud_signinout_label->text, "Sign out");

  m_->CloudBackup_Backup();
  app_->RunFrames(1);
  EXPECT_TRUE(sc_->cloud_loaded);
  EXPECT_TRUE(Shown(m_->cloud_restore_button));

  m_->CloudBackupSignInOutButton();
  app_->RunFrames(1);
  EXPECT_TRUE(sc_->cloud_loaded);  // never cleared
  // The restore button needs the sign-in as well as loaded values; cloud_loaded alone does not
  // show it.
  EXPECT_FALSE(Shown(m_->cloud_restore_button));
  EXPECT_EQ(m_->cloud_signinout_label->text, "Sign in");

  m_->CloudBackupPanelButton();
  EXPECT_FALSE(Shown(m_->CloudBackupPanel));
}

}  // namespace
}  // namespace fp
