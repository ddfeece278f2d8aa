/*
 * Builds small scenes in a headless app, runs a counted number of frames and checks what the
 * scenery behaviours did to them. A scene is filled in the callback handed to the app; raw
 * pointers taken there are read back after the frames have run. Expected values are worked out
 * from frame counts, seat counts and rates, with tolerances wide enough for random spacing or a
 * partial physics step. The crowd tests also depend on the quality preference and on the seed
 * given to the app.
 */
#include "game/presentation/scenery.h"

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/platform/prefs.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "game/pull/controller.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace fp {
namespace {

float Distance(Vector3 a, Vector3 b) {
  return glm::length(a - b);
}

Template Spectator() {
  return {"Fans/test", [](Scene& scene) { return scene.CreateGameObject("Fan"); }};
}

// One stand with a placer of `rows` x `per_row` seats at `chance` percent, at quality `q`.
struct Stand {
  // Both pointers borrow objects the scene created, so read them only while the app that built the
  // scene is alive.
  GameObject* stand = nullptr;
  FanPlacer* placer = nullptr;
};
// The stand is off the origin and the placer is offset inside it, so a mix-up of world and local
// positions shows: the placer is at (1, 2, 3) locally but at (11, 2, 3) in the world.
Stand BuildStand(Scene& scene, int rows, int per_row, float chance) {
  Stand s;
  s.stand = scene.CreateGameObject("Stand");
  s.stand->transform().SetPosition({10, 0, 0});
  GameObject* placer_object = scene.CreateGameObject("FanPlacer", &s.stand->transform());
  placer_object->transform().SetLocalPosition({1, 2, 3});
  s.placer = placer_object->AddComponent<FanPlacer>();
  // Two templates give the placer a choice, and both make objects of the same name, so the count
  // by name holds whichever is picked.
  s.placer->fans = {Spectator(), Spectator()};
  s.placer->num_rows = rows;
  s.placer->num_per_row = per_row;
  s.placer->placement_chance = chance;
  // Each row sits half a metre higher and one further along z: the third row starts at (1, 3, 5).
  s.placer->next_row_diff = {0, 0.5f, 1};
  return s;
}

// Looks at direct children by name, which leaves out the placer, itself a child of the stand.
int FansIn(const GameObject& stand) {
  int n = 0;
  for (Transform* child : stand.transform().children())
    if (child->gameObject().name() == "Fan") ++n;
  return n;
}

TEST(FanPlacerTest, FillsRowsAsCountedAndSwitchesItselfOff) {
  Stand s;
  test::HeadlessApp app([&](Scene& scene) { s = BuildStand(scene, 3, 10, 80); });
  app.RunFrames(1);
  EXPECT_FALSE(s.placer->gameObject().activeSelf());
  EXPECT_GE(s.placer->placement_count, 0);
  EXPECT_LE(s.placer->placement_count, 30);
  EXPECT_EQ(FansIn(*s.stand), s.placer->placement_count) << "the fans sit in the placer's parent";
  EXPECT_EQ(s.placer->start_pos, (Vector3{1, 2, 3}));
  // The last row starts two row steps on and walks along -z one metre a seat, give or take.
  for (Transform* child : s.stand->transform().children()) {
    if (child->gameObject().name() != "Fan") continue;
    const Vector3 p = child->localPosition();
    EXPECT_EQ(p.x, 1);
    EXPECT_TRUE(p.y == 2 || p.y == 2.5f || p.y == 3) << p.y;
    // Recovers the row from the height: y = 2.5 gives row 1, whose first seat is near z = 3 + 1 =
    // 4.
    const float row = (p.y - 2) / 0.5f;
    EXPECT_LE(p.z, 3 + row + 1e-4f);
    // Ten seats have nine gaps of at most 1.15, so row 1 ends no lower than 4 - 10.35 = -6.35.
    EXPECT_GE(p.z, 3 + row - 9 * 1.15f - 1e-4f);
    EXPECT_NEAR(child->localEulerAngles().y, 90, 1e-3f);
  }
}

TEST(FanPlacerTest, LowerQualityThinsTheCrowd) {
  // 2000 seats at 80 %: quality 0 fills about 40 %, 1 about 60 %, 2 about 80 %.
  const struct {
    int quality;
    float expected;
  } cases[] = {{0, 0.40f}, {1, 0.60f}, {2, 0.80f}};
  for (const auto& c : cases) {
    Stand s;
    test::HeadlessApp app([&](Scene& scene) {
      // Stored before the first frame, so the level is in place when the placer fills its seats.
      Prefs::SetInt("quality_level", c.quality);
      s = BuildStand(scene, 20, 100, 80);
    });
    app.RunFrames(1);
    // With independent draws the share at 40 % spreads by about sqrt(0.4 * 0.6 / 2000) = 0.011, so
    // 0.04 leaves over three times that and still tells the levels apart.
    EXPECT_NEAR(s.placer->placement_count / 2000.0f, c.expected, 0.04f) << "quality " << c.quality;
  }
}

TEST(FanPlacerTest, TheSameSeedFillsTheSameSeatsAndThePullsNumbersAreUntouched) {
  // With and without a full stand, the game's own sequence goes on the same: how many fans
  // a quality level seats never changes what a seeded pull draws.
  uint64_t next_with = 0, next_without = 0;
  int first = 0, second = 0;
  for (int run = 0; run < 2; ++run) {
    Stand s;
    // Both runs, and the empty scene below, use seed 42; each app ends with its block before the
    // next starts.
    test::HeadlessApp app([&](Scene& scene) { s = BuildStand(scene, 5, 40, 60); }, 42);
    app.RunFrames(1);
    (run == 0 ? first : second) = s.placer->placement_count;
    // Read after the frame, so a single draw taken from the shared sequence while seating fans
    // would shift this value.
    next_with = Random::NextBits();
  }
  {
    test::HeadlessApp app([](Scene& scene) { scene.CreateGameObject("EmptyStand"); }, 42);
    app.RunFrames(1);
    next_without = Random::NextBits();
  }
  EXPECT_EQ(first, second);
  // Without this, two empty stands would pass as equal.
  EXPECT_GT(first, 0);
  EXPECT_EQ(next_with, next_without);
}

TEST(FerrisWheelTest, TurnsAndKeepsTheGondolasLevel) {
  GameObject* wheel_object = nullptr;
  FerrisWheel* wheel = nullptr;
  GameObject* seat = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject* stand = scene.CreateGameObject("WheelStand");
    // A turned stand makes the wheel's local and world rotations differ, so the gondola has to be
    // held level in the world.
    stand->transform().SetEulerAngles({0, 30, 0});
    wheel_object = scene.CreateGameObject("Wheel", &stand->transform());
    wheel = wheel_object->AddComponent<FerrisWheel>();
    seat = scene.CreateGameObject("Gondola", &wheel_object->transform());
    seat->transform().SetLocalPosition({0, -6, 0});
    wheel->seats.emplace_back(seat);
  });
  app.RunFrames(1);
  // The baseline is taken after one frame, once the wheel has had its first update.
  const Quaternion seat_world = seat->transform().rotation();
  const Vector3 seat_first = seat->transform().position();
  app.RunFrames(300);  // 10 s
  const float turned = wheel_object->transform().localEulerAngles().z;
  // Steps in ten seconds times degrees a step: a step of 0.02 s would give 500 steps and 25
  // degrees.
  const float expected = 10.0f / Time::fixedDeltaTime * 0.05f;
  // The tolerance of 0.6 degrees is twelve steps' worth, which covers the extra first frame and
  // leftover time between steps.
  EXPECT_NEAR(turned, std::fmod(expected, 360.0f), 0.6f) << "0.05 degrees a physics step";
  EXPECT_GT(Distance(seat->transform().position(), seat_first), 0.1f) << "the gondola goes round";
  const Quaternion now = seat->transform().rotation();
  // A quaternion and its negative are the same rotation, hence the absolute value; 1 means no
  // change.
  const float dot = std::abs(now.w * seat_world.w + now.x * seat_world.x + now.y * seat_world.y +
                             now.z * seat_world.z);
  EXPECT_NEAR(dot, 1, 1e-4f) << "the gondola hangs as it did";
}

TEST(SpinnersTest, RotateObjectAndRotateTurnAboutTheVertical) {
  GameObject* a = nullptr;
  GameObject* b = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    a = scene.CreateGameObject("Sign");
    a->AddComponent<RotateObject>();
    b = scene.CreateGameObject("Ride");
    // Away from the origin, so a turn about the world's centre instead of its own would move it.
    b->transform().SetPosition({5, 2, 7});
    b->AddComponent<rotate>();
  });
  app.RunFrames(30);  // 1 s in frames of 1/30 s
  EXPECT_NEAR(a->transform().eulerAngles().y, 15, 0.05f);
  // Half a radian a second: 0.5 * 57.29578 is about 28.65 degrees.
  EXPECT_NEAR(b->transform().eulerAngles().y, 0.5f * 57.29578f, 0.05f);
  EXPECT_NEAR(Distance(b->transform().position(), {5, 2, 7}), 0, 1e-4f) << "turns in place";
}

TEST(TerrainDetailDistanceTest, BallastOptimumPicksTheDirtTexture) {
  const struct {
    float optimal_weight;
    // The values close in on both borders from either side: 0.333 and 0.334 around the first,
    // 0.665 and 0.666 around the second.
    int index;
  } cases[] = {{0, 0}, {0.333f, 0}, {0.334f, 1}, {0.5f, 1}, {0.665f, 1}, {0.666f, 2}, {1, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(DirtTextureIndex(c.optimal_weight), c.index) << c.optimal_weight;
}

TEST(TerrainDetailDistanceTest, DressesLayerTwoAndWidensTheDetailDistance) {
  Terrain* terrain = nullptr;
  MaterialRef material;
  test::HeadlessApp app([&](Scene& scene) {
    GameObject* controller_object = scene.CreateGameObject("Controller");
    controller_object->SetTag("Controller");
    auto* c = controller_object->AddComponent<Controller>();
    c->SetEnabled(false);  // only its scene data is read
    // Falls in the top band, index 2, which is the wet dirt expected below.
    c->optimal_weight = 0.8f;
    material = std::make_shared<Material>("Ground", ShaderKind::terrain);
    GameObject* ground = CreateMeshObject(scene, "Ground", Meshes::Plane(), material, {0, 0, 0});
    terrain = ground->AddComponent<Terrain>();
    terrain->layers[0].diffuse = Textures::Find("Tracks/grass");
    ground->AddComponent<TerrainDetailDistance>();
  });
  app.RunFrames(1);
  EXPECT_EQ(terrain->layers[2].diffuse, Textures::Find("Tracks/dirt_wet"));
  // The layer and the material have to agree, so the texture is checked in both places.
  EXPECT_EQ(material->GetTexture("_SplatTex"), Textures::Find("Tracks/dirt_wet"));
  EXPECT_EQ(material->mainTexture, Textures::Find("Tracks/grass")) << "layer 0 stays";
  EXPECT_EQ(terrain->detailObjectDistance, 500);
}

}  // namespace
}  // namespace fp
