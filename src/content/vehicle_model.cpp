#include "content/vehicle_model.h"

#include <toml++/toml.h>

namespace fp {

VehicleModelSpec ParseVehicleModel(const toml::table*, const std::string&,
                                   std::vector<std::string>&) {
  return {};
}

void BuildVehicleModel(Scene&, GameObject&, const VehicleModelSpec&, const VehicleModelRig&) {}

}  // namespace fp
