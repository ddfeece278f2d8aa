// Vehicles offered for show only: a vehicle file marked on_show_only borrows a registered
// vehicle's chassis and dresses it in a model of its own; a broken file is refused with a
// message that names the file, the key and what was expected, and the garage goes on without it.
#include "content/showroom.h"

#include "content/game_layers.h"
#include "content/vehicle_builder.h"
#include "content/vehicle_description.h"
#include "engine/core/resources.h"
#include "game/career/showroom.h"

#include "support/temp_dir.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fp {
namespace {

constexpr const char* kGoodModel = R"(
[model]
display_name = "Show Pony"
style = "semi"
paint = "#102030"
sleeper = false
)";

struct ShowCase {
  const char* name;
  const char* file;  // the file's name in the showroom folder
  std::string text;
  const char* problem;  // a part of the first problem's line; empty: registered
};

const ShowCase kCases[] = {
    {"Registers", "ShowPony.toml",
     "id = \"ShowPony\"\nbased_on = \"MackSemi\"\n" + std::string(kGoodModel), ""},
    {"UnknownChassis", "ShowPony.toml",
     "id = \"ShowPony\"\nbased_on = \"NoSuchTruck\"\n" + std::string(kGoodModel),
     "ShowPony.toml: based_on: expected the id of a registered vehicle, not \"NoSuchTruck\""},
    {"IdUnlikeTheFile", "ShowPony.toml",
     "id = \"Pony\"\nbased_on = \"MackSemi\"\n" + std::string(kGoodModel),
     "ShowPony.toml: id: expected \"ShowPony\""},
    {"UnknownKey", "ShowPony.toml",
     "id = \"ShowPony\"\nbased_on = \"MackSemi\"\nprice = 5\n" + std::string(kGoodModel),
     "ShowPony.toml: price: unknown key"},
    {"BadColour", "ShowPony.toml",
     "id = \"ShowPony\"\nbased_on = \"MackSemi\"\n[model]\nstyle = \"semi\"\npaint = \"blue\"\n",
     "ShowPony.toml: model.paint: expected a colour"},
    {"NoModel", "ShowPony.toml", "id = \"ShowPony\"\nbased_on = \"MackSemi\"\n",
     "ShowPony.toml: model: expected a [model] table"},
    {"NotToml", "ShowPony.toml", "id = = 3\n", "ShowPony.toml: not readable as TOML"},
};

class Showroom : public ::testing::TestWithParam<ShowCase> {
 protected:
  void SetUp() override {
    Resources::Reset();
    DefineGameLayers();
    RegisterVehicles();
  }
  void TearDown() override { Resources::Reset(); }
};

TEST_P(Showroom, ReadsAShowVehicleOrSaysWhatIsWrong) {
  const ShowCase& c = GetParam();
  const std::filesystem::path dir = test::MakeTempDir(std::string("showroom-") + c.name);
  std::ofstream(dir / c.file) << c.text;
  std::ofstream(dir / "notes.txt") << "not a vehicle";  // only .toml files are read
  const ShowroomRegistration r = RegisterShowroomFrom(dir);
  const std::string path = std::string(kShowroomFolder) + "ShowPony";
  if (std::string(c.problem).empty()) {
    EXPECT_TRUE(r.problems.empty()) << r.problems.front();
    ASSERT_EQ(r.registered, std::vector<std::string>{path});
    EXPECT_TRUE(Resources::Exists(path));
  } else {
    ASSERT_FALSE(r.problems.empty());
    EXPECT_NE(r.problems.front().find(c.problem), std::string::npos) << r.problems.front();
    EXPECT_TRUE(r.registered.empty());
    EXPECT_FALSE(Resources::Exists(path));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Showroom, ::testing::ValuesIn(kCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// The game's own showroom: "Powerplant" stands on a semi's chassis in its own colours.
TEST(ShowroomData, ThePowerplantHasAModelOfItsOwn) {
  Resources::Reset();
  DefineGameLayers();
  RegisterVehicles();
  RegisterShowroom();
  EXPECT_TRUE(Resources::Exists(std::string(kShowroomFolder) + "Peterbilt379"));
  const auto show = ShowroomDescription("Peterbilt379");
  const auto base = RegisteredDescription("MackSemi");
  ASSERT_NE(show, nullptr);
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(show->name, "Powerplant");
  EXPECT_EQ(show->model.kind, ModelStyle::semi);
  EXPECT_NE(show->model.paint.r, base->model.paint.r) << "not the chassis vehicle's colours";
  EXPECT_FALSE(Resources::Exists("Trucks/super_semi/Peterbilt379")) << "never a pulling vehicle";
  Resources::Reset();
}

}  // namespace
}  // namespace fp
