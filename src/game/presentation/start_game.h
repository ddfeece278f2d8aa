#pragma once

#include "engine/core/component.h"
#include "engine/core/object.h"

#include <functional>
#include <vector>

namespace fp {

class CarCameras;

// A scene component for test and demonstration scenes: it keeps several
// vehicles, drives one of them at a time, makes new ones on request and
// looks after the physics step the vehicle model is tuned for.
class StartGame : public Component {
 public:
  float fixedTimeStep = 0.02f;        // s, set at creation
  std::vector<Ref<GameObject>> cars;  // if empty at creation, every object tagged "Car"
  int index = 0;
  int lastIndex = 0;
  Ref<GameObject> selectedCar;
  float oldFixedDeltaTime = 0;
  Ref<CarCameras> carCamerasController, mapCameraController;
  Ref<CarCameras> carCameras;
  Ref<GameObject> mapCamera;
  bool stressTest = false;  // the tuning screen's stress test: vehicles keep their input
  int vehicleCount = 0;     // what the tuning screen shows
  Ref<GameObject> dashBoard;
  bool shadows = true;  // the remembered light's shadows
  // Builds a complete vehicle for CreateCar; set by the scene.
  std::function<GameObject*()> vehicle_factory;

  void Awake() override;
  void Start() override;
  void Update() override;

  GameObject* ChangeCar(int new_index, int last_index);
  void SelectNextCar(bool next);
  void EnableObject(GameObject& car);
  void DisableObject(GameObject& car);
  void DisableObjects(GameObject& selected);
  void checkFixedDeltaTime();
  Routine CreateCar();
};

}  // namespace fp
