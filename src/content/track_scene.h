#pragma once

namespace fp {

class Scene;

// The one track scene, "Track2": the pull controller with its screens and scene data
// (skies, dressing, pit spawn points), the cameras and the sled. The controller's start-up
// places the track layout and the vehicle from what the garage chose.
void BuildTrackScene(Scene& scene);

}  // namespace fp
