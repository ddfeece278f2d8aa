// The vehicle models: a broken [model] table is refused key by key with a
// message that says what was expected; every catalogue vehicle's model builds
// from its description without anything solid and within the part budget;
// twin tyres on a Dually's rear hubs; body parts riding the wheelie frame; the
// tyre look following the values the frame's Wheelie writes.
#include "content/vehicle_model.h"

#include "content/game_layers.h"
#include "content/vehicle_builder.h"
#include "content/vehicle_decals.h"
#include "content/vehicle_description.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "game/career/scene_controller.h"
#include "game/common/classes.h"
#include "game/pull/wheelie.h"

#include "fixtures/vehicle_model_gallery.h"
#include "support/test_app.h"
#include <gtest/gtest.h>
#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fp {
namespace {

// A whole vehicle on the track plus three parked ones must stay in the frame's
// draw budget, so each model keeps to about fifty parts.
constexpr int kPartBudget = 52;

// Takes a whole TOML document rather than a bare table: as_table() gives a null pointer when there
// is no [model] table, which is how the "[other]" case hands ParseVehicleModel nothing to read.
VehicleModelSpec Parse(const std::string& text, std::vector<std::string>& problems) {
  const toml::table doc = toml::parse(text);
  return ParseVehicleModel(doc["model"].as_table(), "v.toml", problems);
}

// One refusal: a complete TOML text and the exact wording it must give. The message is compared as
// a whole, so a change of range, key name or punctuation in the parser has to be made here too.
struct BadCase {
  const char* table;
  const char* message;
};

// Apart from the cases about the table or the style itself, each text names a valid style, because
// a missing style is a fault of its own and would add a second message. Numbers are tried just
// past their limits: engines = 0 and engines = 5 stand on either side of 1 to 4, and number = 0
// and number = 100 on either side of 1 to 99.
TEST(VehicleModelParse, EachBrokenValueIsReportedWithWhatWasExpected) {
  const BadCase cases[] = {
      {"[other]\nx = 1", "v.toml: model: expected a [model] table"},
      {"[model]\npaint = \"#ff0000\"",
       "v.toml: model.style: expected one of pickup, "
       "classic_pickup, tbucket, semi, cabover, farm_tractor, "
       "pro_stock, super_stock, modified, mini_modified, garden"},
      {"[model]\nstyle = \"boat\"",
       "v.toml: model.style: expected one of pickup, "
       "classic_pickup, tbucket, semi, cabover, farm_tractor, "
       "pro_stock, super_stock, modified, mini_modified, garden"},
      {"[model]\nstyle = 3", "v.toml: model.style: expected a text"},
      {"[model]\nstyle = \"semi\"\npaint = \"red\"",
       "v.toml: model.paint: expected a colour \"#rrggbb\" or [r, g, b] from 0 to 1"},
      {"[model]\nstyle = \"semi\"\ntrim = \"#12345g\"",
       "v.toml: model.trim: expected a colour \"#rrggbb\" or [r, g, b] from 0 to 1"},
      {"[model]\nstyle = \"semi\"\nrims = [1.0, 0.5]",
       "v.toml: model.rims: expected a colour \"#rrggbb\" or [r, g, b] from 0 to 1"},
      {"[model]\nstyle = \"semi\"\nsuit = [1.0, 0.5, 2.0]",
       "v.toml: model.suit: expected a colour \"#rrggbb\" or [r, g, b] from 0 to 1"},
      {"[model]\nstyle = \"modified\"\nengine = \"rotary\"",
       "v.toml: model.engine: expected one of diesel, v8, allison, turbine, radial"},
      {"[model]\nstyle = \"modified\"\nengines = 5",
       "v.toml: model.engines: expected a whole number from 1 to 4"},
      {"[model]\nstyle = \"modified\"\nengines = 0",
       "v.toml: model.engines: expected a whole number from 1 to 4"},
      {"[model]\nstyle = \"modified\"\nblowers = 1.5",
       "v.toml: model.blowers: expected a whole number from 0 to 2"},
      {"[model]\nstyle = \"pro_stock\"\nturbos = -1",
       "v.toml: model.turbos: expected a whole number from 0 to 4"},
      {"[model]\nstyle = \"pro_stock\"\nfront_weights = 17",
       "v.toml: model.front_weights: expected a whole number from 0 to 16"},
      {"[model]\nstyle = \"pro_stock\"\nwheelie_bars = \"yes\"",
       "v.toml: model.wheelie_bars: expected true or false"},
      {"[model]\nstyle = \"pickup\"\ndisplay_name = 7",
       "v.toml: model.display_name: expected a text"},
      {"[model]\nstyle = \"pickup\"\ncolour = \"#ff0000\"", "v.toml: model.colour: unknown key"},
      {"[model]\nstyle = \"pickup\"\nnumber = 0",
       "v.toml: model.number: expected a whole number from 1 to 99"},
      {"[model]\nstyle = \"pickup\"\nnumber = 100",
       "v.toml: model.number: expected a whole number from 1 to 99"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.table);
    // A fresh list for each case, so that the count below belongs to this text alone.
    std::vector<std::string> problems;
    Parse(c.table, problems);
    // Exactly one message: a broken value must not set off follow-on complaints. The check is
    // fatal because problems[0] is read next and an empty list has no such element; a failure here
    // also ends the test before the remaining cases.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], c.message);
  }
}

// Mixes keys that are given with keys left out, so it shows both that a value in the table beats
// the style's default and that the style still fills in what the table doesn't mention.
TEST(VehicleModelParse, ValuesOverrideTheStyleDefaults) {
  std::vector<std::string> problems;
  const VehicleModelSpec m = Parse(R"([model]
display_name = "Green Dragon"
style = "modified"
paint = "#1e8c32"
trim = [1.0, 0.5, 0.0]
engine = "turbine"
engines = 4
wheelie_bars = false
)",
                                   problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(m.display_name, "Green Dragon");
  EXPECT_EQ(m.kind, ModelStyle::modified);
  // The green byte of #1e8c32 is 8c, which is 140, so the channel reads 140 / 255, about 0.549.
  // The trim colour is given as fractions and comes through unscaled.
  EXPECT_NEAR(m.paint.g, 140 / 255.0f, 1e-6f);
  EXPECT_NEAR(m.trim.g, 0.5f, 1e-6f);
  EXPECT_EQ(m.engine, ModelEngine::turbine);
  EXPECT_EQ(m.engines, 4);
  EXPECT_FALSE(m.wheelie_bars);
  EXPECT_TRUE(m.roll_cage);  // the style's own
  // The text has no front_weights key, so this 8 also comes from the style and changes when the
  // style's defaults do.
  EXPECT_EQ(m.front_weights, 8);
}

// A part is one MeshRenderer. Objects that carry none, such as plain pivots, cost nothing against
// kPartBudget, while two renderers sharing a mesh still count as two.
int CountParts(GameObject& car) {
  return static_cast<int>(car.GetComponentsInChildren<MeshRenderer>(true).size());
}

// Searches depth first: a child's own name, then everything below that child, then its next
// sibling. The root's own name is not tested. Where a name occurs several times, as TyreMesh does,
// the first in that order is returned, and null means there is none.
GameObject* FindNamed(GameObject& root, std::string_view name) {
  for (Transform* child : root.transform().children()) {
    if (child->gameObject().name() == name) return &child->gameObject();
    if (GameObject* found = FindNamed(child->gameObject(), name)) return found;
  }
  return nullptr;
}

// Looks at direct children alone, so a TyreMesh deeper down is not counted. Callers therefore have
// to pass the very object the tyres hang from: the "Tyre" hub or a "FakeWheel".
int TyresOn(GameObject& hub) {
  int n = 0;
  for (Transform* child : hub.transform().children())
    if (child->gameObject().name() == "TyreMesh") ++n;
  return n;
}

// The [model] table of a vehicle's description file.
std::optional<VehicleModelSpec> ModelOf(const CatalogueVehicle& v,
                                        std::vector<std::string>& problems) {
  const std::filesystem::path path = VehicleDescriptionPath(v.folder, v.id);
  // A missing file is not a fault: the caller gets no spec and no problem, which keeps it apart
  // from a file that exists but has a broken table.
  if (!std::filesystem::exists(path)) return std::nullopt;
  const toml::table doc = toml::parse_file(path.string());
  // The file's path goes in as the name that starts each message, so a failure says which
  // vehicle's description to open.
  return ParseVehicleModel(doc["model"].as_table(), path.string(), problems);
}

// Runs the body while the app's scene is being built and steps no frames afterwards. The app lives
// just for this call, so a test that needs its objects later has to hold a HeadlessApp itself. An
// ASSERT inside the body leaves the body, not the test around the call.
void InScene(const std::function<void(Scene&)>& body) {
  test::HeadlessApp app([&](Scene& scene) { body(scene); });
}

TEST(VehicleModelBuild, EveryCatalogueModelBuildsWithNothingSolidAndWithinBudget) {
  InScene([](Scene& scene) {
    int described = 0;
    for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles) {
      // Entries without a folder have no place for a description, so they are passed over.
      if (v.folder.empty()) continue;
      SCOPED_TRACE(std::string(v.id));
      std::vector<std::string> problems;
      std::optional<VehicleModelSpec> spec = ModelOf(v, problems);
      // The streamed text is evaluated only when the expectation fails, so front() is never called
      // on an empty list.
      EXPECT_TRUE(problems.empty()) << problems.front();
      if (spec) {
        ++described;
        EXPECT_FALSE(spec->display_name.empty());
      }
      // A vehicle without a description is still built, from a default spec, so the checks below
      // cover it as well. Only those with a description are counted in "described".
      GameObject* car =
          BuildModelSample(scene, v.id, v.class_name, spec.value_or(VehicleModelSpec{}));
      // Triggers are colliders too, so a model may not bring even one of those; the loaded
      // vehicle's two colliders have to come from elsewhere than the model.
      EXPECT_TRUE(car->GetComponentsInChildren<Collider>(true).empty());
      EXPECT_TRUE(car->GetComponentsInChildren<Rigidbody>(true).empty());
      const int parts = CountParts(*car);
      // The lower bound catches a build that quietly stops early: an almost empty car would pass
      // the budget and the collider checks.
      EXPECT_GT(parts, 12);
      EXPECT_LE(parts, kPartBudget);
      EXPECT_NE(FindNamed(*car, "RpmNeedle"), nullptr);
      EXPECT_NE(FindNamed(*car, "MphNeedle"), nullptr);
      EXPECT_NE(FindNamed(*car, "TyreLook"), nullptr);
    }
    // Stored with the test's results, so a run shows how many vehicles had a description and how
    // many fell back to the default spec.
    RecordProperty("described", described);
  });
}

// Through the real loader, once the descriptions are there: the built vehicle
// carries only the chassis collider and its lane outline, and its model stays within budget.
TEST(VehicleModelBuild, LoadedVehiclesCarryOnlyTheChassisCollider) {
  InScene([](Scene& scene) {
    // Layers and vehicles are registered before the loop, since Resources::Exists below decides
    // which vehicles are tested at all.
    DefineGameLayers();
    RegisterVehicles();
    int loaded = 0, most_parts = 0;
    for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles) {
      // Folder and id are joined with nothing between them, so a folder has to bring its own
      // closing separator.
      const std::string path = std::string(v.folder) + std::string(v.id);
      if (v.folder.empty() || !Resources::Exists(path)) continue;
      SCOPED_TRACE(path);
      GameObject* car = Instantiate(Resources::Load(path));
      ASSERT_NE(car, nullptr);
      ++loaded;
      // The chassis, and the lane outline, which is a trigger and touches nothing.
      int solid = 0, triggers = 0;
      // The conditional picks which counter to raise, so each collider lands in exactly one of the
      // two.
      for (const Collider* collider : car->GetComponentsInChildren<Collider>(true))
        ++(collider->isTrigger ? triggers : solid);
      EXPECT_EQ(solid, 1);
      EXPECT_EQ(triggers, 1);
      EXPECT_LE(CountParts(*car), kPartBudget);
      for (MeshRenderer* r : car->GetComponentsInChildren<MeshRenderer>(true)) {
        // One flag gathers the whole mesh, so a bad mesh gives a single failure with its name
        // rather than one for each vertex. For the normal, x is enough to catch a zero vector
        // divided by its own length, as 0 / 0 makes each component NaN.
        bool finite = true;
        for (const MeshVertex& vertex : r->mesh->vertices)
          finite = finite && std::isfinite(vertex.position.x) && std::isfinite(vertex.position.y) &&
                   std::isfinite(vertex.position.z) && std::isfinite(vertex.normal.x);
        EXPECT_TRUE(finite) << r->gameObject().name() << " " << r->mesh->name;
        // The mesh can be sound while the object holding it has a broken transform, so the world
        // position is tested separately.
        const Vector3 p = r->transform().position();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
            << r->gameObject().name();
      }
      most_parts = std::max(most_parts, CountParts(*car));
      if (v.id == "Duramax_Dually" || v.id == "Duramax_Dually_SS") {
        // Each direct child of the car is searched for a "Tyre" hub and children without one are
        // passed over. A hub adds 1 when it holds exactly two tyres, so two twin rears and two
        // single fronts give 2.
        int twins = 0;
        for (Transform* child : car->transform().children())
          if (GameObject* tyre = FindNamed(child->gameObject(), "Tyre"))
            twins += TyresOn(*tyre) == 2 ? 1 : 0;
        EXPECT_EQ(twins, 2) << "both rear hubs carry two tyres";
      }
      (void)scene;
    }
    RecordProperty("most_parts", most_parts);
    // Without the skip, a run in which nothing was loaded would count as a pass although the loop
    // checked no vehicle.
    if (loaded == 0) GTEST_SKIP() << "no vehicle descriptions to load";
  });
}

// The atlas cells each quad of a livery mesh shows, found from the middle of its corners' UVs.
std::set<int> CellsShown(const Mesh& mesh) {
  // A set, because a livery may show the same number on several quads; what matters is which cells
  // appear, not how often.
  std::set<int> cells;
  // Vertices are taken in fours, one group per quad, so a livery mesh must not share corners
  // between quads. A remainder of fewer than four is ignored.
  for (size_t i = 0; i + 3 < mesh.vertices.size(); i += 4) {
    Vector2 uv(0, 0);
    // A quarter of each corner adds up to the quad's middle. Corners may lie right on the border
    // between two cells, where rounding could pick the neighbour; the middle lies well inside.
    for (size_t k = 0; k < 4; ++k) uv += mesh.vertices[i + k].uv * 0.25f;
    // Cells are numbered along a row and then row by row. In an atlas of 4 by 4, say, a middle at
    // (0.375, 0.625) gives column 1 and row 2, so cell 2 * 4 + 1 = 9.
    cells.insert(static_cast<int>(uv.x * decals::kColumns) +
                 static_cast<int>(uv.y * decals::kRows) * decals::kColumns);
  }
  return cells;
}

// Every pulling vehicle wears its race number and its class's badge, and no two vehicles of one
// class carry the same number, so a rival in the pits never wears the player's.
TEST(VehicleModelBuild, EveryVehicleWearsItsOwnNumberAndItsClassBadge) {
  InScene([](Scene&) {
    DefineGameLayers();
    RegisterVehicles();
    // Numbers are kept apart by class, so vehicles of different classes may share one.
    std::map<std::string, std::map<int, std::string>> numbers;  // class -> number -> id
    for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles) {
      const std::string path = std::string(v.folder) + std::string(v.id);
      if (v.folder.empty() || !Resources::Exists(path)) continue;
      SCOPED_TRACE(path);
      const std::shared_ptr<const VehicleDescription> d = RegisteredDescription(v.id);
      ASSERT_NE(d, nullptr);
      const int number = decals::VehicleNumber(d->model.number, v.id);
      // emplace leaves an existing entry alone: if the number is taken, fresh is false and seen
      // points to the vehicle that had it first, which lets the message name both.
      const auto [seen, fresh] = numbers[std::string(v.class_name)].emplace(number, v.id);
      EXPECT_TRUE(fresh) << v.id << " and " << seen->second << " both carry " << number;

      GameObject* car = Instantiate(Resources::Load(path));
      ASSERT_NE(car, nullptr);
      GameObject* livery = FindNamed(*car, "Decals");
      ASSERT_NE(livery, nullptr);
      const MeshRenderer* r = livery->GetComponent<MeshRenderer>();
      EXPECT_EQ(r->material, decals::Material()) << "one material for every livery";
      // The sets must be equal, so a missing badge fails and so does a stray third cell.
      EXPECT_EQ(CellsShown(*r->mesh),
                (std::set<int>{decals::NumberCell(number), decals::BadgeCell(v.class_name)}));
    }
  });
}

// The figures are told apart at a glance: each single-digit plate has its ink, no two share
// their picture, and each class's badge carries its letters.
TEST(VehicleDecals, EveryFigureAndBadgeIsPaintedDistinctly) {
  const TextureRef atlas = decals::Atlas();
  ASSERT_EQ(atlas->width(), decals::kColumns * decals::kCellWidth);
  ASSERT_EQ(atlas->height(), decals::kRows * decals::kCellHeight);
  // Turns a cell and a pixel within it into an atlas pixel, the reverse of the numbering in
  // CellsShown: the remainder gives the column and the quotient the row. A red value under 0.5
  // counts as ink.
  const auto dark = [&](int cell, int x, int y) {
    const int px = (cell % decals::kColumns) * decals::kCellWidth + x;
    const int py = (cell / decals::kColumns) * decals::kCellHeight + y;
    return atlas->GetPixel(px, py).r < 0.5f;
  };
  // The plate's white field, away from its black rim.
  const auto field = [](int x, int y) { return x > 12 && x < 116 && y > 10 && y < 54; };
  // The figure itself serves as the cell, so this relies on the plates 0 to 9 filling the atlas's
  // first ten cells in order.
  for (int a = 0; a < 10; ++a) {
    SCOPED_TRACE(a);
    int ink = 0;
    for (int y = 0; y < decals::kCellHeight; ++y)
      for (int x = 0; x < decals::kCellWidth; ++x) ink += field(x, y) && dark(a, x, y);
    EXPECT_GT(ink, 200) << "a figure stands on the plate";
    // Starting at a + 1 compares each pair once, 45 in all.
    for (int b = a + 1; b < 10; ++b) {
      // Counts the pixels that are dark on one plate and light on the other. Whatever the two have
      // in common, such as the rim, adds nothing.
      int differ = 0;
      for (int y = 0; y < decals::kCellHeight; ++y)
        for (int x = 0; x < decals::kCellWidth; ++x) differ += dark(a, x, y) != dark(b, x, y);
      EXPECT_GT(differ, 150) << a << " and " << b << " look alike";
    }
  }
  for (const VehicleClass& c : kVehicleClasses) {
    SCOPED_TRACE(std::string(c.name));
    const int cell = decals::BadgeCell(c.name);
    // Fatal, because an unknown class gives -1, and that would turn into negative pixel positions
    // below.
    ASSERT_GE(cell, decals::kFirstBadge);
    EXPECT_FALSE(decals::BadgeText(c.name).empty());
    // Counts near-white pixels in the cell's inner 96 by 32. All three channels must be high, so a
    // strongly coloured background is not taken for lettering.
    int letters = 0;
    for (int y = 16; y < 48; ++y)
      for (int x = 16; x < 112; ++x) {
        const int px = (cell % decals::kColumns) * decals::kCellWidth + x;
        const int py = (cell / decals::kColumns) * decals::kCellHeight + y;
        const Color p = atlas->GetPixel(px, py);
        letters += p.r > 0.85f && p.g > 0.85f && p.b > 0.85f;
      }
    EXPECT_GT(letters, 150) << "the class's letters in white";
  }
  EXPECT_EQ(decals::BadgeCell("Monster Truck"), -1);
  // A model number of 0 means none was chosen; asking twice must then give the same answer, or a
  // vehicle could change its number between loads.
  EXPECT_EQ(decals::VehicleNumber(0, "MackSemi"), decals::VehicleNumber(0, "MackSemi"));
  EXPECT_EQ(decals::VehicleNumber(40, "MackSemi"), 40) << "the model's own number wins";
}

TEST(VehicleModelBuild, ADuallyHasTwinRearTyresAndSingleFronts) {
  InScene([](Scene& scene) {
    // The spec is made by hand, so this runs without any description file. Nothing set in it asks
    // for twin tyres; the builder has to work them out from what else it is given.
    VehicleModelSpec spec;
    spec.kind = ModelStyle::pickup;
    GameObject* car = BuildModelSample(scene, "Duramax_Dually", "Work Stock Truck", spec);
    std::vector<int> front, rear;
    for (Transform* child : car->transform().children()) {
      GameObject& wheel = child->gameObject();
      GameObject* hub = FindNamed(wheel, "Tyre");
      // Children with no "Tyre" below them are not wheels. Of the wheels, any not named WheelFront
      // is taken as a rear one.
      if (!hub) continue;
      (wheel.name() == "WheelFront" ? front : rear).push_back(TyresOn(*hub));
    }
    EXPECT_EQ(front, (std::vector<int>{1, 1}));
    EXPECT_EQ(rear, (std::vector<int>{2, 2}));
  });
}

TEST(VehicleModelBuild, TheBodyRidesTheFrameAndTheFrontTyresLiftWithIt) {
  InScene([](Scene& scene) {
    VehicleModelSpec spec;
    spec.kind = ModelStyle::pro_stock;
    GameObject* car = BuildModelSample(scene, "PS_Rocky", "Pro Stock", spec);
    GameObject* frame = FindNamed(*car, "Frame");
    ASSERT_NE(frame, nullptr);
    // Searched from the frame, not the car, so finding it proves that the body hangs under the
    // frame and will tilt with it.
    GameObject* body = FindNamed(*frame, "Body");
    ASSERT_NE(body, nullptr);
    EXPECT_NE(FindNamed(*body, "Hood"), nullptr);
    EXPECT_NE(FindNamed(*body, "RpmNeedle"), nullptr);
    // The body keeps the vehicle's own measures under the frame.
    EXPECT_NEAR(glm::length(body->transform().position() - car->transform().position()), 0, 1e-5f);
    // The front tyres must hang on the frame's FakeWheel objects while the real front hubs stay
    // bare. A tyre left on a real hub would remain on the ground when the frame rises.
    int fake_tyres = 0, real_front_tyres = 0;
    for (Transform* child : frame->transform().children())
      if (child->gameObject().name() == "FakeWheel") fake_tyres += TyresOn(child->gameObject());
    for (Transform* child : car->transform().children())
      if (child->gameObject().name() == "WheelFront")
        real_front_tyres += TyresOn(*FindNamed(child->gameObject(), "Tyre"));
    EXPECT_EQ(fake_tyres, 2);
    EXPECT_EQ(real_front_tyres, 0);
  });
}

TEST(VehicleModelBuild, TheTyreLookFollowsTheWheelieAndStaysWithItsVehicle) {
  // Kept outside the build callback because the test writes values and runs frames after the scene
  // is built, which InScene leaves no room for.
  MeshRenderer* pulled_tyre = nullptr;
  MeshRenderer* parked_tyre = nullptr;
  MaterialValues* pulled_look = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    VehicleModelSpec spec;
    spec.kind = ModelStyle::super_stock;
    GameObject* pulled = BuildModelSample(scene, "JD7280", "Super Stock", spec);
    GameObject* parked = BuildModelSample(scene, "NH120", "Super Stock", spec);
    pulled_tyre = FindNamed(*pulled, "TyreMesh")->GetComponent<MeshRenderer>();
    parked_tyre = FindNamed(*parked, "TyreMesh")->GetComponent<MeshRenderer>();
    pulled_look = FindNamed(*pulled, "TyreLook")->GetComponent<MaterialValues>();
  });
  ASSERT_NE(pulled_look, nullptr);
  // Read before the other vehicle's look is changed, so the last check compares the parked tyre
  // with its own earlier value.
  const float parked_lights = parked_tyre->material->GetFloat("_Lights");
  pulled_look->SetFloat("_Lights", 0.2f);
  pulled_look->SetFloat("_BumpPower", 1.0f);
  // Writing to the look does not by itself prove that a tyre changes; the frames give the
  // vehicle's components the chance to carry the values to the tyre's material.
  app.RunFrames(2);
  EXPECT_FLOAT_EQ(pulled_tyre->material->GetFloat("_Lights"), 0.2f);
  EXPECT_FLOAT_EQ(pulled_tyre->material->GetFloat("_BumpPower"), 1.0f);
  // Both vehicles have the same style and class, so a material shared between them would show the
  // 0.2 here as well.
  EXPECT_FLOAT_EQ(parked_tyre->material->GetFloat("_Lights"), parked_lights);
}

}  // namespace
}  // namespace fp
