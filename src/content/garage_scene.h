#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

#include <cstdint>

namespace fp {

class GameObject;
class GarageController;
class Scene;

// The garage: a pulling workshop with lit bays, tool benches and sponsor banners, the
// player's vehicle on a turntable, the garage camera and music, the garage logic and the
// garage menu with every screen (garage_screens.h).
void BuildGarageScene(Scene& scene);

// Scene data of the garage.
// A new player's money: enough for one of the cheapest vehicles (a Garden tractor at $40,000,
// a Work Stock truck or Super Farm tractor at $50,000, since the money must exceed the price)
// with a little over for the first upgrades.
inline constexpr int32_t kStartingMoney = 55000;  // $
// Where the vehicle on display stands and how it is turned; the turntable sits under it.
inline const Vector3 kDisplaySpot{-1.6f, 0, -2.5f};  // m
inline constexpr float kDisplayYaw = 40;             // degrees about +y
// The garage camera carries its own tag, so a vehicle's cameras (tagged "MainCamera") can be
// switched off on the exhibit without touching it.
inline constexpr const char* kGarageCameraTag = "GarageCamera";

// Widens the garage camera's view for a vehicle bigger than a farm tractor, so a semi stands
// whole on the turntable as a tractor does; eases to the new view over a moment.
class GarageCameraFraming : public Component {
 public:
  static constexpr float kBaseFieldOfView = 44;  // degrees, framed for a farm tractor
  static constexpr float kMostFieldOfView = 68;
  static constexpr float kFramedLength = 5.2f;  // m along the vehicle's longer ground side
  static constexpr float kFramedHeight = 3.4f;  // m

  Ref<GarageController> gc;
  // The view that frames the vehicle of `size` (m, world box of its parts).
  static float FieldOfViewFor(Vector3 size);
  void LateUpdate() override;

 private:
  const GameObject* framed_ = nullptr;
  float target_ = kBaseFieldOfView;
};

// The workshop set alone: walls, floor, bays, benches, banners, lamps, the turntable, the
// light and the camera. Returns the camera's object.
GameObject* BuildWorkshop(Scene& scene);

}  // namespace fp
