#include "content/vehicle_rig.h"

#include "engine/audio/audio_listener.h"
#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "game/presentation/car_cameras.h"
#include "game/pull/vehicle_controller.h"

namespace fp {

void DressVehicleRig(Scene& scene, GameObject& car, VehicleController& vc,
                     const VehicleRigSpec& spec) {
  // Chase, side and hood cameras; the pull cycles through them and the bleachers.
  const float length = spec.body_size.z;
  const Vector3 camera_spots[] = {{0, 3.2f, -6 - length}, {-6, 2.0f, 1.5f},
                                  spec.driver_eye + Vector3{0, 0.3f, 0.2f}};
  const char* camera_names[] = {"ChaseCamera", "SideCamera", "HoodCamera"};
  for (int i = 0; i < 3; ++i) {
    GameObject* camera = scene.CreateGameObject(camera_names[i], &car.transform());
    camera->transform().SetLocalPosition(camera_spots[i]);
    camera->transform().LookAt(car.transform().TransformPoint({0, 1, 3}));
    camera->AddComponent<CarCameras>()->target = &car;
    camera->AddComponent<AudioListener>();
    auto* view = camera->AddComponent<Camera>();
    view->fieldOfView = i == 2 ? 65 : 50;
    view->nearClipPlane = i == 2 ? 0.1f : 0.3f;
    view->farClipPlane = 900;
    camera->SetActive(false);
    vc.cameras.push_back(camera);
  }
}

}  // namespace fp
