// Every camera of every vehicle's cycle shows that vehicle, at the start line and 150 ft down
// the lane: lines of sight from the camera to points of the vehicle's box pass no scenery,
// and the vehicle fills a sensible share of the picture. The scenery is what the renderer
// draws (its bounding boxes), so a barrier, a stand or a parked vehicle in front of the
// camera fails the test whether or not it is solid.
#include "content/scenes.h"
#include "content/track_scene.h"
#include "engine/core/scene.h"
#include "engine/core/screen.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "game/career/scene_controller.h"
#include "game/pull/controller.h"
#include "game/pull/sled_controller.h"
#include "game/pull/vehicle_controller.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace fp {
namespace {

constexpr float kFeet150 = 150 * 0.3048f;  // m
constexpr int kSettleFrames = 45;          // the eased cameras reach their places in 1.5 s

bool IsPartOf(const GameObject& object, const GameObject* root) {
  if (!root) return false;
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (&t->gameObject() == root) return true;
  return false;
}

// Slab test: the distance along the ray (unit direction) where it enters the box, if it does
// before `max_distance`.
bool RayHitsBox(Vector3 origin, Vector3 direction, const Bounds& box, float max_distance) {
  float t0 = 0, t1 = max_distance;
  for (int axis = 0; axis < 3; ++axis) {
    const float d = direction[axis];
    if (std::abs(d) < 1e-6f) {
      if (origin[axis] < box.min[axis] || origin[axis] > box.max[axis]) return false;
      continue;
    }
    float near_t = (box.min[axis] - origin[axis]) / d, far_t = (box.max[axis] - origin[axis]) / d;
    if (near_t > far_t) std::swap(near_t, far_t);
    t0 = std::max(t0, near_t);
    t1 = std::min(t1, far_t);
    if (t0 > t1) return false;
  }
  return true;
}

struct View {
  std::string camera;
  std::string blocked_by;  // the first scenery piece across a line of sight, if any
  int blocked_lines = 0;
  float screen_share = 0;  // of the picture covered by the vehicle's box, 0..1
  bool inside = false;     // the camera sits inside the vehicle's box (the driver's seat)
};

struct Case {
  const char* vehicle_id;
  const char* level = "County";
  bool indoor = false;
};

class CameraFramingTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    RegisterContent();
    DirectPull pull;
    pull.vehicle_id = GetParam().vehicle_id;
    pull.level = GetParam().level;
    pull.indoor = GetParam().indoor;
    pull.camera = 1;
    SetDirectPull(pull);
    app_ = std::make_unique<test::HeadlessApp>(BuildTrackScene);
    app_->RunFrames(4);
    c_ = FindController();
    ASSERT_NE(c_, nullptr);
    ASSERT_TRUE(c_->vehicle);
    ASSERT_NE(c_->vc, nullptr);
  }
  void TearDown() override { SetDirectPull(std::nullopt); }

  // What is drawn of the vehicle, without the chain that hangs from its hitch to the sled.
  Bounds VehicleBox() const {
    const Transform* chain = c_->vehicle->transform().Find("Chain");
    Bounds box = Bounds::Empty();
    for (MeshRenderer* r : c_->vehicle->GetComponentsInChildren<MeshRenderer>())
      if (r->enabled() && r->gameObject().activeInHierarchy() &&
          !(chain && r->transform().IsChildOf(*chain)))
        box.Encapsulate(r->worldBounds());
    return box;
  }

  // What the active camera sees of the vehicle now.
  View Look(const GameObject& camera_object) const {
    View view;
    view.camera = camera_object.name();
    const Camera* camera = camera_object.GetComponent<Camera>();
    const Bounds box = VehicleBox();
    const Vector3 eye = camera_object.transform().position();
    view.inside = box.Contains(eye);
    const GameObject* sled = c_->sled_controller ? &c_->sled_controller->gameObject() : nullptr;
    const GameObject* chain = GameObject::Find("HitchChain");

    struct Piece {
      Bounds box;
      std::string name;
    };
    std::vector<Piece> scenery;
    for (MeshRenderer* r : MeshRenderer::all()) {
      const GameObject& o = r->gameObject();
      if (!r->enabled() || !o.activeInHierarchy()) continue;
      if (!(camera->cullingMask & (1u << o.layer()))) continue;
      // The sled and the chain belong in the picture, behind the vehicle.
      if (IsPartOf(o, c_->vehicle.get()) || IsPartOf(o, sled) || IsPartOf(o, chain)) continue;
      const Bounds b = r->worldBounds();
      // The ground, the lane and its chalk lie under every view.
      if (b.max.y < 0.25f || o.name() == "LaneSurface" || o.name() == "GroundSurface") continue;
      scenery.push_back({b, o.name()});
    }

    // The box's centre and its corners drawn a quarter of the way in.
    std::vector<Vector3> points{box.center()};
    for (int i = 0; i < 8; ++i) {
      const Vector3 corner{i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                           i & 4 ? box.max.z : box.min.z};
      points.push_back(glm::mix(box.center(), corner, 0.75f));
    }
    if (view.inside) {
      // From the driver's seat the lane ahead is what must show.
      const Transform& car = c_->vehicle->transform();
      points = {car.position() + car.forward() * 25.0f + Vector3(0, 1, 0)};
      const Vector3 s = camera->WorldToScreenPoint(points[0]);
      if (s.z <= 0 || s.x < 0 || s.x > Screen::width || s.y < 0 || s.y > Screen::height)
        view.blocked_by = "the edge of the picture (the lane ahead is out of view)";
    }
    {
      for (const Vector3& p : points) {
        const Vector3 to = p - eye;
        const float length = glm::length(to);
        for (const Piece& piece : scenery) {
          if (!RayHitsBox(eye, to / length, piece.box, length)) continue;
          ++view.blocked_lines;
          if (view.blocked_by.empty()) view.blocked_by = piece.name;
          break;
        }
      }
    }

    // The share of the screen the box's outline covers, clipped to the screen.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
      const Vector3 corner{i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                           i & 4 ? box.max.z : box.min.z};
      const Vector3 s = camera->WorldToScreenPoint(corner);
      if (s.z <= camera->nearClipPlane) continue;
      x0 = std::min(x0, s.x), x1 = std::max(x1, s.x);
      y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    const float w = static_cast<float>(Screen::width), h = static_cast<float>(Screen::height);
    x0 = std::clamp(x0, 0.0f, w), x1 = std::clamp(x1, 0.0f, w);
    y0 = std::clamp(y0, 0.0f, h), y1 = std::clamp(y1, 0.0f, h);
    view.screen_share = x1 > x0 && y1 > y0 ? (x1 - x0) * (y1 - y0) / (w * h) : 0;
    return view;
  }

  // Each camera of the cycle in turn, given time to settle.
  std::vector<View> LookThroughTheCycle() {
    std::vector<View> views;
    VehicleController& vc = *c_->vc;
    for (size_t k = 0; k < vc.cameras_list.size(); ++k) {
      app_->RunFrames(kSettleFrames);
      for (const Ref<GameObject>& camera : vc.cameras_list)
        if (camera && camera->activeSelf()) views.push_back(Look(*camera));
      vc.SwitchCameras(false);
    }
    return views;
  }

  void Expect(const std::vector<View>& views, const char* where) {
    ASSERT_GE(views.size(), 5u) << "four cameras of its own and the bleachers";
    for (const View& v : views) {
      SCOPED_TRACE(std::string(GetParam().vehicle_id) + " at " + GetParam().level + ", " +
                   v.camera + " " + where);
      EXPECT_EQ(v.blocked_lines, 0) << v.blocked_by << " stands between the camera and the vehicle";
      EXPECT_TRUE(v.blocked_by.empty()) << v.blocked_by;
      if (v.inside) continue;  // the driver's own seat: the vehicle is all around
      EXPECT_GT(v.screen_share, 0.012f) << "the vehicle is a speck";
      EXPECT_LT(v.screen_share, 0.75f) << "the vehicle fills the screen";
    }
  }

  std::unique_ptr<test::HeadlessApp> app_;
  Controller* c_ = nullptr;
};

TEST_P(CameraFramingTest, EveryCameraShowsTheVehicleAtTheLineAndAt150Feet) {
  Expect(LookThroughTheCycle(), "at the line");

  // Carried 150 ft down the lane, held there while the cameras follow.
  auto* body = c_->vehicle->GetComponent<Rigidbody>();
  ASSERT_NE(body, nullptr);
  body->SetKinematic(true);
  const Vector3 at = c_->vehicle->transform().position() + Vector3(0, 0, kFeet150);
  body->MovePosition(at);
  c_->vehicle->transform().SetPosition(at);
  Expect(LookThroughTheCycle(), "at 150 ft");
}

std::vector<Case> PullableVehicles() {
  std::vector<Case> cases;
  for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles)
    if (!v.folder.empty()) cases.push_back({v.id.data()});
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& p) {
  std::string name = std::string(p.param.vehicle_id) + "_" + p.param.level;
  std::replace(name.begin(), name.end(), ' ', '_');
  return p.param.indoor ? name + "_indoor" : name;
}

// Every vehicle on the County lane, and the other venues, whose stands, poles and towers
// stand elsewhere, with a vehicle of each size.
INSTANTIATE_TEST_SUITE_P(AllVehicles, CameraFramingTest, ::testing::ValuesIn(PullableVehicles()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(
    Venues, CameraFramingTest,
    ::testing::Values(Case{"PS_Xtreme", "State"}, Case{"KenworthK100", "State"},
                      Case{"garden_blue", "Regional"}, Case{"MackSemi", "National"},
                      Case{"UM_allison", "National"}, Case{"DodgeRam", "Grand National"},
                      Case{"JD7280", "Grand National"}, Case{"UM_v8", "National", true},
                      Case{"MM_turbine", "Grand National", true}),
    CaseName);

}  // namespace
}  // namespace fp
