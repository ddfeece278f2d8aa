/*
 * Runs a headless app on a temporary data directory and checks how the career totals for feet,
 * average pull and points are kept in Prefs beside their tags. An update stores a tag of the new
 * total, a check compares the total with that tag, and a failed check sets a separate mark to
 * Tag("0"). The checks come before the updates, because an update replaces the tag that the check
 * needs. The fixture's tests reach the same static Prefs store both directly and through the
 * SceneController.
 */
#include "content/game_settings.h"
#include "engine/core/log.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/platform/app.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"
#include "engine/platform/settings.h"
#include "game/career/scene_controller.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace fp {
namespace {

// Key names and values both go through this: after a first pull of 312 feet, the entry under
// Tag("feet_pulled") holds Tag("312"). The suffix is read at each call, so expectations follow the
// current settings.
std::string Tag(const std::string& text) {
  return Md5Hex(text + Settings::Current().Text("tag_suffix"));
}

// The twelve stored class-points keys, as every existing installation spells them.
const char* const kPointsKeys[] = {
    "Work Stock Truck_points",   "Super Stock Truck_points",
    "TWD Truck_points",          "Super Modified FWD Truck_points",
    "Super Semi_points",         "Super Farm_points",
    "Pro Stock_points",          "Super Stock_points",
    "Limited Modified_points",   "Mini Modified_points",
    "Unlimited Modified_points", "Garden_points",
};

// A fresh installation after its first frame: the first-run records exist.
class CareerStatsTest : public ::testing::Test {
 protected:
  // The scene and the controller template are registered before the app starts, since first_scene
  // refers to the scene by name. The one frame then writes the first-run records that the tests
  // build on.
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "fullpull-stats-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path only after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    SceneManager::Reset();
    SceneManager::Register("Career",
                           [](Scene&) { Instantiate(Resources::Load("SceneController")); });
    RegisterSceneControllerTemplate();
    AppOptions options;
    options.headless = true;
    options.seed = 1;
    options.data_dir = dir_;
    options.first_scene = "Career";
    options.log_to_stderr = false;
    app_ = std::make_unique<App>(options);
    ASSERT_TRUE(app_->Init());
    app_->RunFrames(1);
    sc_ = FindSceneController();
    ASSERT_NE(sc_, nullptr);
  }
  void TearDown() override {
    // The app goes first, so nothing still has the store open when its directory is removed.
    app_.reset();
    std::filesystem::remove_all(dir_);
  }

  // Tag("1") until a check of that total fails, Tag("0") from then on.
  std::string Mark(const std::string& total) { return Prefs::GetString(Tag(total + "_valid")); }

  // The feet step of the pull's results.
  void EnterFeet(int feet) {
    // A mismatch must skip the update, which would otherwise tag a new sum built on the mismatched
    // value.
    if (sc_->FPMatch())
      sc_->UpdateFP(feet);
    else
      Log::Info("Feet don't match!");
  }

  std::filesystem::path dir_;
  std::unique_ptr<App> app_;
  // Belongs to the scene, so it is not to be used once app_ is reset.
  SceneController* sc_ = nullptr;
};

TEST_F(CareerStatsTest, FreshInstallationPassesEveryCheckWhateverTheValues) {
  // No pull has been made, so the tags are still in their first-run state, in which the checks
  // accept these values and leave the marks alone.
  Prefs::SetInt("feet_pulled", 999);
  Prefs::SetInt("avg_pull", 77);
  Prefs::SetInt("Garden_points", 5);
  EXPECT_TRUE(sc_->FPMatch());
  EXPECT_TRUE(sc_->APMatch());
  EXPECT_TRUE(sc_->TPMatch());
  for (const char* total : {"feet_pulled", "avg_pull", "total_points"})
    EXPECT_EQ(Mark(total), Tag("1")) << total;
}

TEST_F(CareerStatsTest, FirstPullTagsTheNewTotalsAndLaterChecksFollowThem) {
  ASSERT_TRUE(sc_->FPMatch());
  sc_->UpdateFP(312);
  ASSERT_TRUE(sc_->APMatch());
  sc_->UpdateAP(312);
  ASSERT_TRUE(sc_->TPMatch());
  // UpdateTP tags the sum as it will be, 0 + 5, but leaves the class points to the caller. Without
  // the SetInt that follows, TPMatch would compare a sum of 0 with the tag of 5.
  sc_->UpdateTP(5);
  Prefs::SetInt("Super Farm_points", Prefs::GetInt("Super Farm_points") + 5);

  EXPECT_EQ(Prefs::GetInt("feet_pulled"), 312);
  EXPECT_EQ(Prefs::GetString(Tag("feet_pulled")), Tag("312"));
  EXPECT_EQ(Prefs::GetInt("avg_pull"), 312);
  EXPECT_EQ(Prefs::GetInt("total_pulls"), 1);
  EXPECT_EQ(Prefs::GetString(Tag("avg_pull")), Tag("312"));
  EXPECT_EQ(Prefs::GetString(Tag("total_points")), Tag("5")) << "the tag of the sum after the add";
  EXPECT_TRUE(sc_->FPMatch());
  EXPECT_TRUE(sc_->APMatch());
  EXPECT_TRUE(sc_->TPMatch());
}

TEST_F(CareerStatsTest, AverageIsThirtyTwoBitIntegerArithmeticTruncatedTowardZero) {
  // The new average is (average * pulls + amount) / (pulls + 1). With no pulls yet that is (0 * 0
  // + 50) / 1 = 50, so the first pull needs no special case.
  const struct {
    int average, pulls, amount, expected;
  } cases[] = {
      {100, 3, 51, 87},  // 351 / 4
      {0, 0, 50, 50},
      {-10, 1, 3, -3},                      // -7 / 2 truncates up, not down
      {1'000'000'000, 3, 0, -323'741'824},  // 3e9 wraps to -1294967296 before the division
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.average) + " over " + std::to_string(c.pulls) + " + " +
                 std::to_string(c.amount));
    Prefs::SetInt("avg_pull", c.average);
    Prefs::SetInt("total_pulls", c.pulls);
    sc_->UpdateAP(c.amount);
    EXPECT_EQ(Prefs::GetInt("avg_pull"), c.expected);
    EXPECT_EQ(Prefs::GetInt("total_pulls"), c.pulls + 1);
    EXPECT_EQ(Prefs::GetString(Tag("avg_pull")), Tag(std::to_string(c.expected)));
  }
}

TEST_F(CareerStatsTest, AnEditedPullCountWithNoQuotientLeavesTheAverageAlone) {
  Prefs::SetInt("avg_pull", 120);
  // A count of -1 makes the divisor -1 + 1 = 0, so UpdateAP has to log and return before dividing,
  // with both values unchanged.
  Prefs::SetInt("total_pulls", -1);
  LogCapture log;
  sc_->UpdateAP(300);
  EXPECT_EQ(Prefs::GetInt("avg_pull"), 120);
  EXPECT_EQ(Prefs::GetInt("total_pulls"), -1);
  EXPECT_TRUE(log.Contains("avg_pull"));
}

TEST_F(CareerStatsTest, EditedFeetTurnTheTotalInvalidForGood) {
  EnterFeet(100);
  Prefs::SetInt("feet_pulled", 5000);  // edited outside the game

  LogCapture log;
  EnterFeet(80);
  EXPECT_TRUE(log.Contains("Feet don't match!"));
  EXPECT_EQ(Mark("feet_pulled"), Tag("0"));
  EXPECT_EQ(Prefs::GetInt("feet_pulled"), 5000) << "the failed pull leaves the value as it is";
  EXPECT_EQ(Prefs::GetString(Tag("feet_pulled")), Tag("100"));

  EnterFeet(80);
  EXPECT_EQ(Prefs::GetInt("feet_pulled"), 5000) << "value and tag stay apart, so every pull fails";

  // 180 is 100 + 80, the sum had the second pull counted. The tag still stands for 100, because
  // failed pulls never reach UpdateFP.
  Prefs::SetInt("feet_pulled", 180);  // a guess at what it should have been
  EXPECT_FALSE(sc_->FPMatch());
  // Putting back the exact tagged value passes the check again, but the mark never returns.
  Prefs::SetInt("feet_pulled", 100);
  EXPECT_TRUE(sc_->FPMatch());
  // A successful update rewrites the value and its tag but does not restore the mark.
  sc_->UpdateFP(60);
  EXPECT_EQ(Mark("feet_pulled"), Tag("0"));
  EXPECT_EQ(Mark("avg_pull"), Tag("1")) << "only the edited total is marked";
}

TEST_F(CareerStatsTest, TotalPointsCoverAllTwelveClassesProStockIncluded) {
  int total = 0;
  for (int i = 0; i < 12; ++i) {
    // Powers of two from 1 to 2048 add up to 4095, and no two sets of classes share a sum, so a
    // class left out of the total would show.
    Prefs::SetInt(kPointsKeys[i], 1 << i);
    total += 1 << i;
  }
  // Tagging the sum by hand takes the total out of its first-run state, so the edits below are
  // compared with 4095.
  Prefs::SetString(Tag("total_points"), Tag(std::to_string(total)));
  ASSERT_TRUE(sc_->TPMatch());

  for (const char* key : kPointsKeys) {
    SCOPED_TRACE(key);
    const int points = Prefs::GetInt(key);
    // One extra point makes the sum 4096. It is put back before the next key, so each round tests
    // a single class.
    Prefs::SetInt(key, points + 1);
    EXPECT_FALSE(sc_->TPMatch());
    Prefs::SetInt(key, points);
    EXPECT_TRUE(sc_->TPMatch());
  }
  EXPECT_EQ(Mark("total_points"), Tag("0"));

  // No class value changes here, yet the tag moves on to 4095 + 30 = 4125.
  sc_->UpdateTP(30);
  EXPECT_EQ(Prefs::GetString(Tag("total_points")), Tag(std::to_string(total + 30)))
      << "tagged as if the pull's points were already added";
}

TEST_F(CareerStatsTest, NegativeNumbersAreTaggedWithTheirMinusSign) {
  sc_->UpdateFP(-30);
  EXPECT_EQ(Prefs::GetInt("feet_pulled"), -30);
  EXPECT_EQ(Prefs::GetString(Tag("feet_pulled")), Tag("-30"));
  EXPECT_TRUE(sc_->FPMatch());
}

TEST_F(CareerStatsTest, AMissingTagFailsItsCheckAndMarksOnlyThatTotal) {
  const struct {
    const char* total;
    bool (*check)(SceneController&);
  } cases[] = {
      {"total_points", [](SceneController& sc) { return sc.TPMatch(); }},
      {"feet_pulled", [](SceneController& sc) { return sc.FPMatch(); }},
      {"avg_pull", [](SceneController& sc) { return sc.APMatch(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    ASSERT_EQ(Mark(c.total), Tag("1")) << "untouched by the totals before it";
    // The value itself stays, so only the absent tag can make the check fail.
    Prefs::DeleteKey(Tag(c.total));
    EXPECT_FALSE(c.check(*sc_));
    EXPECT_EQ(Mark(c.total), Tag("0"));
  }
}

TEST_F(CareerStatsTest, FeetAndAverageUpdatesSaveTheStoreAndThePointsTagWaitsForThePull) {
  sc_->UpdateFP(250);
  sc_->UpdateAP(250);
  sc_->UpdateTP(10);
  // Reopening drops whatever was not saved. The feet and average come back because their updates
  // save, while the Tag("10") from UpdateTP is lost and the first-run Tag("0") returns.
  Prefs::Close();
  Prefs::Open(dir_ / "prefs.db");
  EXPECT_EQ(Prefs::GetInt("feet_pulled"), 250);
  EXPECT_EQ(Prefs::GetString(Tag("feet_pulled")), Tag("250"));
  EXPECT_EQ(Prefs::GetInt("avg_pull"), 250);
  EXPECT_EQ(Prefs::GetInt("total_pulls"), 1);
  EXPECT_EQ(Prefs::GetString(Tag("avg_pull")), Tag("250"));
  EXPECT_EQ(Prefs::GetString(Tag("total_points")), Tag("0"));
}

TEST_F(CareerStatsTest, TheTagSuffixComesFromTheSettings) {
  // Replacing the settings while the app runs shows that Sum looks the suffix up at each call. Its
  // second argument decides whether the suffix is appended before hashing.
  Settings::SetCurrent(Settings::FromString("tag_suffix = \"qwerty\"\n", kGameSettingsSchema));
  EXPECT_EQ(sc_->Sum("1234", true), Md5Hex("1234qwerty"));
  EXPECT_EQ(sc_->Sum("1234", false), Md5Hex("1234"));
}

}  // namespace
}  // namespace fp
