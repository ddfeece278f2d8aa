#pragma once

#include "engine/core/math.h"

#include <memory>
#include <string>
#include <vector>

namespace fp {

class AudioSource;

// The sound output. Once per frame it brings every AudioSource in line with its
// settings (start, stop, volume, pitch, place) and reads back how far each has
// played. Headless runs, machines without a sound card and an output lost while
// playing use the null device, which plays nothing but keeps every player's
// state and play position the same way, so game logic runs identically.
class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  virtual const char* name() const = 0;

  // 0 (silent) to 1 (full), the listener's gain on top of every player's volume.
  void SetMasterVolume(float volume);
  float masterVolume() const { return master_volume_; }

  // Once per frame, after the GUI pass; `dt` is the real frame time, s.
  virtual void Update(float dt) = 0;
  // `source` is going away; the output lets go of what it made for it.
  virtual void Forget(const AudioSource& source) { (void)source; }
  // True while nothing reaches a loudspeaker.
  virtual bool silent() const { return true; }

  // The output in use; the null device until the app sets another. A new device
  // keeps the master volume of the one it replaces.
  static AudioDevice& Current();
  static void SetCurrent(std::unique_ptr<AudioDevice> device);

 protected:
  virtual void ApplyMasterVolume(float volume) { (void)volume; }

 private:
  float master_volume_ = 1;
};

std::unique_ptr<AudioDevice> MakeNullAudioDevice();

// OpenAL Soft's default output: the library picks the backend and device from
// ALSOFT_DRIVERS, ALSOFT_CONF and the player's alsoft.conf. When none opens
// (no sound card, no sound server) this logs one line and gives the null device.
std::unique_ptr<AudioDevice> MakeOpenAlAudioDevice();

// Every AudioSource that exists, in creation order.
const std::vector<AudioSource*>& AllAudioSources();

// How a player plays with nobody to hear it: its position runs on at pitch times
// `dt` and a clip that is not looping stops at its end. A player started or
// moved this frame starts from where it was put.
void AdvanceSilently(AudioSource& source, float dt);

// The fall-off of players with distance: full volume up to `min_distance`,
// silent from `max_distance`, linear in between.
float LinearFalloff(float distance, float min_distance, float max_distance);

// How a player is heard by a listener. `gain` multiplies its volume; `direction`
// is where it seems to come from in the listener's axes (x right, y up, z
// forward), unit length, or zero for straight through the middle. A spatial
// blend between 0 and 1 blends both the fall-off and the direction from flat
// (full gain, ahead) to placed.
struct SpatialMix {
  float gain = 1;
  Vector3 direction{0, 0, 1};
};
SpatialMix ComputeSpatialMix(Vector3 listener_position, Quaternion listener_rotation,
                             Vector3 source_position, float spatial_blend, float min_distance,
                             float max_distance);

// The listener's placement this frame: the active AudioListener's object, or the
// origin facing +z.
struct ListenerPose {
  Vector3 position{0, 0, 0};
  Quaternion rotation{1, 0, 0, 0};
};
ListenerPose CurrentListenerPose();

}  // namespace fp
