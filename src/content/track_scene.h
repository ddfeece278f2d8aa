#pragma once

namespace fp {

class Scene;

// The one track scene, "Track2": a flat dirt lane along +z from the start line,
// barriers outside the lane-edge lines at x = +-4.8 m, the sled, the pull
// controller with its screens, and the vehicle on the start line.
void BuildTrackScene(Scene& scene);

}  // namespace fp
