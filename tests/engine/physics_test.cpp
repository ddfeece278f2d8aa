/*
 * Runs small scenes in a headless app and checks the resulting motion, contacts and ray hits
 * against values worked out by hand. A test passes a scene-building callback to the app helper,
 * which registers it and loads it as the first scene; the callback leaves object pointers in the
 * test's local variables. The test then advances time, mostly in frames of one fixed step, and
 * reads the bodies or casts rays. Locals captured by reference are declared before the app, so
 * they outlive hooks that run while it lives. The scene registry is static state shared by the
 * tests, so each new app resets it first.
 */
#include "engine/physics/physics.h"

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physic_material.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/platform/app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace fp {
namespace {

constexpr float kStep = 0.02f;  // the engine's fixed step, s
// Size of the gravity the predictions assume; it acts along -y, so expected velocities use -kG.
constexpr float kG = 9.81f;

// Calls its hook in every FixedUpdate, that is just before each physics step.
struct FixedHook : Component {
  std::function<void()> hook;
  int steps = 0;
  void FixedUpdate() override {
    // Counted before the hook runs, so a hook that tests for step 12 acts during the 12th
    // FixedUpdate, not after it.
    ++steps;
    if (hook) hook();
  }
};

// A headless app whose first scene is built by the test.
class PhysicsApp {
 public:
  // Init loads the scene, so pointers filled in by the callback can be used as soon as
  // construction is done.
  explicit PhysicsApp(std::function<void(Scene&)> build) {
    static int count = 0;
    // The process id keeps test processes running side by side apart, and the counter separates
    // several apps within one process, as in tests that loop over cases.
    data_dir_ = std::filesystem::temp_directory_path() /
                ("fullpull-physics-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    // The reset has to come before the registration, or it would act on the scene just registered.
    SceneManager::Reset();
    SceneManager::Register("P", std::move(build));
    AppOptions options;
    options.headless = true;
    options.seed = 1;
    options.data_dir = data_dir_;
    options.first_scene = "P";
    options.log_to_stderr = false;
    app_ = std::make_unique<App>(options);
    // EXPECT rather than ASSERT, because the fatal googletest macros return from the function and
    // cannot be used in a constructor.
    EXPECT_TRUE(app_->Init());
  }
  ~PhysicsApp() {
    // The app goes first, so nothing it owns is still using the data directory when that is
    // removed. The error_code overload reports a failed removal there instead of throwing from a
    // destructor.
    app_.reset();
    std::error_code ec;
    std::filesystem::remove_all(data_dir_, ec);
  }

  // Frames of exactly one fixed step each.
  void Steps(int count) {
    for (int i = 0; i < count; ++i) app_->RunFrame(kStep);
  }
  App& app() { return *app_; }
  // Looks up the active scene on every call, so after a scene load it gives another world; a
  // reference taken earlier stays with the old scene.
  static PhysicsWorld& world() { return PhysicsWorld::Of(SceneManager::GetActiveScene()); }

 private:
  std::filesystem::path data_dir_;
  std::unique_ptr<App> app_;
};

// The position is in world space without a parent and local to the parent with one. The size goes
// to the collider as full edge lengths, not to the transform's scale: a 2 m box at z = 10 has its
// near face at z = 9.
GameObject* Box(Scene& scene, const char* name, Vector3 position, Vector3 size,
                Transform* parent = nullptr) {
  GameObject* object = scene.CreateGameObject(name, parent);
  if (parent) {
    object->transform().SetLocalPosition(position);
  } else {
    object->transform().SetPosition(position);
  }
  object->AddComponent<BoxCollider>()->size = size;
  return object;
}

Rigidbody* Body(GameObject* object, float mass = 1, bool gravity = true) {
  auto* body = object->AddComponent<Rigidbody>();
  body->SetMass(mass);
  body->useGravity = gravity;
  // No angular drag, so the spins predicted from torque and inertia need no damping term.
  body->angularDrag = 0;
  return body;
}

// The tolerance is absolute and applies to each axis by itself. The checks are not fatal, so one
// failure still reports the other axes.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what = "") {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// ------------------------------------------------------------- stepping ----

TEST(PhysicsStep, AFallingBodyFollowsGravityWithOneBulletStepPerFixedStep) {
  Rigidbody* body = nullptr;
  FixedHook* counter = nullptr;
  PhysicsApp app([&](Scene& scene) {
    GameObject* ball = scene.CreateGameObject("Ball");
    ball->transform().SetPosition({1, 100, 2});
    ball->AddComponent<SphereCollider>();
    body = Body(ball, 3);
    counter = scene.CreateGameObject("Counter")->AddComponent<FixedHook>();
  });
  app.app().RunFrames(10);  // 1/30 s frames: one or two fixed steps each

  // The count is read from the hook rather than assumed, since how 1/30 s frames divide into 0.02
  // s steps depends on the accumulated remainder.
  const int n = counter->steps;
  // Ten frames last 0.333 s, room for about 16 steps. More than 10 proves that at least one frame
  // ran two steps, the case in which a single larger or subdivided step would show.
  ASSERT_GT(n, 10);
  EXPECT_EQ(PhysicsApp::world().simulationStepCount(), n);
  const float t = n * kStep;
  ExpectNear(body->velocity(), {0, -kG * t, 0}, 1e-4f, "v = g t, whatever the mass");
  // Semi-implicit Euler over whole steps, with no sub-steps and no interpolation.
  const float fallen = kG * kStep * kStep * n * (n + 1) / 2;
  // After step k the speed is g dt k, so the fall is g dt^2 times the sum of 1 to n. For n = 16
  // that is 9.81 * 0.0004 * 136 = 0.534 m, while the continuous g t^2 / 2 gives 0.502 m, far
  // outside the tolerance.
  ExpectNear(body->transform().position(), {1, 100 - fallen, 2}, 1e-3f);
}

// The values index the name table in PrintTo, so the two must keep the same order. A new kind also
// needs a case in the test's switch and an entry in the instantiation.
enum class Ground { plane, box, height_field, mesh };

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type it prints.
void PrintTo(Ground ground, std::ostream* out) {
  static const char* const names[] = {"plane", "box", "height field", "mesh"};
  *out << names[static_cast<int>(ground)];
}

class RestingOnGround : public ::testing::TestWithParam<Ground> {};

// Every ground has its surface at y = 0, so one set of expectations serves all four. The crate
// starts 1 cm above its resting height of 0.5 m.
TEST_P(RestingOnGround, ABoxStaysWhereItWasPut) {
  Rigidbody* body = nullptr;
  PhysicsApp app([&](Scene& scene) {
    GameObject* ground = scene.CreateGameObject("Ground");
    switch (GetParam()) {
      case Ground::plane:
        ground->AddComponent<PlaneCollider>();
        break;
      case Ground::box:
        // Half of the 2 m height above a centre at y = -1 puts the top at y = 0.
        ground->transform().SetPosition({0, -1, 0});
        ground->AddComponent<BoxCollider>()->size = {10, 2, 10};
        break;
      case Ground::height_field: {
        // The field extends from its object's position towards +x and +z. Three samples 4 m apart
        // span 8 m, so the shift by -4 centres it on the origin.
        ground->transform().SetPosition({-4, 0, -4});
        auto* field = ground->AddComponent<HeightFieldCollider>();
        field->rows = 3;
        field->columns = 3;
        field->cellSize = 4;
        // One height per sample, rows times columns: 3 * 3 = 9.
        field->heights.assign(9, 0);
        break;
      }
      case Ground::mesh: {
        auto* mesh = ground->AddComponent<MeshCollider>();
        mesh->vertices = {{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}};
        // Wound so that both triangles face up: for 0, 2, 1 the product (v2 - v0) x (v1 - v0) is
        // (10,0,10) x (10,0,0) = (0,100,0).
        mesh->indices = {0, 2, 1, 0, 3, 2};
        break;
      }
    }
    // The footprint, x from -0.2 to 0.8 and z from -0.7 to 0.3, lies across the mesh's diagonal x
    // = z and across the height field's inner cell lines, so a kick from an internal edge would
    // show up.
    body = Body(Box(scene, "Crate", {0.3f, 0.51f, -0.2f}, Vector3(1)), 50);
  });
  app.Steps(100);
  const Vector3 p = body->transform().position();
  EXPECT_NEAR(p.y, 0.5f, 0.02f);
  // Sideways drift gets a much tighter limit than height, where contacts may settle by a
  // centimetre or two.
  EXPECT_NEAR(p.x, 0.3f, 1e-3f);
  EXPECT_NEAR(p.z, -0.2f, 1e-3f);
  EXPECT_LT(glm::length(body->velocity()), 0.05f);
  EXPECT_LT(glm::length(body->angularVelocity()), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Grounds, RestingOnGround,
                         ::testing::Values(Ground::plane, Ground::box, Ground::height_field,
                                           Ground::mesh));

TEST(PhysicsStep, IgnoredLayersPassThroughEachOther) {
  Rigidbody* body = nullptr;
  PhysicsApp app([&](Scene& scene) {
    Box(scene, "Floor", {0, -1, 0}, {10, 2, 10})->SetLayer(9);
    GameObject* crate = Box(scene, "Crate", {0, 0.5f, 0}, Vector3(1));
    crate->SetLayer(10);
    body = Body(crate);
  });
  // Half a second of rest first proves that the two layers do collide, so the later fall can only
  // come from the change below.
  app.Steps(25);
  EXPECT_NEAR(body->transform().position().y, 0.5f, 0.02f);
  // Called while the crate is already in contact, so the change has to reach an existing pair and
  // not just new ones.
  PhysicsApp::world().IgnoreLayerCollision(9, 10);
  // Asked with the layers swapped, since the setting belongs to the pair and not to an order.
  EXPECT_TRUE(PhysicsApp::world().GetIgnoreLayerCollision(10, 9));
  app.Steps(25);
  // Half a second of free fall is about 1.28 m, taking the centre from 0.5 to about -0.78. That is
  // still inside the 2 m thick floor, so the floor must not push the crate back out either.
  EXPECT_LT(body->transform().position().y, 0) << "dropped through the floor";
}

TEST(PhysicsStep, FrictionComesFromTheMaterialOfTheChildColliderThatTouches) {
  // Colliders hold a pointer to their material, so the materials are static and outlive the app.
  static const PhysicMaterial grip{"Grip", 1, 1, 0};
  static const PhysicMaterial ice{"Ice", 0, 0, 0};
  for (const PhysicMaterial* skid : {&grip, &ice}) {
    Rigidbody* body = nullptr;
    PhysicsApp app([&](Scene& scene) {
      // The ground grips in both runs, so a difference can only come from the pan. In the ice run
      // the pan's zero has to win over the ground's grip.
      scene.CreateGameObject("Ground")->AddComponent<PlaneCollider>()->sharedMaterial = &grip;
      GameObject* sled = scene.CreateGameObject("Sled");
      sled->transform().SetPosition({0, 0.5f, 0});
      // The body sits on a parent without a collider of its own, and is added before the child
      // that carries one. The material therefore has to be found through the touching child.
      body = Body(sled, 100);
      Box(scene, "Pan", {0, 0, 0}, {1, 1, 1}, &sled->transform())
          ->GetComponent<BoxCollider>()
          ->sharedMaterial = skid;
    });
    // Lets the contact form before the push, so that friction acts from the first moving step.
    app.Steps(5);
    body->SetVelocity({0, 0, 3});
    app.Steps(10);
    if (skid == &ice) {
      EXPECT_NEAR(body->velocity().z, 3, 0.01f) << "nothing holds a frictionless pan";
    } else {
      // Ten steps are 0.2 s, in which friction near g takes about 1.96 m/s and leaves about 1 of
      // the initial 3 m/s.
      EXPECT_LT(body->velocity().z, 2) << "about g per second lost to friction";
    }
  }
}

// --------------------------------------------------------------- forces ----

struct ForceCase {
  const char* name;
  ForceMode mode;
  Vector3 expected_dv;  // for 6 N (or its kind) along z on 2 kg over one 0.02 s step
};

// Makes failure messages show the case's name; without a printer googletest dumps the raw bytes of
// the struct.
void PrintTo(const ForceCase& c, std::ostream* out) {
  *out << c.name;
}

class ForceModes : public ::testing::TestWithParam<ForceCase> {};

TEST_P(ForceModes, OneStepChangesVelocityAsTheModeSays) {
  Rigidbody* body = nullptr;
  PhysicsApp app([&](Scene& scene) {
    // Gravity is off and the box touches nothing, so the applied push is the only thing that
    // changes the velocity.
    body = Body(Box(scene, "Crate", {0, 5, 0}, Vector3(1)), 2, false);
  });
  app.Steps(1);
  // The same 6 goes in for every mode. On 2 kg it becomes 0.06 m/s as a force, 0.12 as an
  // acceleration, 3 as an impulse and 6 as a velocity change.
  body->AddForce({0, 0, 6}, GetParam().mode);
  app.Steps(1);
  ExpectNear(body->velocity(), GetParam().expected_dv, 1e-5f, GetParam().name);
  // A step without a new push: the velocity must neither grow, which would mean the force was
  // kept, nor shrink through drag.
  app.Steps(1);
  ExpectNear(body->velocity(), GetParam().expected_dv, 1e-5f, "forces last one step only");
}

// Tests are named by the mode's number because googletest accepts only letters, digits and
// underscores there, and the case names contain spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModes,
    ::testing::Values(ForceCase{"force: F dt / m", ForceMode::force, {0, 0, 6 * kStep / 2}},
                      ForceCase{"acceleration: a dt", ForceMode::acceleration, {0, 0, 6 * kStep}},
                      ForceCase{"impulse: J / m", ForceMode::impulse, {0, 0, 3}},
                      ForceCase{"velocity change", ForceMode::velocityChange, {0, 0, 6}}),
    [](const auto& test) { return std::to_string(static_cast<int>(test.param.mode)); });

struct LeverCase {
  const char* name;
  // Empty keeps the centre that follows from the collider, here the middle of the cube.
  std::optional<Vector3> center_of_mass;
  Vector3 push_point;  // relative to the object's origin
  Vector3 expected_spin;
};

void PrintTo(const LeverCase& c, std::ostream* out) {
  *out << c.name;
}

class PushAtPoint : public ::testing::TestWithParam<LeverCase> {};

// A 1 m cube of 1 kg: I = 1/6 kg m^2 about its centre. 10 N along +z for one step.
TEST_P(PushAtPoint, SpinFollowsTheLeverAboutTheCentreOfMass) {
  const LeverCase& c = GetParam();
  Rigidbody* body = nullptr;
  PhysicsApp app([&](Scene& scene) {
    body = Body(Box(scene, "Crate", {3, 5, 0}, Vector3(1)), 1, false);
    if (c.center_of_mass) body->SetCenterOfMass(*c.center_of_mass);
  });
  app.Steps(1);
  // The force takes a world point. It is built from the object's origin, not from the centre of
  // mass, so moving the centre changes the lever but not the point pushed.
  body->AddForceAtPosition({0, 0, 10}, body->transform().position() + c.push_point);
  app.Steps(1);
  // Off centre, 10 N m for 0.02 s over I = 1/6 gives -1.2 rad/s. With the centre moved and the
  // push at the origin, 5 N m over 0.4167 gives +0.24 rad/s.
  ExpectNear(body->angularVelocity(), c.expected_spin, 1e-3f, c.name);
  // The lever has no say in the linear part: 10 N for 0.02 s on 1 kg is 0.2 m/s in every case.
  ExpectNear(body->velocity(), {0, 0, 10 * kStep}, 1e-5f, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Levers, PushAtPoint,
    ::testing::Values(
        // r x F = (1,0,0) x (0,0,10) = (0,-10,0): the right side pushed forward turns the nose
        // left.
        LeverCase{"off centre", std::nullopt, {1, 0, 0}, {0, -10 * kStep * 6, 0}},
        LeverCase{"at a moved centre of mass", Vector3(0.5f, 0, 0), {0.5f, 0, 0}, {0, 0, 0}},
        // About the moved centre: I = 1/6 + 1 * 0.5^2, lever 0.5 m the other way.
        LeverCase{"at the origin, centre moved",
                  Vector3(0.5f, 0, 0),
                  {0, 0, 0},
                  {0, 5 * kStep / (1.0f / 6 + 0.25f), 0}}),
    [](const auto& test) { return std::to_string(test.index); });

TEST(Rigidbody, CentreOfMassAndInertiaComeFromTheCollidersByVolume) {
  Rigidbody* body = nullptr;
  PhysicsApp app([&](Scene& scene) {
    GameObject* truck = scene.CreateGameObject("Truck");
    body = Body(truck, 10, false);
    Box(scene, "Cab", {0, 0, 2}, {1, 1, 1}, &truck->transform());
    Box(scene, "Bed", {0, 0, -1}, {1, 1, 2}, &truck->transform());  // twice the volume
  });
  app.Steps(1);
  // The 10 kg split 1 to 2 by volume, and (10/3 * 2 - 20/3 * 1) / 10 = 0 puts the balance point at
  // the truck's origin.
  ExpectNear(body->centerOfMass(), {0, 0, 0}, 1e-5f);
  // Cab: 10/3 kg at z = 2, Bed: 20/3 kg at z = -1, each a box about its own centre.
  const float cab = 10.0f / 3, bed = 20.0f / 3;
  // Each box adds m (a^2 + b^2) / 12 about its own centre plus m d^2 for its distance from the
  // shared one: 13.89 + 9.44 = 23.33. The result holds for x and y alike, because both boxes are 1
  // m wide and high.
  const float across = cab * (1 + 1) / 12 + cab * 2 * 2 + bed * (1 + 4) / 12 + bed * 1 * 1;
  // Both centres lie on the z axis, so there is no distance term: 0.56 + 1.11 = 1.67.
  const float along = cab * 2 / 12 + bed * 2 / 12;
  ExpectNear(body->inertiaTensor(), {across, across, along}, 1e-3f);
}

// A trigger under a body follows it for ray casts, yet adds no mass and stops nothing: the
// body keeps the centre of mass of its solid collider and falls through a trigger floor.
TEST(Rigidbody, ATriggerFollowsItsBodyForRaysButWeighsAndTouchesNothing) {
  Rigidbody* body = nullptr;
  PhysicsApp app([&](Scene& scene) {
    GameObject* floor = Box(scene, "Floor", {0, -1, 0}, {20, 0.5f, 20});
    floor->GetComponent<BoxCollider>()->isTrigger = true;
    GameObject* truck = scene.CreateGameObject("Truck");
    truck->transform().SetPosition({0, 2, 0});
    body = Body(truck, 10);
    Box(scene, "Cab", {0, 0, 0}, {1, 1, 1}, &truck->transform());
    GameObject* outline = Box(scene, "Outline", {3, 0, 0}, {1, 1, 1}, &truck->transform());
    outline->GetComponent<BoxCollider>()->isTrigger = true;
  });
  app.Steps(1);
  // Cab and outline have equal volumes, so an outline with mass would pull the centre to x = 1.5.
  ExpectNear(body->centerOfMass(), {0, 0, 0}, 1e-5f);
  RaycastHit hit;
  // The ray starts at the body's current height, as the truck is already falling, and its 10 m
  // reach past the outline at z = 0.
  ASSERT_TRUE(Physics::Raycast({3, body->transform().position().y, -5}, {0, 0, 1}, 10, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Outline");
  app.Steps(60);
  // After 61 steps the truck has fallen about 7.4 m, from y = 2 to about -5.4 and well past the
  // floor at y = -1.
  EXPECT_LT(body->transform().position().y, -3) << "the trigger floor stops nothing";
  ASSERT_TRUE(Physics::Raycast({3, body->transform().position().y, -5}, {0, 0, 1}, 10, hit))
      << "the outline has moved down with the body";
  EXPECT_EQ(hit.collider->gameObject().name(), "Outline");
}

TEST(Rigidbody, FrozenXKeepsItsXWhileYAndZMove) {
  Rigidbody* body = nullptr;
  PhysicsApp app([&](Scene& scene) {
    body = Body(Box(scene, "Truck", {1.5f, 10, 0}, Vector3(1)), 1000);
    body->SetFreezePositionX(true);
    // The x part is set after the freeze, so the freeze must discard it instead of merely blocking
    // forces.
    body->SetVelocity({4, 0, 1});
    auto* push = scene.CreateGameObject("Push")->AddComponent<FixedHook>();
    push->hook = [&body] {
      body->AddForce({8000, 0, 8000});
      // Applied away from the centre, so it also turns the body; the rotation must not leak into
      // the frozen axis.
      body->AddForceAtPosition({-500, 0, 0}, body->transform().position() + Vector3(0, 1, 1));
    };
  });
  app.Steps(30);
  const Vector3 p = body->transform().position();
  // Compared exactly, because a frozen coordinate may not drift even by rounding.
  EXPECT_EQ(p.x, 1.5f);
  EXPECT_EQ(body->velocity().x, 0);
  EXPECT_LT(p.y, 9);
  // With 8 m/s^2 added to the initial 1 m/s, 0.6 s along z comes to about 2.1 m, so the unfrozen
  // axis really moves.
  EXPECT_GT(p.z, 1);
}

TEST(Rigidbody, AKinematicBodyMovedWithMovePositionPushesADynamicOne) {
  Rigidbody* pusher = nullptr;
  Rigidbody* crate = nullptr;
  PhysicsApp app([&](Scene& scene) {
    // Gravity stays switched on for the blade, so that its unchanged height shows a kinematic body
    // ignores it.
    pusher = Body(Box(scene, "Blade", {0, 0, 0}, Vector3(1)));
    pusher->SetKinematic(true);
    // The blade's face starts at z = 0.5 and the crate's at z = 1, so the blade travels 0.5 m, a
    // quarter of a second, before they meet.
    crate = Body(Box(scene, "Crate", {0, 0, 1.5f}, Vector3(1)), 1, false);
    auto* drive = scene.CreateGameObject("Drive")->AddComponent<FixedHook>();
    drive->hook = [&pusher] {
      // Each target builds on the transform, which must therefore show the previous move before
      // the next FixedUpdate. At 0.04 m per step, 50 steps end at z = 2.
      pusher->MovePosition(pusher->transform().position() + Vector3(0, 0, 2 * kStep));
    };
  });
  app.Steps(50);
  ExpectNear(pusher->transform().position(), {0, 0, 2}, 1e-4f,
             "neither gravity nor the crate move it");
  // The velocity has to follow from the moves, 0.04 m per 0.02 s, since the test never sets one.
  ExpectNear(pusher->velocity(), {0, 0, 2}, 1e-3f);
  // Two unit cubes in contact have centres 1 m apart; the bound leaves 5 cm for overlap in the
  // contact.
  EXPECT_GT(crate->transform().position().z, pusher->transform().position().z + 0.95f);
  EXPECT_GT(crate->velocity().z, 1.5f);
}

// ----------------------------------------------------------------- rays ----

struct RayCase {
  const char* name;
  Vector3 origin;
  Vector3 direction;
  float max_distance;
  // Bit n stands for layer n. Objects on which the scene never calls SetLayer are on layer 0,
  // which is why ~1u hides the wall.
  uint32_t mask;
  const char* expected_collider;  // null: a miss
  // The defaults from here on describe a hit on a collider with neither body nor material; for an
  // expected miss they are not compared.
  const char* expected_body = "";
  float distance = 0;
  Vector3 normal{0};
  const char* material = "";
};

void PrintTo(const RayCase& c, std::ostream* out) {
  *out << c.name;
}

class Raycasts : public ::testing::TestWithParam<RayCase> {
 protected:
  // The targets stand 10 m apart along x, so each ray can meet only the one meant for it.
  static void Build(Scene& scene) {
    static const PhysicMaterial rubber{"Rubber", 0.9f, 1, 0.2f};
    Box(scene, "Wall", {0, 0, 10}, Vector3(2));
    Box(scene, "Eight", {10, 0, 10}, Vector3(2))->SetLayer(8);
    Box(scene, "Three", {20, 0, 10}, Vector3(2))->SetLayer(3);

    GameObject* car = Box(scene, "Car", {-10, 0, 10}, Vector3(1));
    // Without gravity, so the car is still in its place after the steps that precede the ray.
    Body(car, 1500, false);
    // The bumper's centre is at z = 9 and its near face at 8.5, in front of the car's own box. A
    // hit must name the bumper as collider but the car as body.
    Box(scene, "Bumper", {0, 0, -1}, Vector3(1), &car->transform())
        ->GetComponent<BoxCollider>()
        ->sharedMaterial = &rubber;

    // Heights grow by 1 per column, along +x: the surface is y = x - 30.
    GameObject* slope = scene.CreateGameObject("Slope");
    slope->transform().SetPosition({30, 0, 0});
    auto* field = slope->AddComponent<HeightFieldCollider>();
    field->rows = 2;
    field->columns = 3;
    // Stored row by row, so each group of three is one row running along x. At x = 31.5 the
    // surface is at y = 1.5, and a ray from y = 10 travels 8.5 m.
    field->heights = {0, 1, 2, 0, 1, 2};

    GameObject* pipe = scene.CreateGameObject("Pipe");
    pipe->transform().SetPosition({40, 0, 0});
    auto* capsule = pipe->AddComponent<CapsuleCollider>();
    // Axis index 2 is z. The ray comes in at z = 1, where a capsule along x or y would not reach.
    capsule->direction = 2;
    capsule->height = 4;
  }
};

TEST_P(Raycasts, ReportTheClosestColliderInTheMask) {
  const RayCase& c = GetParam();
  PhysicsApp app(&Raycasts::Build);
  app.Steps(2);
  RaycastHit hit;
  const bool found = Physics::Raycast(c.origin, c.direction, c.max_distance, hit, c.mask);
  // Fatal on a mismatch, so the hit is not read below when nothing was found.
  ASSERT_EQ(found, c.expected_collider != nullptr) << c.name;
  if (!found) return;
  EXPECT_EQ(hit.collider->gameObject().name(), c.expected_collider);
  EXPECT_EQ(hit.rigidbody ? hit.rigidbody->gameObject().name() : "", c.expected_body);
  EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
  // The distance counts metres along the normalised direction: for the direction (0,0,2) the wall
  // is at 9, not at 4.5.
  ExpectNear(hit.point, c.origin + glm::normalize(c.direction) * c.distance, 1e-3f, "point");
  ExpectNear(hit.normal, c.normal, 1e-3f, "normal");
  EXPECT_EQ(hit.material ? hit.material->name : "", c.material);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Raycasts,
    ::testing::Values(
        RayCase{"box face, direction not normalised",
                {0, 0, 0},
                {0, 0, 2},
                100,
                kAllLayers,
                "Wall",
                "",
                9,
                {0, 0, -1}},
        RayCase{"box just beyond max distance", {0, 0, 0}, {0, 0, 1}, 8.9f, kAllLayers, nullptr},
        RayCase{"mask without the box's layer", {0, 0, 0}, {0, 0, 1}, 100, ~1u, nullptr},
        // ~8u clears bit 3, not bit 8: a mistake the game relies on.
        RayCase{"NOT of layer number 8 still hits layer 8",
                {10, 0, 0},
                {0, 0, 1},
                100,
                ~8u,
                "Eight",
                "",
                9,
                {0, 0, -1}},
        RayCase{"NOT of layer number 8 misses layer 3", {20, 0, 0}, {0, 0, 1}, 100, ~8u, nullptr},
        RayCase{"child collider of a body",
                {-10, 0, 0},
                {0, 0, 1},
                100,
                kAllLayers,
                "Bumper",
                "Car",
                8.5f,
                {0, 0, -1},
                "Rubber"},
        RayCase{"height field: columns along x",
                {31.5f, 10, 0.5f},
                {0, -1, 0},
                100,
                kAllLayers,
                "Slope",
                "",
                8.5f,
                {-0.70710678f, 0.70710678f, 0}},
        RayCase{"capsule lying along z",
                {45, 0, 1},
                {-1, 0, 0},
                100,
                kAllLayers,
                "Pipe",
                "",
                4.5f,
                {1, 0, 0}}),
    [](const auto& test) { return std::to_string(test.index); });

// No step runs between the changes and the rays up to the last one, so each query itself has to
// bring the colliders up to date.
TEST(Raycast, SeesWhatChangedSinceTheLastStep) {
  PhysicsApp app([](Scene& scene) {
    Box(scene, "Wall", {0, 0, 10}, Vector3(2));
    Body(Box(scene, "Crate", {5, 0, 10}, Vector3(2)), 1, false);
  });
  app.Steps(2);
  RaycastHit hit;

  // The near face is at 4 - 1 = 3; after the resize to 4 m it is at 4 - 2 = 2.
  Box(SceneManager::GetActiveScene(), "Post", {0, 0, 4}, Vector3(2));
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Post") << "created after the last step";
  EXPECT_NEAR(hit.distance, 3, 1e-3f);

  GameObject::Find("Post")->GetComponent<BoxCollider>()->size = Vector3(4);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_NEAR(hit.distance, 2, 1e-3f) << "resized";

  // The post has to leave first, or it would hide the wall behind it.
  GameObject::Find("Post")->SetActive(false);
  GameObject::Find("Wall")->transform().SetPosition({0, 0, 20});
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_NEAR(hit.distance, 19, 1e-3f) << "static collider moved by game code";

  Transform& stand = SceneManager::GetActiveScene().CreateGameObject("Stand")->transform();
  Box(SceneManager::GetActiveScene(), "Sign", {0, 0, 8}, Vector3(2), &stand);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Sign");
  // Only the parent moves, and the sign's own local position stays the same. Its centre goes to z
  // = 12 and its face to 11, still in front of the wall's face at 19.
  stand.SetPosition({0, 0, 4});
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_NEAR(hit.distance, 11, 1e-3f) << "a static collider whose parent moved";
  stand.gameObject().SetActive(false);

  GameObject::Find("Crate")->transform().SetPosition({5, 0, 30});
  ASSERT_TRUE(Physics::Raycast({5, 0, 0}, {0, 0, 1}, 100, hit));
  EXPECT_NEAR(hit.distance, 29, 1e-3f) << "body teleported by game code";
  // The step must start from the new pose; a body that kept its old one would write z = 10 back to
  // the transform.
  app.Steps(1);
  EXPECT_NEAR(GameObject::Find("Crate")->transform().position().z, 30, 1e-4f);
}

// Barriers standing end to end on the ground, a kinematic gate among them: none of them can
// move the others, so the broadphase makes no pair of them; a falling crate pairs with what
// it meets and still lands on the ground.
TEST(PhysicsPairs, OnlyPairsWithSomethingThatMoves) {
  PhysicsApp app([](Scene& scene) {
    scene.CreateGameObject("Ground")->AddComponent<PlaneCollider>();
    // Barriers 2.1 m long every 2 m overlap by 0.1 m, so a broadphase that did not sort out
    // immovable objects would report them.
    for (int i = 0; i < 4; ++i)
      Box(scene, "Barrier", {0, 0.5f, 2.0f * static_cast<float>(i)}, {1, 1, 2.1f});
    Body(Box(scene, "Gate", {0, 0.5f, 9}, {1, 1, 2.1f}))->SetKinematic(true);
  });
  app.Steps(3);
  PhysicsWorld& world = PhysicsWorld::Of(SceneManager::GetActiveScene());
  EXPECT_EQ(world.overlappingPairCount(), 0) << "barriers, ground and gate touch but never pair";

  // Its z range, 0.4 to 1.4, covers the end of the first barrier at 1.05 and the start of the
  // second at 0.95, hence two pairs at least. The barrier tops are at y = 1, so its centre rests
  // at 1.5.
  Body(Box(SceneManager::GetActiveScene(), "Crate", {0, 1.4f, 0.9f}, Vector3(1)));
  app.Steps(60);
  EXPECT_GE(world.overlappingPairCount(), 2) << "the crate on two barriers";
  EXPECT_NEAR(GameObject::Find("Crate")->transform().position().y, 1.5f, 0.05f)
      << "resting on the barriers";
}

// ------------------------------------------------------------- lifetime ----

TEST(PhysicsLifetime, ObjectsComeAndGoMidRunAndAcrossSceneLoads) {
  GameObject* car = nullptr;
  GameObject* keeper = nullptr;
  PhysicsApp app([&](Scene& scene) {
    scene.CreateGameObject("Ground")->AddComponent<PlaneCollider>();
    car = Box(scene, "Car", {0, 1, 0}, {2, 1, 4});
    Body(car, 1500);
    Box(scene, "Wheel", {1, -0.5f, 1.5f}, Vector3(0.5f), &car->transform());
    Box(scene, "Spare", {0, 0.5f, -1.5f}, Vector3(0.5f), &car->transform());
    // High above the ground, so it is in free fall for the whole test, and far enough along x to
    // stay out of the vertical rays.
    keeper = Box(scene, "Keeper", {10, 500, 0}, Vector3(1));
    Body(keeper);
    DontDestroyOnLoad(keeper);
    auto* hook = scene.CreateGameObject("Hook")->AddComponent<FixedHook>();
    // The hook pointer is captured by value because it is a local of this callback; car belongs to
    // the test and is captured by reference.
    hook->hook = [hook, &car] {
      if (hook->steps == 12) Destroy(car);
    };
  });
  // Registered before the load below asks for it by name.
  SceneManager::Register("Q", [](Scene& scene) {
    Box(scene, "Other", {0, -1, 0}, {10, 2, 10});
    Body(Box(scene, "Crate", {0, 3, 0}, Vector3(1)));
  });
  PhysicsWorld& first = PhysicsApp::world();
  app.Steps(5);
  // The bodies are car and keeper; the colliders are ground, car, wheel, spare and keeper.
  EXPECT_EQ(first.bodyCount(), 2);
  EXPECT_EQ(first.colliderCount(), 5);

  // Destroys the component alone, not its object, and the count is read after a further step.
  // Deactivating the car below must change the body count at once.
  Destroy(car->transform().Find("Spare")->gameObject().GetComponent<BoxCollider>());
  app.Steps(1);
  EXPECT_EQ(first.colliderCount(), 4);
  car->SetActive(false);
  EXPECT_EQ(first.bodyCount(), 1);
  car->SetActive(true);
  app.Steps(10);  // the car goes at the 12th step
  EXPECT_EQ(first.bodyCount(), 1);
  // The wheel goes with its parent, which leaves the ground and the keeper.
  EXPECT_EQ(first.colliderCount(), 2);
  RaycastHit hit;
  // The ray ends at y = 0.2, just short of the ground plane, so anything it hit would be a remnant
  // of the car.
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 4.8f, hit))
      << "nothing left where the car was";

  const float fall_speed = -keeper->GetComponent<Rigidbody>()->velocity().y;
  SceneManager::LoadScene("Q");
  app.Steps(5);
  // Fetched anew, as the first world belonged to the scene that was replaced.
  PhysicsWorld& second = PhysicsApp::world();
  EXPECT_EQ(second.bodyCount(), 2) << "the kept body joined the new scene's world";
  EXPECT_EQ(second.colliderCount(), 3);
  // The keeper must carry its velocity into the new world; a body rebuilt at rest would be slower
  // after only five steps.
  EXPECT_GT(-keeper->GetComponent<Rigidbody>()->velocity().y, fall_speed) << "still falling";
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, 20, hit));
  EXPECT_EQ(hit.collider->gameObject().name(), "Crate");

  // The app is still alive here, so its frames must cope with a scene manager that has just been
  // reset, and so must its destruction afterwards.
  SceneManager::Reset();
  app.Steps(2);
}

}  // namespace
}  // namespace fp
