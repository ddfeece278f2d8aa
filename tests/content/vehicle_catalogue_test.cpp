// The vehicle catalogue read from data/vehicles: a broken order file or vehicle file is refused
// with one line naming the file, and a vehicle added as data (a file and a line in the order
// file) shows up in every list the game builds from it.
#include "game/common/vehicle_catalogue.h"

#include "content/scenes.h"
#include "content/vehicle_builder.h"
#include "engine/core/game_object.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/paths.h"
#include "engine/ui/widgets.h"
#include "game/career/garage_controller.h"
#include "game/career/garage_menu_controller.h"
#include "game/career/scene_controller.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fp {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line ends as they are on disk, which the patterns with \n rely on. A file
// that cannot be opened gives an empty text, not an error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream is flushed and closed at the end of the statement, so a load straight after
// it sees the whole new text.
void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Replaces the first match of `pattern` in the file; the case fails if nothing matched.
void Edit(const fs::path& file, const std::string& pattern, const std::string& replacement) {
  const std::string before = ReadText(file);
  // Every character class and escape in the pattern follows ECMAScript rules, and in the
  // replacement a $ would start a format sequence rather than stand for itself.
  const std::string after = std::regex_replace(before, std::regex(pattern), replacement,
                                               std::regex_constants::format_first_only);
  // A fatal assertion leaves only this function: the caller runs on with the file unchanged,
  // though the test is already marked as failed. A replacement equal to the text it matched fails
  // here too.
  ASSERT_NE(after, before) << pattern << " does not match in " << file;
  WriteText(file, after);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The game's garage scene on the catalogue that is current when it starts.
class CatalogueGarage : public ::testing::Test {
 protected:
  // Runs after a failed assertion as well, when app_ may still be empty. The app goes first, so
  // the scene's objects are gone before the catalogue and the resources they were built from are
  // reset; these are global and would otherwise carry over into the next test.
  void TearDown() override {
    Input::Reset();
    app_.reset();
    VehicleCatalogue::Reset();
    Resources::Reset();
  }
  // The catalogue and the vehicle resources have to be in place before this call, because the
  // garage builds its lists from them as it starts.
  void StartGarage() {
    app_ = std::make_unique<test::HeadlessApp>([](Scene&) {}, 3);
    SceneManager::LoadScene("Garage");
    app_->RunFrames(4);
    GameObject* menu = GameObject::Find("GarageMenu");
    // A missing menu turns into a null pointer, so the assertion below reports it instead of the
    // test crashing.
    gmc_ = menu ? menu->GetComponent<GarageMenuController>() : nullptr;
    ASSERT_NE(gmc_, nullptr);
    gc_ = gmc_->gc.get();
    ASSERT_NE(gc_, nullptr);
  }
  // One scripted click on a widget by its object's name, then time for tweens to finish.
  void Click(std::string_view name) {
    ASSERT_NE(GameObject::Find(name), nullptr) << name << " is not on screen";
    // The click is due one millisecond after the present unscaled time, so it falls within the
    // frames run next.
    Input::SetScript(InputScript().Click(Time::unscaledTimeAsDouble + 0.001, name));
    // Twelve frames of 1/30 s give 0.4 s in all.
    for (int i = 0; i < 12; ++i) app_->RunFrame(1.0f / 30);
  }
  std::vector<std::string> RecordKeys() const {
    std::vector<std::string> keys;
    // Only keys with a colon belong to a vehicle's record, in the form id:rest; the other save
    // entries are passed over.
    for (const GarageController::SaveEntry& entry : gc_->SaveGameEntries())
      if (entry.key.find(':') != std::string::npos) keys.push_back(entry.key);
    return keys;
  }

  // Owns the running game. The two pointers below are borrowed from its scene and are good only
  // while it lives.
  std::unique_ptr<test::HeadlessApp> app_;
  GarageMenuController* gmc_ = nullptr;
  GarageController* gc_ = nullptr;
};

// A copy of data/ with one vehicle more: its file beside its class's others and its id at the
// end of the class's list in the order file.
TEST_F(CatalogueGarage, AVehicleAddedAsDataIsInEveryList) {
  const fs::path data = test::MakeTempDir("catalogue_add");
  fs::copy(ContentDir(), data, fs::copy_options::recursive);
  const fs::path vehicles = data / "vehicles";
  const fs::path added = vehicles / "Tractors/garden/garden_yellow.toml";
  // Starting from a copy of garden_red means that the two vehicles differ in id and name alone,
  // which is what lets their record keys be compared further down.
  WriteText(added, ReadText(vehicles / "Tractors/garden/garden_red.toml"));
  // The id has to agree with the file's name, or the catalogue refuses the file.
  Edit(added, R"(id = "garden_red")", R"(id = "garden_yellow")");
  Edit(added, R"(name = "[^"]*")", R"(name = "Yellow Jacket")");
  // The closing bracket in the pattern ties the match to the end of the list, so the new id
  // becomes the class's last entry.
  Edit(vehicles / "order.toml", R"("garden_green"\])", R"("garden_green", "garden_yellow"])");

  RegisterContent();
  CatalogueLoad load = LoadVehicleCatalogue(vehicles);
  ASSERT_TRUE(load.ok()) << Joined(load.problems);
  // The catalogue is moved out only after the load is known to be good, and made current before
  // the garage starts. Registration below reads the same folder, so the lists and the models
  // agree.
  VehicleCatalogue::SetCurrent(std::move(load.catalogue));
  const VehicleRegistration registration = RegisterVehiclesFrom(vehicles);
  EXPECT_TRUE(registration.problems.empty()) << Joined(registration.problems);
  EXPECT_TRUE(Resources::Exists("Tractors/garden/garden_yellow"));
  StartGarage();

  // A player finds it through the Garden tab, after the class's three, and sees its own name.
  Click("PlayButton");
  // The clicks follow the player's path, and their order matters: each one first asserts that its
  // widget can be found.
  Click("TractorsToggle");
  Click("GardenToggle");
  GameObject* list = GameObject::Find("Garden Vehicles");
  ASSERT_NE(list, nullptr) << "the Garden list shows";
  std::vector<std::string> buttons;
  for (UIButton* button : list->GetComponentsInChildren<UIButton>(true))
    buttons.push_back(button->gameObject().name());
  // Compares order as well as content: the buttons must follow the order file, with the added
  // vehicle last.
  EXPECT_EQ(buttons, (std::vector<std::string>{
                         "VehicleButton_garden_blue", "VehicleButton_garden_red",
                         "VehicleButton_garden_green", "VehicleButton_garden_yellow"}));
  EXPECT_NE(GameObject::Find("garden_yellow_purchase_label"), nullptr) << "not owned: its price";
  // Checked first so that the lookup and dereference below work on an entry that exists.
  ASSERT_TRUE(gmc_->purchase_labels.contains("garden_yellow"));
  EXPECT_EQ(gmc_->purchase_labels["garden_yellow"]->name(), "garden_yellow_purchase_label");
  Click("VehicleButton_garden_yellow");
  EXPECT_EQ(gmc_->vehicle_name->text, "Yellow Jacket");
  EXPECT_EQ(gc_->chosen_vehicle, "garden_yellow");
  EXPECT_EQ(gc_->VehicleClass("garden_yellow"), "Garden");
  EXPECT_TRUE(gmc_->Operation("SelectVehiclegarden_yellow"));

  // Its record has the keys of the class's others, under its own id; its cloud key; its place
  // among the pit vehicles.
  std::vector<std::string> own, red;
  // Cutting each key from its colon on drops the id, so garden_yellow:x and garden_red:x both
  // become :x and the two lists can be compared directly.
  for (const std::string& key : RecordKeys()) {
    if (key.starts_with("garden_yellow:")) own.push_back(key.substr(key.find(':')));
    if (key.starts_with("garden_red:")) red.push_back(key.substr(key.find(':')));
  }
  // Without this, two empty lists would count as equal.
  EXPECT_FALSE(own.empty());
  EXPECT_EQ(own, red);
  const std::vector<std::string> cloud = CloudBackupVehicleKeys();
  EXPECT_NE(std::find(cloud.begin(), cloud.end(), "garden_yellow"), cloud.end());
  ASSERT_NE(gc_->sc, nullptr);
  ASSERT_NE(gc_->sc->vehicle_resources.Find("garden_yellow"), nullptr);
  // The stored folder ends in a slash, so folder and id joined give the resource's name.
  EXPECT_EQ(*gc_->sc->vehicle_resources.Find("garden_yellow"), "Tractors/garden/");
}

// One fault per row in a copy of the game's vehicles folder, and the one line that must say it:
// the file it starts with (relative to the folder) and what it says.
struct BrokenCatalogue {
  const char* name;
  // Alters the copied folder in place, after the copy has been shown to load.
  std::function<void(const fs::path& vehicles)> change;
  const char* file;
  // Part of the line is enough, so a row need not repeat the whole message.
  const char* says;
};

const BrokenCatalogue kBrokenCatalogues[] = {
    {"no order file", [](const fs::path& v) { fs::remove(v / "order.toml"); }, "order.toml",
     "missing"},
    {"order file not TOML",
     [](const fs::path& v) { Edit(v / "order.toml", R"(\n\[\[class\]\])", "\n[[class]"); },
     "order.toml", "expected valid TOML"},
    {"unknown class",
     [](const fs::path& v) { Edit(v / "order.toml", R"("Super Semi")", R"("Super Lorry")"); },
     "order.toml", "class 5: name: expected one of"},
    {"a class left out",
     [](const fs::path& v) {
       // The class [\s\S] also matches line ends, which a dot does not, so the cut runs from the
       // Garden header to the end of the file.
       Edit(v / "order.toml", R"(\[\[class\]\]\nname = "Garden"[\s\S]*$)", "");
     },
     "order.toml", "a [[class]] named \"Garden\", missing"},
    {"nothing to put on display",
     [](const fs::path& v) {
       // The line stays valid TOML, so the refusal has to come from the vehicle it names.
       Edit(v / "order.toml", R"(display = "IH1066")", R"(display = "Peterbilt379")");
     },
     "order.toml", "display: expected a listed vehicle with a model"},
    {"a vehicle listed twice",
     [](const fs::path& v) { Edit(v / "order.toml", R"("NH120"\])", R"("NH120", "JD7280"])"); },
     "order.toml", "class 8: vehicles: expected each vehicle listed once, found \"JD7280\""},
    {"an id unfit for a key",
     [](const fs::path& v) { Edit(v / "order.toml", R"("NH120")", R"("NH 120")"); }, "order.toml",
     "class 8: vehicles: expected vehicle ids"},
    {"a tab without its toggle",
     [](const fs::path& v) { Edit(v / "order.toml", R"(toggle = "MiniToggle"\n)", ""); },
     "order.toml", "class 10: toggle: expected both tab and toggle"},
    {"two tabs of one object name",
     [](const fs::path& v) { Edit(v / "order.toml", R"("MiniToggle")", R"("GardenToggle")"); },
     "order.toml", "class 12: toggle: expected an object name no other class's tab has"},
    {"a listed vehicle without a file",
     [](const fs::path& v) { fs::remove(v / "Tractors/mini_modified/MM_v8.toml"); },
     "Tractors/mini_modified/MM_v8.toml", "missing (order.toml lists \"MM_v8\" under"},
    {"a vehicle described twice",
     [](const fs::path& v) {
       // The first file stays where it was, and the message is expected to name that one, not the
       // copy.
       fs::copy_file(v / "Tractors/mini_modified/MM_v8.toml", v / "Tractors/garden/MM_v8.toml");
     },
     "Tractors/mini_modified/MM_v8.toml", "\"MM_v8\" is described twice"},
    {"a vehicle in another class's folder",
     [](const fs::path& v) {
       // Moving leaves a single file, so this is neither a missing vehicle nor a double one; the
       // message names the place where the file now lies.
       fs::rename(v / "Tractors/mini_modified/MM_v8.toml", v / "Tractors/garden/MM_v8.toml");
     },
     "Tractors/garden/MM_v8.toml", "expected in"},
    {"a file that names another id",
     [](const fs::path& v) {
       Edit(v / "Tractors/mini_modified/MM_v8.toml", R"(id = "MM_v8")", R"(id = "MM_v9")");
     },
     "Tractors/mini_modified/MM_v8.toml", "id: expected \"MM_v8\" (the file's name)"},
    {"a file of another class",
     [](const fs::path& v) {
       // The class goes in right after the id, so it lands beside it among the top-level keys and
       // not inside a later table.
       Edit(v / "Tractors/mini_modified/MM_v8.toml", R"(id = "MM_v8")",
            "id = \"MM_v8\"\nclass = \"Garden\"");
     },
     "Tractors/mini_modified/MM_v8.toml", "class: expected \"Mini Modified\""},
    {"a file without a name",
     [](const fs::path& v) {
       // The pattern takes the line break in front along, so the whole line disappears.
       Edit(v / "Tractors/mini_modified/MM_v8.toml", R"(\nname = "[^"]*")", "");
     },
     "Tractors/mini_modified/MM_v8.toml", "name: expected a text, missing"},
    {"an unknown fuel",
     [](const fs::path& v) {
       Edit(v / "Tractors/mini_modified/MM_v8.toml", R"(fuel = "alcohol")", R"(fuel = "petrol")");
     },
     "Tractors/mini_modified/MM_v8.toml", "engine.fuel: expected one of"},
};

class BrokenVehicleCatalogue : public ::testing::TestWithParam<BrokenCatalogue> {};

TEST_P(BrokenVehicleCatalogue, IsRefusedWithOneLineNamingTheFile) {
  const BrokenCatalogue& c = GetParam();
  const fs::path vehicles = test::MakeTempDir("catalogue_broken") / "vehicles";
  fs::copy(ContentDir() / "vehicles", vehicles, fs::copy_options::recursive);
  // Shows that any problem found below comes from the row's change and not from the game's own
  // data.
  ASSERT_TRUE(LoadVehicleCatalogue(vehicles).ok()) << "the copy loads before the change";
  c.change(vehicles);
  const CatalogueLoad load = LoadVehicleCatalogue(vehicles);
  // One fault must not set off further complaints. The assertion also guards front() against an
  // empty list.
  ASSERT_EQ(load.problems.size(), 1u) << Joined(load.problems);
  const std::string& line = load.problems.front();
  EXPECT_TRUE(line.starts_with((vehicles / c.file).string() + ": ")) << line;
  EXPECT_NE(line.find(c.says), std::string::npos) << line;
  // Refusal is all or nothing here: a fault in one file leaves no vehicle at all, not just one
  // fewer.
  EXPECT_TRUE(load.catalogue.vehicles.empty()) << "a broken catalogue gives no vehicles";
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenVehicleCatalogue, ::testing::ValuesIn(kBrokenCatalogues),
                         [](const ::testing::TestParamInfo<BrokenCatalogue>& param) {
                           std::string name = param.param.name;
                           // Test names may hold only letters, digits and underscores, so "no
                           // order file" becomes "no_order_file". Names must still differ after
                           // this. The cast is needed because isalnum is undefined for negative
                           // char values.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace fp
