#pragma once

#include <cstdint>
#include <string>

namespace fp {

struct VehicleDescription;

// What the garage says a vehicle is, from its description, in three lines: power and
// weight; the engine (kind and count) and its boost; the drive and the driven tyres.
// e.g. "2,400 hp  |  5,500 lb\n3 x Allison V12, supercharged\nRear drive, 31 in duals".
std::string VehicleFactsText(const VehicleDescription& d);

// Dollars the player still needs: a vehicle needs more money than its price, an upgrade
// at least its price. 0 when it can be bought now.
int32_t MissingForVehicle(int32_t price, int32_t money);
int32_t MissingForUpgrade(int32_t price, int32_t money);

}  // namespace fp
