/*
 * Keeps a list of vehicles and hands the player's input and the cameras to one of them at a time.
 * Awake gathers cameras and vehicles and sets the physics step, then Start releases the vehicles
 * and selects the first. After that, Update polls the keys; a switch runs through SelectNextCar
 * into ChangeCar, which releases the old vehicle before it enables the new one. CreateCar adds
 * vehicles as a routine spread over several frames. Both the enable and the disable step write the
 * shared `dashBoard`, so the order of those calls matters.
 */
#include "game/presentation/start_game.h"

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/presentation/car_cameras.h"
#include "game/vehicle/car_dynamics.h"

namespace fp {
namespace {

Ref<GameObject> FindDashboard(GameObject& car) {
  if (Transform* dash = car.transform().Find("DashBoard")) return &dash->gameObject();
  return {};
}

}  // namespace

void StartGame::Awake() {
  if (GameObject* main = GameObject::FindWithTag("MainCamera")) {
    carCamerasController = main->GetComponent<CarCameras>();
    carCameras = carCamerasController;
  }
  GameObject* map = GameObject::FindWithTag("MapCamera");
  if (!map) map = GameObject::Find("MapCamera");
  mapCamera = map;
  if (map) mapCameraController = map->GetComponent<CarCameras>();

  Time::fixedDeltaTime = fixedTimeStep;
  // A list filled in beforehand is kept as it is; the tag search serves just an empty one.
  if (cars.empty())
    for (GameObject* car : GameObject::FindGameObjectsWithTag("Car")) cars.push_back(car);
  for (auto& car : cars)
    if (car) car->SetActive(true);
}

void StartGame::Start() {
  for (auto& car : cars)
    if (car) DisableObject(*car);
  if (!cars.empty() && cars.front()) {
    lastIndex = -1;
    // -1 means there is no previous vehicle to release, as the loop above has already done that.
    ChangeCar(0, -1);
  }
  oldFixedDeltaTime = Time::fixedDeltaTime;
}

void StartGame::Update() {
  if (!cars.empty()) {
    if (Input::GetKeyUp(KeyCode::page_up)) {
      SelectNextCar(true);
    } else if (Input::GetKeyUp(KeyCode::page_down)) {
      SelectNextCar(false);
    }
  }
  if (Input::GetKeyUp(KeyCode::m) && mapCamera) mapCamera->SetActive(!mapCamera->activeSelf());
  if (Input::GetKeyDown(KeyCode::f10) && stressTest) StartRoutine(CreateCar());
  if (Input::GetKeyDown(KeyCode::f12)) shadows = !shadows;
  // Runs each frame, so the driver view hides the dashboard even after EnableObject has shown it.
  if (dashBoard && carCameras) dashBoard->SetActive(!carCameras->driverView);
  if (Time::fixedDeltaTime != oldFixedDeltaTime) checkFixedDeltaTime();
  oldFixedDeltaTime = Time::fixedDeltaTime;
}

// Tyre pressure is tuned for short steps; on longer ones it is switched off.
void StartGame::checkFixedDeltaTime() {
  for (auto& car : cars) {
    if (!car) continue;
    auto* dynamics = car->GetComponent<CarDynamics>();
    if (!dynamics) continue;
    // A step of exactly 0.02 s still counts as short and keeps tyre pressure on.
    if (Time::fixedDeltaTime > 0.02f) {
      dynamics->tirePressureEnabled = false;
    } else {
      dynamics->tirePressureEnabled = true;
      dynamics->SetWheelsParams();
    }
  }
}

// The vehicle stays active in the scene and merely changes its controller, which a stress test
// leaves alone.
void StartGame::DisableObject(GameObject& car) {
  auto* dynamics = car.GetComponent<CarDynamics>();
  if (!stressTest && dynamics) dynamics->SetController("external");
  dashBoard = FindDashboard(car);
  if (dashBoard) dashBoard->SetActive(false);
}

void StartGame::EnableObject(GameObject& car) {
  car.SetActive(true);
  auto* dynamics = car.GetComponent<CarDynamics>();
  if (!stressTest && dynamics) dynamics->SetController("axis");
  dashBoard = FindDashboard(car);
  if (dashBoard) dashBoard->SetActive(true);
}

void StartGame::DisableObjects(GameObject& selected) {
  for (auto& car : cars)
    if (car && car.get() != &selected) DisableObject(*car);
}

GameObject* StartGame::ChangeCar(int new_index, int last_index) {
  // A bad index or an empty slot returns null before the selection or the cameras change.
  if (new_index < 0 || new_index >= static_cast<int>(cars.size()) || !cars[new_index])
    return nullptr;
  // Must come before EnableObject, which then leaves `dashBoard` pointing at the selected vehicle.
  if (last_index != -1 && last_index < static_cast<int>(cars.size()) && cars[last_index])
    DisableObject(*cars[last_index]);
  selectedCar = cars[new_index];
  EnableObject(*selectedCar);
  if (carCamerasController) {
    // Trucks pulling a trailer on a joint need the camera to stand further off.
    // Vehicles have no joints yet, so every one gets the plain rig.
    carCamerasController->externalSize = Vector3(0);
    carCamerasController->target = selectedCar;
  }
  if (mapCameraController) mapCameraController->target = selectedCar;
  return selectedCar.get();
}

void StartGame::SelectNextCar(bool next) {
  if (cars.empty()) return;
  lastIndex = index;
  index += next ? 1 : -1;
  const int count = static_cast<int>(cars.size());
  // Wraps at both ends: with three vehicles, 2 steps on to 0 and 0 steps back to 2.
  if (index >= count) index = 0;
  if (index < 0) index = count - 1;
  ChangeCar(index, lastIndex);
}

Routine StartGame::CreateCar() {
  if (!vehicle_factory) co_return;
  GameObject* car = vehicle_factory();
  if (!car) co_return;
  car->transform().SetParent(&transform(), true);
  if (GameObject* main = GameObject::FindWithTag("MainCamera")) {
    const float r1 = Random::Range(0.0f, 1.0f);
    const float r2 = Random::Range(0.0f, 1.0f);
    const float r3 = Random::Range(0.0f, 1.0f);
    const float s = r1 < 0.5f ? -1.0f : 1.0f;
    const Transform& cam = main->transform();
    // In the camera's axes: 10 to 20 ahead, 3 up and up to 10 to either side. Draws of 0.3, 0.5
    // and 0.4 give (-4, 3, 15).
    car->transform().SetPosition(cam.TransformPoint(
        Vector3(0, 0, 1) * (10 + 10 * r2) + Vector3(0, 3, 0) + Vector3(1, 0, 0) * (s * r3 * 10)));
    // Takes over the camera's heading alone, so a tilted camera doesn't tilt the vehicle.
    car->transform().SetEulerAngles({0, cam.eulerAngles().y, 0});
  }
  cars.push_back(car);
  vehicleCount = static_cast<int>(cars.size());
  // While the camera already follows something, the new vehicle joins the list without being
  // selected.
  if (carCameras && carCameras->target) co_return;
  if (carCameras) carCameras->target = car;
  Ref<GameObject> created = car;
  while (created && !created->GetComponent<CarDynamics>()) co_await WaitSeconds(0.02f);
  SelectNextCar(true);
}

}  // namespace fp
