#pragma once

#include <cstdint>
#include <string>

namespace fp {

struct VehicleDescription;

// What the garage says a vehicle is, from its description, in three lines: power and
// weight; the engine (kind and count) and its boost; the drive and the driven tyres.
// e.g. "2,400 hp  |  5,500 lb\n3 x Allison V12, supercharged\nRear drive, 31 in duals".
std::string VehicleFactsText(const VehicleDescription& d);

}  // namespace fp
