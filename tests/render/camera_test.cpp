/*
 * Checks which camera gets to render and whether camera geometry is right, without opening a
 * window. The selection tests build a small headless scene, switch cameras or their objects on and
 * off, and compare Camera::Rendering() with the camera they expect. The CameraMath fixture places
 * one camera at a known spot, and its tests project points to the screen and back, cull boxes and
 * fit a shadow box around the view. Expected values come from plain trigonometry on that
 * placement, so a change to SetUp changes the numbers in the tests that use it.
 */
#include "engine/render/camera.h"

#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/render/draw_list.h"
#include "engine/render/frustum.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace fp {
namespace {

// Depth comes first and both flags default to on, so {5} is a plain camera, {9, false} a disabled
// one and {9, true, false} one whose object is inactive.
struct CameraSetup {
  float depth;
  bool enabled = true;
  bool active = true;
};

struct SelectionCase {
  const char* what;
  std::vector<CameraSetup> cameras;
  int expected;  // index into cameras, -1 for none
};

class CameraSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(CameraSelection, TheEnabledCameraWithTheHighestDepthRenders) {
  const SelectionCase& c = GetParam();
  // Filled in creation order, so an index in the case's camera list is also an index here.
  std::vector<Camera*> made;
  test::HeadlessApp app([&](Scene& scene) {
    for (const CameraSetup& setup : c.cameras) {
      GameObject* object = scene.CreateGameObject("Camera");
      Camera* camera = object->AddComponent<Camera>();
      camera->depth = setup.depth;
      camera->SetEnabled(setup.enabled);
      object->SetActive(setup.active);
      made.push_back(camera);
    }
  });
  app.RunFrames(1);
  // The -1 must be caught before the cast: as a size_t it would index far past the end of the
  // vector.
  Camera* expected = c.expected < 0 ? nullptr : made[static_cast<size_t>(c.expected)];
  EXPECT_EQ(Camera::Rendering(), expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, CameraSelection,
    ::testing::Values(SelectionCase{"no camera", {}, -1}, SelectionCase{"one camera", {{0}}, 0},
                      SelectionCase{"highest depth", {{-1}, {5}, {2}}, 1},
                      SelectionCase{"a disabled camera does not count", {{0}, {9, false}}, 0},
                      SelectionCase{
                          "an inactive object's camera does not count", {{0}, {9, true, false}}, 0},
                      SelectionCase{"a tie goes to the first made", {{3}, {3}, {1}}, 0},
                      SelectionCase{"all switched off", {{1, false}, {2, true, false}}, -1}));

// No frame runs between the switches and the checks, so Rendering() has to follow SetActive at
// once. Only the destruction below is given a frame to take effect.
TEST(CameraSelection, SwitchingObjectsSwitchesTheView) {
  GameObject *a = nullptr, *b = nullptr;
  test::HeadlessApp app([&](Scene& scene) {
    a = scene.CreateGameObject("CabCamera");
    a->AddComponent<Camera>();
    b = scene.CreateGameObject("BleacherCamera");
    b->AddComponent<Camera>();
    b->SetActive(false);
  });
  EXPECT_EQ(Camera::Rendering(), a->GetComponent<Camera>());
  a->SetActive(false);
  b->SetActive(true);
  EXPECT_EQ(Camera::Rendering(), b->GetComponent<Camera>());
  Destroy(b);
  app.RunFrames(1);
  EXPECT_EQ(Camera::Rendering(), nullptr) << "a destroyed camera leaves the list";
}

class CameraMath : public ::testing::Test {
 protected:
  // With the camera unrotated at (0, 2, -10) and looking along +z, a point (x, y, z) is z + 10 in
  // front of it and y - 2 above its axis.
  void SetUp() override {
    app_ = std::make_unique<test::HeadlessApp>([this](Scene& scene) {
      GameObject* object = scene.CreateGameObject("Camera");
      object->transform().SetPosition({0, 2, -10});
      camera_ = object->AddComponent<Camera>();
      camera_->fieldOfView = 60;
    });
  }
  std::unique_ptr<test::HeadlessApp> app_;
  // Belongs to the scene inside app_, so it is valid only while app_ lives.
  Camera* camera_ = nullptr;
};

TEST_F(CameraMath, ScreenPointsFollowTheGameAxes) {
  const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
  const Vector3 ahead = camera_->WorldToScreenPoint({0, 2, 0});
  EXPECT_NEAR(ahead.x, w / 2, 0.01f);
  EXPECT_NEAR(ahead.y, h / 2, 0.01f);
  EXPECT_NEAR(ahead.z, 10, 1e-4f) << "z is the distance in front";
  const Vector3 right = camera_->WorldToScreenPoint({1, 2, 0});
  EXPECT_GT(right.x, w / 2) << "+x is to the right on screen";
  const Vector3 up = camera_->WorldToScreenPoint({0, 3, 0});
  EXPECT_LT(up.y, h / 2) << "+y is up, so nearer the top (smaller y from the top-left)";
  // 60 degrees vertical: a point tan(30) * d above the axis sits on the top edge.
  const Vector3 top = camera_->WorldToScreenPoint({0, 2 + std::tan(glm::radians(30.0f)) * 10, 0});
  // tan(30°) × 10 is about 5.77, which puts the point at world y 7.77 and on screen row 0.
  EXPECT_NEAR(top.y, 0, 0.05f);
  EXPECT_LT(camera_->WorldToScreenPoint({0, 2, -20}).z, 0) << "behind the camera";
}

TEST_F(CameraMath, ScreenRaysPassThroughThePointsTheyCameFrom) {
  // On the axis, right and below it, left and above it, and finally one unit in front but 45
  // degrees to the side.
  const Vector3 points[] = {{0, 2, 0}, {3, 1, 5}, {-4, 6, 20}, {1, 2, -9}};
  for (const Vector3& p : points) {
    const Vector3 s = camera_->WorldToScreenPoint(p);
    const Ray ray = camera_->ScreenPointToRay({s.x, s.y});
    // Measured from the ray's own origin, so the check holds wherever along the line of sight the
    // ray starts. A dot product of 0.9999 allows about 0.8 degrees of error.
    const Vector3 to = glm::normalize(p - ray.origin);
    EXPECT_GT(glm::dot(to, ray.direction), 0.9999f) << p.x << "," << p.y << "," << p.z;
  }
}

TEST_F(CameraMath, RenderScaleIsClampedAndShrinksTheTarget) {
  const struct {
    float scale;
    int width;
  } cases[] = {{1, 1280}, {0.5f, 640}, {0.75f, 960}, {0.1f, 320}, {3, 1280}};
  // The expected widths assume 1280: 0.75 gives 960, 0.1 is raised to 0.25 and gives 320, and 3 is
  // lowered to 1.
  Screen::width = 1280;
  Screen::height = 720;
  for (const auto& c : cases) {
    camera_->renderScale = c.scale;
    EXPECT_EQ(camera_->pixelWidth(), c.width) << c.scale;
  }
}

TEST_F(CameraMath, TheFrustumKeepsWhatTheCameraSeesAndDropsTheRest) {
  const ViewSetup view = MakeViewSetup(*camera_, 1280, 720);
  // Worked example for the bottom edge: the box ends 16 in front, where the view reaches tan(30°)
  // × 16, about 9.2, below the axis. That is y = -7.2, and the box's top is at -15.
  const struct {
    const char* what;
    Bounds box;
    bool visible;
  } cases[] = {
      {"straight ahead", {{-1, 1, 5}, {1, 3, 7}}, true},
      {"behind the camera", {{-1, 1, -15}, {1, 3, -12}}, false},
      {"far off to the left", {{-60, 1, 0}, {-50, 3, 2}}, false},
      {"far off to the right", {{50, 1, 0}, {60, 3, 2}}, false},
      {"straddling the near plane", {{-0.1f, 1.9f, -10.5f}, {0.1f, 2.1f, -9.5f}}, true},
      {"beyond the far plane", {{-5, 0, 1000}, {5, 4, 1010}}, false},
      {"a long barrier reaching into view from behind", {{5, 0, -40}, {6, 1, 40}}, true},
      {"just under the bottom edge", {{-1, -20, 5}, {1, -15, 6}}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(view.frustum.Intersects(c.box), c.visible) << c.what;
}

TEST_F(CameraMath, ShadowBoxCoversTheViewSliceAndSnapsToTexels) {
  // Turns the view off the world axes, so the fit is tried on a slanted slice.
  camera_->transform().LookAt({3, 0, 20});
  const ViewSetup view = MakeViewSetup(*camera_, 1280, 720);
  const Vector3 sun = glm::normalize(Vector3(0.5f, -0.7f, 0.4f));
  const ShadowSetup s = FitShadow(view, sun, 60, 1024);
  ASSERT_TRUE(s.enabled);
  // Every corner of the view out to 60 m lies inside the shadow box.
  const float t = std::tan(glm::radians(view.fov_y) * 0.5f);
  for (float d : {view.near_clip, 60.0f})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) {
        // A corner in view space, where +z is forward: half the height at distance d is t × d, and
        // half the width is that times the aspect.
        const Vector3 local(sx * t * view.aspect * d, sy * t * d, d);
        const Vector3 world = Vector3(glm::inverse(view.view) * Vector4(local, 1));
        const Vector4 clip = s.view_projection * Vector4(world, 1);
        // x and y are compared without dividing by w, which is right for a parallel projection,
        // where w stays 1.
        EXPECT_LE(std::abs(clip.x), 1.0f + 1e-4f);
        EXPECT_LE(std::abs(clip.y), 1.0f + 1e-4f);
        EXPECT_GE(clip.z, -1.0f);
        EXPECT_LE(clip.z, 1.0f);
      }
  // The world's origin lands on a texel corner, wherever the camera stands.
  for (float shift : {0.0f, 0.013f, 0.37f, 2.9f}) {
    ViewSetup moved = view;
    moved.position += Vector3(shift, 0, shift * 0.5f);
    const ShadowSetup m = FitShadow(moved, sun, 60, 1024);
    const Vector4 o = m.view_projection * Vector4(0, 0, 0, 1);
    // Clip space from -1 to 1 spans 1024 texels, so one unit is 512 of them: 0.25 is texel 128
    // from the centre. A whole number is a texel corner; without the snapping, shadow edges would
    // crawl as the camera moves.
    const float tx = o.x * 512, ty = o.y * 512;
    EXPECT_NEAR(tx, std::round(tx), 2e-3f) << shift;
    EXPECT_NEAR(ty, std::round(ty), 2e-3f) << shift;
    EXPECT_NEAR(m.texel_world, s.texel_world, 1e-6f)
        << "the box keeps its size as the camera moves";
  }
}

TEST(FrustumCorners, AreTheNearAndFarRectangles) {
  Camera camera;  // not in a scene: only its projection is used
  camera.fieldOfView = 90;
  camera.nearClipPlane = 1;
  camera.farClipPlane = 10;
  // Corners 0 to 3 are the near rectangle and 4 to 7 the far one. At 90 degrees and aspect 1, half
  // the width and half the height equal the distance: 1 at the near plane, 10 at the far one.
  const auto corners = FrustumCorners(camera.ProjectionMatrix(1.0f));
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(corners[static_cast<size_t>(i)].z, 1, 1e-4f);
    EXPECT_NEAR(std::abs(corners[static_cast<size_t>(i)].x), 1, 1e-4f);
  }
  for (int i = 4; i < 8; ++i) {
    EXPECT_NEAR(corners[static_cast<size_t>(i)].z, 10, 1e-3f);
    EXPECT_NEAR(std::abs(corners[static_cast<size_t>(i)].y), 10, 1e-3f);
  }
}

}  // namespace
}  // namespace fp
