#pragma once

namespace fp {

class GameObject;
class Scene;

// Builds complete vehicles by code.
class VehicleFactory {
 public:
  // A turbo-diesel farm tractor on two axles with rear drive, big lugged rear
  // tyres and small steering front wheels: the vehicle the tests and the
  // "VehicleTest" scene drive. It stands on the ground at the origin.
  static GameObject* CreateNewCar();
  static GameObject* CreateNewCar(Scene& scene);
};

// A flat plane with the test tractor on it and a pull controller, for driving
// the vehicle model by hand (Page Up/Down switch vehicles, F10 adds one).
void BuildVehicleTestScene(Scene& scene);

}  // namespace fp
