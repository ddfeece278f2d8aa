#pragma once

#include "content/vehicle_model.h"

#include <string_view>

namespace fp {

class GameObject;
class Scene;

// A bare vehicle of the class `class_name`, with wheels sized as that class's
// usually are, dressed with `spec`: for looking at models and testing them
// without the vehicle's physics. The model's parts are its only components.
GameObject* BuildModelSample(Scene& scene, std::string_view id, std::string_view class_name,
                             const VehicleModelSpec& spec);

// "VehicleGallery" shows the first vehicle of every class in a lit yard;
// "VehicleGallery_<folder>" (e.g. "VehicleGallery_super_semi") shows every
// vehicle of one class folder in a row, "VehicleGallerySide_<folder>" the same
// row from the side. Vehicles come from their descriptions,
// or from samples where a description is missing.
void RegisterVehicleGallery();

}  // namespace fp
