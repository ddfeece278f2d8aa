/*
 * Pins down the engine's axis conventions and how parent and child transforms work together. The
 * TransformMath tests call the free rotation functions directly; the TransformTest ones use a
 * Vehicle with a Hitch under it in a headless scene, built anew for each test. A child's world
 * placement comes from its local values and its parent's, and a shared change clock tells whether
 * anything in that chain has changed.
 */
#include "engine/core/transform.h"

#include "engine/core/scene.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace fp {
namespace {

void ExpectNear(Vector3 actual, Vector3 expected, const char* what, float tol = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

TEST(TransformMath, PositiveRotationsFollowTheLeftHandRule) {
  struct Case {
    const char* what;
    Vector3 euler;
    Vector3 input;
    Vector3 expected;
  };
  // The last two rows tell the order of turns apart. With pitch and yaw at 90, pitching first
  // takes forward to down, which yaw leaves alone; yawing first would end at (1, 0, 0). With pitch
  // and roll at 90, rolling first takes right to up and pitch takes up to forward; pitching first
  // would end at (0, 1, 0).
  const Case cases[] = {
      {"yaw +90 turns forward to the right", {0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
      {"pitch +90 tips forward down", {90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
      {"roll +90 lifts the right side up", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
      {"roll applies before pitch before yaw", {90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
      {"roll applies before pitch", {90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
  };
  for (const Case& c : cases) ExpectNear(EulerToQuaternion(c.euler) * c.input, c.expected, c.what);
  ExpectNear(glm::cross(Vector3(1, 0, 0), Vector3(0, 1, 0)), {0, 0, 1}, "right x up = forward");
}

TEST(TransformMath, EulerAnglesRoundTripInto0To360) {
  const Vector3 cases[] = {{10, 20, 30}, {350, 10, 5}, {45, 270, 180}, {-30, -45, -60}, {0, 0, 0}};
  for (Vector3 e : cases) {
    const Quaternion q = EulerToQuaternion(e);
    const Vector3 back = QuaternionToEuler(q);
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(back[i], 0.0f);
      EXPECT_LT(back[i], 360.0f);
    }
    const Quaternion again = EulerToQuaternion(back);
    // Different angle triples can name one rotation, so the rotations are compared instead of the
    // angles. A quaternion and its negative turn things alike, hence the absolute value of the dot
    // product.
    EXPECT_NEAR(std::abs(glm::dot(q, again)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
  }
}

TEST(TransformMath, LookRotationPointsForwardAtTheTarget) {
  const Quaternion q = LookRotation({3, 0, 3});
  ExpectNear(q * Vector3(0, 0, 1), glm::normalize(Vector3(3, 0, 3)), "forward");
  ExpectNear(q * Vector3(0, 1, 0), {0, 1, 0}, "up stays up");
  // Here forward is parallel to the usual up direction, so their cross product is zero and gives
  // no sideways axis to build from.
  ExpectNear(LookRotation({0, 1, 0}) * Vector3(0, 0, 1), {0, 1, 0}, "straight up is handled");
}

class TransformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = std::make_unique<test::HeadlessApp>([this](Scene& scene) {
      // Vehicle is made first because Hitch needs it as parent. The tests use both pointers
      // without running a frame, so this callback must have run once the app is constructed.
      vehicle = &scene.CreateGameObject("Vehicle")->transform();
      hitch = &scene.CreateGameObject("Hitch", vehicle)->transform();
    });
  }
  std::unique_ptr<test::HeadlessApp> app;
  Transform* vehicle = nullptr;
  Transform* hitch = nullptr;
};

TEST_F(TransformTest, ChildFollowsParentPlacement) {
  vehicle->SetPosition({0, 1, 10});
  vehicle->SetEulerAngles({0, 90, 0});
  vehicle->SetLocalScale({2, 2, 2});
  hitch->SetLocalPosition({0, 0, -1});
  // Scale, then turn, then move: (0, 0, -1) doubles to (0, 0, -2), yaw 90 takes it to (-2, 0, 0),
  // and the vehicle's position adds (0, 1, 10).
  ExpectNear(hitch->position(), {-2, 1, 10}, "behind a vehicle facing +x, scaled by 2");
  ExpectNear(hitch->forward(), {1, 0, 0}, "child's forward turns with the parent");
  ExpectNear(vehicle->InverseTransformPoint(hitch->position()), {0, 0, -1}, "back to local");
  ExpectNear(vehicle->InverseTransformDirection({1, 0, 0}), {0, 0, 1}, "world +x is its forward");
  ExpectNear(vehicle->TransformVector({0, 0, 1}), {2, 0, 0}, "vectors carry scale");
  ExpectNear(vehicle->TransformDirection({0, 0, 1}), {1, 0, 0}, "directions do not");
}

// The physics skips what has not moved since a clock reading; every way of moving, turning,
// scaling or reparenting an object, or any of its parents, must show in its chainVersion.
TEST_F(TransformTest, EveryChangeOfTheChainAdvancesItsVersion) {
  Transform* other = &SceneManager::GetActiveScene().CreateGameObject("Other")->transform();
  // The order of the rows matters: those that change the parent need Hitch still under Vehicle,
  // and the last one needs it under Other.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"SetLocalPosition",
       [&] {
         hitch->SetLocalPosition({0, 0, -2});
       }},
      {"SetLocalRotation",
       [&] {
         hitch->SetLocalRotation(AngleAxis(10, {0, 1, 0}));
       }},
      {"SetLocalScale",
       [&] {
         hitch->SetLocalScale({1, 2, 1});
       }},
      {"SetLocalEulerAngles",
       [&] {
         hitch->SetLocalEulerAngles({0, 20, 0});
       }},
      {"SetPosition",
       [&] {
         hitch->SetPosition({1, 0, 0});
       }},
      {"SetRotation",
       [&] {
         hitch->SetRotation(AngleAxis(30, {0, 1, 0}));
       }},
      {"Rotate in self",
       [&] {
         hitch->Rotate({0, 5, 0});
       }},
      {"Rotate in world",
       [&] {
         hitch->Rotate({0, 5, 0}, Space::world);
       }},
      {"Translate",
       [&] {
         hitch->Translate({0, 1, 0});
       }},
      {"parent moved",
       [&] {
         vehicle->SetPosition({0, 0, 5});
       }},
      {"parent turned",
       [&] {
         vehicle->Rotate({0, 0, 10});
       }},
      {"parent scaled",
       [&] {
         vehicle->SetLocalScale({3, 3, 3});
       }},
      {"new parent", [&] { hitch->SetParent(other); }},
      {"new parent's parent moved",
       [&] {
         other->SetParent(vehicle);
         // Read again because SetParent has already advanced the version; the inner check then
         // rests on the grandparent's move alone.
         const uint64_t before = Transform::changeClock();
         vehicle->SetPosition({0, 0, 7});
         EXPECT_GT(hitch->chainVersion(), before);
       }},
  };
  for (const auto& [what, change] : changes) {
    // A chain version at or below an earlier clock reading means unchanged since then; one above
    // it means something in the chain moved.
    const uint64_t before = Transform::changeClock();
    EXPECT_LE(hitch->chainVersion(), before) << what;
    change();
    EXPECT_GT(hitch->chainVersion(), before) << what;
  }
  const uint64_t before = Transform::changeClock();
  (void)hitch->position();
  (void)vehicle->localToWorldMatrix();
  EXPECT_EQ(Transform::changeClock(), before) << "reading moves nothing";
}

TEST_F(TransformTest, ReparentingKeepsWorldPlacementUnlessAskedNot) {
  vehicle->SetPosition({5, 0, 0});
  hitch->SetLocalPosition({1, 0, 0});
  hitch->SetParent(nullptr);
  ExpectNear(hitch->position(), {6, 0, 0}, "kept in the world");
  // Detaching left the local position at (6, 0, 0), which now counts from the vehicle at x = 5.
  hitch->SetParent(vehicle, false);
  ExpectNear(hitch->position(), {11, 0, 0}, "local values kept: 6 more along x");
  EXPECT_EQ(vehicle->Find("Hitch"), hitch);
  hitch->SetParent(hitch);  // a cycle is refused
  EXPECT_EQ(hitch->parent(), vehicle);
}

TEST_F(TransformTest, RotateAroundAndLookAt) {
  vehicle->SetPosition({1, 0, 0});
  vehicle->RotateAround({0, 0, 0}, {0, 1, 0}, 90);
  ExpectNear(vehicle->position(), {0, 0, -1}, "+x swings to -z on a positive yaw");
  ExpectNear(vehicle->forward(), {1, 0, 0}, "and turns with it");
  // The direction runs from the vehicle at (0, 0, -1) to the target, so it is +z and replaces the
  // earlier yaw.
  vehicle->LookAt(Vector3(0, 0, 10));
  ExpectNear(vehicle->forward(), {0, 0, 1}, "looks down the lane");
  vehicle->Rotate({0, 0, 1}, 90, Space::self);
  ExpectNear(vehicle->up(), {-1, 0, 0}, "rolled over to the left");
}

}  // namespace
}  // namespace fp
