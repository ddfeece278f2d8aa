#pragma once

#include <optional>
#include <string>

namespace fp {

class Scene;

// The one track scene, "Track2": the pull controller with its screens and scene data
// (skies, dressing, pit spawn points), the cameras and the sled. The controller's start-up
// places the track layout and the vehicle from what the garage chose.
void BuildTrackScene(Scene& scene);

// A pull started from the command line instead of the garage.
struct DirectPull {
  std::string vehicle_id;        // a catalogue id with a model, e.g. "IH1066"
  std::string level = "County";  // "County", "State", "Regional", "National", "Grand National"
  bool night = false;            // a night sky instead of a day one
  bool indoor = false;           // the indoor arena; National or Grand National only
  // 0: the arena camera over the pre-pull screen. K >= 1: the pull screen is passed (as if
  // the pull button was pressed) and the K-th camera of the vehicle's cycle is shown.
  int camera = 0;
  // Graphics quality 0, 1 or 2, stored as the player's choice (as the options screen does);
  // -1 keeps the stored one (2 when none is stored).
  int quality = -1;
};

// Empty when the pull can be run; otherwise what is wrong with it, in a sentence.
std::string CheckDirectPull(const DirectPull& pull);

// The next track scene built runs this pull: it makes the app-wide SceneController when
// there is none, hands it the vehicle, its catalogue class, the level and the indoor choice,
// and after the pull's start-up sets day or night and the camera. Used once; nullopt clears.
void SetDirectPull(std::optional<DirectPull> pull);

}  // namespace fp
