// Out of bounds is called when a tyre's outer edge crosses a lane edge line, for every vehicle:
// the edge rays 1 m above the lane see the vehicle's outline there, however narrow its body or
// low its bonnet.
#include "content/game_layers.h"
#include "content/vehicle_builder.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/physics/rigidbody.h"
#include "game/career/scene_controller.h"
#include "game/pull/controller.h"
#include "game/vehicle/wheel.h"

#include "support/test_app.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace fp {
namespace {

// How far the outermost tyre tread reaches to the right of the vehicle's centre, m, and how
// low the lowest tyre reaches below the vehicle's origin.
struct TyreReach {
  float outer_x = 0;
  float bottom_y = 0;
};

TyreReach Reach(GameObject& car) {
  TyreReach reach;
  bool first = true;
  for (Wheel* wheel : car.GetComponentsInChildren<Wheel>()) {
    const Vector3 at = wheel->transform().localPosition();
    reach.outer_x = std::max(reach.outer_x, std::abs(at.x) + 0.5f * wheel->width);
    const float low = at.y - wheel->radius;
    reach.bottom_y = first ? low : std::min(reach.bottom_y, low);
    first = false;
  }
  return reach;
}

TEST(LaneBounds, EveryVehicleIsOutOnceATyreEdgeCrossesEitherLine) {
  Resources::Reset();
  DefineGameLayers();
  RegisterVehicles();
  test::HeadlessApp app([](Scene&) {});
  int checked = 0;
  for (const CatalogueVehicle& v : VehicleCatalogue::Current().vehicles) {
    if (v.folder.empty()) continue;
    SCOPED_TRACE(std::string(v.id));
    GameObject* car = Instantiate(Resources::Load(std::string(v.folder) + std::string(v.id)));
    ASSERT_NE(car, nullptr);
    car->GetComponent<Rigidbody>()->SetKinematic(true);
    const TyreReach reach = Reach(*car);
    ASSERT_GT(reach.outer_x, 0.3f);
    // Standing on the lane with the suspension part-way in, 20 m down the lane.
    const float y = 0.05f - reach.bottom_y;
    struct Place {
      float x;
      bool out;
    };
    constexpr float kMargin = 0.04f;  // m either side of the line
    const Place places[] = {
        {0, false},
        {kLaneEdgeX - reach.outer_x - kMargin, false},
        {kLaneEdgeX - reach.outer_x + kMargin, true},
        {-(kLaneEdgeX - reach.outer_x - kMargin), false},
        {-(kLaneEdgeX - reach.outer_x + kMargin), true},
    };
    for (const Place& place : places) {
      car->transform().SetPositionAndRotation({place.x, y, 20}, Quaternion(1, 0, 0, 0));
      EXPECT_EQ(LaneEdgeCrossed(), place.out) << "at x = " << place.x << " m";
    }
    Destroy(car);
    app.RunFrame(1.0f / 30);
    ++checked;
  }
  EXPECT_EQ(checked, 38);
  Resources::Reset();
}

}  // namespace
}  // namespace fp
