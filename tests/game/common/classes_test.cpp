/*
 * Fixes the lookup tables for pull classes, vehicle folders and competition levels. A pull class
 * has two separate numbers: its enum value and its position in kVehicleClasses, which is what
 * ClassIndex returns. The tests tie names, enum members and positions together in both directions,
 * so a change to one table that is not matched in the others fails here. Unknown input is reported
 * by an empty optional, an empty name or -1, depending on the function.
 */
#include "game/common/classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string_view>

namespace fp {
namespace {

TEST(PullStatusesTest, StoredValuesAre32BitAndFixed) {
  // The sizes are checked while compiling, so a different underlying type stops the build; the
  // numbers below fail at run time if a member is inserted or moved.
  static_assert(sizeof(Pull_Statuses) == 4);
  static_assert(sizeof(Pull_Classes) == 4);
  EXPECT_EQ(static_cast<int32_t>(Pull_Statuses::idle), 0);
  EXPECT_EQ(static_cast<int32_t>(Pull_Statuses::starting), 1);
  EXPECT_EQ(static_cast<int32_t>(Pull_Statuses::pulling), 2);
  EXPECT_EQ(static_cast<int32_t>(Pull_Statuses::finished), 3);
}

// One row ties a class's exact display name to its enum member and number.
struct ClassCase {
  std::string_view name;
  Pull_Classes pull_class;
  int32_t value;
};

// Values are the sled's load keys, which do not follow the save-game order.
constexpr ClassCase kClassCases[] = {
    {"Super Farm", Pull_Classes::super_farm, 0},
    {"Pro Stock", Pull_Classes::pro_stock, 1},
    {"Super Stock", Pull_Classes::super_stock, 2},
    {"Limited Modified", Pull_Classes::limited_modified, 3},
    {"Unlimited Modified", Pull_Classes::unlimited_modified, 4},
    {"Mini Modified", Pull_Classes::mini_modified, 5},
    {"Garden", Pull_Classes::garden, 6},
    {"Work Stock Truck", Pull_Classes::work_stock_truck, 7},
    {"Super Stock Truck", Pull_Classes::super_stock_truck, 8},
    {"Super Semi", Pull_Classes::super_semi, 9},
    {"TWD Truck", Pull_Classes::twd_truck, 10},
    {"Super Modified FWD Truck", Pull_Classes::super_modified_fwd_truck, 11},
};

TEST(PullClassesTest, EveryClassMapsBothWaysWithItsStoredValue) {
  for (const ClassCase& c : kClassCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<int32_t>(c.pull_class), c.value);
    EXPECT_EQ(PullClassFromName(c.name), c.pull_class);
    EXPECT_EQ(ClassName(c.pull_class), c.name);
    // The index is not compared with c.value because the two orders differ: Super Farm has value 0
    // but sits at index 5, and Work Stock Truck has value 7 but index 0.
    const int index = ClassIndex(c.name);
    // This must be an ASSERT: -1 cast to size_t below would become a huge index and read outside
    // the table.
    ASSERT_GE(index, 0);
    EXPECT_EQ(ClassIndex(c.pull_class), index);
    EXPECT_EQ(kVehicleClasses[static_cast<size_t>(index)].pull_class, c.pull_class);
  }
}

// The rows are near misses: other letter case, stray spaces, a plural, a shortened name, an enum
// member's spelling, and a competition level. Lookup does no trimming or case folding.
TEST(PullClassesTest, NamesMatchOnlyExactly) {
  constexpr std::string_view kNotClasses[] = {
      "",
      "super farm",
      "SUPER FARM",
      "Super farm",
      " Super Farm",
      "Super Farm ",
      "Super Mod FWD Truck",
      "super_modified_fwd_truck",
      "Twd Truck",
      "Gardens",
      "County",
  };
  for (std::string_view name : kNotClasses) {
    SCOPED_TRACE(name);
    EXPECT_EQ(PullClassFromName(name), std::nullopt);
    EXPECT_EQ(ClassIndex(name), -1);
  }
}

TEST(PullClassesTest, ValueOutsideTheMembersHasNoName) {
  // 12 is the first number past the last member and -1 the one before the first, so both edges are
  // covered.
  EXPECT_EQ(ClassName(static_cast<Pull_Classes>(12)), "");
  EXPECT_EQ(ClassName(static_cast<Pull_Classes>(-1)), "");
  EXPECT_EQ(ClassIndex(static_cast<Pull_Classes>(12)), -1);
}

// Position is under test as well as content: swapping two rows fails even if their fields are
// right. Folders are spelled out because they cannot always be derived from the name: Super
// Modified FWD Truck lives in super_mod_fwd_truck.
TEST(VehicleClassesTest, SaveGameOrderTypesAndFolders) {
  struct Row {
    std::string_view name;
    VehicleType vehicle_type;
    std::string_view folder;
  };
  constexpr Row kRows[] = {
      {"Work Stock Truck", VehicleType::trucks, "Trucks/work_stock_truck/"},
      {"Super Stock Truck", VehicleType::trucks, "Trucks/super_stock_truck/"},
      {"TWD Truck", VehicleType::trucks, "Trucks/twd_truck/"},
      {"Super Modified FWD Truck", VehicleType::trucks, "Trucks/super_mod_fwd_truck/"},
      {"Super Semi", VehicleType::trucks, "Trucks/super_semi/"},
      {"Super Farm", VehicleType::tractors, "Tractors/super_farm/"},
      {"Pro Stock", VehicleType::tractors, "Tractors/pro_stock/"},
      {"Super Stock", VehicleType::tractors, "Tractors/super_stock/"},
      {"Limited Modified", VehicleType::tractors, "Tractors/limited_modified/"},
      {"Mini Modified", VehicleType::tractors, "Tractors/mini_modified/"},
      {"Unlimited Modified", VehicleType::tractors, "Tractors/unlimited_modified/"},
      {"Garden", VehicleType::tractors, "Tractors/garden/"},
  };
  // Equal lengths keep the loop inside kRows, and a class added to the table stops the build until
  // it has a row here.
  static_assert(std::size(kRows) == kVehicleClasses.size());
  for (size_t i = 0; i < kVehicleClasses.size(); ++i) {
    SCOPED_TRACE(kRows[i].name);
    EXPECT_EQ(kVehicleClasses[i].name, kRows[i].name);
    EXPECT_EQ(kVehicleClasses[i].vehicle_type, kRows[i].vehicle_type);
    EXPECT_EQ(kVehicleClasses[i].folder, kRows[i].folder);
  }
}

TEST(VehicleClassesTest, EachPullClassAppearsOnce) {
  std::set<int32_t> seen;
  for (const VehicleClass& vehicle_class : kVehicleClasses) {
    seen.insert(static_cast<int32_t>(vehicle_class.pull_class));
  }
  // A set drops repeats, so a duplicate that displaced another class shows up as a missing number.
  // An extra repeated row would not show here; the length check in the previous test covers that.
  EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(CompetitionLevelsTest, LowestFirstAndExactLookup) {
  constexpr std::string_view kOrder[] = {"County", "State", "Regional", "National",
                                         "Grand National"};
  // The loop is bounded by kOrder but also reads kCompetitionLevels, so a shorter table must end
  // the test first.
  ASSERT_EQ(kCompetitionLevels.size(), std::size(kOrder));
  for (size_t i = 0; i < std::size(kOrder); ++i) {
    EXPECT_EQ(kCompetitionLevels[i], kOrder[i]);
    // The index is a signed int, County 0 up to Grand National 4, which leaves -1 free for unknown
    // names.
    EXPECT_EQ(LevelIndex(kOrder[i]), static_cast<int>(i));
  }
  for (std::string_view unknown :
       {"", "county", "COUNTY", "Grand national", "GrandNational", "National ", "World"}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(LevelIndex(unknown), -1);
  }
}

}  // namespace
}  // namespace fp
