// The vehicle descriptions: every catalogue vehicle with a folder loads and
// passes its checks, its kinds agree with the garage's lists, and a broken
// description is refused with a message that names the file, the key and what
// was expected, while the other vehicles stay in the game.
#include "content/game_layers.h"
#include "content/track_layouts.h"
#include "content/vehicle_builder.h"
#include "content/vehicle_description.h"
#include "content/vehicle_sounds.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/paths.h"
#include "game/career/garage_controller.h"
#include "game/career/scene_controller.h"
#include "game/pull/controller.h"
#include "game/pull/vehicle_controller.h"
#include "game/pull/wheelie.h"
#include "game/vehicle/axles.h"
#include "game/vehicle/car_dynamics.h"
#include "game/vehicle/drivetrain.h"
#include "game/vehicle/wheel.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fp {
namespace {

// Read in binary so that patterns containing \n see the text as stored. A file that cannot be
// opened gives an empty text.
std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

template <typename List>
bool Listed(const List& list, std::string_view id) {
  return std::find(list.begin(), list.end(), id) != list.end();
}

// Ends each line with a line break, so several problems stay readable in one failure message.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

TEST(VehicleData, EveryCatalogueVehicleWithAFolderLoadsAndValidates) {
  // Counts the descriptions that loaded, so that a loop over an empty or shortened catalogue
  // cannot pass unnoticed.
  int loaded = 0;
  for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles) {
    // A vehicle without a folder has no description file to load, and it is left out of the count
    // at the end.
    if (v.folder.empty()) continue;
    SCOPED_TRACE(std::string(v.id));
    std::vector<std::string> problems;
    // The id is given twice: once to build the path, and once as the id that the file itself must
    // state.
    const auto d = LoadVehicleDescription(VehicleDescriptionPath(v.folder, v.id), problems, v.id);
    ASSERT_TRUE(d.has_value()) << Joined(problems);
    ++loaded;
    EXPECT_EQ(d->class_name, v.class_name);
    // Forced induction and fuel as the garage lists them.
    EXPECT_EQ(d->boost.has_turbo, v.has_turbo);
    EXPECT_EQ(d->boost.has_supercharger, v.has_supercharger);
    // The boost limit matters only with forced induction; a vehicle with neither kind is not held
    // to it here.
    if (d->boost.has_turbo || d->boost.has_supercharger) {
      EXPECT_GT(d->boost.max_psi, 0);
    }
    // One neutral, and the lane's dirt in entry 3 alone.
    EXPECT_EQ(std::count(d->gearbox.ratios.begin(), d->gearbox.ratios.end(), 0.0f), 1);
    // The position counts as well as the material: the built car is later expected to find the
    // lane's dirt at index 3 too.
    EXPECT_EQ(d->surfaces[3].material, "LaneDirt");
    for (int i = 0; i < 3; ++i) EXPECT_NE(d->surfaces[i].material, "LaneDirt");
    // The folder's first part decides what counts as a truck, so Trucks/super_semi/ is one and
    // Tractors/garden/ is not.
    EXPECT_EQ(d->controller.is_truck, v.folder.starts_with("Trucks/"));
  }
  // Has to change together with the data whenever a vehicle with a folder is added or removed.
  EXPECT_EQ(loaded, 38);
}

TEST(VehicleData, NoForcedInductionExactlyForTheSixVehiclesOutsideBothLists) {
  std::vector<std::string> without;
  for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles) {
    if (v.folder.empty()) continue;
    std::vector<std::string> problems;
    const auto d = LoadVehicleDescription(VehicleDescriptionPath(v.folder, v.id), problems, v.id);
    ASSERT_TRUE(d.has_value()) << Joined(problems);
    if (!d->boost.has_turbo && !d->boost.has_supercharger) without.emplace_back(v.id);
  }
  // Sorting makes the result independent of the catalogue's order; the expected list below is
  // written in the same sorted order.
  std::sort(without.begin(), without.end());
  EXPECT_EQ(without, (std::vector<std::string>{"Chevy1979FWD", "Dodge1974FWD", "Ford1972FWD",
                                               "LM_turbine", "MM_turbine", "UM_turbine"}));
}

// Drive layouts that the classes are known by.
TEST(VehicleData, ClassesDriveTheAxlesTheSportGivesThem) {
  // Finds a vehicle by id and loads its description. An unknown id gives a default description,
  // which the callers' checks then have to catch.
  auto load = [](std::string_view id) {
    for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles)
      if (v.id == id) {
        std::vector<std::string> problems;
        auto d = LoadVehicleDescription(VehicleDescriptionPath(v.folder, v.id), problems, v.id);
        // A fatal assertion cannot be used in a lambda that returns a value, so a failed load is
        // recorded here and a default description handed back.
        EXPECT_TRUE(d) << Joined(problems);
        return d.value_or(VehicleDescription{});
      }
    return VehicleDescription{};
  };
  for (const char* id : {"Chevy1979FWD", "Dodge1974FWD", "Ford1972FWD"})
    EXPECT_EQ(load(id).gearbox.transmission, Transmissions::FWD) << id;
  for (const char* id : {"KenworthK100", "MackSemi"}) {
    const VehicleDescription semi = load(id);
    EXPECT_EQ(semi.gearbox.transmission, Transmissions::XWD) << id;
    // Must stop the test when it fails, since the three lines below index the axles directly. The
    // first axle only steers the load along; the two behind it drive.
    ASSERT_EQ(semi.axles.size(), 3u) << id;
    EXPECT_FALSE(semi.axles[0].powered);
    EXPECT_TRUE(semi.axles[1].powered);
    EXPECT_TRUE(semi.axles[2].powered);
  }
  for (const char* id : {"Duramax_Dually", "Duramax_Dually_SS"}) {
    const VehicleDescription dually = load(id);
    // A missing axle gives a null pointer, so the rear one is checked before it is used.
    ASSERT_NE(dually.Axle("rear"), nullptr);
    EXPECT_TRUE(dually.Axle("rear")->wheel.dual) << id;
    EXPECT_FALSE(dually.Axle("front")->wheel.dual) << id;
  }
  for (const char* id : {"DodgeRam", "FordF350_SS"})
    EXPECT_EQ(load(id).gearbox.transmission, Transmissions::AWD) << id;
}

// Every tyre set a vehicle rolls on, at every load the curves see (they stop growing at
// 20 kN; beyond, the force grows with the load) and every slip: the curvature stays within the
// formula's domain, the set has no horizontal shift (the formula here has none), the force
// never turns against the slip, so a spinning tyre keeps pushing, and no tyre grips more than
// 1.5 times its load, forwards or sideways, even on the best lane the pull can give it.
TEST(VehicleData, EveryTyreSetStaysInsideTheMagicFormulasDomain) {
  // The highest friction allowed, as force divided by load, with the best lane's grip already
  // counted in.
  constexpr float kMostFriction = 1.5f;
  int sets = 0;
  for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles) {
    if (v.folder.empty()) continue;
    std::vector<std::string> problems;
    const auto d = LoadVehicleDescription(VehicleDescriptionPath(v.folder, v.id), problems, v.id);
    ASSERT_TRUE(d.has_value()) << Joined(problems);
    for (const AxleDescription& axle : d->axles) {
      // A wheel without a named set rolls on the formula's standard one.
      TyreCoefficients standard;
      // This local is filled anew for each axle and outlives the pointer taken to it below, which
      // is used only within the same pass of the loop.
      standard.b = kDefaultTireB;
      standard.a = kDefaultTireA;
      // An empty name means the standard set. A name that the description does not define gives
      // null and fails the next check.
      const TyreCoefficients* tyre = axle.wheel.tyre.empty() ? &standard : d->Tyre(axle.wheel.tyre);
      ASSERT_NE(tyre, nullptr) << v.id << " " << axle.name;
      // Counts axles, not different sets: one set used on two axles counts twice.
      ++sets;
      const auto& b = tyre->b;
      SCOPED_TRACE(std::string(v.id) + " axle " + axle.name + " tyre " + axle.wheel.tyre);
      // These two coefficients give the horizontal shift, one in proportion to the load and one
      // constant, so both have to be 0 for no shift at any load.
      EXPECT_EQ(b[9], 0) << "horizontal shift";
      EXPECT_EQ(b[10], 0) << "horizontal shift";
      // Loads run from 0.5 to 20 kN in steps of half a kilonewton; the limit just above 20 makes
      // sure that the last step is included.
      for (float Fz = 0.5f; Fz <= 20.001f; Fz += 0.5f) {
        // Above 1, the argument of the formula's arctangent turns back as slip grows and in the
        // end changes sign, and the force with it. At exactly 1 it flattens out but stays
        // positive.
        EXPECT_LE(b[6] * Fz * Fz + b[7] * Fz + b[8], 1.0f) << "curvature E at " << Fz << " kN";
        float peak = 0;
        // Slip is in percent and goes past 100, so a tyre spinning well beyond its peak is covered
        // too. It starts at 1 because the check below wants a force strictly above 0.
        for (float slip = 1; slip <= 150; slip += 1) {
          const float F = LongitudinalTireForce(b, Fz, slip, 1);
          ASSERT_GT(F, 0) << Fz << " kN, " << slip << " % slip";
          peak = std::max(peak, F);
        }
        // Takes full spin, 100 % slip, against the highest force found in the sweep: a peak of
        // 24000 N must leave at least 12000 N.
        EXPECT_GE(LongitudinalTireForce(b, Fz, 100, 1), 0.5f * peak)
            << "a spinning tyre keeps most of its force, " << Fz << " kN";
        // Force is in newtons and load in kilonewtons, hence the 1000. At 20 kN the limit is 1.5 *
        // 1000 * 20 = 30000 N, and the peak has to stay under it after being raised by the best
        // lane's grip.
        EXPECT_LE(peak * kBestLaneGrip, kMostFriction * 1000 * Fz)
            << "forward friction " << peak * kBestLaneGrip / (1000 * Fz) << " at " << Fz << " kN";
        float sideways = 0;
        // Only the size of the sideways force counts, not its direction, so the absolute value is
        // taken.
        for (float angle = 0.5f; angle <= 45; angle += 0.5f)
          sideways = std::max(sideways, std::abs(LateralTireForce(tyre->a, Fz, angle, 0, 1)));
        EXPECT_LE(sideways * kBestLaneGrip, kMostFriction * 1000 * Fz)
            << "sideways friction " << sideways * kBestLaneGrip / (1000 * Fz) << " at " << Fz
            << " kN";
      }
    }
  }
  // The 38 vehicles with a front and a rear axle each make 76, and the three-axle semis bring the
  // count above that. A smaller count would mean that axles had been skipped.
  EXPECT_GT(sets, 76);
}

// One broken description per row: what is changed in a good file, and the key and
// the expectation the message must name.
struct BrokenCase {
  const char* name;
  const char* pattern;      // regular expression matched in the good text
  const char* replacement;  // what it becomes
  // The dotted path of the setting, which must follow the file's name in the message.
  const char* key;
  // Looked for anywhere in the line that starts with the key, so a row may give just a part of the
  // message.
  const char* expected;
  // Needed for the missing rear axle: a single header such as [axles.rear.wheel] left in the text
  // would still create the rear table, since TOML makes parent tables on its own.
  bool every_match = false;  // replace every match, not just the first
};

const BrokenCase kBrokenCases[] = {
    {"no neutral gear", R"(ratios = \[[^\]]*\])", "ratios = [-5.2, 6.2, 4.6]", "gearbox.ratios",
     "expected exactly one neutral gear"},
    {"two neutral gears", R"(ratios = \[[^\]]*\])", "ratios = [0, 0, 6.2]", "gearbox.ratios",
     "expected exactly one neutral gear"},
    {"forward gears out of order", R"(ratios = \[[^\]]*\])", "ratios = [-5, 0, 2.5, 6.2]",
     "gearbox.ratios", "falling from first gear up"},
    {"no boost on a turbo", R"(max_psi = [0-9.]+)", "max_psi = 0", "boost.max_psi",
     "expected a boost above 0 psi"},
    {"negative mass", R"(mass = 4218)", "mass = -4218", "body.mass", "expected a number"},
    {"unknown tyre kind", R"(tyre = "tractor_front")", R"(tyre = "racing_slick")",
     "axles.front.wheel.tyre", "expected one of"},
    {"missing corner wheel", R"(\[axles\.front\]\n)", "[axles.front]\nleft = false\n",
     "axles.front.left", "expected a left wheel on the front axle"},
    {"missing rear axle", R"(axles\.rear)", "axles.extra", "axles.rear",
     "expected a table for the rear axle", true},
    {"missing engine speed", R"(max_rpm = [0-9]+\n)", "", "engine.max_rpm",
     "expected a number from 200 to 40000 (rpm), missing"},
    {"text for a number", R"(max_power = [0-9]+)", R"(max_power = "lots")", "engine.max_power",
     "expected a number"},
    {"lane dirt out of entry 3", R"(material = "Grass")", R"(material = "LaneDirt")",
     "surfaces[1].material", "expected a material other than \"LaneDirt\""},
    {"turbo against the garage list", R"(has_turbo = true)", "has_turbo = false", "boost.has_turbo",
     "expected true (the garage's turbo list)"},
    {"wrong fuel", R"(fuel = "diesel")", R"(fuel = "alcohol")", "engine.fuel",
     "expected \"diesel\""},
    {"unknown sound", R"(sound = "turbo_diesel")", R"(sound = "jet")", "effects.sound",
     "expected one of"},
    {"clutch kinds disagree", R"(auto_clutch = false)", "auto_clutch = true",
     "controller.auto_clutch", "expected false"},
    {"rim larger than the tyre", R"(rim_radius = 0\.48)", "rim_radius = 0.95",
     "axles.rear.wheel.rim_radius", "expected"},
    {"another vehicle's id", R"(id = "IH1066")", R"(id = "JD3650")", "id", "expected \"IH1066\""},
};

class BrokenDescription : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDescription, IsRefusedWithTheFileTheKeyAndWhatWasExpected) {
  const BrokenCase& c = GetParam();
  // The good text is read from the game's own data and changed in memory only; nothing is written
  // back.
  const std::string good = ReadText(VehicleDescriptionPath("Tractors/super_farm/", "IH1066"));
  const std::string broken =
      std::regex_replace(good, std::regex(c.pattern), c.replacement,
                         c.every_match ? std::regex_constants::format_default
                                       : std::regex_constants::format_first_only);
  // An unmatched pattern gives the text back unchanged. Stopping here tells a stale pattern apart
  // from a fault that the parser let through.
  ASSERT_NE(broken, good) << "the case's pattern must match the good file";
  std::vector<std::string> problems;
  // No file of this name is opened: the second argument only labels the messages. The last one is
  // the id that the text must carry.
  const auto d = ParseVehicleDescription(broken, "IH1066.toml", problems, "IH1066");
  EXPECT_FALSE(d.has_value());
  const std::string prefix = std::string("IH1066.toml: ") + c.key + ": ";
  // One change may bring up several problems, so any line will do, but the key and the expectation
  // must stand in the same one.
  const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& line) {
    return line.starts_with(prefix) && line.find(c.expected) != std::string::npos;
  });
  EXPECT_TRUE(found) << "wanted \"" << prefix << "..." << c.expected << "\", got:\n"
                     << Joined(problems);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenDescription, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& param) {
                           std::string name = param.param.name;
                           // Turns spaces and other signs into underscores, as test names require:
                           // "wrong fuel" becomes "wrong_fuel". The cast keeps negative char
                           // values away from isalnum, where they are undefined.
                           for (char& ch : name)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(VehicleData, BadTomlNamesTheLine) {
  std::vector<std::string> problems;
  // The second line opens a table header and never closes it, so that is the line the message must
  // give. No expected id is passed here.
  EXPECT_FALSE(ParseVehicleDescription("id = \"IH1066\"\n[body\nmass = 1\n", "bad.toml", problems));
  // A syntax error is reported alone, without further lines about missing keys. The assertion also
  // makes the index below valid.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].starts_with("bad.toml: line 2: expected valid TOML")) << problems[0];
}

// A copy of the game's descriptions with one of them broken: that vehicle is left
// out, its problem is reported, every other vehicle is registered.
TEST(VehicleData, ABrokenFileRefusesOnlyItsVehicle) {
  const std::filesystem::path dir = test::MakeTempDir("vehicle_data");
  std::filesystem::copy(ContentDir() / "vehicles", dir, std::filesystem::copy_options::recursive);
  // Two different faults are planted: this file stays readable but gets a value that is refused,
  // and the garden tractor's file is removed altogether.
  const std::filesystem::path semi = dir / "Trucks/super_semi/MackSemi.toml";
  const std::string text =
      std::regex_replace(ReadText(semi), std::regex(R"(max_psi = [0-9.]+)"), "max_psi = 0");
  // The text was read in full beforehand, so truncating the file loses nothing. The temporary
  // stream closes at the end of the statement, before registration reads the file.
  std::ofstream(semi, std::ios::binary | std::ios::trunc) << text;
  std::filesystem::remove(dir / "Tractors/garden/garden_red.toml");

  // Clears earlier registrations; otherwise a vehicle left over from another test could make the
  // checks on Exists come out wrong.
  Resources::Reset();
  const VehicleRegistration r = RegisterVehiclesFrom(dir);
  // Two of the 38 are left out. Registration carries on past a bad vehicle, whereas loading the
  // catalogue gives no vehicles at all when one file is at fault.
  EXPECT_EQ(r.registered.size(), 36u);
  EXPECT_FALSE(Resources::Exists("Trucks/super_semi/MackSemi"));
  EXPECT_FALSE(Resources::Exists("Tractors/garden/garden_red"));
  EXPECT_TRUE(Resources::Exists("Trucks/super_semi/KenworthK100"));
  EXPECT_TRUE(Resources::Exists("Tractors/super_farm/IH1066"));
  const std::string all = Joined(r.problems);
  EXPECT_NE(all.find("MackSemi.toml: boost.max_psi: expected a boost above 0 psi"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("garden_red.toml: file: expected a readable vehicle description"),
            std::string::npos)
      << all;
  // Drops what was registered from the copy, so that later tests do not find it, and then removes
  // the copy itself.
  Resources::Reset();
  std::filesystem::remove_all(dir);
}

// A built vehicle carries what the pull relies on, from its own description.
TEST(VehicleData, TheGameRegistersAndBuildsEveryVehicle) {
  // Starts from empty resources, so that what is found below comes from this registration.
  Resources::Reset();
  DefineGameLayers();
  RegisterVehicles();
  RegisterVehicles();  // a second call changes nothing
  EXPECT_TRUE(RegisteredVehicles().problems.empty()) << Joined(RegisteredVehicles().problems);
  EXPECT_EQ(RegisteredVehicles().registered.size(), 38u);
  // The scene is left empty by the setup function; the cars are put into it one at a time below.
  test::HeadlessApp app([](Scene&) {});
  for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles) {
    if (v.folder.empty()) {
      // With an empty folder the path would be the bare id, so that is the name that must not
      // exist.
      EXPECT_FALSE(Resources::Exists(std::string(v.id)));
      continue;
    }
    SCOPED_TRACE(std::string(v.id));
    // The folder already ends in a slash, so Trucks/super_semi/ and MackSemi join without a
    // separator.
    const std::string path = std::string(v.folder) + std::string(v.id);
    ASSERT_TRUE(Resources::Exists(path));
    GameObject* car = Instantiate(Resources::Load(path));
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->name(), v.id);
    auto* dt = car->GetComponent<Drivetrain>();
    auto* cd = car->GetComponent<CarDynamics>();
    auto* axles = car->GetComponent<Axles>();
    // Fatal, because the lines below use these pointers without further checks.
    ASSERT_TRUE(dt && cd && axles && car->GetComponent<VehicleController>());
    ASSERT_EQ(cd->physicMaterials.size(), 4u);
    // The material is looked up by its address, so the car must hold the shared lane dirt itself
    // and not an equal copy.
    EXPECT_EQ(FindSurfaceEntry(cd->physicMaterials, &LaneDirt()), 3);
    // The four corners are required of every vehicle, including those with a third axle.
    for (Wheel* corner : {axles->frontAxle.leftWheel, axles->frontAxle.rightWheel,
                          axles->rearAxle.leftWheel, axles->rearAxle.rightWheel})
      EXPECT_NE(corner, nullptr);
    // Closes the circle: the description was compared with the catalogue earlier, and here the
    // built drivetrain is compared with it too.
    EXPECT_EQ(dt->has_turbo, v.has_turbo);
    EXPECT_EQ(dt->has_supercharger, v.has_supercharger);
    Destroy(car);
  }
  Resources::Reset();
}

// A wheelie tractor's frame carries everything that should rise with the nose:
// body, driver, stacks and the fake front wheels, whose tyres sit on the real
// ones at rest and follow their spin. The physics stays on the car: lifting the
// frame moves none of the wheels or the body.
TEST(VehicleData, AWheelieTractorsFrameCarriesTheBodyDriverStacksAndFakeFrontWheels) {
  Resources::Reset();
  DefineGameLayers();
  RegisterVehicles();
  test::HeadlessApp app([](Scene&) {});
  for (const char* id : {"PS_Xtreme", "JD7280"}) {
    SCOPED_TRACE(id);
    // Points into the current catalogue, which this test leaves unchanged, so the pointer stays
    // good for the whole pass.
    const CatalogueVehicle* entry = nullptr;
    for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles)
      if (v.id == id) entry = &v;
    ASSERT_NE(entry, nullptr);
    GameObject* car = Instantiate(Resources::Load(std::string(entry->folder) + id));
    ASSERT_NE(car, nullptr);
    Transform* frame_t = car->transform().Find("Frame");
    ASSERT_NE(frame_t, nullptr);
    const Transform& frame = *frame_t;
    auto* wheelie = frame.gameObject().GetComponent<Wheelie>();
    ASSERT_NE(wheelie, nullptr);
    ASSERT_TRUE(wheelie->do_wheelie);
    auto* vc = car->GetComponent<VehicleController>();
    ASSERT_NE(vc, nullptr);

    // A null object counts as not being under the frame, so a missing part fails its check instead
    // of crashing.
    const auto under_frame = [&](const GameObject* object) {
      return object && object->transform().IsChildOf(frame);
    };
    EXPECT_TRUE(under_frame(vc->driver.get()));
    EXPECT_TRUE(under_frame(vc->flames.get()));
    // An empty list would let the loop below pass without checking anything, and the first stack
    // is indexed further down.
    ASSERT_FALSE(vc->exhausts.empty());
    for (const Ref<GameObject>& stack : vc->exhausts) EXPECT_TRUE(under_frame(stack.get()));
    const Transform* engine = car->transform().Find("Frame/Engine");
    EXPECT_TRUE(engine != nullptr);
    const Transform* body = car->transform().Find("Frame/Body");
    ASSERT_NE(body, nullptr);
    EXPECT_GT(body->childCount(), 10) << "the body's parts hang under the frame";

    // The tyre look the wheelie presses is the model's own.
    const Transform* look = car->transform().Find("TyreLook");
    ASSERT_NE(look, nullptr);
    // Compares addresses, not values: the wheelie must hold the very component found on this car.
    EXPECT_EQ(wheelie->tire_mat.get(), look->gameObject().GetComponent<MaterialValues>());

    auto* axles = car->GetComponent<Axles>();
    ASSERT_NE(axles, nullptr);
    // The three arrays are matched by index: 0 is the left wheel with the first fake, 1 the right
    // wheel with the second.
    const Wheel* fronts[2] = {axles->frontAxle.leftWheel, axles->frontAxle.rightWheel};
    const GameObject* fakes[2] = {wheelie->fake_wheel_front1.get(),
                                  wheelie->fake_wheel_front2.get()};
    const GameObject* reals[2] = {wheelie->real_wheel_front1.get(),
                                  wheelie->real_wheel_front2.get()};
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(fronts[i] && fakes[i]);
      EXPECT_TRUE(under_frame(fakes[i]));
      // The link goes to the wheel's model, the part that turns, and not to the object that
      // carries the wheel itself.
      EXPECT_EQ(reals[i], fronts[i]->model.get()) << "the fake copies the spinning tyre model";
      EXPECT_NE(fakes[i]->transform().Find("TyreMesh"), nullptr) << "the tyre is drawn on the fake";
      EXPECT_EQ(fronts[i]->model->transform().Find("TyreMesh"), nullptr) << "and not twice";
      // Were the wheel a child of the frame, lifting the nose would carry the physics contact up
      // with it.
      EXPECT_FALSE(fronts[i]->transform().IsChildOf(frame));
    }
    EXPECT_FALSE(car->GetComponent<Rigidbody>()->transform().IsChildOf(frame));

    // A few frames on: the fake tyres sit on the real ones and turn as they do.
    app.RunFrames(3);
    for (int i = 0; i < 2; ++i) {
      const Transform& real = fronts[i]->model->transform();
      const Transform& fake = fakes[i]->transform();
      // Compared in world space, since the fake and the real tyre have different parents and their
      // local positions would not agree.
      EXPECT_LT(glm::length(fake.position() - real.position()), 1e-3f);
      // A quaternion and its negative stand for the same rotation, hence the absolute value. The
      // dot product is the cosine of half the angle between the two, so 0.9999 allows about 1.6
      // degrees.
      EXPECT_GT(std::abs(glm::dot(fake.rotation(), real.rotation())), 0.9999f);
    }

    // Lifting the frame about the rear axle raises the nose's parts, not the wheels.
    const float driver_y = vc->driver->transform().position().y;
    // These positions are taken before the lift, as the starting point for the comparisons after
    // it.
    const float fake_y = fakes[0]->transform().position().y;
    const float stack_y = vc->exhausts[0]->transform().position().y;
    const Vector3 wheel_at = fronts[0]->transform().position();
    Transform& lift = frame_t->gameObject().transform();
    // Turning about the negative x axis raises what lies ahead of the rear axle: a point 2 units
    // in front, level with the axle, goes up by 2 * sin(10°), about 0.35. No frame is run between
    // this and the checks, so they see the lift alone.
    lift.RotateAround(wheelie->wheel_rear->transform().position(), Vector3(-1, 0, 0), 10);
    EXPECT_GT(fakes[0]->transform().position().y, fake_y + 0.1f);
    EXPECT_GT(vc->driver->transform().position().y, driver_y);
    EXPECT_GT(vc->exhausts[0]->transform().position().y, stack_y);
    // The whole position is compared, not just the height, so a wheel dragged backwards by the
    // turn would fail as well.
    EXPECT_LT(glm::length(fronts[0]->transform().position() - wheel_at), 1e-4f);
    // Removes this car before the next one is built, so that the two do not share the scene.
    Destroy(car);
  }
  Resources::Reset();
}

}  // namespace
}  // namespace fp
