#pragma once

#include <string_view>

namespace fp {

// Where the models of vehicles offered for show only stand among the resources: a vehicle
// without a model folder in the catalogue is looked up as kShowroomFolder + its id.
inline constexpr std::string_view kShowroomFolder = "Showroom/";

}  // namespace fp
