#pragma once

namespace fp {

// Registers every catalogue vehicle path (folder + id) as a resource that builds
// that vehicle, named by its id, carrying the lane's dirt in its fourth surface
// entry. Other paths get nothing. Safe to call more than once.
void RegisterVehicles();

}  // namespace fp
